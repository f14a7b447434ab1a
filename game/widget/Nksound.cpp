/*
 * Forwards sound calls to the shared audio engine and holds no state of its own. Effects and music
 * use different path prefixes, while preloading, playing and unloading an effect all build the
 * path with the same function and so address the same asset. To stop an effect, the caller keeps
 * the handle that playeffect returned.
 */
#include "game/widget/Nksound.h"

#include "game/util/Nkrandom.h"
#include "kivo/io/AudioEngine.h"

namespace {

kivo::AudioEngine* audio() { return kivo::AudioEngine::getInstance(); }

}  // namespace

std::string Nksound::effectpath(const std::string& name) { return "oggsounds/tinkse_" + name; }

std::string Nksound::musicpath(const std::string& name) { return "oggsounds/tinkbgm_" + name; }

// Not clamped here, so the caller keeps the value within 0..100.
void Nksound::setVolume(int volume) { audio()->setEffectsVolume(volume * 0.01f); }
void Nksound::setBgmvolume(int volume) { audio()->setBackgroundMusicVolume(volume * 0.01f); }

unsigned Nksound::playeffect(const std::string& name, float pitch, bool loop) {
    return audio()->playEffect(effectpath(name), loop, pitch, 0.0f, 1.0f);
}

unsigned Nksound::playrandomeffect(const std::vector<std::string>& names, float pitch) {
    // Must come before the draw: randomfromzero(0) answers 0, and an empty list has no element 0.
    if (names.empty()) return 0;
    return playeffect(names[Nkrandom::randomfromzero(static_cast<int>(names.size()))], pitch, false);
}

void Nksound::stopeffect(unsigned handle) { audio()->stopEffect(handle); }
void Nksound::precacheeffect(const std::string& name) { audio()->preloadEffect(effectpath(name)); }
void Nksound::unloadeffect(const std::string& name) { audio()->unloadEffect(effectpath(name)); }

void Nksound::pon() { playeffect("btn.ogg"); }
void Nksound::cancel() { pon(); }
void Nksound::gotitle() { playeffect("gotitle.ogg"); }
void Nksound::page() { playeffect("page.ogg"); }

void Nksound::bgmplay(const std::string& name, bool loop) { audio()->playBackgroundMusic(musicpath(name), loop); }
void Nksound::bgmprecache(const std::string& name) { audio()->preloadBackgroundMusic(musicpath(name)); }
void Nksound::bgmstop() { audio()->stopBackgroundMusic(false); }

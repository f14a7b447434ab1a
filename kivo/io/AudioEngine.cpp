#include "kivo/io/AudioEngine.h"

#include "kivo/io/AudioBackend.h"
#include "kivo/io/FileUtils.h"

#include <algorithm>

namespace kivo {

namespace {

AudioEngine* g_instance = nullptr;
// Lives outside the instance, so the choice survives destroyInstance() and decides the backend of
// the next engine.
bool g_silentRequested = false;

// Plays nothing. Handles are real so that stopping and looping read the same as with a
// device; music "plays" until stopped.
class SilentBackend final : public AudioBackend {
public:
    unsigned playEffect(const std::string&, bool, float, float, float) override {
        unsigned handle = nextHandle_++;
        // After the largest unsigned value the counter wraps to 0, which callers read as "nothing
        // plays", so it is moved on to 1.
        if (nextHandle_ == 0) nextHandle_ = 1;
        return handle;
    }
    void stopEffect(unsigned) override {}
    void stopAllEffects() override {}
    void preloadEffect(const std::string&) override {}
    void unloadEffect(const std::string&) override {}
    void setEffectsVolume(float) override {}
    bool playMusic(const std::string&, bool, float) override {
        musicPlaying_ = true;
        return true;
    }
    void stopMusic(bool) override { musicPlaying_ = false; }
    void preloadMusic(const std::string&) override {}
    void setMusicVolume(float) override {}
    bool isMusicPlaying() const override { return musicPlaying_; }
    void pauseAll() override {}
    void resumeAll() override {}

private:
    unsigned nextHandle_ = 1;
    bool musicPlaying_ = false;
};

}  // namespace

AudioEngine* AudioEngine::getInstance() {
    if (!g_instance) g_instance = new AudioEngine();
    return g_instance;
}

void AudioEngine::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

// An engine that already exists is switched in place, and assigning backend_ destroys the old
// player. One that is already recording is left alone, so its handle counter and music state do
// not start over.
void AudioEngine::useSilentBackend() {
    g_silentRequested = true;
    if (g_instance && !g_instance->recording_) {
        g_instance->backend_ = std::make_unique<SilentBackend>();
        g_instance->recording_ = true;
    }
}

void AudioEngine::useDeviceBackend() { g_silentRequested = false; }

AudioEngine::AudioEngine() {
    if (!g_silentRequested) backend_ = makeOpenALBackend();
    // Reached with no backend either because silence was requested or because the device failed to
    // open; from here on backend_ is never null, so the other methods use it unchecked.
    if (!backend_) {
        // No device is not an error: the game runs the same, only quietly. The record is
        // kept only when silence was asked for, so a long headless run does not grow it.
        backend_ = std::make_unique<SilentBackend>();
        recording_ = g_silentRequested;
    }
}

// Defined here rather than in the header because unique_ptr needs the complete AudioBackend type
// to delete it.
AudioEngine::~AudioEngine() = default;

// Also true for the fallback without a device, when nothing is recorded.
bool AudioEngine::isSilent() const { return dynamic_cast<SilentBackend*>(backend_.get()) != nullptr; }

void AudioEngine::record(AudioCall call) {
    if (recording_) calls_.push_back(std::move(call));
}

// An empty result means "nothing to play", and callers test for it before they reach the backend.
std::string AudioEngine::resolve(const std::string& path) const {
    if (path.empty()) return {};
    return FileUtils::getInstance()->fullPathForFilename(path);
}

// An unresolved path gives handle 0 without asking the backend, yet the request is still recorded.
// The gain goes on unscaled, since the backend multiplies it by the effects volume.
unsigned AudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    const std::string full = resolve(path);
    const unsigned handle = full.empty() ? 0 : backend_->playEffect(full, loop, pitch, pan, gain);
    record({.kind = AudioCall::Kind::PlayEffect,
            .path = path,
            .loop = loop,
            .pitch = pitch,
            .pan = pan,
            .gain = gain,
            .handle = handle});
    return handle;
}

void AudioEngine::stopEffect(unsigned handle) {
    // Handle 0 names no voice, so the backend is not asked, though the record still shows the
    // call.
    if (handle != 0) backend_->stopEffect(handle);
    record({.kind = AudioCall::Kind::StopEffect, .handle = handle});
}

void AudioEngine::stopAllEffects() {
    backend_->stopAllEffects();
    record({.kind = AudioCall::Kind::StopAllEffects});
}

void AudioEngine::pauseAll() {
    backend_->pauseAll();
    record({.kind = AudioCall::Kind::PauseAll});
}

void AudioEngine::resumeAll() {
    backend_->resumeAll();
    record({.kind = AudioCall::Kind::ResumeAll});
}

void AudioEngine::preloadEffect(const std::string& path) {
    const std::string full = resolve(path);
    if (!full.empty()) backend_->preloadEffect(full);
    record({.kind = AudioCall::Kind::PreloadEffect, .path = path});
}

void AudioEngine::unloadEffect(const std::string& path) {
    // The backend keys its decoded sounds by full path, so this has to resolve to the same string
    // that playing or preloading used.
    const std::string full = resolve(path);
    if (!full.empty()) backend_->unloadEffect(full);
    record({.kind = AudioCall::Kind::UnloadEffect, .path = path});
}

void AudioEngine::setEffectsVolume(float volume) {
    // A request for 1.5 stores and applies 1.0, while the record keeps 1.5.
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    backend_->setEffectsVolume(effectsVolume_);
    record({.kind = AudioCall::Kind::EffectsVolume, .volume = volume});
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    const std::string full = resolve(path);
    if (full.empty()) {
        // A track that cannot be resolved still ends the current one, but leaves that track's
        // decoded data in place.
        backend_->stopMusic(false);
    } else {
        // The stored volume goes along because the backend sets the music gain anew on each play.
        backend_->playMusic(full, loop, musicVolume_);
    }
    record({.kind = AudioCall::Kind::PlayMusic, .path = path, .loop = loop});
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    backend_->stopMusic(releaseData);
    record({.kind = AudioCall::Kind::StopMusic, .release = releaseData});
}

void AudioEngine::preloadBackgroundMusic(const std::string& path) {
    const std::string full = resolve(path);
    if (!full.empty()) backend_->preloadMusic(full);
    record({.kind = AudioCall::Kind::PreloadMusic, .path = path});
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    backend_->setMusicVolume(musicVolume_);
    record({.kind = AudioCall::Kind::MusicVolume, .volume = volume});
}

bool AudioEngine::isBackgroundMusicPlaying() const { return backend_->isMusicPlaying(); }

}  // namespace kivo

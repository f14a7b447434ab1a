#pragma once
// What AudioEngine asks of a player. Paths arrive resolved to full paths; gains arrive with
// the volumes already applied. Internal to kivo/io.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kivo {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // 0 when nothing plays.
    virtual unsigned playEffect(const std::string& fullPath, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopEffect(unsigned handle) = 0;
    virtual void stopAllEffects() = 0;
    virtual void preloadEffect(const std::string& fullPath) = 0;
    virtual void unloadEffect(const std::string& fullPath) = 0;
    // Rescales the gain of every playing effect (their own gain times this volume).
    virtual void setEffectsVolume(float volume) = 0;

    virtual bool playMusic(const std::string& fullPath, bool loop, float volume) = 0;
    virtual void stopMusic(bool releaseData) = 0;
    virtual void preloadMusic(const std::string& fullPath) = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual bool isMusicPlaying() const = 0;
    // What plays now holds; resumeAll() goes on with what the last pauseAll() held.
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
};

// Opens the default audio device; nullptr when there is none, which standard error hears once
// per process, in one line (the audio libraries' own complaints are kept off it).
std::unique_ptr<AudioBackend> makeOpenALBackend();

// 16-bit interleaved PCM of a whole OGG Vorbis file.
struct DecodedSound {
    int channels = 0;
    int sampleRate = 0;
    std::vector<int16_t> samples;
};

// False for anything that is not a mono or stereo Vorbis stream, or that would decode to more
// than maxBytes of PCM (a guard against absurd files).
bool decodeOggVorbis(const std::vector<uint8_t>& file, DecodedSound& out, std::size_t maxBytes = 64u << 20);

}  // namespace kivo

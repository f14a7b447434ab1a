// The OpenAL Soft player: decoded sounds live in AL buffers (one per file, shared by every
// voice of that file); effects play on a small pool of sources, music on a source of its own.
// Tracks are decoded whole: our music files are short loops, and a whole buffer loops
// without a seam and needs no per-frame refilling.

#include "kivo/io/AudioBackend.h"
#include "kivo/io/FileUtils.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace kivo {

namespace {

// Enough voices for a burst of chain sounds; when all are busy the oldest one-shot is reused.
constexpr std::size_t kMaxVoices = 32;

class OpenALBackend final : public AudioBackend {
public:
    OpenALBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
        alGenSources(1, &musicSource_);
        voices_.reserve(kMaxVoices);
    }

    ~OpenALBackend() override {
        for (Voice& voice : voices_) {
            alSourceStop(voice.source);
            alDeleteSources(1, &voice.source);
        }
        alSourceStop(musicSource_);
        alSourcei(musicSource_, AL_BUFFER, 0);
        alDeleteSources(1, &musicSource_);
        for (auto& [path, buffer] : effectBuffers_) alDeleteBuffers(1, &buffer);
        for (auto& [path, buffer] : musicBuffers_) alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    unsigned playEffect(const std::string& fullPath, bool loop, float pitch, float pan, float gain) override {
        const ALuint buffer = bufferFor(effectBuffers_, fullPath);
        if (!buffer) return 0;
        Voice* voice = freeVoice();
        if (!voice) return 0;
        alSourceStop(voice->source);
        alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(voice->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        // OpenAL needs a positive pitch; a zero or negative one would be an error.
        alSourcef(voice->source, AL_PITCH, std::max(pitch, 0.01f));
        // Pan as a position on the unit half circle in front of the listener, so the
        // loudness stays even across the field (mono sounds only; stereo ones are not moved).
        const float p = std::clamp(pan, -1.0f, 1.0f);
        alSourcei(voice->source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(voice->source, AL_POSITION, p, 0.0f, -std::sqrt(1.0f - p * p));
        voice->gain = gain;
        alSourcef(voice->source, AL_GAIN, gain * effectsVolume_);
        alSourcePlay(voice->source);
        voice->handle = nextHandle_++;
        if (nextHandle_ == 0) nextHandle_ = 1;
        voice->path = fullPath;
        voice->loop = loop;
        voice->started = ++startCounter_;
        return voice->handle;
    }

    void stopEffect(unsigned handle) override {
        for (Voice& voice : voices_) {
            if (voice.handle == handle && handle != 0) {
                alSourceStop(voice.source);
                voice.handle = 0;
            }
        }
    }

    void stopAllEffects() override {
        for (Voice& voice : voices_) {
            alSourceStop(voice.source);
            voice.handle = 0;
        }
    }

    void preloadEffect(const std::string& fullPath) override { bufferFor(effectBuffers_, fullPath); }

    void unloadEffect(const std::string& fullPath) override {
        auto it = effectBuffers_.find(fullPath);
        if (it == effectBuffers_.end()) return;
        // A buffer still attached to a source cannot be deleted.
        for (Voice& voice : voices_) {
            ALint attached = 0;
            alGetSourcei(voice.source, AL_BUFFER, &attached);
            if (static_cast<ALuint>(attached) == it->second) {
                alSourceStop(voice.source);
                alSourcei(voice.source, AL_BUFFER, 0);
                voice.handle = 0;
            }
        }
        if (it->second) alDeleteBuffers(1, &it->second);
        effectBuffers_.erase(it);
    }

    void setEffectsVolume(float volume) override {
        effectsVolume_ = volume;
        for (Voice& voice : voices_) alSourcef(voice.source, AL_GAIN, voice.gain * volume);
    }

    bool playMusic(const std::string& fullPath, bool loop, float volume) override {
        alSourceStop(musicSource_);
        alSourcei(musicSource_, AL_BUFFER, 0);
        const ALuint buffer = bufferFor(musicBuffers_, fullPath);
        if (!buffer) return false;
        alSourcei(musicSource_, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(musicSource_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcei(musicSource_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(musicSource_, AL_POSITION, 0, 0, 0);
        alSourcef(musicSource_, AL_GAIN, volume);
        alSourcePlay(musicSource_);
        musicPath_ = fullPath;
        return true;
    }

    void stopMusic(bool releaseData) override {
        alSourceStop(musicSource_);
        alSourcei(musicSource_, AL_BUFFER, 0);
        if (releaseData && !musicPath_.empty()) {
            auto it = musicBuffers_.find(musicPath_);
            if (it != musicBuffers_.end()) {
                if (it->second) alDeleteBuffers(1, &it->second);
                musicBuffers_.erase(it);
            }
        }
        musicPath_.clear();
    }

    void preloadMusic(const std::string& fullPath) override { bufferFor(musicBuffers_, fullPath); }

    void setMusicVolume(float volume) override { alSourcef(musicSource_, AL_GAIN, volume); }

    bool isMusicPlaying() const override {
        ALint state = AL_STOPPED;
        alGetSourcei(musicSource_, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    void pauseAll() override {
        if (!paused_.empty()) return;
        auto hold = [this](ALuint source) {
            ALint state = AL_STOPPED;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING) return;
            alSourcePause(source);
            paused_.push_back(source);
        };
        for (Voice& voice : voices_) hold(voice.source);
        hold(musicSource_);
    }

    void resumeAll() override {
        for (ALuint source : paused_) {
            // A source stopped or restarted meanwhile is left as it is now.
            ALint state = AL_STOPPED;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state == AL_PAUSED) alSourcePlay(source);
        }
        paused_.clear();
    }

private:
    struct Voice {
        ALuint source = 0;
        unsigned handle = 0;
        std::string path;
        float gain = 1;
        bool loop = false;
        unsigned long long started = 0;
    };

    // Decodes on first use. A file that fails is remembered as 0 so it is not decoded again
    // on every play.
    ALuint bufferFor(std::map<std::string, ALuint>& cache, const std::string& fullPath) {
        auto it = cache.find(fullPath);
        if (it != cache.end()) return it->second;
        DecodedSound sound;
        ALuint buffer = 0;
        if (decodeOggVorbis(FileUtils::getInstance()->getDataFromFile(fullPath), sound)) {
            alGetError();
            alGenBuffers(1, &buffer);
            alBufferData(buffer, sound.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, sound.samples.data(),
                         static_cast<ALsizei>(sound.samples.size() * 2), sound.sampleRate);
            if (alGetError() != AL_NO_ERROR) {
                alDeleteBuffers(1, &buffer);
                buffer = 0;
            }
        }
        cache.emplace(fullPath, buffer);
        return buffer;
    }

    Voice* freeVoice() {
        for (Voice& voice : voices_) {
            ALint state = AL_STOPPED;
            alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING && state != AL_PAUSED) return &voice;
        }
        if (voices_.size() < kMaxVoices) {
            Voice voice;
            alGetError();
            alGenSources(1, &voice.source);
            if (alGetError() == AL_NO_ERROR) {
                voices_.push_back(voice);
                return &voices_.back();
            }
        }
        // All busy: take over the oldest one-shot; loops keep playing until stopped.
        Voice* oldest = nullptr;
        for (Voice& voice : voices_) {
            if (!voice.loop && (!oldest || voice.started < oldest->started)) oldest = &voice;
        }
        return oldest;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    ALuint musicSource_ = 0;
    std::string musicPath_;
    std::vector<Voice> voices_;
    // The sources pauseAll() held.
    std::vector<ALuint> paused_;
    std::map<std::string, ALuint> effectBuffers_;
    std::map<std::string, ALuint> musicBuffers_;
    float effectsVolume_ = 1;
    unsigned nextHandle_ = 1;
    unsigned long long startCounter_ = 0;
};

// While opening the device, OpenAL Soft and the sound libraries under it (ALSA, PulseAudio)
// write their probing failures to standard error: nine lines on a machine without a sound card.
// They go to /dev/null for those few milliseconds; what the player must know is one line after.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

std::unique_ptr<AudioBackend> openDefaultDevice() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OpenALBackend>(device, context);
}

}  // namespace

std::unique_ptr<AudioBackend> makeOpenALBackend() {
    std::unique_ptr<AudioBackend> backend;
    {
        QuietStandardError quiet;
        backend = openDefaultDevice();
    }
    static bool told = false;
    if (!backend && !told) {
        told = true;
        std::fputs("kivo: no audio device: sound is off\n", stderr);
    }
    return backend;
}

}  // namespace kivo

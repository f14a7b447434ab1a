#pragma once
// Sound effects and one music track. OpenAL Soft plays decoded OGG Vorbis; without an audio
// device (CI, servers) the engine falls back to a silent backend and carries on without an
// error. Tests choose the silent backend themselves and read back what the game asked for.
//
// Paths go through FileUtils. A file that is missing or cannot be decoded plays nothing.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

namespace kivo {

class AudioBackend;

// One request as the game made it, kept by the silent backend for tests.
struct AudioCall {
    enum class Kind {
        PlayEffect,
        StopEffect,
        StopAllEffects,
        PreloadEffect,
        UnloadEffect,
        EffectsVolume,
        PlayMusic,
        StopMusic,
        PreloadMusic,
        MusicVolume,
        PauseAll,
        ResumeAll,
    };
    Kind kind = Kind::PlayEffect;
    // The path as the caller gave it (not the resolved one), for effects and music.
    std::string path{};
    bool loop = false;
    float pitch = 1;
    float pan = 0;
    float gain = 1;
    // EffectsVolume and MusicVolume: the volume asked (before clamping).
    float volume = 0;
    // StopMusic: whether the decoded track was released.
    bool release = false;
    // PlayEffect: the handle returned (0 when nothing played); StopEffect: the handle asked.
    unsigned handle = 0;
};

class AudioEngine {
public:
    static AudioEngine* getInstance();
    static void destroyInstance();

    // From now on (also for an instance that exists) nothing is played and every call is
    // recorded. useDeviceBackend() returns to the audio device for the next instance.
    static void useSilentBackend();
    static void useDeviceBackend();
    bool isSilent() const;

    // Returns a handle for stopEffect, or 0 when nothing plays (missing or broken file).
    // pitch 1 = as recorded (2 = an octave up, twice as fast); pan -1 left .. 1 right;
    // gain 0..1, multiplied by the effects volume.
    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1, float pan = 0, float gain = 1);
    void stopEffect(unsigned handle);
    void stopAllEffects();
    void preloadEffect(const std::string& path);
    // Stops the effect's voices and drops its decoded data.
    void unloadEffect(const std::string& path);
    // 0..1 (clamped); applies to playing effects too. Default 1.
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return effectsVolume_; }

    // One track at a time: a new one replaces the one playing.
    void playBackgroundMusic(const std::string& path, bool loop = false);
    // releaseData drops the decoded track; otherwise it stays ready for the next play.
    void stopBackgroundMusic(bool releaseData = false);
    void preloadBackgroundMusic(const std::string& path);
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume_; }
    bool isBackgroundMusicPlaying() const;

    // Everything playing holds where it is, as a phone's engine holds it while the app is in
    // the background; resumeAll() goes on with exactly what pauseAll() held. Sounds asked for
    // in between play at once. Twice in a row is the same as once.
    void pauseAll();
    void resumeAll();

    // The silent backend's record, oldest first; empty with a real device.
    const std::vector<AudioCall>& getRecordedCalls() const { return calls_; }
    void clearRecordedCalls() { calls_.clear(); }

    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;
    ~AudioEngine();

private:
    AudioEngine();
    void record(AudioCall call);
    std::string resolve(const std::string& path) const;

    std::unique_ptr<AudioBackend> backend_;
    bool recording_ = false;
    std::vector<AudioCall> calls_;
    float effectsVolume_ = 1;
    float musicVolume_ = 1;
};

}  // namespace kivo

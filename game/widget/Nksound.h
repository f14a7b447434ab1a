// Nksound: the game's one door to audio. Short names become asset paths ("btn.ogg" ->
// "oggsounds/tinkse_btn.ogg", music "title.ogg" -> "oggsounds/tinkbgm_title.ogg"), and the
// settings' 0..100 volumes become the player's 0..1.
#pragma once

#include <string>
#include <vector>

class Nksound {
public:
    static void setVolume(int volume);     // effects, 0..100
    static void setBgmvolume(int volume);  // music, 0..100

    // Returns the handle of the started effect (0 when nothing started).
    static unsigned playeffect(const std::string& name, float pitch = 1.0f, bool loop = false);
    // One of `names` at random; an empty list plays nothing and returns 0.
    static unsigned playrandomeffect(const std::vector<std::string>& names, float pitch = 1.0f);
    static void stopeffect(unsigned handle);
    static void precacheeffect(const std::string& name);
    static void unloadeffect(const std::string& name);

    // The confirm sound; `cancel` sounds the same.
    static void pon();
    static void cancel();
    static void gotitle();
    static void page();

    static void bgmplay(const std::string& name, bool loop = true);
    static void bgmprecache(const std::string& name);
    // Stops the music and keeps its data for the next start.
    static void bgmstop();

    // Asset names; the audio engine resolves them through the resource search paths.
    static std::string effectpath(const std::string& name);
    static std::string musicpath(const std::string& name);
};

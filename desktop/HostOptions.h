// The desktop host's command line.
//
// Every option is listed in usage(); an unknown option or a bad value makes parse() fail with a
// one-line message and the host exits with status 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tinktink::desktop {

struct HostOptions {
    bool headless = false;  // no window, no GL, silent audio
    bool unpaced = false;   // frames back to back instead of at the frame interval
    int64_t frames = -1;    // stop after this many frames; -1 = run until the window closes
    bool fixedDt = false;   // every frame advances exactly the frame interval
    std::optional<uint64_t> seed;
    std::string dataDir;                           // writable directory; "" = the default ($XDG_DATA_HOME/tinktink)
    int dpi = 320;                                 // display density; 320 and more gives the "2x" resources
    std::string server = "http://127.0.0.1:8742";  // base address of the game's servers
    bool serverGiven = false;                      // --server was on the command line (it beats the settings file)
    std::string settingsFile;                      // "" = $XDG_CONFIG_HOME/tinktink/settings.plist when it exists
    std::string scene;                             // start in this scene (a debug start) instead of the normal one
    std::string untilScene;                        // end the run after the frame this scene is entered in; "" = never
    bool autoplay = false;                         // the built-in player plays through injected touches
    int mycoin = 0;                                // the profile's current my-coin for the run; 0 = as saved
    int mycoinLevel = 0;                           // and its level; 0 = as saved
    int games = 0;                                 // with --autoplay: end the run after this many results; 0 = never
    int mycoinSkill = 0;     // --scene game with a my-coin of this skill dropping at once; 0 = off
    std::string screenshot;  // PNG of the last frame, written before exiting
    std::string report;      // JSON summary, written before exiting
    std::string record;      // input journal written as the run goes ("" = none)
    std::string replay;      // input journal the run is played from ("" = none)
    int width = 360;         // window size in pixels (the phone's aspect)
    int height = 640;
    bool showVersion = false;
    bool showHelp = false;
};

struct ParseResult {
    bool ok = false;
    std::string error;  // one line, without the program name
};

ParseResult parseHostOptions(const std::vector<std::string>& args, HostOptions* options);
// `scenes`: the names --scene accepts, listed after the options.
std::string hostUsage(const std::string& program, const std::vector<std::string>& scenes);
// "a, b, c" for messages; "none" for an empty list.
std::string listSceneNames(const std::vector<std::string>& scenes);
// The name of `scenes` that `name` spells in any letter case; "" when none does.
std::string matchSceneName(const std::string& name, const std::vector<std::string>& scenes);

}  // namespace tinktink::desktop

/*
 * Turns command-line words into a HostOptions and produces the texts that go with it: the reason
 * for a refusal, the scene list and the help. Parsing goes through two tables, one of options that
 * take a value and one of plain flags, and writes straight into the caller's struct as it scans.
 * Checks that involve several options wait until the scan is done, so the order in which options
 * are typed does not affect them. Scene names are taken here as free text; matching them against
 * an application's list is a separate step, because parsing does not know that list.
 */
#include "desktop/HostOptions.h"

#include <cctype>
#include <charconv>
#include <functional>
#include <map>

namespace tinktink::desktop {

namespace {

// Accepts `text` only if the whole of it is a decimal number within min..max, and leaves *out
// alone otherwise. std::from_chars skips no blanks and takes no plus sign, so " 5" and "+5" are
// refused, and so is an empty string.
template <class T>
bool parseNumber(const std::string& text, T min, T max, T* out) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check catches trailing characters: "12x" parses as 12 but stops at the x. A number
    // too large for T arrives here as an error code, not as a wrapped value.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    if (value < min || value > max) return false;
    *out = value;
    return true;
}

// A check of form only: lower-case http or https, then "://", then at least one more character.
// The host part is not examined.
bool looksLikeUrl(const std::string& text) {
    auto scheme = text.find("://");
    if (scheme == std::string::npos || scheme == 0) return false;
    std::string name = text.substr(0, scheme);
    if (name != "http" && name != "https") return false;
    return text.size() > scheme + 3;
}

}  // namespace

// Fills `o` from left to right and stops at the first error, returning the message for the user.
// What was set before the error stays set, so `o` is only meaningful when the result is true. An
// option given twice keeps its last value.
ParseResult parseHostOptions(const std::vector<std::string>& args, HostOptions* o) {
    using Setter = std::function<bool(const std::string&)>;
    // Options that take a value; each setter says whether the value is acceptable.
    const std::map<std::string, std::pair<Setter, const char*>> valued = {
        {"--frames",
         {[o](const std::string& v) { return parseNumber<int64_t>(v, 0, INT64_MAX, &o->frames); },
          "a whole number of frames, 0 or more"}},
        {"--seed",
         {[o](const std::string& v) {
              uint64_t seed = 0;
              // Parsed into a local because o->seed is an optional; once assigned, even seed 0
              // counts as given.
              if (!parseNumber<uint64_t>(v, 0, UINT64_MAX, &seed)) return false;
              o->seed = seed;
              return true;
          },
          "a whole number, 0 or more"}},
        {"--data-dir",
         {[o](const std::string& v) {
              // Stored before it is tested, here and in the other text options. An empty value, as
              // from "--data-dir=", still fails the whole parse.
              o->dataDir = v;
              return !v.empty();
          },
          "a folder"}},
        {"--dpi",
         {[o](const std::string& v) { return parseNumber<int>(v, 1, 10000, &o->dpi); }, "dots per inch, 1 to 10000"}},
        {"--server",
         {[o](const std::string& v) {
              if (!looksLikeUrl(v)) return false;
              o->server = v;
              while (o->server.size() > 1 && o->server.back() == '/') o->server.pop_back();
              // Records that the address was typed, which the replay check below relies on: the
              // help text promises a default server, so the address alone would not tell.
              o->serverGiven = true;
              return true;
          },
          "an address such as http://127.0.0.1:8742"}},
        {"--settings",
         {[o](const std::string& v) {
              o->settingsFile = v;
              return !v.empty();
          },
          "a file"}},
        {"--scene",
         {[o](const std::string& v) {
              o->scene = v;
              return !v.empty();
          },
          "a scene name"}},
        {"--until-scene",
         {[o](const std::string& v) {
              o->untilScene = v;
              return !v.empty();
          },
          "a scene name"}},
        {"--mycoin",
         {[o](const std::string& v) { return parseNumber<int>(v, 1, 10000, &o->mycoin); },
          "a my-coin number, 1 or more"}},
        {"--mycoin-level",
         {[o](const std::string& v) { return parseNumber<int>(v, 1, 10000, &o->mycoinLevel); }, "a level, 1 or more"}},
        {"--games",
         {[o](const std::string& v) { return parseNumber<int>(v, 1, 100000, &o->games); },
          "a number of games, 1 or more"}},
        {"--mycoin-skill",
         {[o](const std::string& v) { return parseNumber<int>(v, 1, 19, &o->mycoinSkill); },
          "a skill number, 1 to 19"}},
        {"--screenshot",
         {[o](const std::string& v) {
              o->screenshot = v;
              return !v.empty();
          },
          "a file"}},
        {"--report",
         {[o](const std::string& v) {
              o->report = v;
              return !v.empty();
          },
          "a file"}},
        {"--record",
         {[o](const std::string& v) {
              o->record = v;
              return !v.empty();
          },
          "a file"}},
        {"--replay",
         {[o](const std::string& v) {
              o->replay = v;
              return !v.empty();
          },
          "a journal file"}},
        {"--width",
         {[o](const std::string& v) { return parseNumber<int>(v, 64, 8192, &o->width); }, "pixels, 64 to 8192"}},
        {"--height",
         {[o](const std::string& v) { return parseNumber<int>(v, 64, 8192, &o->height); }, "pixels, 64 to 8192"}},
    };
    // Flags can only be switched on. --help and --version are merely noted here, so a bad option
    // after them still makes the parse fail.
    const std::map<std::string, bool*> flags = {
        {"--headless", &o->headless}, {"--unpaced", &o->unpaced},     {"--fixed-dt", &o->fixedDt},
        {"--autoplay", &o->autoplay}, {"--version", &o->showVersion}, {"--help", &o->showHelp},
        {"-h", &o->showHelp},
    };

    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool inlineValue = false;
        // Both "--frames 3" and "--frames=3".
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        if (auto f = flags.find(arg); f != flags.end()) {
            if (inlineValue) return {false, "option " + arg + " takes no value"};
            *f->second = true;
            continue;
        }
        auto v = valued.find(arg);
        // Quotes args[i] rather than `arg`, so the user sees the word as typed, including any
        // "=value" part.
        if (v == valued.end()) return {false, "unknown option '" + args[i] + "' (see --help)"};
        if (!inlineValue) {
            if (i + 1 >= args.size()) return {false, "option " + arg + " needs a value: " + v->second.second};
            // Advancing i here keeps the loop from reading the value as an option. The next word
            // is taken whatever it looks like: "--report --headless" names a file "--headless".
            value = args[++i];
        }
        if (!v->second.first(value))
            return {false, "bad value '" + value + "' for " + arg + ": expected " + v->second.second};
    }
    // Back to back, a frame's real time is only its work: a second of play would take
    // thousands of frames, and a run held on a screen (an alert, the title) would make frames
    // as fast as the machine can for as long as it is left.
    if (o->unpaced) o->fixedDt = true;
    // Each entry tests whether its option was given. Comparing with 0 works for the numbers
    // because their setters accept nothing below 1; the seed, where 0 is valid, needs has_value().
    // An option missing from this list is accepted beside --replay, so a new option that shapes a
    // run has to be added here.
    if (!o->replay.empty()) {
        // A replay is the journal's run: what shapes a run comes from the journal alone.
        const std::pair<const char*, bool> shaping[] = {
            {"--record", !o->record.empty()},
            {"--seed", o->seed.has_value()},
            {"--scene", !o->scene.empty()},
            {"--until-scene", !o->untilScene.empty()},
            {"--autoplay", o->autoplay},
            {"--games", o->games != 0},
            {"--mycoin", o->mycoin != 0},
            {"--mycoin-level", o->mycoinLevel != 0},
            {"--mycoin-skill", o->mycoinSkill != 0},
            {"--server", o->serverGiven},
            {"--settings", !o->settingsFile.empty()},
        };
        // With several clashes, the first in the table's order is reported, not the first typed.
        for (const auto& [name, given] : shaping) {
            if (given) return {false, std::string(name) + " cannot go with --replay: the journal holds the run's own"};
        }
    }
    return {true, {}};
}

// Returns the list's own spelling, so "GAME" finds "game" and later code can compare names
// exactly. An empty result means no match; if two names differ only in case, the earlier one wins.
std::string matchSceneName(const std::string& name, const std::vector<std::string>& scenes) {
    auto lower = [](std::string text) {
        // std::tolower is undefined for negative values, which a plain char may hold for bytes
        // above 127, hence the cast to unsigned char first.
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (const std::string& scene : scenes)
        if (lower(scene) == lower(name)) return scene;
    return {};
}

// Joins the names with ", " in the order given; the separator is left out while the list is still
// empty. No scenes gives "none", so the help line never ends blank.
std::string listSceneNames(const std::vector<std::string>& scenes) {
    std::string list;
    for (const std::string& scene : scenes) list += (list.empty() ? "" : ", ") + scene;
    return list.empty() ? "none" : list;
}

// The raw string is printed as it stands, so its line breaks and indentation are the help's
// layout. Defaults and ranges are written out by hand and must be kept in step with the setters
// above.
std::string hostUsage(const std::string& program, const std::vector<std::string>& scenes) {
    return "usage: " + program + R"( [options]
  --headless         no window and no GL; audio is silent. Frames keep the frame interval
  --unpaced          run frames back to back (with a window: without vsync); implies
                     --fixed-dt, so game time still advances a frame interval a frame
  --frames N         stop after N frames
  --until-scene NAME stop after the frame the scene NAME is entered in (as the report names it)
  --fixed-dt         every frame advances exactly the frame interval (repeatable runs)
  --seed N           seed every random source (repeatable runs)
  --autoplay         the built-in player plays, touching the screen as a finger would
  --mycoin N         play with my-coin N (the profile's current one) in this run
  --mycoin-level L   at level L (clamped to the my-coin's levels)
  --games N          with --autoplay: play on through N results, then end the run
  --mycoin-skill S   with --scene game: a my-coin with skill S (1 to 19) drops at the start
  --data-dir DIR     writable directory (default $XDG_DATA_HOME/tinktink)
  --dpi N            display density (default 320, which picks the "2x" resources)
  --server URL       base address of the time, version and promotion servers
                     (default http://127.0.0.1:8742)
  --settings FILE    property list of settings (default $XDG_CONFIG_HOME/tinktink/settings.plist)
  --scene NAME       start in the named scene (any letter case; listed below)
  --screenshot FILE  write the last frame as PNG before exiting
  --report FILE      write a JSON summary of the run before exiting
  --record FILE      write an input journal of the run (docs/replay.md): a replay of it runs alike
  --replay FILE      run from an input journal alone (no server, no real clock), checking every
                     frame against it; a difference ends the run with status 3. --unpaced plays
                     it back to back; --data-dir names an empty folder to keep its data in;
                     --frames N replays its first N frames only
  --width N, --height N  window size in pixels (default 360 x 640)
  --version          print the application version
  --help             this text
Without a display, run with --headless, or with SDL_VIDEODRIVER=offscreen to draw off screen.
Scenes for --scene: )" +
           listSceneNames(scenes) + "\n";
}

}  // namespace tinktink::desktop

// The desktop host executable: reports, screenshots, and its command-line errors.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/Host.h"
#include "desktop/HostOptions.h"
#include "desktop/Report.h"
#include "kivo/io/Image.h"
#include "tests/kivo/io/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Everything a run writes goes into this process's own folder, removed when the tests end.
fs::path scratch(const std::string& name) {
    // The folder is a function-local static, made on the first call and the same for the rest of
    // the process. Tests that use one name, such as "data", therefore see what earlier runs left
    // there. A test that needs a clean start removes its folder first.
    static const TempDir folder("tinktink-host-test");
    return fs::path(folder / name);
}

// The outcome of one host process. The status stays -1 unless a normal exit is seen, so it can't
// be mistaken for one of the exit codes 0, 1 and 2 that the tests expect; err holds the whole of
// stderr.
struct HostRun {
    int status = -1;
    std::string err;
};

// Runs the host with `env` prefixed (e.g. "SDL_VIDEODRIVER=offscreen") and the arguments, in
// the folder `cwd` when one is given.
HostRun runHost(const std::string& env, const std::string& args, const std::string& cwd = "") {
    // Every call uses this one file name, so runs must follow one another and not overlap within a
    // process.
    fs::path errFile = scratch("host.err");
    // The display variables are unset before `env` is applied, so a run has no display unless its
    // test names one, whatever the machine running the tests has set. `args` goes to the shell
    // unquoted to be split into words, which is why callers put their own quotes round paths.
    // Stdout is thrown away; only stderr is kept.
    std::string command = (cwd.empty() ? "" : "cd '" + cwd + "' && ") +
                          "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + env + " '" +
                          std::string(TINKTINK_HOST_EXE) + "' " + args + " >/dev/null 2>'" + errFile.string() + "'";
    // system() gives a wait status, not an exit code: on Linux an exit code of 2 arrives as 512.
    // WEXITSTATUS has a meaning only when WIFEXITED holds, hence the -1 for other endings.
    int raw = std::system(command.c_str());
    HostRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    run.err = text.str();
    fs::remove(errFile);
    return run;
}

// A file that is missing or isn't JSON throws nothing here: the parse fails and the document is
// left null. Callers must assert IsObject() before they index it, because RapidJSON asserts on a
// member lookup in anything but an object.
rapidjson::Document readJson(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    return doc;
}

TEST(Host, HeadlessRunWritesTheReport) {
    fs::path report = scratch("headless.json");
    HostRun run = runHost("", "--headless --unpaced --frames 3 --data-dir '" + scratch("data").string() +
                                  "' --report '" + report.string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    rapidjson::Document doc = readJson(report);
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc["frames"].GetInt(), 3);
    ASSERT_TRUE(doc["scenes"].IsArray());
    ASSERT_GE(doc["scenes"].Size(), 1u) << "the first scene is entered in the first frame";
    for (const auto& name : doc["scenes"].GetArray()) EXPECT_TRUE(name.IsString());
    EXPECT_TRUE(doc["alerts"].IsArray());
    // The three figures stand once for the whole frame and once more inside each part, so frame_ms
    // has to hold 3 + 3 x 3 = 12 numbers.
    for (const char* key : {"median", "p99", "max"}) {
        EXPECT_TRUE(doc["frame_ms"][key].IsNumber()) << key;
        for (const char* part : {"physics", "update", "draw"})
            EXPECT_TRUE(doc["frame_ms"][part][key].IsNumber()) << part;
    }
    EXPECT_FALSE(doc.HasMember("draw_calls")) << "nothing is drawn headless";
}

TEST(Host, OffscreenRunDrawsAndTakesAScreenshot) {
    fs::path report = scratch("offscreen.json"), shot = scratch("shot.png");
    HostRun run = runHost("SDL_VIDEODRIVER=offscreen", "--scene demo --frames 4 --data-dir '" +
                                                           scratch("data").string() + "' --screenshot '" +
                                                           shot.string() + "' --report '" + report.string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    rapidjson::Document doc = readJson(report);
    ASSERT_TRUE(doc.IsObject());
    ASSERT_TRUE(doc.HasMember("draw_calls"));
    EXPECT_GT(doc["draw_calls"]["median"].GetDouble(), 1);
    ASSERT_TRUE(doc["draw_calls"]["scenes"].HasMember("(no scene)")) << "the demo is none of the game's scenes";
    // No other scene ran, so every frame's draw calls fall under this one key and its median has
    // to equal the overall one.
    EXPECT_EQ(doc["draw_calls"]["scenes"]["(no scene)"]["median"], doc["draw_calls"]["median"]);
    kivo::Image image;
    ASSERT_TRUE(image.initWithImageFile(shot.string()));
    // The run gives no --width or --height, so this is also the check of the default window size.
    EXPECT_EQ(image.getWidth(), 360);
    EXPECT_EQ(image.getHeight(), 640);
    // The demo's gradient covers everything: no pixel is left at the black clear colour.
    const auto& px = image.getData();
    // One pixel is sampled, the first in the data. Pixels take four bytes each, so px[3] is its
    // alpha.
    EXPECT_GT(int(px[0]) + px[1] + px[2], 0);
    EXPECT_EQ(px[3], 255);
}

// The wanted rectangle is the largest one of the design's shape that fits the window, centred, in
// whole pixels. The one exception is a window whose shape is nearly the design's, which is filled
// completely.
TEST(Host, TheDesignAreaKeepsItsShapeInAWindowOfAnother) {
    using tinktink::desktop::ViewRect;
    struct Case {
        int width, height;
        ViewRect view;
    };
    // In 800 x 600 the height is the limit: 600 x 320 / 568 = 338.03 gives width 338, and (800 -
    // 338) / 2 = 231 is the left edge. In 400 x 1000 the width is the limit: 400 x 568 / 320 = 710
    // and (1000 - 710) / 2 = 145. Sizes round to the nearest pixel: 720 x 320 / 568 = 405.6
    // becomes 406.
    const Case cases[] = {
        {320, 568, {0, 0, 320, 568}},
        {640, 1136, {0, 0, 640, 1136}},
        // 9:16 is within 1 % of the design's shape: stretched over the whole window, as on phones.
        {360, 640, {0, 0, 360, 640}},
        {800, 600, {231, 0, 338, 600}},
        {400, 1000, {0, 145, 400, 710}},
        {1280, 720, {437, 0, 406, 720}},
        {64, 64, {14, 0, 36, 64}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tinktink::desktop::fitDesignInWindow(c.width, c.height, {320, 568}), c.view)
            << c.width << " x " << c.height;
    }
    // A design size of zero has no shape to scale by, so the window must come back unchanged
    // instead of being divided by zero.
    EXPECT_EQ(tinktink::desktop::fitDesignInWindow(800, 600, {0, 0}), (ViewRect{0, 0, 800, 600}))
        << "no design size yet: the whole window";
}

TEST(Host, AroundTheDesignAreaIsTheBackdropNotBlack) {
    fs::path shot = scratch("wide.png");
    HostRun run =
        runHost("SDL_VIDEODRIVER=offscreen", "--scene demo --frames 3 --width 800 --height 600 --data-dir '" +
                                                 scratch("data").string() + "' --screenshot '" + shot.string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    kivo::Image image;
    ASSERT_TRUE(image.initWithImageFile(shot.string()));
    ASSERT_EQ(image.getWidth(), 800);
    const auto& px = image.getData();
    // Rows lie one after another at four bytes a pixel, and the alpha is dropped. The 800 is the
    // width asserted above: pixel (10, 300) starts at byte (300 x 800 + 10) x 4 = 960040.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &px[(size_t(y) * 800 + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Left and right of the centred 338-pixel column: one quiet colour, the same on both sides.
    std::array<int, 3> left = pixel(10, 300), right = pixel(790, 300);
    // The design column covers x 231 to 568, so x 10 and x 790 both lie outside it, while x 400,
    // read below, lies inside.
    EXPECT_EQ(left, right);
    // The sum of three channels runs from 0 to 765. The two bounds allow for a change of the
    // backdrop's exact colour as long as it stays dark without being black.
    EXPECT_GT(left[0] + left[1] + left[2], 60) << "not black";
    EXPECT_LT(left[0] + left[1] + left[2], 240) << "quiet, darker than the game";
    EXPECT_NE(pixel(400, 300), left) << "the design area is drawn in the middle";
}

TEST(Host, CommandLineErrorsAreOneLineAndStatusTwo) {
    // Each case carries --headless, so the lack of a display can't be what ends the run. Between
    // them they cover an unknown option, missing values, values that aren't numbers or are out of
    // range, a server scheme that isn't accepted, a value given to a plain switch, and a
    // screenshot asked of a run that draws nothing.
    const char* cases[] = {
        "--headless --bogus",       "--headless --frames",
        "--headless --frames x",    "--headless --frames -1",
        "--headless --dpi 0",       "--headless --server ftp://example",
        "--headless=yes",           "--headless --screenshot s.png",
        "--headless --until-scene",
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        HostRun run = runHost("", args);
        EXPECT_EQ(run.status, 2);
        // Counting the newlines checks two things at once: the message ends its line, and no usage
        // text follows it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST(Host, NoAudioDeviceIsSaidOnceInOneLine) {
    // ALSA without any configuration has no device and complains loudly while OpenAL probes it.
    HostRun run = runHost("SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH=/dev/null",
                          "--scene demo --frames 3 --data-dir '" + scratch("data").string() + "'");
    // Having no sound is not a failure: the run goes on to its last frame and exits with 0.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string line = "kivo: no audio device: sound is off\n";
    size_t at = run.err.find(line);
    ASSERT_NE(at, std::string::npos) << run.err;
    // The search starts one character past the first hit, so it can only find a second copy.
    EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << "said once: " << run.err;
    // These are the prefixes that ALSA and OpenAL Soft put before their own diagnostics. The
    // host's line has to replace that output, not join it.
    EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("AL lib"), std::string::npos) << run.err;
}

// runHost has unset the display variables and neither --headless nor a video driver is given, so
// no window can be opened. The status is 1 because the command line itself is valid; 2 is kept for
// a bad one.
TEST(Host, WithoutADisplaySaysHowToRun) {
    HostRun run = runHost("", "--frames 1");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(Host, SceneNamesAreTheReportsInAnyLetterCase) {
    struct Case {
        const char* typed;
        const char* reported;
    };
    // The report uses its own spelling whatever was typed: Versioncheck with a capital, title
    // without.
    const Case cases[] = {{"Versioncheck", "Versioncheck"},
                          {"versioncheck", "Versioncheck"},
                          {"VERSIONCHECK", "Versioncheck"},
                          {"Title", "title"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fs::path report = scratch("scene.json");
        HostRun run = runHost("", std::string("--headless --unpaced --frames 2 --scene ") + c.typed + " --data-dir '" +
                                      scratch("data").string() + "' --report '" + report.string() + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        rapidjson::Document doc = readJson(report);
        ASSERT_TRUE(doc.IsObject());
        const auto& scenes = doc["scenes"].GetArray();
        ASSERT_FALSE(scenes.Empty());
        // The last entry is compared, so a scene entered before the requested one would not
        // disturb the check.
        EXPECT_STREQ(scenes[scenes.Size() - 1].GetString(), c.reported);
    }
}

// A whole play through the bot ends the run by itself after the receipt.
TEST(Host, AutoplayedGamesEndTheRunWithAGamesEntry) {
    fs::path report = scratch("games.json");
    // The play must start without a saved profile, also when the test is repeated within one
    // process and the scratch folder is still there.
    fs::remove_all(scratch("gamesdata"));
    HostRun run = runHost("",
                          "--headless --unpaced --fixed-dt --seed 6 --scene game --autoplay --games 1 --frames 20000 "
                          "--data-dir '" +
                              scratch("gamesdata").string() + "' --report '" + report.string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    rapidjson::Document doc = readJson(report);
    ASSERT_TRUE(doc.IsObject());
    // The frame limit is only a stop for a play that never finishes. A count below it shows that
    // --games 1 ended the run.
    EXPECT_LT(doc["frames"].GetInt(), 20000) << "ended by itself";
    ASSERT_TRUE(doc["games"].IsArray());
    ASSERT_EQ(doc["games"].Size(), 1u);
    const auto& game = doc["games"][0];
    std::vector<std::string> states;
    for (const auto& state : game["states"].GetArray()) states.push_back(state.GetString());
    // With or without extended time, as the draws of the play decide.
    const std::vector<std::string> shortplay = {"State_beforestart", "State_preparationstostart", "State_started",
                                                "State_timesup",     "State_afterextendedtime",   "State_lastbonus",
                                                "State_ended"};
    // This is the short list with four states put in between State_timesup and
    // State_afterextendedtime: 7 + 4 = 11.
    const std::vector<std::string> longplay = {"State_beforestart",
                                               "State_preparationstostart",
                                               "State_started",
                                               "State_timesup",
                                               "State_askingforextendedtime",
                                               "State_countdowntoextendedtime",
                                               "State_extendedtime",
                                               "State_endedextendedtime",
                                               "State_afterextendedtime",
                                               "State_lastbonus",
                                               "State_ended"};
    // Whole lists are compared, so a state that is missing, repeated or out of order fails. The
    // number in the message tells which path the play was nearest to: 7 or 11.
    EXPECT_TRUE(states == shortplay || states == longplay) << states.size() << " states";
    EXPECT_GT(game["score"].GetInt(), 0);
    EXPECT_GE(game["final_score"].GetInt(), 0);
    EXPECT_GE(game["lastbonus_score"].GetInt(), 0);
    EXPECT_GT(game["coins_earned"].GetInt(), 0);
    EXPECT_TRUE(game["chains"].IsObject());
    EXPECT_TRUE(game["skills_used"].IsArray());
    std::vector<std::string> scenes;
    for (const auto& scene : doc["scenes"].GetArray()) scenes.push_back(scene.GetString());
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "Resultofgame"), 1) << "one receipt per play";
}

// --until-scene ends the run after the frame its scene is entered in; --frames still caps it.
TEST(Host, UntilSceneEndsTheRunWhenThatSceneIsEntered) {
    // Title is entered in the first frame, so 1 of the 50 allowed frames runs. Starting from
    // title, game is not entered within 5 frames, so the limit ends that run.
    struct Case {
        const char* args;
        int frames;
    } cases[] = {
        {"--scene title --until-scene title --frames 50", 1},
        {"--scene title --until-scene game --frames 5", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        fs::path report = scratch("until.json");
        HostRun run = runHost("", std::string("--headless --unpaced --fixed-dt ") + c.args + " --data-dir '" +
                                      scratch("data").string() + "' --report '" + report.string() + "'");
        // Reaching the frame limit without meeting the scene still counts as success, as the
        // second case shows.
        ASSERT_EQ(run.status, 0) << run.err;
        rapidjson::Document doc = readJson(report);
        ASSERT_TRUE(doc.IsObject());
        EXPECT_EQ(doc["frames"].GetInt(), c.frames);
    }
}

TEST(Host, SettingsFilesAndSavesThatFailAreSaidAndSetTheExitStatus) {
    const fs::path folder = scratch("settingscases");
    fs::create_directories(folder);
    // An empty dictionary is a valid settings file that sets nothing; the damaged text below
    // breaks off in the middle of a key.
    const std::string good = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict></dict></plist>";
    const std::string damaged = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>time";
    struct Case {
        const char* what;
        std::string settingstext;
        bool uisafolder;  // no profile can be written
        int status;
        const char* said;  // on stderr, "" for nothing in particular
    };
    // Only lost progress changes the exit status. A damaged settings file is reported on stderr,
    // yet the run carries on and exits with 0.
    const Case cases[] = {
        {"a relative settings path", good, false, 0, ""},
        {"a damaged settings file", damaged, false, 0, "is damaged"},
        {"progress that cannot be saved", good, true, 1, "could not be saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first two cases leave a profile file named "u". Without this removal the third could
        // not create a folder of that name, and the second would start from the first one's
        // progress.
        fs::remove_all(folder / "data");
        fs::create_directories(folder / "data");
        // The profile is written to the path "u", so a folder standing there makes the save fail.
        if (c.uisafolder) fs::create_directories(folder / "data" / "u");
        { std::ofstream(folder / "settings.plist") << c.settingstext; }
        // A play paid with a life writes the profile at once.
        HostRun run =
            runHost("", "--headless --unpaced --frames 5 --scene game --settings settings.plist --data-dir data",
                    folder.string());
        EXPECT_EQ(run.status, c.status) << run.err;
        // Finding an empty string succeeds at position 0, so a case with "" passes whatever stderr
        // holds.
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        std::ifstream in(folder / "settings.plist");
        std::stringstream left;
        left << in.rdbuf();
        EXPECT_EQ(left.str(), c.settingstext) << "a settings file is never rewritten";
        if (!c.uisafolder) {
            // The host was started inside `folder`, so a profile found here shows that the
            // relative path was taken from the working directory.
            EXPECT_TRUE(fs::is_regular_file(folder / "data" / "u")) << "relative --data-dir";
        }
    }
}

// The name can be refused only by comparing it with the known scenes, yet the result matches any
// other command-line error: status 2 and a single line.
TEST(Host, AnUnknownSceneIsABadCommandLine) {
    HostRun run = runHost("", "--headless --unpaced --frames 1 --scene nosuch");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("nosuch"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Versioncheck, title"), std::string::npos) << "names what it accepts: " << run.err;
}

TEST(Host, HelpListsTheScenes) {
    fs::path out = scratch("help.txt");
    // runHost discards stdout, which is where the help goes, so this test calls the shell itself
    // and keeps that stream.
    int raw = std::system(("'" + std::string(TINKTINK_HOST_EXE) + "' --help >'" + out.string() + "'").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Scenes for --scene: Versioncheck, title"), std::string::npos) << text.str();
}

TEST(Report, SummaryOfASeries) {
    struct Case {
        std::vector<double> values;
        double median, p99, max;
    };
    std::vector<double> hundred;
    for (int i = 1; i <= 100; ++i) hundred.push_back(i);
    // The input may be in any order. An even count takes the mean of the two middle values: 1, 2,
    // 3, 4 gives 2.5. The p99 is always a value of the series, the one at rank 0.99 x n rounded
    // up: rank 4 of 4, and rank 99 of 100. An empty series gives zeros.
    const Case cases[] = {
        {{}, 0, 0, 0},
        {{5}, 5, 5, 5},
        {{4, 1, 3, 2}, 2.5, 4, 4},
        {hundred, 50.5, 99, 100},
    };
    for (const Case& c : cases) {
        tinktink::desktop::SeriesSummary s = tinktink::desktop::summarise(c.values);
        EXPECT_DOUBLE_EQ(s.median, c.median);
        EXPECT_DOUBLE_EQ(s.p99, c.p99);
        EXPECT_DOUBLE_EQ(s.max, c.max);
    }
}

// A frame's whole time is its parts' sum; draw calls count for the scene that was running.
TEST(Report, FrameTimesSplitIntoTheirPartsAndDrawCallsByScene) {
    tinktink::desktop::Report report;
    report.noteScene("title");
    // noteScene comes first because frames and draw calls are counted for the scene noted last.
    // This frame's whole time is 0 + 2 + 1 = 3.
    report.noteFrame({.physics = 0, .update = 2, .draw = 1});
    report.noteDrawCalls(7);
    report.noteScene("game");
    for (double physics : {0.5, 0.25, 0.75}) {
        report.noteFrame({.physics = physics, .update = 1, .draw = 2});
        report.noteDrawCalls(12);
    }
    rapidjson::Document doc;
    doc.Parse(report.toJson().c_str());
    const rapidjson::Value& frame = doc["frame_ms"];
    // The four whole times are 3, 3.5, 3.25 and 3.75. The physics parts sort to 0, 0.25, 0.5 and
    // 0.75, whose middle pair averages 0.375.
    EXPECT_DOUBLE_EQ(frame["max"].GetDouble(), 3.75);
    EXPECT_DOUBLE_EQ(frame["physics"]["median"].GetDouble(), 0.375);
    EXPECT_DOUBLE_EQ(frame["update"]["max"].GetDouble(), 2);
    EXPECT_DOUBLE_EQ(frame["draw"]["median"].GetDouble(), 2);
    const rapidjson::Value& calls = doc["draw_calls"];
    EXPECT_DOUBLE_EQ(calls["max"].GetDouble(), 12);
    EXPECT_DOUBLE_EQ(calls["scenes"]["title"]["max"].GetDouble(), 7);
    EXPECT_DOUBLE_EQ(calls["scenes"]["game"]["median"].GetDouble(), 12);
}

// Launch times are the ends of the first frames; a scene change's longest frame counts from the
// frame before the entry (the build) and stops short of the next change.
TEST(Report, LaunchTimesAndTheLongestFrameOfEachSceneChange) {
    tinktink::desktop::Report report;
    // The clock starts at 100, not 0, so the launch times must come from endedAt and not from
    // adding up frame lengths. The frames end at 120, 125, 195, 203, 233, 238 and 242.
    double now = 100;
    auto frame = [&](double ms) {
        now += ms;
        report.noteFrame({.update = ms, .endedAt = now});
    };
    report.noteScene("Versioncheck");
    frame(20);
    frame(5);
    frame(70);  // the title's build, in the check's last frame
    report.noteScene("title");
    frame(8);
    frame(30);  // its pictures' upload
    frame(5);
    // Entering the scene that is already running counts as a change of its own, which makes three
    // in all.
    report.noteScene("title");
    frame(4);
    rapidjson::Document doc;
    doc.Parse(report.toJson().c_str());
    EXPECT_DOUBLE_EQ(doc["launch_ms"]["first_frame"].GetDouble(), 120);
    // 203 is the end of the first frame after title was first noted; the second entry, whose frame
    // ends at 242, must not replace it.
    EXPECT_DOUBLE_EQ(doc["launch_ms"]["scenes"]["title"].GetDouble(), 203);
    const rapidjson::Value& changes = doc["scene_changes"];
    ASSERT_EQ(changes.Size(), 3u);
    // Each change takes the frame before its entry and leaves out the one before the next entry.
    // The first has 20 and 5, since 70 belongs to title. The second has 70, 8 and 30. The third
    // has 5 and 4.
    EXPECT_DOUBLE_EQ(changes[0]["longest_frame_ms"].GetDouble(), 20);
    EXPECT_DOUBLE_EQ(changes[1]["longest_frame_ms"].GetDouble(), 70);
    EXPECT_STREQ(changes[2]["scene"].GetString(), "title");
    EXPECT_DOUBLE_EQ(changes[2]["longest_frame_ms"].GetDouble(), 5);
}

// A day of frames fits in the same memory as a minute: the sample keeps its size, the maximum
// stays exact, and the percentiles stay close to the series' own.
TEST(Report, ASeriesOfAnyLengthKeepsAFixedSample) {
    tinktink::desktop::SeriesSample sample;
    const uint64_t n = 1'000'000;
    // A sawtooth 0..999 ms with one spike: median 500, p99 990.
    for (uint64_t i = 0; i < n; ++i) sample.add(i == 777 ? 5000.0 : double(i % 1000));
    EXPECT_EQ(sample.count(), n);
    tinktink::desktop::SeriesSummary s = sample.summary();
    // The spike occurs once in a million values, so a fixed sample can easily miss it. The maximum
    // therefore can't be read from the sample alone.
    EXPECT_DOUBLE_EQ(s.max, 5000);
    // The values are spread evenly over 1000 steps, so a tolerance of 30 ms lets the sampled
    // median be off by about 3 % of the ranks.
    EXPECT_NEAR(s.median, 500, 30);
    EXPECT_NEAR(s.p99, 990, 10);
}

TEST(Report, ListsKeepTheirFirstEntriesAndCountTheRest) {
    tinktink::desktop::Report report;
    const size_t extra = 5;
    for (size_t i = 0; i < tinktink::desktop::Report::kListed + extra; ++i) {
        report.noteScene(i % 2 ? "title" : "game");
        report.noteAlert("t", "m");
        report.noteFrame({.update = 1, .endedAt = double(i)});
    }
    rapidjson::Document doc;
    doc.Parse(report.toJson().c_str());
    EXPECT_EQ(doc["scenes"].Size(), tinktink::desktop::Report::kListed);
    EXPECT_EQ(doc["alerts"].Size(), tinktink::desktop::Report::kListed);
    EXPECT_EQ(doc["scene_changes"].Size(), tinktink::desktop::Report::kListed);
    EXPECT_EQ(doc["left_out"]["scenes"].GetUint64(), extra);
    EXPECT_EQ(doc["left_out"]["scene_changes"].GetUint64(), extra);
    // Only the lists are capped; the frame count goes on past the limit.
    EXPECT_EQ(doc["frames"].GetUint64(), tinktink::desktop::Report::kListed + extra);
    // The last scene noted lies beyond the listed ones, so lastScene() can't be answered from the
    // capped list. Its index is kListed + 4, which is even, and so names "game", when kListed is
    // even.
    EXPECT_STREQ(report.lastScene().c_str(), "game");
}

TEST(HostOptions, UnpacedImpliesAFixedFrameTime) {
    // The rule works in one direction: --unpaced turns on the fixed frame time, while --fixed-dt
    // leaves the pacing alone.
    const struct {
        std::vector<std::string> args;
        bool unpaced, fixedDt;
    } cases[] = {
        {{}, false, false},
        {{"--unpaced"}, true, true},
        {{"--fixed-dt"}, false, true},
        {{"--headless", "--unpaced", "--frames", "3"}, true, true},
    };
    for (const auto& c : cases) {
        tinktink::desktop::HostOptions options;
        ASSERT_TRUE(tinktink::desktop::parseHostOptions(c.args, &options).ok);
        EXPECT_EQ(options.unpaced, c.unpaced);
        EXPECT_EQ(options.fixedDt, c.fixedDt);
    }
}

TEST(Report, ExtraKeysJoinButNeverReplaceTheHostsOwn) {
    tinktink::desktop::Report report;
    report.noteFrame({.update = 1.0});
    report.add("score", [](rapidjson::Value& v, auto&) { v.SetInt(77); });
    // The name collides with a key the report writes itself. -1 can't be a real frame count, so
    // the check below would show at once if the added value had won.
    report.add("frames", [](rapidjson::Value& v, auto&) { v.SetInt(-1); });
    rapidjson::Document doc;
    doc.Parse(report.toJson().c_str());
    EXPECT_EQ(doc["score"].GetInt(), 77);
    EXPECT_EQ(doc["frames"].GetInt(), 1);
}

}  // namespace

namespace {

TEST(Host, AutoplayOnTheStageIsRepeatableAndReportsTheStageAndItsChains) {
    rapidjson::Document reports[2];
    for (int run = 0; run < 2; ++run) {
        fs::path report = scratch("autoplay" + std::to_string(run) + ".json");
        // Each run has a data folder of its own, emptied first. Progress saved by the first run
        // would otherwise give the second a different start.
        fs::path data = scratch("autoplaydata" + std::to_string(run));
        fs::remove_all(data);
        HostRun host = runHost("",
                               "--headless --unpaced --fixed-dt --seed 4 --scene game --autoplay --frames 1500"
                               " --mycoin 2 --mycoin-level 5 --data-dir '" +
                                   data.string() + "' --report '" + report.string() + "'");
        ASSERT_EQ(host.status, 0) << host.err;
        // Both documents live outside the loop because their values are compared after it, and a
        // RapidJSON value is valid only as long as the document that owns its memory.
        rapidjson::Document& doc = reports[run];
        doc = readJson(report);
        ASSERT_TRUE(doc.IsObject());
        const rapidjson::Value& stage = doc["stage"];
        ASSERT_TRUE(stage.IsObject());
        EXPECT_EQ(stage["ordinary"].GetInt(), 30);
        EXPECT_TRUE(stage["collector"].IsInt());
        EXPECT_TRUE(stage["mycoin"].IsInt());
        // The frame limit stops the run in the middle of the play, so the report must describe a
        // stage still in progress, with a score already made.
        EXPECT_STREQ(stage["state"].GetString(), "State_started");
        EXPECT_GT(stage["score"].GetInt(), 0);
        ASSERT_TRUE(doc["chains"].IsObject());
        EXPECT_GT(doc["chains"].MemberCount(), 0u);
    }
    // Frame times differ between runs; what was played does not.
    EXPECT_TRUE(reports[0]["stage"] == reports[1]["stage"]);
    // RapidJSON compares objects by member name and value, so the order in which the keys were
    // written doesn't matter.
    EXPECT_TRUE(reports[0]["chains"] == reports[1]["chains"]);
}

TEST(Host, AMyCoinThatDoesNotExistIsRefused) {
    HostRun run = runHost(
        "", "--headless --frames 1 --scene game --mycoin 9999 --data-dir '" + scratch("nomycoin").string() + "'");
    EXPECT_NE(run.status, 0);
    // The number that was asked for has to appear in the message, so a run that failed for some
    // other reason doesn't pass.
    EXPECT_NE(run.err.find("my-coin 9999"), std::string::npos) << run.err;
}

}  // namespace

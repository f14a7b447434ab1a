#include "desktop/Host.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include <stdlib.h>
#include <unistd.h>

#include "desktop/GLWindow.h"
#include "desktop/Journaling.h"
#include "desktop/Report.h"
#include "kivo/core/Clock.h"
#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/io/AudioEngine.h"
#include "kivo/io/DocumentWriter.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Image.h"
#include "kivo/io/Plist.h"
#include "kivo/physics/PhysicsWorld.h"
#include "kivo/render/GLRenderer.h"

namespace tinktink::desktop {

namespace {

// A frame that took longer than this (a debugger stop, a suspended laptop) advances the game by
// this much only, so physics and timers do not leap.
constexpr double kMaxFrameDt = 0.25;
// While the loop is stopped (in the background) the host wakes this often at most.
constexpr int kBackgroundWaitMs = 250;
// Around a design area narrower or shorter than the window: a dark plum that frames the game's
// pinks and purples without competing with them, never the black of a dead screen.
constexpr kivo::Color4F kBackdrop{0.16f, 0.12f, 0.2f, 1};
// Window shapes this close to the design's fill the window (relative difference of the ratios).
constexpr float kShapeTolerance = 0.01f;

// The generated resources. In a build tree they sit next to the executable's folder, in an
// installed game where the install put them; both are found from the executable's own folder, so
// a moved installation still finds its own resources and never another tree's. In the browser
// they are where the page's data package puts them. "" when there are none.
std::string resourcesDir() {
#ifdef __EMSCRIPTEN__
    return "/Resources";
#else
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (const char* relative : {"../Resources", TINKTINK_RESOURCES_FROM_EXE}) {
        std::filesystem::path resources = exe.parent_path() / relative;
        if (std::filesystem::is_directory(resources, ec))
            return std::filesystem::weakly_canonical(resources, ec).string();
    }
    return {};
#endif
}

std::string defaultSettingsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && config[0] == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME")) {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    return base + "/tinktink/settings.plist";
}

// The host's own measure of frame times and pacing: the machine's monotonic clock, never kivo's
// Clock, which is the game's (a journal freezes it within a frame and a replay feeds it).
double hostSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Exit status of a replay that diverged from its journal.
constexpr int kDivergedStatus = 3;

// Seconds of the host's monotonic clock at which this process started: the kernel's record of the
// start (in clock ticks since boot, so to 10 ms on most systems) set against the boot-time
// clock now. Exec, the dynamic loader and static constructors are inside, as a player waits
// through them too. 0 (the clock's epoch, so "since process start" reads as very large) when
// /proc cannot be read.
double processStartMonotonic() {
#ifdef __EMSCRIPTEN__
    // The browser's monotonic clock starts when the page began to load, the player's wait.
    return 0;
#endif
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // The command name (field 2) may hold spaces and parentheses: fields count on after its last ')'.
    const size_t name = line.rfind(')');
    if (name == std::string::npos) return 0;
    std::istringstream fields(line.substr(name + 1));
    std::string field;
    // Fields 3 to 21, then the start time.
    for (int k = 3; k <= 21; ++k) fields >> field;
    unsigned long long ticks = 0;
    timespec boot{};
    if (!(fields >> ticks) || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return 0;
    const double sinceStart =
        double(boot.tv_sec) + double(boot.tv_nsec) * 1e-9 - double(ticks) / double(::sysconf(_SC_CLK_TCK));
    return hostSeconds() - sinceStart;
}

}  // namespace

ViewRect fitDesignInWindow(int windowWidth, int windowHeight, kivo::Size design) {
    ViewRect whole{0, 0, windowWidth, windowHeight};
    if (design.width <= 0 || design.height <= 0 || windowWidth <= 0 || windowHeight <= 0) return whole;
    float designRatio = design.width / design.height;
    float windowRatio = float(windowWidth) / float(windowHeight);
    if (std::abs(windowRatio - designRatio) <= kShapeTolerance * designRatio) return whole;
    float scale = std::min(windowWidth / design.width, windowHeight / design.height);
    int width = std::clamp(int(std::lround(design.width * scale)), 1, windowWidth);
    int height = std::clamp(int(std::lround(design.height * scale)), 1, windowHeight);
    return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

namespace {

// Window pixels of a finger (SDL gives 0..1 of the window).
kivo::Vec2 fingerPosition(const SDL_TouchFingerEvent& f, SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return {f.x * float(w), f.y * float(h)};
}

struct TouchIds {
    // SDL finger ids are large and arbitrary; kivo touches want small ones. The mouse is 0.
    std::map<SDL_FingerID, int> fingers;
    int idFor(SDL_FingerID finger) {
        auto it = fingers.find(finger);
        if (it != fingers.end()) return it->second;
        int id = 1;
        while (std::any_of(fingers.begin(), fingers.end(), [id](auto& f) { return f.second == id; })) ++id;
        fingers[finger] = id;
        return id;
    }
};

}  // namespace

class HostRun::Loop {
public:
    Loop(const HostOptions& options, HostApplication& app) : _options(options), _app(app) {}
    bool start();
    bool step();
    int finish();
    // The caller's loop paces the frames (a browser's animation frames): no sleeping here.
    bool externallyPaced = false;
    const Report& report() const { return _report; }

private:
    bool setUp(std::string* error);
    // Places the design area in a window of this size; when that changes the application's
    // screen, the application hears of it before the Director's frame size changes.
    void fitView(int windowWidth, int windowHeight);
    // Window pixels to the view's own, the Director's frame; false when outside the view.
    bool toView(kivo::Vec2* position) const;
    void handleEvent(const SDL_Event& event);
    void goBackground();
    void goForeground();
    bool takeScreenshot();
    void simulateContextLoss();
    // A touch from the window (or a journal): journaled while recording, then injected.
    void touch(kivo::JournalTouchPhase phase, int id, kivo::Vec2 at);
    // The journal's side of set-up: the run's settings written, or read back from a replay's
    // journal, with its data folder.
    bool setUpRecording(std::string* error);
    bool setUpReplay(std::string* error);
    std::vector<std::pair<std::string, std::string>> journalMeta() const;
    // A replay's host events of one frame, injected as the window gave them.
    void applyJournalEvent(const kivo::JournalEvent& event);
    // The Director's frame size as a journal's view record gives it.
    void applyViewSize(int width, int height);
    // Final state and journal at the end of a run; the status the run ends with.
    int finishJournal(int status);

    const HostOptions& _options;
    HostApplication& _app;
    Report _report;
    HostContext _context;
    std::unique_ptr<GLWindow> _window;
    std::unique_ptr<kivo::GLRenderer> _renderer;
    TouchIds _touches;
    ViewRect _view;
    bool _mouseDown = false;
    bool _quit = false;
    int _status = 0;
    bool _background = false;
    // kivo's monotonic clock at the process's start, for the report's launch times.
    const double _processStart = processStartMonotonic();
    // The frame loop's state between steps.
    std::chrono::steady_clock::time_point _deadline;
    double _last = 0;
    int64_t _frames = 0;
    bool _screenshotTaken = false;
    bool _started = false;
    // --record, --replay.
    std::unique_ptr<JournalRecorder> _recorder;
    std::unique_ptr<JournalPlayer> _player;
    // A replay's data folder made for it, removed at the end ("" when --data-dir named one).
    std::string _scratchFolder;
};

bool HostRun::Loop::setUp(std::string* error) {
    kivo::FileUtils* files = kivo::FileUtils::getInstance();
    if (!_options.replay.empty()) {
        if (!setUpReplay(error)) return false;
    } else if (!_options.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::absolute(_options.dataDir, ec);
        if (ec || !files->createDirectory(dir.string())) {
            *error = "cannot use data folder " + _options.dataDir;
            return false;
        }
        files->setWritablePath(dir.string());
    }
    if (std::string resources = resourcesDir(); !resources.empty()) files->addSearchPath(resources);

    if (_options.headless) kivo::AudioEngine::useSilentBackend();

    if (!_player) {
        _context.dpi = _options.dpi;
        _context.server = _options.server;
        _context.serverGiven = _options.serverGiven;
        _context.seed = _options.seed;
        _context.scene = _options.scene;
        _context.autoplay = _options.autoplay;
        _context.mycoin = _options.mycoin;
        _context.mycoinLevel = _options.mycoinLevel;
        _context.games = _options.games;
        _context.mycoinSkill = _options.mycoinSkill;
        _context.headless = _options.headless;
    }
    // Without --report nothing is recorded at all: a game left running for days keeps no
    // trace of its frames. A journal keeps the report's game parts as the run's final state.
    const bool reporting = !_options.report.empty() || !_options.record.empty() || _player;
    _context.report = reporting ? &_report : nullptr;
    if (!_player) _context.settingsFile = _options.settingsFile.empty() ? defaultSettingsFile() : _options.settingsFile;
    if (!_player && !_context.settingsFile.empty()) {
        // Relative to the working directory, not to the resource folders a bare name would be
        // looked up in.
        std::error_code ec;
        std::filesystem::path settings = std::filesystem::absolute(_context.settingsFile, ec);
        if (!ec) _context.settingsFile = settings.string();
        if (std::filesystem::is_regular_file(_context.settingsFile, ec)) {
            std::string text = files->getStringFromFile(_context.settingsFile);
            kivo::Value root = kivo::plist::parse(text);
            if (root.getType() == kivo::Value::Type::MAP) {
                _context.settings = root.asValueMap();
            } else {
                // Left as it is, for its owner to mend; the game runs on its defaults.
                std::fprintf(stderr, "tinktink: settings file %s is damaged (not a property list); it is ignored\n",
                             _context.settingsFile.c_str());
            }
        } else if (!_options.settingsFile.empty()) {
            *error = "settings file " + _options.settingsFile + " does not exist";
            return false;
        }
    }
    // --until-scene listens for scenes even when no report is written.
    if (reporting || !_options.untilScene.empty()) {
        _context.noteScene = [this, reporting](const std::string& name) {
            if (reporting) _report.noteScene(name);
            if (name == _options.untilScene) _quit = true;
        };
    }
    if (reporting) {
        _context.noteAlert = [this](const std::string& t, const std::string& m) { _report.noteAlert(t, m); };
    }
    _context.requestQuit = [this](int status) {
        _quit = true;
        _status = status;
    };
    if (!_options.record.empty() && !setUpRecording(error)) return false;
    if (_player) {
        _context.journal = _player.get();
        _player->install();
    }

    _app.applicationWillStart(_context);

    kivo::Director* director = kivo::Director::getInstance();
    if (!_options.headless) {
        GLWindow::Options wo;
        wo.width = _options.width;
        wo.height = _options.height;
        // Frames back to back (measuring a whole game) must not wait for the display either.
        wo.vsync = !_options.unpaced;
        _window = GLWindow::create(wo, error);
        if (!_window) return false;
        _renderer = std::make_unique<kivo::GLRenderer>();
        if (!_renderer->initialize(error)) return false;
        _renderer->setClearColor({0, 0, 0, 1});
        int w = 0, h = 0;
        SDL_GetWindowSize(_window->sdlWindow(), &w, &h);
        // Until the application has set its design size, the whole window is its screen.
        _view = {0, 0, w, h};
        director->setFrameSize(float(w), float(h));
        director->setRenderer(_renderer.get());
    } else {
        director->setFrameSize(float(_options.width), float(_options.height));
    }
    if (_player) {
        // The recorded run's first frame size, whatever this window's is: touches are in its pixels.
        const std::vector<kivo::JournalEvent>& first =
            _player->frames() > 0 ? _player->journal().frames[0].events : _player->journal().trailing;
        for (const kivo::JournalEvent& e : first) {
            if (e.kind != kivo::JournalKind::view) continue;
            director->setFrameSize(e.x, e.y);
            break;
        }
    }
    if (_recorder) {
        kivo::Size frame = director->getFrameSize();
        kivo::JournalEvent view;
        view.kind = kivo::JournalKind::view;
        view.x = frame.width;
        view.y = frame.height;
        _recorder->event(view);
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> HostRun::Loop::journalMeta() const {
    std::vector<std::pair<std::string, std::string>> meta = {
        {"program", "tinktink " + _app.version()},
        {"seed", std::to_string(_context.seed.value_or(0))},
        {"tz", localTimeZone()},
        {"dpi", std::to_string(_context.dpi)},
        {"server", _context.server},
        {"server_given", _context.serverGiven ? "1" : "0"},
        {"settings_file", _context.settingsFile},
        {"settings", kivo::plist::serialize(kivo::Value(_context.settings))},
        {"scene", _context.scene},
        {"autoplay", _context.autoplay ? "1" : "0"},
        {"mycoin", std::to_string(_context.mycoin)},
        {"mycoin_level", std::to_string(_context.mycoinLevel)},
        {"games", std::to_string(_context.games)},
        {"mycoin_skill", std::to_string(_context.mycoinSkill)},
        {"headless", _context.headless ? "1" : "0"},
    };
    return meta;
}

bool HostRun::Loop::setUpRecording(std::string* error) {
    // A run without --seed draws its seed here, so that the journal holds it.
    if (!_context.seed) _context.seed = std::random_device()();
    _recorder = std::make_unique<JournalRecorder>();
    if (!_recorder->open(_options.record, journalMeta(), kivo::FileUtils::getInstance()->getWritablePath(), _app,
                         error))
        return false;
    _context.journal = _recorder.get();
    _recorder->install();
    return true;
}

bool HostRun::Loop::setUpReplay(std::string* error) {
    _player = std::make_unique<JournalPlayer>();
    std::string note;
    if (!_player->load(_options.replay, error, &note)) return false;
    if (!note.empty()) std::fprintf(stderr, "tinktink: %s\n", note.c_str());
    const kivo::Journal& journal = _player->journal();
    const std::string program = "tinktink " + _app.version();
    if (journal.metaValue("program") != program) {
        std::fprintf(stderr, "tinktink: %s was recorded by %s; this is %s, so a difference may be the new build's\n",
                     _options.replay.c_str(), journal.metaValue("program").c_str(), program.c_str());
    }
    // The run's data folder holds the journal's documents and nothing else: an empty --data-dir,
    // or a scratch folder of its own, removed at the end.
    std::error_code ec;
    std::string folder;
    if (!_options.dataDir.empty()) {
        std::filesystem::path dir = std::filesystem::absolute(_options.dataDir, ec);
        if (!ec && std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec)) {
            *error = "a replay needs an empty data folder, and " + _options.dataDir + " is not";
            return false;
        }
        if (ec || !kivo::FileUtils::getInstance()->createDirectory(dir.string())) {
            *error = "cannot use data folder " + _options.dataDir;
            return false;
        }
        folder = dir.string();
    } else {
        std::string scratch = (std::filesystem::temp_directory_path(ec) / "tinktink-replay-XXXXXX").string();
        if (ec || !::mkdtemp(scratch.data())) {
            *error = "cannot make a data folder for the replay";
            return false;
        }
        folder = _scratchFolder = scratch;
    }
    if (!_player->writeDocuments(folder, _app, error)) return false;
    kivo::FileUtils::getInstance()->setWritablePath(folder);

    auto number = [&](const char* key, int fallback) {
        const std::string text = journal.metaValue(key);
        int value = fallback;
        auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
        return failed == std::errc() && end == text.data() + text.size() ? value : fallback;
    };
    uint64_t seed = 0;
    const std::string seedText = journal.metaValue("seed");
    std::from_chars(seedText.data(), seedText.data() + seedText.size(), seed);
    _context.seed = seed;
    _context.dpi = number("dpi", 320);
    _context.server = journal.metaValue("server");
    _context.serverGiven = journal.metaValue("server_given") == "1";
    _context.settingsFile = journal.metaValue("settings_file");
    kivo::Value settings = kivo::plist::parse(journal.metaValue("settings"));
    if (settings.getType() == kivo::Value::Type::MAP) _context.settings = settings.asValueMap();
    _app.replayFolderReady(folder, journal, _context.settings);
    _context.scene = journal.metaValue("scene");
    _context.autoplay = journal.metaValue("autoplay") == "1";
    _context.mycoin = number("mycoin", 0);
    _context.mycoinLevel = number("mycoin_level", 0);
    _context.games = number("games", 0);
    _context.mycoinSkill = number("mycoin_skill", 0);
    _context.headless = journal.metaValue("headless") == "1";
    // Local times (the days of the bonuses, the receipt's date) read as they did.
    if (journal.hasMeta("tz")) {
        ::setenv("TZ", journal.metaValue("tz").c_str(), 1);
        ::tzset();
    }
    return true;
}

void HostRun::Loop::fitView(int windowWidth, int windowHeight) {
    kivo::Director* director = kivo::Director::getInstance();
    _view = fitDesignInWindow(windowWidth, windowHeight, director->getDesignResolutionSize());
    // A replay's frame size is the journal's; the window only places the picture.
    if (_player) return;
    applyViewSize(_view.width, _view.height);
}

void HostRun::Loop::applyViewSize(int width, int height) {
    kivo::Director* director = kivo::Director::getInstance();
    kivo::Size frame = director->getFrameSize();
    if (int(frame.width) == width && int(frame.height) == height) return;
    if (_recorder) {
        kivo::JournalEvent view;
        view.kind = kivo::JournalKind::view;
        view.x = float(width);
        view.y = float(height);
        _recorder->event(view);
    }
    // The application first, as a phone's engine does: it compares the new size with the
    // frame size still in force to tell that its resolution set-up must run again.
    _app.applicationScreenSizeChanged(width, height);
    director->setFrameSize(float(width), float(height));
}

void HostRun::Loop::touch(kivo::JournalTouchPhase phase, int id, kivo::Vec2 at) {
    if (_recorder) {
        kivo::JournalEvent e;
        e.kind = kivo::JournalKind::touch;
        e.phase = static_cast<int>(phase);
        e.id = static_cast<uint32_t>(id);
        e.x = at.x;
        e.y = at.y;
        _recorder->event(e);
    }
    kivo::Director* director = kivo::Director::getInstance();
    switch (phase) {
        case kivo::JournalTouchPhase::began: director->injectTouchBegan(id, at, true); break;
        case kivo::JournalTouchPhase::moved: director->injectTouchMoved(id, at, true); break;
        case kivo::JournalTouchPhase::ended: director->injectTouchEnded(id, at, true); break;
        case kivo::JournalTouchPhase::cancelled: director->injectTouchCancelled(id, at, true); break;
    }
}

void HostRun::Loop::applyJournalEvent(const kivo::JournalEvent& e) {
    switch (e.kind) {
        case kivo::JournalKind::touch:
            touch(static_cast<kivo::JournalTouchPhase>(e.phase), static_cast<int>(e.id), {e.x, e.y});
            break;
        case kivo::JournalKind::focus:
            if (e.phase) {
                goForeground();
            } else {
                goBackground();
            }
            break;
        case kivo::JournalKind::view: {
            applyViewSize(int(e.x), int(e.y));
            break;
        }
        default: break;
    }
}

bool HostRun::Loop::toView(kivo::Vec2* position) const {
    position->x -= float(_view.x);
    position->y -= float(_view.y);
    return position->x >= 0 && position->y >= 0 && position->x < float(_view.width) &&
           position->y < float(_view.height);
}

void HostRun::Loop::goBackground() {
    if (_background) return;
    _background = true;
    if (_recorder) {
        kivo::JournalEvent focus;
        focus.kind = kivo::JournalKind::focus;
        focus.phase = 0;
        _recorder->event(focus);
        _recorder->focusChanged();
    }
    if (_player) _player->focusChanged();
    kivo::Director::getInstance()->getEventDispatcher()->cancelAllTouches();
    _mouseDown = false;
    _touches.fingers.clear();
    // A phone's engine holds the sound itself while the app is away; the game does not.
    kivo::AudioEngine::getInstance()->pauseAll();
    _app.applicationDidEnterBackground();
}

void HostRun::Loop::goForeground() {
    if (!_background) return;
    _background = false;
    if (_recorder) {
        kivo::JournalEvent focus;
        focus.kind = kivo::JournalKind::focus;
        focus.phase = 1;
        _recorder->event(focus);
        _recorder->focusChanged();
    }
    if (_player) _player->focusChanged();
    kivo::AudioEngine::getInstance()->resumeAll();
    _app.applicationWillEnterForeground();
}

void HostRun::Loop::handleEvent(const SDL_Event& e) {
    if (_player) {
        // A replay takes its input from the journal alone: the window can only be closed, and
        // a new size only moves the picture.
        if (e.type == SDL_QUIT) _quit = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            fitView(e.window.data1, e.window.data2);
        return;
    }
    switch (e.type) {
        case SDL_QUIT: _quit = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: goBackground(); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: goForeground(); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: fitView(e.window.data1, e.window.data2); break;
                default: break;
            }
            break;
        // The mouse is touch 0. Mouse events that SDL synthesises from touches are skipped: the
        // finger events below already carry them. A touch begins only on the view, not on the
        // backdrop; once begun it follows the pointer anywhere, as a finger sliding off a phone's
        // screen edge does.
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            kivo::Vec2 at(float(e.button.x), float(e.button.y));
            if (!toView(&at)) break;
            _mouseDown = true;
            touch(kivo::JournalTouchPhase::began, 0, at);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID || !_mouseDown) break;
            kivo::Vec2 at(float(e.motion.x), float(e.motion.y));
            toView(&at);
            touch(kivo::JournalTouchPhase::moved, 0, at);
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !_mouseDown) break;
            _mouseDown = false;
            kivo::Vec2 at(float(e.button.x), float(e.button.y));
            toView(&at);
            touch(kivo::JournalTouchPhase::ended, 0, at);
            break;
        }
        // F9 throws the GL context away and makes a new one, as a phone does when the app's surface
        // goes: a manual check that programs, textures and effects come back.
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F9 && !e.key.repeat) simulateContextLoss();
            break;
        case SDL_FINGERDOWN: {
            kivo::Vec2 at = fingerPosition(e.tfinger, _window->sdlWindow());
            if (!toView(&at)) break;
            touch(kivo::JournalTouchPhase::began, _touches.idFor(e.tfinger.fingerId), at);
            break;
        }
        case SDL_FINGERMOTION:
            if (_touches.fingers.count(e.tfinger.fingerId)) {
                kivo::Vec2 at = fingerPosition(e.tfinger, _window->sdlWindow());
                toView(&at);
                touch(kivo::JournalTouchPhase::moved, _touches.fingers[e.tfinger.fingerId], at);
            }
            break;
        case SDL_FINGERUP:
            if (_touches.fingers.count(e.tfinger.fingerId)) {
                kivo::Vec2 at = fingerPosition(e.tfinger, _window->sdlWindow());
                toView(&at);
                touch(kivo::JournalTouchPhase::ended, _touches.fingers[e.tfinger.fingerId], at);
                _touches.fingers.erase(e.tfinger.fingerId);
            }
            break;
        default: break;
    }
}

void HostRun::Loop::simulateContextLoss() {
    if (!_renderer) return;
    std::string error;
    _renderer->preserveRenderTargets();
    _renderer->contextLost();
    if (!_window->recreateContext(&error) || !_renderer->contextRecreated(&error)) {
        std::fprintf(stderr, "tinktink: the GL context did not come back: %s\n", error.c_str());
        _quit = true;
        _status = 1;
    }
}

bool HostRun::Loop::takeScreenshot() {
    // The whole window, backdrop included, as the player sees it.
    int w = 0, h = 0;
    _window->drawableSize(&w, &h);
    std::vector<uint8_t> pixels = _renderer->readPixels(0, 0, w, h);
    kivo::Image image;
    if (pixels.empty() || !image.initWithRawData(std::move(pixels), w, h)) return false;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(_options.screenshot, ec);
    return !ec && image.saveToFile(full.string(), true);
}

bool HostRun::Loop::start() {
    std::string error;
    if (!setUp(&error)) {
        std::fprintf(stderr, "tinktink: %s\n", error.c_str());
        kivo::Director::destroyInstance();
        _status = 1;
        return false;
    }
    if (!_app.applicationDidFinishLaunching(_context, &error)) {
        std::fprintf(stderr, "tinktink: %s\n", error.empty() ? "the application did not start" : error.c_str());
        kivo::Director::destroyInstance();
        _status = 1;
        return false;
    }
    if (_window) {
        // Now that the application has set its design size, the view takes its shape.
        int w = 0, h = 0;
        SDL_GetWindowSize(_window->sdlWindow(), &w, &h);
        fitView(w, h);
    }
    _deadline = std::chrono::steady_clock::now();
    _last = hostSeconds();
    _started = true;
    return true;
}

bool HostRun::Loop::step() {
    using clock = std::chrono::steady_clock;
    kivo::Director* director = kivo::Director::getInstance();
    if (_quit || (_options.frames >= 0 && _frames >= _options.frames)) return false;
    if (_player && _frames >= _player->frames()) return false;
    if (_window) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handleEvent(event);
        // Closing the window ends the run; one more frame is drawn for a screenshot.
        if (_quit && _options.screenshot.empty()) return false;
    }
    if (_player) {
        for (const kivo::JournalEvent& e : _player->beginFrame(_frames)) applyJournalEvent(e);
        if (!director->isAnimating()) {
            // The recording ran this frame, so it was in the foreground by now.
            _player->diverge(_frames, "the recording ran this frame; the replay is in the background");
            _quit = true;
            return false;
        }
    }
    double interval = director->getAnimationInterval();
    if (interval <= 0) interval = 1.0 / 60;
    if (!director->isAnimating()) {
        // Stopped (background): block on events instead of spinning. A browser calls again at
        // its own (hidden-tab) pace, so there the step just returns.
        if (externallyPaced) {
        } else if (_window) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, kBackgroundWaitMs)) handleEvent(event);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kBackgroundWaitMs));
        }
        _last = hostSeconds();
        _deadline = clock::now();
        return true;
    }

    double start = hostSeconds();
    double dt = _player            ? double(_player->dt(_frames))
                : _options.fixedDt ? interval
                                   : std::clamp(start - _last, 0.0, kMaxFrameDt);
    _last = start;
    if (_window) {
        int w = 0, h = 0, windowW = 0, windowH = 0;
        _window->drawableSize(&w, &h);
        SDL_GetWindowSize(_window->sdlWindow(), &windowW, &windowH);
        _renderer->setFramebufferSize(w, h);
        // The view in drawable pixels (more than window pixels on a high-density display),
        // with GL's origin at the bottom.
        float sx = windowW > 0 ? float(w) / windowW : 1, sy = windowH > 0 ? float(h) / windowH : 1;
        int viewW = int(std::lround(_view.width * sx)), viewH = int(std::lround(_view.height * sy));
        int viewX = int(std::lround(_view.x * sx)), viewY = h - int(std::lround(_view.y * sy)) - viewH;
        _renderer->setWindowViewport(viewX, viewY, viewW, viewH, kBackdrop);
        _renderer->setDesignSize(director->getWinSize());
    }
    const double physicsBefore = kivo::PhysicsWorld::getSecondsSteppingTotal();
    director->update(float(dt));
    if (_recorder || _player) {
        const uint32_t hash = foldHash(_app.stateHash());
        if (_recorder) _recorder->frame(float(dt), hash);
        if (_player && !_player->endFrame(_frames, hash)) _quit = true;
    }
    const double updated = hostSeconds();
    const double physics = kivo::PhysicsWorld::getSecondsSteppingTotal() - physicsBefore;
    director->drawFrame();
    ++_frames;
    if (_recorder) _recorder->setFrame(_frames);
    bool lastFrame =
        _quit || (_options.frames >= 0 && _frames >= _options.frames) || (_player && _frames >= _player->frames());
    if (_window && lastFrame && !_options.screenshot.empty()) _screenshotTaken = takeScreenshot();
    const double drawn = hostSeconds();
    if (_context.report) {
        _report.noteFrame({.physics = physics * 1000.0,
                           .update = (updated - start - physics) * 1000.0,
                           .draw = (drawn - updated) * 1000.0,
                           .endedAt = (drawn - _processStart) * 1000.0});
        if (_renderer) _report.noteDrawCalls(_renderer->getDrawCallsLastFrame());
    }
    if (_window) _window->swap();

    if (externallyPaced) return true;
    if (_options.unpaced || (_window && _window->vsyncPaces(interval))) {
        _deadline = clock::now();
    } else {
        // Keep the frame interval where vsync does not (offscreen, headless, fast displays).
        _deadline += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(interval));
        auto now = clock::now();
        if (_deadline > now) {
            std::this_thread::sleep_until(_deadline);
        } else if (now - _deadline > std::chrono::milliseconds(100)) {
            _deadline = now;  // far behind: do not try to catch up with a burst
        }
    }
    return true;
}

int HostRun::Loop::finish() {
    if (!_started) return _status;
    _started = false;
    int status = _status;
    // Also when no frame was drawn at all (--frames 0, or closed before the first frame).
    if (!_options.screenshot.empty() && !_screenshotTaken) {
        std::fprintf(stderr, "tinktink: cannot write screenshot %s\n", _options.screenshot.c_str());
        status = status ? status : 1;
    }
    status = finishJournal(status);
    if (!_options.report.empty() && !_report.write(_options.report)) {
        std::fprintf(stderr, "tinktink: cannot write report %s\n", _options.report.c_str());
        status = status ? status : 1;
    }
    if (int saved = _app.applicationWillTerminate()) status = status ? status : saved;
    if (_player) {
        _player->uninstall();
        if (!_scratchFolder.empty()) {
            // The saves on their way to it first.
            kivo::DocumentWriter::shared().flush();
            std::error_code ec;
            std::filesystem::remove_all(_scratchFolder, ec);
        }
    }
    // Scenes go first, while the GL context that holds their textures still exists.
    kivo::Director::destroyInstance();
    // The audio device is closed before the process ends, or the audio library complains
    // about it on the way out.
    kivo::AudioEngine::destroyInstance();
    _renderer.reset();
    _window.reset();
    return status;
}

int HostRun::Loop::finishJournal(int status) {
    if (_player) {
        // What came after the last frame (the window lost focus on the way out) still counts;
        // in a cut-short journal it is the start of a frame that never ended, and is left.
        if (_player->divergence().empty() && _frames == _player->frames() && _player->journal().complete) {
            for (const kivo::JournalEvent& e : _player->beginFrame(_frames)) applyJournalEvent(e);
            _player->endFrame(_frames, 0);
        }
        const bool cutByFrames = _options.frames >= 0 && _frames >= _options.frames && _frames < _player->frames();
        if (cutByFrames && _player->divergence().empty()) {
            std::fprintf(stderr,
                         "tinktink: replayed the journal's first %lld frames (--frames); its end is not compared\n",
                         static_cast<long long>(_frames));
            return status;
        }
        if (_player->divergence().empty() && _frames < _player->frames()) {
            _player->diverge(_frames, "the replay's run ended here; the recording's went on to frame " +
                                          std::to_string(_player->frames()));
        }
        if (_player->divergence().empty() && _player->journal().complete) {
            std::string difference =
                finalStateDifference(_player->journal().finalState, finalStateOf(_report.toJson()));
            if (!difference.empty()) _player->diverge(_frames, "at the end, " + difference);
        }
        if (!_player->divergence().empty()) {
            std::fprintf(stderr, "tinktink: replay diverged at %s\n", _player->divergence().c_str());
            return kDivergedStatus;
        }
        if (!_player->journal().complete) {
            // Played as far as it goes, which is all a cut-short recording (a crash, a kill)
            // can give; with no final state to hold it against, it is no proof of an equal run.
            std::fprintf(stderr,
                         "tinktink: replayed the %lld frames the journal holds; it has no final state to compare\n",
                         static_cast<long long>(_frames));
            return status ? status : 1;
        }
        return status;
    }
    if (_recorder) {
        if (!_recorder->finish(uint64_t(_frames), finalStateOf(_report.toJson()))) {
            std::fprintf(stderr, "tinktink: cannot write journal %s\n", _options.record.c_str());
            return status ? status : 1;
        }
    }
    return status;
}

HostRun::HostRun(const HostOptions& options, HostApplication& application, Pacing pacing)
    : _loop(std::make_unique<Loop>(options, application)) {
    _loop->externallyPaced = pacing == Pacing::byCaller;
}

HostRun::~HostRun() = default;
bool HostRun::start() { return _loop->start(); }
bool HostRun::step() { return _loop->step(); }
int HostRun::finish() { return _loop->finish(); }
const std::vector<std::string>& HostRun::scenesEntered() const { return _loop->report().scenes(); }

int runHost(const HostOptions& options, HostApplication& application) {
    HostRun run(options, application);
    if (!run.start()) return run.finish();
    while (run.step()) {}
    return run.finish();
}
int hostMain(int argc, char** argv, const ApplicationFactory& makeApplication) {
    std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "tinktink";
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    HostOptions options;
    std::unique_ptr<HostApplication> app = makeApplication();
    if (std::optional<int> status = prepareRun(program, args, *app, &options)) return *status;
    return runHost(options, *app);
}

std::optional<int> prepareRun(const std::string& program, const std::vector<std::string>& args,
                              HostApplication& application, HostOptions* out) {
    HostOptions& options = *out;
    HostApplication* app = &application;
    ParseResult parsed = parseHostOptions(args, &options);
    if (!parsed.ok) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), parsed.error.c_str());
        return 2;
    }
    if (options.showHelp) {
        std::fputs(hostUsage(program, app->sceneNames()).c_str(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("%s %s\n", program.c_str(), app->version().c_str());
        return 0;
    }
    if (options.headless && !options.screenshot.empty()) {
        std::fprintf(stderr,
                     "%s: --screenshot needs drawing; instead of --headless run with "
                     "SDL_VIDEODRIVER=offscreen\n",
                     program.c_str());
        return 2;
    }
    if (!options.scene.empty()) {
        std::vector<std::string> scenes = app->sceneNames();
        std::string known = matchSceneName(options.scene, scenes);
        if (known.empty()) {
            std::fprintf(stderr, "%s: unknown scene '%s' (scenes: %s)\n", program.c_str(), options.scene.c_str(),
                         listSceneNames(scenes).c_str());
            return 2;
        }
        options.scene = known;
    }
    if (!options.headless && !displayAvailable()) {
        std::fprintf(stderr,
                     "%s: no display (DISPLAY and WAYLAND_DISPLAY are unset); run with --headless, "
                     "or with SDL_VIDEODRIVER=offscreen to draw without a display\n",
                     program.c_str());
        return 1;
    }
    return std::nullopt;
}

}  // namespace tinktink::desktop

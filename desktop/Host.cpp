#include "desktop/Host.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "desktop/GLWindow.h"
#include "desktop/Report.h"
#include "kivo/core/Clock.h"
#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/io/AudioEngine.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Image.h"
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

std::string executableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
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

// Seconds of kivo's monotonic clock at which this process started: the kernel's record of the
// start (in clock ticks since boot, so to 10 ms on most systems) set against the boot-time
// clock now. Exec, the dynamic loader and static constructors are inside, as a player waits
// through them too. 0 (the clock's epoch, so "since process start" reads as very large) when
// /proc cannot be read.
double processStartMonotonic() {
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
    return kivo::Clock::monotonicSeconds() - sinceStart;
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

class Loop {
public:
    Loop(const HostOptions& options, HostApplication& app) : _options(options), _app(app) {}
    int run();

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
};

bool Loop::setUp(std::string* error) {
    kivo::FileUtils* files = kivo::FileUtils::getInstance();
    if (!_options.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::absolute(_options.dataDir, ec);
        if (ec || !files->createDirectory(dir.string())) {
            *error = "cannot use data folder " + _options.dataDir;
            return false;
        }
        files->setWritablePath(dir.string());
    }
    // The generated resources sit next to the executable's folder in a build tree, and where the
    // install put them in an installed game; both are found from the executable's own folder, so
    // a moved installation still finds its own resources and never another tree's.
    std::string exeDir = executableDir();
    for (const char* relative : {"../Resources", TINKTINK_RESOURCES_FROM_EXE}) {
        if (exeDir.empty()) break;
        std::filesystem::path resources = std::filesystem::path(exeDir) / relative;
        std::error_code ec;
        if (std::filesystem::is_directory(resources, ec)) {
            files->addSearchPath(std::filesystem::weakly_canonical(resources, ec).string());
            break;
        }
    }

    if (_options.headless) kivo::AudioEngine::useSilentBackend();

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
    _context.report = &_report;
    _context.settingsFile = _options.settingsFile.empty() ? defaultSettingsFile() : _options.settingsFile;
    if (!_context.settingsFile.empty()) {
        if (files->isFileExist(_context.settingsFile)) {
            _context.settings = files->getValueMapFromFile(_context.settingsFile);
        } else if (!_options.settingsFile.empty()) {
            *error = "settings file " + _options.settingsFile + " does not exist";
            return false;
        }
    }
    _context.noteScene = [this](const std::string& name) { _report.noteScene(name); };
    _context.noteAlert = [this](const std::string& t, const std::string& m) { _report.noteAlert(t, m); };
    _context.requestQuit = [this](int status) {
        _quit = true;
        _status = status;
    };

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
    return true;
}

void Loop::fitView(int windowWidth, int windowHeight) {
    kivo::Director* director = kivo::Director::getInstance();
    _view = fitDesignInWindow(windowWidth, windowHeight, director->getDesignResolutionSize());
    kivo::Size frame = director->getFrameSize();
    if (int(frame.width) == _view.width && int(frame.height) == _view.height) return;
    // The application first, as a phone's engine does: it compares the new size with the
    // frame size still in force to tell that its resolution set-up must run again.
    _app.applicationScreenSizeChanged(_view.width, _view.height);
    director->setFrameSize(float(_view.width), float(_view.height));
}

bool Loop::toView(kivo::Vec2* position) const {
    position->x -= float(_view.x);
    position->y -= float(_view.y);
    return position->x >= 0 && position->y >= 0 && position->x < float(_view.width) &&
           position->y < float(_view.height);
}

void Loop::goBackground() {
    if (_background) return;
    _background = true;
    kivo::Director::getInstance()->getEventDispatcher()->cancelAllTouches();
    _mouseDown = false;
    _touches.fingers.clear();
    _app.applicationDidEnterBackground();
}

void Loop::goForeground() {
    if (!_background) return;
    _background = false;
    _app.applicationWillEnterForeground();
}

void Loop::handleEvent(const SDL_Event& e) {
    kivo::Director* director = kivo::Director::getInstance();
    switch (e.type) {
    case SDL_QUIT:
        _quit = true;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            goBackground();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            goForeground();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            fitView(e.window.data1, e.window.data2);
            break;
        default:
            break;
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
        director->injectTouchBegan(0, at, true);
        break;
    }
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID || !_mouseDown) break;
        kivo::Vec2 at(float(e.motion.x), float(e.motion.y));
        toView(&at);
        director->injectTouchMoved(0, at, true);
        break;
    }
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !_mouseDown) break;
        _mouseDown = false;
        kivo::Vec2 at(float(e.button.x), float(e.button.y));
        toView(&at);
        director->injectTouchEnded(0, at, true);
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
        director->injectTouchBegan(_touches.idFor(e.tfinger.fingerId), at, true);
        break;
    }
    case SDL_FINGERMOTION:
        if (_touches.fingers.count(e.tfinger.fingerId)) {
            kivo::Vec2 at = fingerPosition(e.tfinger, _window->sdlWindow());
            toView(&at);
            director->injectTouchMoved(_touches.fingers[e.tfinger.fingerId], at, true);
        }
        break;
    case SDL_FINGERUP:
        if (_touches.fingers.count(e.tfinger.fingerId)) {
            kivo::Vec2 at = fingerPosition(e.tfinger, _window->sdlWindow());
            toView(&at);
            director->injectTouchEnded(_touches.fingers[e.tfinger.fingerId], at, true);
            _touches.fingers.erase(e.tfinger.fingerId);
        }
        break;
    default:
        break;
    }
}

void Loop::simulateContextLoss() {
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

bool Loop::takeScreenshot() {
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

int Loop::run() {
    std::string error;
    if (!setUp(&error)) {
        std::fprintf(stderr, "tinktink: %s\n", error.c_str());
        kivo::Director::destroyInstance();
        return 1;
    }
    kivo::Director* director = kivo::Director::getInstance();
    if (!_app.applicationDidFinishLaunching(_context, &error)) {
        std::fprintf(stderr, "tinktink: %s\n", error.empty() ? "the application did not start" : error.c_str());
        kivo::Director::destroyInstance();
        return 1;
    }
    if (_window) {
        // Now that the application has set its design size, the view takes its shape.
        int w = 0, h = 0;
        SDL_GetWindowSize(_window->sdlWindow(), &w, &h);
        fitView(w, h);
    }

    using clock = std::chrono::steady_clock;
    const bool paced = !_options.unpaced;
    auto deadline = clock::now();
    double last = kivo::Clock::monotonicSeconds();
    int64_t frames = 0;
    bool screenshotTaken = false;

    while (!_quit && (_options.frames < 0 || frames < _options.frames)) {
        if (_window) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) handleEvent(event);
            // Closing the window ends the run; one more frame is drawn for a screenshot.
            if (_quit && _options.screenshot.empty()) break;
        }
        double interval = director->getAnimationInterval();
        if (interval <= 0) interval = 1.0 / 60;
        if (!director->isAnimating()) {
            // Stopped (background): block on events instead of spinning.
            if (_window) {
                SDL_Event event;
                if (SDL_WaitEventTimeout(&event, kBackgroundWaitMs)) handleEvent(event);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(kBackgroundWaitMs));
            }
            last = kivo::Clock::monotonicSeconds();
            deadline = clock::now();
            continue;
        }

        double start = kivo::Clock::monotonicSeconds();
        double dt = _options.fixedDt ? interval : std::clamp(start - last, 0.0, kMaxFrameDt);
        last = start;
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
        const double updated = kivo::Clock::monotonicSeconds();
        const double physics = kivo::PhysicsWorld::getSecondsSteppingTotal() - physicsBefore;
        director->drawFrame();
        ++frames;
        bool lastFrame = _quit || (_options.frames >= 0 && frames >= _options.frames);
        if (_window && lastFrame && !_options.screenshot.empty()) screenshotTaken = takeScreenshot();
        const double drawn = kivo::Clock::monotonicSeconds();
        _report.noteFrame({.physics = physics * 1000.0,
                           .update = (updated - start - physics) * 1000.0,
                           .draw = (drawn - updated) * 1000.0,
                           .endedAt = (drawn - _processStart) * 1000.0});
        if (_renderer) _report.noteDrawCalls(_renderer->getDrawCallsLastFrame());
        if (_window) _window->swap();

        if (paced && !(_window && _window->vsyncPaces(interval))) {
            // Keep the frame interval where vsync does not (offscreen, headless, fast displays).
            deadline += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(interval));
            auto now = clock::now();
            if (deadline > now) {
                std::this_thread::sleep_until(deadline);
            } else if (now - deadline > std::chrono::milliseconds(100)) {
                deadline = now;  // far behind: do not try to catch up with a burst
            }
        } else {
            deadline = clock::now();
        }
    }

    int status = _status;
    // Also when no frame was drawn at all (--frames 0, or closed before the first frame).
    if (!_options.screenshot.empty() && !screenshotTaken) {
        std::fprintf(stderr, "tinktink: cannot write screenshot %s\n", _options.screenshot.c_str());
        status = status ? status : 1;
    }
    if (!_options.report.empty() && !_report.write(_options.report)) {
        std::fprintf(stderr, "tinktink: cannot write report %s\n", _options.report.c_str());
        status = status ? status : 1;
    }
    // Scenes go first, while the GL context that holds their textures still exists.
    kivo::Director::destroyInstance();
    _renderer.reset();
    _window.reset();
    return status;
}

}  // namespace

int runHost(const HostOptions& options, HostApplication& application) {
    Loop loop(options, application);
    return loop.run();
}

int hostMain(int argc, char** argv, const ApplicationFactory& makeApplication) {
    std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "tinktink";
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    HostOptions options;
    ParseResult parsed = parseHostOptions(args, &options);
    if (!parsed.ok) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), parsed.error.c_str());
        return 2;
    }
    std::unique_ptr<HostApplication> app = makeApplication();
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
    return runHost(options, *app);
}

}  // namespace tinktink::desktop

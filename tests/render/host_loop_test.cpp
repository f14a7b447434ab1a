// The host's frame loop with a real (offscreen) window: window events become the application's
// background and foreground calls, mouse buttons become touches at the right design point, and a
// stopped loop runs no frames.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "desktop/Host.h"
#include "game/app/Gameapplication.h"
#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/EventListener.h"
#include "kivo/core/Touch.h"
#include "kivo/io/AudioEngine.h"
#include "kivo/io/FileUtils.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Scene.h"
#include "tests/game/Gametestsupport.h"

namespace {

using namespace kivo;
using tinktink::desktop::HostApplication;
using tinktink::desktop::HostContext;

SDL_Event windowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}

SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = 0;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// At frame 3 it clicks at window pixel `clickat` and, unless told not to, loses focus; a helper
// thread gives the focus back later. It records what the host calls.
class ScriptedApplication : public HostApplication {
public:
    std::vector<std::string> calls;
    std::vector<Vec2> touchesBegan;
    uint64_t framesWhenBackground = 0, framesWhenForeground = 0;
    std::thread refocus;
    Vec2 clickat{90, 160};
    bool refocusafterclick = true;
    // What the sound heard, as of the return to the foreground.
    std::vector<AudioCall::Kind> audiokinds;

    ~ScriptedApplication() override {
        if (refocus.joinable()) refocus.join();
    }

    void applicationWillStart(const HostContext&) override {
        calls.push_back(SDL_GL_GetCurrentContext() ? "start with GL" : "start");
    }
    bool applicationDidFinishLaunching(HostContext&, std::string*) override {
        calls.push_back("launch");
        Director* director = Director::getInstance();
        director->setDesignResolutionSize(320, 568, ResolutionPolicy::EXACT_FIT);
        RefPtr<Scene> scene = Scene::create();
        RefPtr<LayerColor> back = LayerColor::create(Color4B(10, 20, 30, 255));
        scene->addChild(back);
        auto listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch* touch, Event*) {
            touchesBegan.push_back(touch->getLocation());
            return true;
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, back);
        scene->schedule(
            [this](float) {
                if (Director::getInstance()->getTotalFrames() != 3) return;
                SDL_Event down = mouseButton(SDL_MOUSEBUTTONDOWN, int(clickat.x), int(clickat.y));
                SDL_Event up = mouseButton(SDL_MOUSEBUTTONUP, int(clickat.x), int(clickat.y));
                SDL_PushEvent(&down);
                SDL_PushEvent(&up);
                if (!refocusafterclick) return;
                SDL_Event lost = windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
                SDL_PushEvent(&lost);
                refocus = std::thread([] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                    SDL_Event gained = windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
                    SDL_PushEvent(&gained);
                });
            },
            "script");
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {
        calls.push_back("background");
        framesWhenBackground = Director::getInstance()->getTotalFrames();
        Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override {
        calls.push_back("foreground");
        for (const AudioCall& call : AudioEngine::getInstance()->getRecordedCalls()) audiokinds.push_back(call.kind);
        framesWhenForeground = Director::getInstance()->getTotalFrames();
        Director::getInstance()->startAnimation();
    }
    void applicationScreenSizeChanged(int, int) override { calls.push_back("resize"); }
    std::string version() const override { return "test"; }
};

TEST(HostLoop, FocusStopsTheLoopAndTheMouseTouches) {
    tinktink::desktop::HostOptions options;
    options.frames = 8;
    options.fixedDt = true;
    options.width = 360;
    options.height = 640;
    ScriptedApplication app;
    AudioEngine::useSilentBackend();
    ASSERT_EQ(tinktink::desktop::runHost(options, app), 0);
    AudioEngine::useDeviceBackend();
    // The start comes before the window and its GL context are made.
    EXPECT_EQ(app.calls, (std::vector<std::string>{"start", "launch", "background", "foreground"}));
    EXPECT_EQ(app.framesWhenForeground, app.framesWhenBackground) << "no frame ran while stopped";
    EXPECT_EQ(app.audiokinds, (std::vector<AudioCall::Kind>{AudioCall::Kind::PauseAll, AudioCall::Kind::ResumeAll}))
        << "the sound holds while the game is away";
    // Window (90, 160) of 360 x 640, y down, is design (80, 426) of 320 x 568, y up.
    ASSERT_EQ(app.touchesBegan.size(), 1u);
    EXPECT_NEAR(app.touchesBegan[0].x, 80, 0.01);
    EXPECT_NEAR(app.touchesBegan[0].y, 568 - 142, 0.01);
}

// The game's own application behind the host. At launch the density drops to 160 dpi and a
// window resize is queued; the host must let the game see the resize while the old frame size
// is still in force, so that its resolution set-up runs again and picks the "1x" pictures.
class ResizedGame : public HostApplication {
public:
    Gameapplication game;
    std::vector<Size> framesizeswhentold;
    std::vector<Size> toldsizes;
    float factorafter = 0;
    std::string picturesafter;

    bool applicationDidFinishLaunching(HostContext&, std::string*) override {
        game.applicationDidFinishLaunching();
        Device::setDPI(160);
        SDL_Event resized = windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
        resized.window.data1 = 720;
        resized.window.data2 = 1280;
        SDL_PushEvent(&resized);
        return true;
    }
    void applicationDidEnterBackground() override { game.applicationDidEnterBackground(); }
    void applicationWillEnterForeground() override { game.applicationWillEnterForeground(); }
    void applicationScreenSizeChanged(int width, int height) override {
        framesizeswhentold.push_back(Director::getInstance()->getFrameSize());
        toldsizes.push_back(Size(float(width), float(height)));
        game.applicationScreenSizeChanged(width, height);
        factorafter = Director::getInstance()->getContentScaleFactor();
        picturesafter = FileUtils::getInstance()->fullPathForFilename("res/alert/alert.plist");
    }
    std::string version() const override { return "test"; }
};

class HostGame : public Gameworld {};

TEST_F(HostGame, AResizeReachesTheGameBeforeTheFrameSizeChanges) {
    tinktink::desktop::HostOptions options;
    options.frames = 4;
    options.fixedDt = true;
    options.width = 360;
    options.height = 640;
    ResizedGame app;
    ASSERT_EQ(tinktink::desktop::runHost(options, app), 0);
    // A window of the design's shape is the game's whole screen: only the resize is told.
    ASSERT_EQ(app.toldsizes, (std::vector<Size>{{720, 1280}}));
    EXPECT_EQ(app.framesizeswhentold, (std::vector<Size>{{360, 640}}));
    EXPECT_FLOAT_EQ(app.factorafter, 1) << "the resolution set-up ran again";
    EXPECT_NE(app.picturesafter.find("/1x/"), std::string::npos) << app.picturesafter;
}

// A window wider than the design's shape: the design area is a centred column and the mouse
// touches the design point under it, wherever the column sits.
TEST(HostLoop, AWideWindowCentresTheDesignAreaForTouches) {
    tinktink::desktop::HostOptions options;
    options.frames = 8;
    options.fixedDt = true;
    options.width = 800;
    options.height = 568;
    ScriptedApplication app;
    app.clickat = {240 + 80, 142};
    app.refocusafterclick = false;
    ASSERT_EQ(tinktink::desktop::runHost(options, app), 0);
    // The 320 x 568 column starts at x 240; window (320, 142), y down, is design (80, 426).
    ASSERT_EQ(app.touchesBegan.size(), 1u);
    EXPECT_NEAR(app.touchesBegan[0].x, 80, 0.01);
    EXPECT_NEAR(app.touchesBegan[0].y, 568 - 142, 0.01);
    ASSERT_GE(app.calls.size(), 2u);
    EXPECT_EQ(app.calls[1], "launch");
    EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "resize"), 1) << "the view took the design's shape";
}

}  // namespace

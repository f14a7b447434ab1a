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
#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/EventListener.h"
#include "kivo/core/Touch.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Scene.h"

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

// At frame 3 it clicks at window pixel (90, 160) and loses focus; a helper thread gives the
// focus back later. It records what the host calls.
class ScriptedApplication : public HostApplication {
public:
    std::vector<std::string> calls;
    std::vector<Vec2> touchesBegan;
    uint64_t framesWhenBackground = 0, framesWhenForeground = 0;
    std::thread refocus;

    ~ScriptedApplication() override {
        if (refocus.joinable()) refocus.join();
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
        scene->schedule([this](float) {
            if (Director::getInstance()->getTotalFrames() != 3) return;
            SDL_Event down = mouseButton(SDL_MOUSEBUTTONDOWN, 90, 160);
            SDL_Event up = mouseButton(SDL_MOUSEBUTTONUP, 90, 160);
            SDL_Event lost = windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
            SDL_PushEvent(&down);
            SDL_PushEvent(&up);
            SDL_PushEvent(&lost);
            refocus = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                SDL_Event gained = windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
                SDL_PushEvent(&gained);
            });
        }, "script");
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
    ASSERT_EQ(tinktink::desktop::runHost(options, app), 0);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"launch", "background", "foreground"}));
    EXPECT_EQ(app.framesWhenForeground, app.framesWhenBackground) << "no frame ran while stopped";
    // Window (90, 160) of 360 x 640, y down, is design (80, 426) of 320 x 568, y up.
    ASSERT_EQ(app.touchesBegan.size(), 1u);
    EXPECT_NEAR(app.touchesBegan[0].x, 80, 0.01);
    EXPECT_NEAR(app.touchesBegan[0].y, 568 - 142, 0.01);
}

}  // namespace

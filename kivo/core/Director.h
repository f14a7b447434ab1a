// Director: the frame loop, the scene being shown, and the screen geometry.
//
// One frame (`step(dt)`):
//   1. the Scheduler runs (actions first, then per-frame updates and keyed callbacks);
//   2. a scene change asked for during the frame takes effect (life-cycle calls);
//   3. with a renderer attached: beginFrame, visit the running scene (or transition), endFrame.
// A stopped loop (stopAnimation) runs no frames at all.
//
// Screen geometry: the frame size is the window in pixels; the design resolution is the
// coordinate space the game lays out in (EXACT_FIT stretches it over the whole window, so the
// visible area is the whole design area and the origin is 0,0). The content scale factor says
// how many texture pixels make one point (2 for the "2x" resources).
#pragma once

#include <cstdint>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"

namespace kivo {

class ActionManager;
class EventDispatcher;
class Node;
class Renderer;
class Scene;
class Scheduler;

enum class ResolutionPolicy { EXACT_FIT };

class Director {
public:
    static Director* getInstance();
    // Tears everything down (scenes, schedules, actions, listeners); the next getInstance()
    // starts afresh. For tests and for the end of the process.
    static void destroyInstance();
    // The instance if one exists, without creating it (for destructors).
    static Director* peekInstance();

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    void setRenderer(Renderer* renderer) { _renderer = renderer; }
    Renderer* getRenderer() const { return _renderer; }

    // ---- frames ----
    // One frame: update(dt), then drawFrame(). A host that times the two calls them itself.
    void step(float dt);
    // Timers, actions and scheduled updates for dt seconds, then a pending scene change.
    void update(float dt);
    // The running scene through the renderer (nothing without one); ends the frame.
    void drawFrame();
    void setAnimationInterval(double seconds) { _animationInterval = seconds; }
    double getAnimationInterval() const { return _animationInterval; }
    void startAnimation() { _animating = true; }
    void stopAnimation() { _animating = false; }
    bool isAnimating() const { return _animating; }
    uint64_t getTotalFrames() const { return _totalFrames; }
    // The dt of the frame being run (seconds).
    float getDeltaTime() const { return _deltaTime; }

    // ---- scenes ----
    // The first scene enters at the end of the next frame, without a transition.
    void runWithScene(Scene* scene);
    // The change happens at the end of the current (or next) frame. A transition scene fades
    // to its own scene and then takes itself out.
    void replaceScene(Scene* scene);
    // What is shown: a scene or, during a change, the transition.
    Scene* getRunningScene() const { return _runningScene; }
    // True while the running scene is a transition.
    bool isInTransition() const;
    // Ends the running scene (onExitTransitionDidStart, onExit, cleanup) and shows nothing.
    void end();

    // ---- screen ----
    void setFrameSize(float widthInPixels, float heightInPixels);
    Size getFrameSize() const { return _frameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return _designSize; }
    void setContentScaleFactor(float scale);
    float getContentScaleFactor() const { return _contentScaleFactor; }
    // The design size once one is set, else the frame size in points.
    Size getWinSize() const;
    Size getWinSizeInPixels() const { return getWinSize() * _contentScaleFactor; }
    Size getVisibleSize() const { return getWinSize(); }
    Vec2 getVisibleOrigin() const { return Vec2::ZERO; }
    // Window pixels (y down) to design points (y up), and back.
    Vec2 convertToGL(const Vec2& windowPixels) const;
    Vec2 convertToUI(const Vec2& designPoint) const;

    // Touch input (see EventDispatcher).
    void injectTouchBegan(int id, Vec2 position, bool inWindowPixels = false);
    void injectTouchMoved(int id, Vec2 position, bool inWindowPixels = false);
    void injectTouchEnded(int id, Vec2 position, bool inWindowPixels = false);
    void injectTouchCancelled(int id, Vec2 position, bool inWindowPixels = false);

private:
    Director();
    ~Director();
    void setNextScene();

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    Renderer* _renderer = nullptr;

    RefPtr<Scene> _runningScene;
    RefPtr<Scene> _nextScene;

    Size _frameSize{640, 1136};
    Size _designSize;
    float _contentScaleFactor = 1;
    double _animationInterval = 1.0 / 60;
    uint64_t _totalFrames = 0;
    float _deltaTime = 0;
    bool _animating = true;
};

}  // namespace kivo

/*
 * Runs the frame loop as a lazily created singleton that owns the scheduler, the action manager
 * and the event dispatcher, but not the renderer. update() runs the scheduler, which also drives
 * the actions, and then swaps in the scene waiting in _nextScene; drawFrame() visits whatever
 * _runningScene holds. Scene requests only fill _nextScene, so callbacks finish their frame before
 * the scene they belong to is taken down. The coordinate conversions rely on the frame size,
 * design size and scale kept here.
 */
#include "kivo/core/Director.h"

#include <algorithm>

#include "kivo/action/ActionManager.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/Scheduler.h"
#include "kivo/core/Transition.h"
#include "kivo/render/Renderer.h"
#include "kivo/scene/Scene.h"

namespace kivo {

namespace {
Director* s_director = nullptr;
}  // namespace

Director* Director::getInstance() {
    if (!s_director) s_director = new Director();
    return s_director;
}

Director* Director::peekInstance() { return s_director; }

void Director::destroyInstance() {
    if (!s_director) return;
    // The instance stays reachable while the scene graph is torn down: node destructors
    // unregister themselves from the services.
    delete s_director;
    s_director = nullptr;
}

Director::Director()
    : _scheduler(new Scheduler()), _actionManager(new ActionManager()), _eventDispatcher(new EventDispatcher()) {
    // The callback captures the raw pointer, so the scheduler must not run it once the action
    // manager is deleted.
    ActionManager* actions = _actionManager;
    _scheduler->scheduleUpdate([actions](float dt) { actions->update(dt); }, actions, Scheduler::PRIORITY_SYSTEM,
                               false);
}

Director::~Director() {
    end();
    // end() has already cleared this, but the exit callbacks it runs may have asked for another
    // scene.
    _nextScene = nullptr;
    // Releasing one service's entries may destroy nodes that unregister from the others, so all
    // three are emptied until nothing is left before any of them is deleted.
    for (int round = 0; round < 8; ++round) {
        _actionManager->removeAllActions();
        _scheduler->unscheduleAll();
        _eventDispatcher->removeAllEventListeners();
        // The limit of eight rounds keeps teardown finite even if destructors keep starting new
        // actions.
        if (_actionManager->getNumberOfRunningActions() == 0) break;
    }
    delete _actionManager;
    delete _scheduler;
    delete _eventDispatcher;
    _actionManager = nullptr;
    _scheduler = nullptr;
    _eventDispatcher = nullptr;
}

// ---- frames ----

void Director::step(float dt) {
    update(dt);
    drawFrame();
}

void Director::update(float dt) {
    if (!_animating) return;
    // A negative dt becomes 0, so time does not run backwards for timers and actions.
    _deltaTime = std::max(0.0f, dt);
    _scheduler->update(_deltaTime);
    if (_nextScene) setNextScene();
}

void Director::drawFrame() {
    // Checked again here because a callback in update() may have stopped the animation, in which
    // case the frame is neither drawn nor counted.
    if (!_animating) return;
    if (_renderer) {
        _renderer->beginFrame();
        if (_runningScene) _runningScene->visit(*_renderer, AffineTransform::IDENTITY, 0);
        _renderer->endFrame();
    }
    // Counts frames without a renderer as well, so headless runs advance too.
    ++_totalFrames;
}

// ---- scenes ----

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    // Only the latest request in a frame survives. The RefPtr keeps the new scene alive until the
    // swap and lets go of a pending one it replaces, which is deleted if nobody else holds it.
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    _nextScene = scene;
}

bool Director::isInTransition() const { return dynamic_cast<TransitionScene*>(_runningScene.get()) != nullptr; }

void Director::setNextScene() {
    // Emptied before any life-cycle call, so a scene requested from onExit or onEnter stays queued
    // for the next update instead of being lost.
    RefPtr<Scene> next = std::move(_nextScene);
    auto* transition = dynamic_cast<TransitionScene*>(_runningScene.get());
    // The scene a transition brings in has entered already.
    bool alreadyEntered = transition && next == transition->getInScene();
    bool nextIsTransition = dynamic_cast<TransitionScene*>(next.get()) != nullptr;
    RefPtr<Scene> previous = std::move(_runningScene);
    // A transition takes the outgoing scene over and exits it itself when it ends.
    if (previous && !nextIsTransition) {
        // _runningScene is already null during these calls, so getRunningScene() answers null
        // inside them.
        previous->onExitTransitionDidStart();
        previous->onExit();
        previous->cleanup();
    }
    // Let the old scene go before the new one enters, so the two never hold their pictures at
    // the same time.
    previous = nullptr;
    _runningScene = next;
    if (_runningScene && !alreadyEntered) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// Takes effect at once, unlike replaceScene(), and drops any pending change. A scene that is not
// running skips the exit calls but still gets cleanup().
void Director::end() {
    _nextScene = nullptr;
    RefPtr<Scene> previous = std::move(_runningScene);
    if (previous && previous->isRunning()) {
        previous->onExitTransitionDidStart();
        previous->onExit();
    }
    if (previous) previous->cleanup();
}

// ---- screen ----

void Director::setFrameSize(float widthInPixels, float heightInPixels) {
    _frameSize = Size(std::max(0.0f, widthInPixels), std::max(0.0f, heightInPixels));
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy) {
    // Keeps the previous design size rather than storing one that getWinSize() would ignore.
    if (width <= 0 || height <= 0) return;
    _designSize = Size(width, height);
}

void Director::setContentScaleFactor(float scale) {
    // Zero must stay out because getWinSize() divides by this factor.
    if (scale > 0) _contentScaleFactor = scale;
}

Size Director::getWinSize() const {
    if (_designSize.width > 0 && _designSize.height > 0) return _designSize;
    // With no design size set, a 640 x 1136 frame at scale 2 gives 320 x 568 points.
    return _frameSize / _contentScaleFactor;
}

// Scales each axis separately and flips y. With a 640 x 1136 frame and a 320 x 568 design both
// factors are 2, so pixel (100, 136) becomes (50, (1136 - 136) / 2) = (50, 500). An empty size
// returns the input unchanged, which avoids dividing by zero.
Vec2 Director::convertToGL(const Vec2& windowPixels) const {
    Size win = getWinSize();
    if (win.width <= 0 || win.height <= 0 || _frameSize.width <= 0 || _frameSize.height <= 0) return windowPixels;
    float sx = _frameSize.width / win.width, sy = _frameSize.height / win.height;
    return Vec2(windowPixels.x / sx, (_frameSize.height - windowPixels.y) / sy);
}

// The inverse of convertToGL: (50, 500) goes back to (100, 1136 - 1000) = (100, 136). The frame
// size needs no check here because it is only multiplied.
Vec2 Director::convertToUI(const Vec2& designPoint) const {
    Size win = getWinSize();
    if (win.width <= 0 || win.height <= 0) return designPoint;
    float sx = _frameSize.width / win.width, sy = _frameSize.height / win.height;
    return Vec2(designPoint.x * sx, _frameSize.height - designPoint.y * sy);
}

// The touch calls go straight to the dispatcher, even while the animation is stopped, and pass
// inWindowPixels on without converting the position here.
void Director::injectTouchBegan(int id, Vec2 position, bool inWindowPixels) {
    _eventDispatcher->injectTouchBegan(id, position, inWindowPixels);
}
void Director::injectTouchMoved(int id, Vec2 position, bool inWindowPixels) {
    _eventDispatcher->injectTouchMoved(id, position, inWindowPixels);
}
void Director::injectTouchEnded(int id, Vec2 position, bool inWindowPixels) {
    _eventDispatcher->injectTouchEnded(id, position, inWindowPixels);
}
void Director::injectTouchCancelled(int id, Vec2 position, bool inWindowPixels) {
    _eventDispatcher->injectTouchCancelled(id, position, inWindowPixels);
}

}  // namespace kivo

/*
 * Plays two scenes at once inside a third and hands over to the incoming one. initWithDuration
 * picks the pair, onEnter starts the incoming scene, and finish asks the director to replace the
 * transition. The onExit that follows closes the life cycles, using _finished to tell a completed
 * run from an interrupted one. TransitionFade adds the timing: a colour layer whose action
 * sequence calls hideOutShowIn and then finish.
 */
#include "kivo/core/Transition.h"

#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/core/Director.h"
#include "kivo/scene/Layer.h"

namespace kivo {

TransitionScene::~TransitionScene() = default;

// Fails for a null scene and for the one already running, since a scene cannot give way to itself;
// create then returns nullptr.
bool TransitionScene::initWithDuration(float seconds, Scene* inScene) {
    if (!inScene) return false;
    _duration = seconds;
    _inScene = inScene;
    _outScene = Director::getInstance()->getRunningScene();
    if (!_outScene) {
        // Nothing on screen yet: fade from an empty scene.
        _outScene = Scene::create();
        _outScene->onEnter();
    }
    return _outScene != _inScene;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    _outScene->onExitTransitionDidStart();
    _inScene->onEnter();
}

void TransitionScene::onExit() {
    Scene::onExit();
    if (_outScene->isRunning()) _outScene->onExit();
    _outScene->cleanup();
    if (_finished) {
        _inScene->onEnterTransitionDidFinish();
    } else if (_inScene->isRunning()) {
        // Replaced by another scene before the end: the incoming scene leaves unseen.
        _inScene->onExitTransitionDidStart();
        _inScene->onExit();
        _inScene->cleanup();
    }
}

void TransitionScene::hideOutShowIn() {
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::finish() {
    // Set before the replacement, because onExit reads it to keep the incoming scene running.
    _finished = true;
    _inScene->setVisible(true);
    _outScene->setVisible(false);
    // Takes effect at the end of this frame; the in-scene is not entered a second time.
    Director::getInstance()->replaceScene(_inScene);
}

void TransitionScene::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t flags) {
    _outScene->visit(renderer, nodeToWorld, flags);
    _inScene->visit(renderer, nodeToWorld, flags);
}

RefPtr<TransitionFade> TransitionFade::create(float seconds, Scene* scene, const Color3B& color) {
    RefPtr<TransitionFade> transition(new TransitionFade());
    if (!transition->initWithDuration(seconds, scene)) return nullptr;
    transition->_color = color;
    return transition;
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();
    _inScene->setVisible(false);
    _layer = LayerColor::create(Color4B(_color, 0));
    addChild(_layer, 2);
    // For a duration of 2 the layer takes 1 s to cover the outgoing scene, the scenes swap behind
    // it, and it takes 1 s to clear.
    float half = _duration / 2;
    _layer->runAction(Sequence::create(FadeIn::create(half), CallFunc::create([this] { hideOutShowIn(); }),
                                       FadeOut::create(half), CallFunc::create([this] { finish(); })));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    if (_layer) removeChild(_layer);
    _layer = nullptr;
}

void TransitionFade::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t flags) {
    TransitionScene::draw(renderer, nodeToWorld, flags);
}

}  // namespace kivo

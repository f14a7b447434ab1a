// Scene transitions. A transition is a scene that shows the outgoing and the incoming scene
// while it runs, then replaces itself by the incoming one.
//
// Life-cycle order around a transition from A to B:
//   A.onExitTransitionDidStart, B.onEnter     when the transition starts;
//   A.onExit, B.onEnterTransitionDidFinish    when it ends.
// A transition replaced by another scene before its end takes B out again (B.onExitTransitionDidStart,
// B.onExit) after A.onExit.
#pragma once

#include "kivo/base/Color.h"
#include "kivo/scene/Scene.h"

namespace kivo {

class LayerColor;

class TransitionScene : public Scene {
public:
    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }

    void onEnter() override;
    void onExit() override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;

    // Called by the transition's own actions.
    void finish();
    void hideOutShowIn();

protected:
    TransitionScene() = default;
    ~TransitionScene() override;
    bool initWithDuration(float seconds, Scene* inScene);

    RefPtr<Scene> _inScene;
    RefPtr<Scene> _outScene;
    float _duration = 0;
    bool _finished = false;
};

// Fades the outgoing scene to a colour (black by default) in the first half and the incoming
// scene in from it in the second.
class TransitionFade : public TransitionScene {
public:
    static RefPtr<TransitionFade> create(float seconds, Scene* scene, const Color3B& color = Color3B::BLACK);

    void onEnter() override;
    void onExit() override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;
    LayerColor* getFadeLayer() const { return _layer; }

protected:
    TransitionFade() = default;

private:
    RefPtr<LayerColor> _layer;
    Color3B _color;
};

}  // namespace kivo

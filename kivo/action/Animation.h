// Frame animation: an Animation is a list of sprite frames, each shown for a number of delay
// units; Animate plays it on a Sprite.
#pragma once

#include <vector>

#include "kivo/action/Action.h"
#include "kivo/scene/SpriteFrame.h"

namespace kivo {

class AnimationFrame : public Ref {
public:
    static RefPtr<AnimationFrame> create(SpriteFrame* frame, float delayUnits);
    SpriteFrame* getSpriteFrame() const { return _frame; }
    float getDelayUnits() const { return _delayUnits; }

private:
    AnimationFrame() = default;

    RefPtr<SpriteFrame> _frame;
    float _delayUnits = 1;
};

class Animation : public Ref {
public:
    static RefPtr<Animation> create();
    // Each frame lasts one unit of `delayPerUnit` seconds.
    static RefPtr<Animation> createWithSpriteFrames(const std::vector<RefPtr<SpriteFrame>>& frames,
                                                    float delayPerUnit = 0, unsigned loops = 1);

    void addSpriteFrame(SpriteFrame* frame, float delayUnits = 1);
    const std::vector<RefPtr<AnimationFrame>>& getFrames() const { return _frames; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float seconds) { _delayPerUnit = seconds; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    unsigned getLoops() const { return _loops; }
    void setLoops(unsigned loops) { _loops = loops; }
    // Seconds for one loop.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
    // Put the sprite's frame from before the animation back when it ends.
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }

private:
    Animation() = default;

    std::vector<RefPtr<AnimationFrame>> _frames;
    float _delayPerUnit = 0;
    float _totalDelayUnits = 0;
    unsigned _loops = 1;
    bool _restoreOriginalFrame = false;
};

// Runs on Sprites only (on any other node it does nothing).
class Animate : public ActionInterval {
public:
    static RefPtr<Animate> create(Animation* animation);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Animation* getAnimation() const { return _animation; }

private:
    Animate() = default;

    RefPtr<Animation> _animation;
    // Fraction of one loop at which each frame starts.
    std::vector<float> _splitTimes;
    RefPtr<SpriteFrame> _originalFrame;
    size_t _nextFrame = 0;
    unsigned _executedLoops = 0;
};

}  // namespace kivo

/*
 * Plays a list of sprite frames on a Sprite by turning interval progress into frame changes.
 * Creating an Animate fixes its duration over all loops and the fraction of a loop at which each
 * frame starts. Starting it rewinds the playback state, each update moves a cursor forward through
 * those fractions, and stopping it can put the earlier frame back. A clone shares the same
 * animation, while a reverse builds a new one.
 */
#include "kivo/action/Animation.h"

#include <cmath>

#include "kivo/scene/Sprite.h"

namespace kivo {

RefPtr<AnimationFrame> AnimationFrame::create(SpriteFrame* frame, float delayUnits) {
    RefPtr<AnimationFrame> f(new AnimationFrame());
    f->_frame = frame;
    f->_delayUnits = delayUnits;
    return f;
}

RefPtr<Animation> Animation::create() { return RefPtr<Animation>(new Animation()); }

RefPtr<Animation> Animation::createWithSpriteFrames(const std::vector<RefPtr<SpriteFrame>>& frames, float delayPerUnit,
                                                    unsigned loops) {
    RefPtr<Animation> animation = create();
    for (const auto& frame : frames) animation->addSpriteFrame(frame, 1);
    animation->_delayPerUnit = delayPerUnit;
    animation->_loops = loops;
    return animation;
}

void Animation::addSpriteFrame(SpriteFrame* frame, float delayUnits) {
    // Null frames add neither an entry nor delay time, so the running total matches the list.
    if (!frame) return;
    _frames.push_back(AnimationFrame::create(frame, delayUnits));
    _totalDelayUnits += delayUnits;
}

RefPtr<Animate> Animate::create(Animation* animation) {
    if (!animation) return nullptr;
    RefPtr<Animate> animate(new Animate());
    animate->_animation = animation;
    animate->initWithDuration(animation->getDuration() * float(animation->getLoops()));
    float accumulated = 0;
    float total = animation->getTotalDelayUnits();
    for (const auto& frame : animation->getFrames()) {
        // Delays of 1, 2 and 1 units give starts of 0, 0.25 and 0.75. They are computed once, so
        // the animation's frame list must not change while this action uses it.
        animate->_splitTimes.push_back(total > 0 ? accumulated / total : 0);
        accumulated += frame->getDelayUnits();
    }
    return animate;
}

RefPtr<Action> Animate::clone() const { return create(_animation); }

RefPtr<Action> Animate::reverse() const {
    RefPtr<Animation> reversed = Animation::create();
    const auto& frames = _animation->getFrames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        reversed->addSpriteFrame((*it)->getSpriteFrame(), (*it)->getDelayUnits());
    reversed->setDelayPerUnit(_animation->getDelayPerUnit());
    reversed->setLoops(_animation->getLoops());
    reversed->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(reversed);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _nextFrame = 0;
    _executedLoops = 0;
    _originalFrame = nullptr;
    // Stays null unless restoring was requested, which is what stop() checks.
    if (auto* sprite = dynamic_cast<Sprite*>(target); sprite && _animation->getRestoreOriginalFrame())
        _originalFrame = sprite->getSpriteFrame();
}

void Animate::stop() {
    // Restored before the base stop, while _target is still set.
    if (auto* sprite = dynamic_cast<Sprite*>(_target); sprite && _originalFrame) sprite->setSpriteFrame(_originalFrame);
    _originalFrame = nullptr;
    ActionInterval::stop();
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (!sprite) return;
    const auto& frames = _animation->getFrames();
    if (frames.empty()) return;
    if (t < 1) {
        unsigned loops = _animation->getLoops();
        float position = t * float(loops);
        unsigned loop = unsigned(position);
        // A new loop rewinds the cursor. With 2 loops, t = 0.6 gives position 1.2, so loop 1
        // begins and its progress is 0.2.
        if (loop > _executedLoops) {
            _nextFrame = 0;
            ++_executedLoops;
        }
        t = std::fmod(position, 1.0f);
    }
    // At t = 1 every remaining frame is passed, so the last one stays on screen.
    for (size_t i = _nextFrame; i < frames.size(); ++i) {
        // Start times ascend, so the first one still ahead ends the search.
        if (_splitTimes[i] > t) break;
        sprite->setSpriteFrame(frames[i]->getSpriteFrame());
        _nextFrame = i + 1;
    }
}

}  // namespace kivo

/*
 * Wraps an interval action and bends its progress. The wrapper keeps the time, and each update
 * hands ease(t) to the inner action's update; the inner action is started and stopped along with
 * it, but its step is not called here. The concrete eases differ in their curve and in the ease
 * their reverse builds.
 */
#include "kivo/action/ActionEase.h"

#include <cmath>
#include <numbers>

namespace kivo {

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) return false;
    _inner = action;
    // Copied once: a later change to the inner action's duration does not reach the wrapper.
    initWithDuration(action->getDuration());
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) { _inner->update(ease(t)); }

// Each create is spelled out: the constructors are implicit and the init is protected.
#define KIVO_EASE_CREATE(Class, Parameter, Setter)                         \
    RefPtr<Class> Class::create(ActionInterval* action, float Parameter) { \
        if (!action) return nullptr;                                       \
        RefPtr<Class> ease(new Class());                                   \
        ease->initWithAction(action);                                      \
        ease->Setter(Parameter);                                           \
        return ease;                                                       \
    }

KIVO_EASE_CREATE(EaseIn, rate, setRate)
KIVO_EASE_CREATE(EaseOut, rate, setRate)
KIVO_EASE_CREATE(EaseInOut, rate, setRate)
KIVO_EASE_CREATE(EaseElasticIn, period, setPeriod)
KIVO_EASE_CREATE(EaseElasticOut, period, setPeriod)
#undef KIVO_EASE_CREATE

// ---- rate eases ----

float EaseIn::ease(float t) const { return std::pow(t, _rate); }
// The inner action is cloned too, because an action runs on one target at a time and two eases
// must not share one.
RefPtr<Action> EaseIn::clone() const { return create(_inner->cloneInterval(), _rate); }
RefPtr<Action> EaseIn::reverse() const {
    RefPtr<ActionInterval> r = _inner->reverseInterval();
    // Null when the inner action has no reverse. The reciprocal rate swaps a slow start for a fast
    // one: at t = 0.25, rate 2 gives 0.0625 and rate 1/2 gives 0.5.
    return r ? RefPtr<Action>(create(r, 1 / _rate)) : nullptr;
}

float EaseOut::ease(float t) const { return std::pow(t, 1 / _rate); }
RefPtr<Action> EaseOut::clone() const { return create(_inner->cloneInterval(), _rate); }
RefPtr<Action> EaseOut::reverse() const {
    RefPtr<ActionInterval> r = _inner->reverseInterval();
    return r ? RefPtr<Action>(create(r, 1 / _rate)) : nullptr;
}

float EaseInOut::ease(float t) const {
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, _rate);
    // The second half mirrors the first: with rate 2, t = 0.25 gives 0.125 and t = 0.75 gives
    // 0.875.
    return 1.0f - 0.5f * std::pow(2 - t, _rate);
}
RefPtr<Action> EaseInOut::clone() const { return create(_inner->cloneInterval(), _rate); }
RefPtr<Action> EaseInOut::reverse() const {
    RefPtr<ActionInterval> r = _inner->reverseInterval();
    // The curve is symmetric about its middle, so the rate stays as it is.
    return r ? RefPtr<Action>(create(r, _rate)) : nullptr;
}

// ---- elastic eases ----
// A decaying sine: the amplitude halves every tenth of the action, the phase shift s = p / 4
// makes the curve pass through its end value at the ends.

float EaseElasticOut::ease(float t) const {
    // Keeps the end exact: at t = 1 the sine can still be off by up to 2^-10, about 0.001.
    if (t == 0 || t == 1) return t;
    float s = _period / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * std::numbers::pi_v<float> / _period) + 1;
}
RefPtr<Action> EaseElasticOut::clone() const { return create(_inner->cloneInterval(), _period); }
RefPtr<Action> EaseElasticOut::reverse() const {
    RefPtr<ActionInterval> r = _inner->reverseInterval();
    // Elastic in is this curve mirrored, in(t) = 1 - out(1 - t), so the same period fits.
    return r ? RefPtr<Action>(EaseElasticIn::create(r, _period)) : nullptr;
}

float EaseElasticIn::ease(float t) const {
    if (t == 0 || t == 1) return t;
    float s = _period / 4;
    // Runs from -1 to 0, so the swings grow towards the end.
    float u = t - 1;
    return -std::pow(2.0f, 10 * u) * std::sin((u - s) * 2 * std::numbers::pi_v<float> / _period);
}
RefPtr<Action> EaseElasticIn::clone() const { return create(_inner->cloneInterval(), _period); }
RefPtr<Action> EaseElasticIn::reverse() const {
    RefPtr<ActionInterval> r = _inner->reverseInterval();
    return r ? RefPtr<Action>(EaseElasticOut::create(r, _period)) : nullptr;
}

}  // namespace kivo

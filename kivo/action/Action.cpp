/*
 * Supplies the clock shared by actions. startWithTarget resets it, each step turns the elapsed
 * time into progress and passes that to the virtual update, and isDone reports the end. An action
 * must be started before it is stepped.
 */
#include "kivo/action/Action.h"

#include <algorithm>

namespace kivo {

void Action::startWithTarget(Node* target) {
    _target = target;
    _originalTarget = target;
}

void Action::stop() {
    _target = nullptr;
    _originalTarget = nullptr;
}

void Action::step(float) {}
void Action::update(float) {}

// The cast relies on finite actions cloning to finite ones; null stays null.
RefPtr<FiniteTimeAction> FiniteTimeAction::cloneFinite() const {
    RefPtr<Action> copy = clone();
    return RefPtr<FiniteTimeAction>(static_cast<FiniteTimeAction*>(copy.get()));
}

RefPtr<FiniteTimeAction> FiniteTimeAction::reverseFinite() const {
    RefPtr<Action> reversed = reverse();
    return RefPtr<FiniteTimeAction>(static_cast<FiniteTimeAction*>(reversed.get()));
}

void ActionInterval::initWithDuration(float seconds) {
    _duration = std::max(0.0f, seconds);
    _elapsed = 0;
    _firstTick = true;
}

// The _firstTick test makes even an action of no length take one step before it counts as done.
bool ActionInterval::isDone() const { return !_firstTick && _elapsed >= _duration; }

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _elapsed = 0;
    _firstTick = true;
}

// With a duration of 0.25 and steps of 0.1, update receives 0, 0.4, 0.8 and then 1, clamped from
// 1.2.
void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0;
    } else {
        _elapsed += dt;
    }
    // An action of no length is complete at its first step.
    float t = _duration > 0 ? float(std::clamp(_elapsed / _duration, 0.0, 1.0)) : 1.0f;
    update(t);
}

RefPtr<ActionInterval> ActionInterval::cloneInterval() const {
    RefPtr<Action> copy = clone();
    return RefPtr<ActionInterval>(static_cast<ActionInterval*>(copy.get()));
}

RefPtr<ActionInterval> ActionInterval::reverseInterval() const {
    RefPtr<Action> reversed = reverse();
    return RefPtr<ActionInterval>(static_cast<ActionInterval*>(reversed.get()));
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    // Lets the same action run again.
    _done = false;
}

void ActionInstant::step(float) {
    _done = true;
    update(1);
}

}  // namespace kivo

// Action base classes.
//
// An action changes its target over time. `Node::runAction` hands it to the ActionManager, which
// calls `step(dt)` once a frame until `isDone()`; `step` turns elapsed time into the progress
// `t` (0..1) handed to `update(t)`, where the concrete action does its work. The first step of
// an interval action shows t = 0 and ignores its dt: an action started during frame N shows its
// first change at frame N + 1.
//
// Actions are Refs. An action runs on one target at a time; to run the same behaviour on
// several nodes, run `clone()`s. `reverse()` answers the action that undoes this one where that
// makes sense, else null.
#pragma once

#include "kivo/base/Ref.h"

namespace kivo {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    virtual RefPtr<Action> clone() const = 0;
    virtual RefPtr<Action> reverse() const { return nullptr; }

    virtual bool isDone() const { return true; }
    // Called by the ActionManager (or an enclosing action) before the first step.
    virtual void startWithTarget(Node* target);
    // Called when the action finishes (or by an enclosing action); it forgets its target.
    virtual void stop();
    virtual void step(float dt);
    virtual void update(float t);

    Node* getTarget() const { return _target; }
    // The node the action was run on (the target of an inner action may differ).
    Node* getOriginalTarget() const { return _originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;

    Node* _target = nullptr;
    Node* _originalTarget = nullptr;
    int _tag = INVALID_TAG;
};

// An action with a length (seconds).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float seconds) { _duration = seconds; }

    RefPtr<Action> clone() const override = 0;
    RefPtr<FiniteTimeAction> cloneFinite() const;
    RefPtr<FiniteTimeAction> reverseFinite() const;

protected:
    float _duration = 0;
};

// An action spread over its duration.
class ActionInterval : public FiniteTimeAction {
public:
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // Seconds since start (double so that thousands of frames add up exactly enough).
    double getElapsed() const { return _elapsed; }

    // Ease actions and Speed wrap these.
    RefPtr<ActionInterval> cloneInterval() const;
    RefPtr<ActionInterval> reverseInterval() const;

protected:
    void initWithDuration(float seconds);

    double _elapsed = 0;
    bool _firstTick = true;
};

// An action that does its work at once (duration 0).
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

private:
    bool _done = false;
};

}  // namespace kivo

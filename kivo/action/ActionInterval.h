// Interval actions: movement, scale, rotation, fades, delays and the composites that combine
// actions (sequence, spawn, repeat, repeat forever, speed).
//
// "To" actions read the target's value when they start and end at the given value; "By" actions
// add an amount. Moves are additive: two moves running together on one node both take effect.
#pragma once

#include <cstdint>
#include <vector>

#include "kivo/action/Action.h"
#include "kivo/base/Geometry.h"

namespace kivo {

class MoveBy : public ActionInterval {
public:
    static RefPtr<MoveBy> create(float seconds, const Vec2& delta);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;

    Vec2 _delta;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

class MoveTo : public MoveBy {
public:
    static RefPtr<MoveTo> create(float seconds, const Vec2& position);
    RefPtr<Action> clone() const override;
    // A move to a fixed place has no inverse.
    RefPtr<Action> reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

private:
    Vec2 _endPosition;
};

// A cubic Bezier curve: from the start through the two control points to the end. For BezierBy
// all three points are relative to the start; for BezierTo they are positions in the parent.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

class BezierBy : public ActionInterval {
public:
    static RefPtr<BezierBy> create(float seconds, const BezierConfig& config);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierBy() = default;

    BezierConfig _config;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

class BezierTo : public BezierBy {
public:
    static RefPtr<BezierTo> create(float seconds, const BezierConfig& config);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

private:
    BezierConfig _toConfig;
};

class ScaleTo : public ActionInterval {
public:
    static RefPtr<ScaleTo> create(float seconds, float scale);
    static RefPtr<ScaleTo> create(float seconds, float scaleX, float scaleY);
    RefPtr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;

    float _endScaleX = 1, _endScaleY = 1;
    float _startScaleX = 1, _startScaleY = 1;
    float _deltaX = 0, _deltaY = 0;
};

// Multiplies the scale the target has when the action starts.
class ScaleBy : public ScaleTo {
public:
    static RefPtr<ScaleBy> create(float seconds, float scale);
    static RefPtr<ScaleBy> create(float seconds, float scaleX, float scaleY);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
};

// Turns the short way round to the given angle (degrees clockwise).
class RotateTo : public ActionInterval {
public:
    static RefPtr<RotateTo> create(float seconds, float degrees);
    RefPtr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float _destination = 0;
    float _start = 0;
    float _delta = 0;
};

class RotateBy : public ActionInterval {
public:
    static RefPtr<RotateBy> create(float seconds, float degrees);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float _delta = 0;
    float _start = 0;
};

class FadeTo : public ActionInterval {
public:
    static RefPtr<FadeTo> create(float seconds, uint8_t opacity);
    RefPtr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo() = default;

    uint8_t _toOpacity = 255;
    uint8_t _fromOpacity = 255;
};

class FadeIn : public FadeTo {
public:
    static RefPtr<FadeIn> create(float seconds);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
};

class FadeOut : public FadeTo {
public:
    static RefPtr<FadeOut> create(float seconds);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
};

class DelayTime : public ActionInterval {
public:
    static RefPtr<DelayTime> create(float seconds);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void update(float) override {}
};

// Runs its actions one after another. Instant actions between them run exactly once, when the
// sequence passes their place.
class Sequence : public ActionInterval {
public:
    static RefPtr<Sequence> create(const std::vector<RefPtr<FiniteTimeAction>>& actions);
    template <class... A>
    static RefPtr<Sequence> create(const A&... actions) {
        return create(std::vector<RefPtr<FiniteTimeAction>>{RefPtr<FiniteTimeAction>(actions)...});
    }
    RefPtr<Action> clone() const override;
    // The reversed actions in reverse order (null if any of them has no reverse).
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    Sequence() = default;

    std::vector<RefPtr<FiniteTimeAction>> _actions;
    // Start time of each action, seconds.
    std::vector<double> _starts;
    // Index of the action updated last; npos before the first update.
    size_t _current = SIZE_MAX;
};

// Runs its actions together; it lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static RefPtr<Spawn> create(const std::vector<RefPtr<FiniteTimeAction>>& actions);
    template <class... A>
    static RefPtr<Spawn> create(const A&... actions) {
        return create(std::vector<RefPtr<FiniteTimeAction>>{RefPtr<FiniteTimeAction>(actions)...});
    }
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    Spawn() = default;

    std::vector<RefPtr<FiniteTimeAction>> _actions;
    // Whether each action has been updated to its end already.
    std::vector<bool> _finished;
};

class Repeat : public ActionInterval {
public:
    static RefPtr<Repeat> create(FiniteTimeAction* action, unsigned times);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    FiniteTimeAction* getInnerAction() const { return _inner; }

private:
    Repeat() = default;

    RefPtr<FiniteTimeAction> _inner;
    unsigned _times = 0;
    unsigned _completed = 0;
    bool _innerRunning = false;
};

// Restarts its action every time it ends; never done. Time left over at the end of one round is
// carried into the next, so a repeated 0.03 s action keeps its rhythm at any frame rate.
class RepeatForever : public ActionInterval {
public:
    static RefPtr<RepeatForever> create(ActionInterval* action);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    ActionInterval* getInnerAction() const { return _inner; }

private:
    RepeatForever() = default;

    RefPtr<ActionInterval> _inner;
};

// Runs its action faster (speed > 1) or slower; the speed may change while it runs.
class Speed : public Action {
public:
    static RefPtr<Speed> create(ActionInterval* action, float speed);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _inner; }

private:
    Speed() = default;

    RefPtr<ActionInterval> _inner;
    float _speed = 1;
};

}  // namespace kivo

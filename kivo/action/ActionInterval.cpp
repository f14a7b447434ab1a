/*
 * Turns elapsed time into changes on a node. Leaf actions read the node's state in
 * startWithTarget, and update(t) then computes a value from that state and the fraction t, where 0
 * is the start and 1 the end. Composites hold other actions and translate their own time into
 * their children's: some map t to a child's fraction in update, others pass frame time on through
 * step. An action must be started before it is updated, and a null _target means it is not
 * running. Running state lives inside the action object, so clone builds a new one from the
 * configured values.
 */
#include "kivo/action/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "kivo/scene/Node.h"

namespace kivo {

// ---- MoveBy / MoveTo ----

RefPtr<MoveBy> MoveBy::create(float seconds, const Vec2& delta) {
    RefPtr<MoveBy> action(new MoveBy());
    action->initWithDuration(seconds);
    action->_delta = delta;
    return action;
}

RefPtr<Action> MoveBy::clone() const { return create(_duration, _delta); }
RefPtr<Action> MoveBy::reverse() const { return create(_duration, -_delta); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both fields begin equal, so the first update sees no outside movement unless something moves
    // the node after this point.
    _previousPosition = _startPosition = target->getPosition();
}

void MoveBy::update(float t) {
    if (!_target) return;
    // Whatever else moved the node since our last update is kept (moves add up).
    Vec2 current = _target->getPosition();
    // The outside shift is folded into the start. With a start of 0 and a delta of 10, t = 0.5
    // puts the node at 5; if another action then moves it to 8, the start becomes 3 and t = 0.6
    // gives 3 + 6 = 9.
    _startPosition += current - _previousPosition;
    Vec2 position = _startPosition + _delta * t;
    _target->setPosition(position);
    // Must be exactly what was just set, or the next update would take this action's own movement
    // for someone else's.
    _previousPosition = position;
}

RefPtr<MoveTo> MoveTo::create(float seconds, const Vec2& position) {
    RefPtr<MoveTo> action(new MoveTo());
    action->initWithDuration(seconds);
    action->_endPosition = position;
    return action;
}

// Copies the destination and not _delta, which depends on where the node stood when this action
// was started.
RefPtr<Action> MoveTo::clone() const { return create(_duration, _endPosition); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Turns the fixed destination into an offset so that MoveBy::update can do the work. It is
    // recomputed at every start, so a restarted action aims at the same place from a new position.
    // Movement added by others while it runs shifts the end point by the same amount.
    _delta = _endPosition - target->getPosition();
}

// ---- BezierBy / BezierTo ----

namespace {

// One coordinate of a cubic Bezier curve in Bernstein form. The four weights add up to 1; t = 0
// gives a and t = 1 gives d.
float bezierAt(float a, float b, float c, float d, float t) {
    float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}

}  // namespace

RefPtr<BezierBy> BezierBy::create(float seconds, const BezierConfig& config) {
    RefPtr<BezierBy> action(new BezierBy());
    action->initWithDuration(seconds);
    action->_config = config;
    return action;
}

RefPtr<Action> BezierBy::clone() const { return create(_duration, _config); }

RefPtr<Action> BezierBy::reverse() const {
    // The same curve walked backwards, relative to where the forward one ended.
    BezierConfig r;
    // The control points swap roles and are measured from the old end. On one axis, points 2, 6
    // and end 10 become -4, -8 and -10. Halfway, the forward curve is at 4.25 and the reversed one
    // at -5.75, which from 10 is 4.25 again.
    r.controlPoint1 = _config.controlPoint2 - _config.endPosition;
    r.controlPoint2 = _config.controlPoint1 - _config.endPosition;
    r.endPosition = -_config.endPosition;
    return create(_duration, r);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _previousPosition = _startPosition = target->getPosition();
}

void BezierBy::update(float t) {
    if (!_target) return;
    // The first curve point is 0 because the configuration is relative to the start;
    // _startPosition is added afterwards, which lets outside movement be kept as in MoveBy.
    Vec2 offset(bezierAt(0, _config.controlPoint1.x, _config.controlPoint2.x, _config.endPosition.x, t),
                bezierAt(0, _config.controlPoint1.y, _config.controlPoint2.y, _config.endPosition.y, t));
    Vec2 current = _target->getPosition();
    _startPosition += current - _previousPosition;
    Vec2 position = _startPosition + offset;
    _target->setPosition(position);
    _previousPosition = position;
}

RefPtr<BezierTo> BezierTo::create(float seconds, const BezierConfig& config) {
    RefPtr<BezierTo> action(new BezierTo());
    action->initWithDuration(seconds);
    action->_toConfig = config;
    return action;
}

RefPtr<Action> BezierTo::clone() const { return create(_duration, _toConfig); }

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    Vec2 start = target->getPosition();
    // _toConfig stays untouched, because a later start or a clone needs the absolute points again.
    // Only the relative copy that BezierBy::update reads is rewritten.
    _config.controlPoint1 = _toConfig.controlPoint1 - start;
    _config.controlPoint2 = _toConfig.controlPoint2 - start;
    _config.endPosition = _toConfig.endPosition - start;
}

// ---- ScaleTo / ScaleBy ----

RefPtr<ScaleTo> ScaleTo::create(float seconds, float scale) { return create(seconds, scale, scale); }

RefPtr<ScaleTo> ScaleTo::create(float seconds, float scaleX, float scaleY) {
    RefPtr<ScaleTo> action(new ScaleTo());
    action->initWithDuration(seconds);
    action->_endScaleX = scaleX;
    action->_endScaleY = scaleY;
    return action;
}

RefPtr<Action> ScaleTo::clone() const { return create(_duration, _endScaleX, _endScaleY); }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
}

void ScaleTo::update(float t) {
    // Computed from the stored start, not from the current scale, so scale changes made elsewhere
    // during the run are overwritten, unlike with moves.
    if (_target) _target->setScale(_startScaleX + _deltaX * t, _startScaleY + _deltaY * t);
}

RefPtr<ScaleBy> ScaleBy::create(float seconds, float scale) { return create(seconds, scale, scale); }

RefPtr<ScaleBy> ScaleBy::create(float seconds, float scaleX, float scaleY) {
    RefPtr<ScaleBy> action(new ScaleBy());
    action->initWithDuration(seconds);
    action->_endScaleX = scaleX;
    action->_endScaleY = scaleY;
    return action;
}

RefPtr<Action> ScaleBy::clone() const { return create(_duration, _endScaleX, _endScaleY); }

// Uses reciprocal factors: a ScaleBy of 2 reverses to 0.5, taking a scale of 3 to 6 and back to 3.
RefPtr<Action> ScaleBy::reverse() const {
    // A factor of 0 cannot be undone; keep it rather than divide by zero.
    float rx = _endScaleX != 0 ? 1 / _endScaleX : 0;
    float ry = _endScaleY != 0 ? 1 / _endScaleY : 0;
    return create(_duration, rx, ry);
}

void ScaleBy::startWithTarget(Node* target) {
    // Bypasses ScaleTo::startWithTarget, which would treat the factors as final scales. A start of
    // 3 with factor 2 gives a delta of 3 * 2 - 3 = 3, and the inherited update ends at 6.
    ActionInterval::startWithTarget(target);
    // Here the end fields hold the factors.
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
}

// ---- RotateTo / RotateBy ----

RefPtr<RotateTo> RotateTo::create(float seconds, float degrees) {
    RefPtr<RotateTo> action(new RotateTo());
    action->initWithDuration(seconds);
    action->_destination = degrees;
    return action;
}

RefPtr<Action> RotateTo::clone() const { return create(_duration, _destination); }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The start is brought into (-360, 360) keeping its sign, then the turn is taken the
    // short way (at most half a turn either way).
    _start = std::fmod(target->getRotation(), 360.0f);
    _delta = _destination - _start;
    // From 350 to 10 the raw difference is -340, which becomes +20, so the node ends at 370, the
    // same direction as 10.
    if (_delta > 180) _delta -= 360;
    if (_delta < -180) _delta += 360;
}

void RotateTo::update(float t) {
    if (_target) _target->setRotation(_start + _delta * t);
}

RefPtr<RotateBy> RotateBy::create(float seconds, float degrees) {
    RefPtr<RotateBy> action(new RotateBy());
    action->initWithDuration(seconds);
    action->_delta = degrees;
    return action;
}

RefPtr<Action> RotateBy::clone() const { return create(_duration, _delta); }
RefPtr<Action> RotateBy::reverse() const { return create(_duration, -_delta); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No wrapping here: the amount is taken literally, so 720 degrees makes two full turns.
    _start = target->getRotation();
}

void RotateBy::update(float t) {
    if (_target) _target->setRotation(_start + _delta * t);
}

// ---- fades ----

RefPtr<FadeTo> FadeTo::create(float seconds, uint8_t opacity) {
    RefPtr<FadeTo> action(new FadeTo());
    action->initWithDuration(seconds);
    action->_toOpacity = opacity;
    return action;
}

RefPtr<Action> FadeTo::clone() const { return create(_duration, _toOpacity); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The fade begins at whatever opacity the node has, so a FadeIn does not first set it to 0,
    // and on a node already at 255 it changes nothing.
    _fromOpacity = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!_target) return;
    // Truncated, and kept inside 0..255 when an elastic ease overshoots.
    float value = std::clamp(_fromOpacity + (float(_toOpacity) - _fromOpacity) * t, 0.0f, 255.0f);
    // The clamp has to come before this cast, since converting a float outside the range of
    // uint8_t is undefined. Going from 0 to 255 at t = 1.1 gives 280.5, held at 255.
    _target->setOpacity(uint8_t(value));
}

RefPtr<FadeIn> FadeIn::create(float seconds) {
    RefPtr<FadeIn> action(new FadeIn());
    action->initWithDuration(seconds);
    action->_toOpacity = 255;
    return action;
}

RefPtr<Action> FadeIn::clone() const { return create(_duration); }
RefPtr<Action> FadeIn::reverse() const { return FadeOut::create(_duration); }

RefPtr<FadeOut> FadeOut::create(float seconds) {
    RefPtr<FadeOut> action(new FadeOut());
    action->initWithDuration(seconds);
    action->_toOpacity = 0;
    return action;
}

RefPtr<Action> FadeOut::clone() const { return create(_duration); }
RefPtr<Action> FadeOut::reverse() const { return FadeIn::create(_duration); }

// ---- DelayTime ----

RefPtr<DelayTime> DelayTime::create(float seconds) {
    RefPtr<DelayTime> action(new DelayTime());
    action->initWithDuration(seconds);
    return action;
}

RefPtr<Action> DelayTime::clone() const { return create(_duration); }
// A wait is its own reverse. Returning null instead would make any Sequence or Spawn containing a
// delay irreversible.
RefPtr<Action> DelayTime::reverse() const { return create(_duration); }

// ---- Sequence ----

RefPtr<Sequence> Sequence::create(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    RefPtr<Sequence> sequence(new Sequence());
    double total = 0;
    for (const auto& action : actions) {
        if (!action) continue;
        sequence->_actions.push_back(action);
        // Durations 1, 0 and 2 give starts 0, 1 and 1 and a total of 3. Null entries are skipped
        // in both vectors, which must stay the same length because update indexes them together.
        sequence->_starts.push_back(total);
        total += action->getDuration();
    }
    sequence->initWithDuration(float(total));
    return sequence;
}

RefPtr<Action> Sequence::clone() const {
    std::vector<RefPtr<FiniteTimeAction>> copies;
    // The children need copying too, since they carry running state that two sequences cannot
    // share.
    for (const auto& action : _actions) copies.push_back(action->cloneFinite());
    return create(copies);
}

RefPtr<Action> Sequence::reverse() const {
    std::vector<RefPtr<FiniteTimeAction>> reversed;
    for (auto it = _actions.rbegin(); it != _actions.rend(); ++it) {
        RefPtr<FiniteTimeAction> r = (*it)->reverseFinite();
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Children are not started here. Each starts when its turn comes, so it reads the node as its
    // predecessors left it.
    _current = SIZE_MAX;
}

void Sequence::stop() {
    // Only the current child can still need stopping; update stops those it moves past.
    if (_current != SIZE_MAX && _current < _actions.size()) _actions[_current]->stop();
    _current = SIZE_MAX;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    // The empty case must leave first, because back() on an empty vector is undefined.
    if (_actions.empty() || !_target) return;
    Node* target = _target;
    // At the end, the exact sum of the spans: the float duration may round below it and would
    // leave a trailing instant unrun.
    double now = t >= 1 ? _starts.back() + _actions.back()->getDuration() : double(t) * _duration;
    // The action whose time span holds `now`; instants (empty spans) are only passed over.
    size_t found = _actions.size() - 1;
    // The comparison is strict, so a boundary belongs to the following action. With spans 1, 0 and
    // 2 and now = 1, the first two fail (1 < 1) and index 2 is found, leaving the instant at index
    // 1 to be passed over. If nothing matches, the last action stands.
    for (size_t i = 0; i < _actions.size(); ++i) {
        if (now < _starts[i] + _actions[i]->getDuration()) {
            found = i;
            break;
        }
    }
    if (_current == SIZE_MAX || found > _current) {
        // Finish the current action and every one passed over, each exactly once.
        size_t from = _current == SIZE_MAX ? 0 : _current;
        for (size_t i = from; i < found; ++i) {
            // The current child was started by an earlier update; starting it again would make it
            // reread its start values midway.
            if (i != _current) _actions[i]->startWithTarget(target);
            _actions[i]->update(1);
            _actions[i]->stop();
            // A callback in the sequence may have stopped the sequence itself.
            if (!_target) return;
        }
        _actions[found]->startWithTarget(target);
    } else if (found < _current) {
        // Time ran backwards (an overshooting ease): unwind to the earlier action.
        for (size_t i = _current; i > found; --i) {
            _actions[i]->update(0);
            _actions[i]->stop();
        }
        _actions[found]->startWithTarget(target);
    } else if (_actions[found]->getDuration() == 0) {
        // An instant at the end has run already.
        return;
    }
    // Set before the child is updated: a callback in that update may call stop(), which needs this
    // index and then resets it. Assigning afterwards would undo the reset.
    _current = found;
    double span = _actions[found]->getDuration();
    // An empty span has no fraction to compute, so it runs at its end value and the division by
    // zero is avoided.
    float local = span > 0 ? float((now - _starts[found]) / span) : 1.0f;
    _actions[found]->update(local);
}

// ---- Spawn ----

RefPtr<Spawn> Spawn::create(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    RefPtr<Spawn> spawn(new Spawn());
    float longest = 0;
    for (const auto& action : actions) {
        if (!action) continue;
        spawn->_actions.push_back(action);
        longest = std::max(longest, action->getDuration());
    }
    spawn->_finished.assign(spawn->_actions.size(), false);
    spawn->initWithDuration(longest);
    return spawn;
}

RefPtr<Action> Spawn::clone() const {
    std::vector<RefPtr<FiniteTimeAction>> copies;
    for (const auto& action : _actions) copies.push_back(action->cloneFinite());
    return create(copies);
}

RefPtr<Action> Spawn::reverse() const {
    std::vector<RefPtr<FiniteTimeAction>> reversed;
    for (const auto& action : _actions) {
        RefPtr<FiniteTimeAction> r = action->reverseFinite();
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _finished.assign(_actions.size(), false);
    // All children start at once and so read the node before any of them has changed it.
    for (auto& action : _actions) action->startWithTarget(target);
}

void Spawn::stop() {
    // Includes children that have reached their end, because update does not stop them.
    for (auto& action : _actions) action->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    for (size_t i = 0; i < _actions.size(); ++i) {
        // Tested before every child, since a callback in the previous one may have stopped the
        // whole spawn.
        if (!_target) return;
        float span = _actions[i]->getDuration();
        // The longest action sees t as it is (overshoot included); shorter ones end early.
        float local = span >= _duration ? t : (span > 0 ? std::min(1.0f, t * _duration / span) : 1.0f);
        // Keeps a short action from being applied again while longer ones go on. In a 4 s spawn, a
        // 1 s child is at 0.5 when t = 0.125 and at its end from t = 0.25; an instant is at its
        // end on the first update.
        if (local >= 1 && _finished[i]) continue;
        _finished[i] = local >= 1;
        _actions[i]->update(local);
    }
}

// ---- Repeat ----

RefPtr<Repeat> Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) return nullptr;
    RefPtr<Repeat> repeat(new Repeat());
    repeat->_inner = action;
    repeat->_times = times;
    repeat->initWithDuration(action->getDuration() * float(times));
    return repeat;
}

RefPtr<Action> Repeat::clone() const { return create(_inner->cloneFinite(), _times); }

RefPtr<Action> Repeat::reverse() const {
    RefPtr<FiniteTimeAction> r = _inner->reverseFinite();
    return r ? RefPtr<Action>(create(r, _times)) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _completed = 0;
    // With zero repetitions the inner action is never started, and this flag keeps stop() from
    // stopping it.
    _innerRunning = _times > 0;
    if (_innerRunning) _inner->startWithTarget(target);
}

void Repeat::stop() {
    if (_innerRunning) _inner->stop();
    _innerRunning = false;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    if (!_target || _times == 0) return;
    Node* target = _target;
    double position = std::max(0.0, double(t)) * _times;
    // Every round that ended since the last update ends properly, at its final value.
    while (_completed < _times && position >= _completed + 1) {
        // The round is completed before the restart so that relative actions add up: a MoveBy of
        // 10 repeated three times ends at 30. With 3 rounds and t = 0.5 the position is 1.5, so
        // round one finishes here and round two is then updated to 0.5.
        _inner->update(1);
        _inner->stop();
        _innerRunning = false;
        ++_completed;
        // The check must come before the restart, or a repeat stopped by its own callback would
        // set the inner action running again.
        if (!_target) return;
        if (_completed < _times) {
            _inner->startWithTarget(target);
            _innerRunning = true;
        }
    }
    // Skipped once the last round has ended, since the loop has already given it its final value.
    if (_completed < _times) _inner->update(float(position - _completed));
}

// ---- RepeatForever ----

RefPtr<RepeatForever> RepeatForever::create(ActionInterval* action) {
    if (!action) return nullptr;
    RefPtr<RepeatForever> repeat(new RepeatForever());
    repeat->_inner = action;
    // The duration is that of a single round; it does not end the action, as isDone() is
    // constantly false.
    repeat->initWithDuration(action->getDuration());
    return repeat;
}

RefPtr<Action> RepeatForever::clone() const { return create(_inner->cloneInterval()); }

RefPtr<Action> RepeatForever::reverse() const {
    RefPtr<ActionInterval> r = _inner->reverseInterval();
    return r ? RefPtr<Action>(create(r)) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    Node* target = _target;
    if (!target) return;
    // Drives the inner action through step, not update, so that it keeps its own elapsed time and
    // decides itself when a round is over.
    _inner->step(dt);
    // Several rounds may end in one long frame (or a round may have no length at all).
    int rounds = 0;
    // The limit bounds the work of one call when the frame is very long compared with the round.
    while (_target && _inner->isDone() && rounds++ < 1000) {
        // Read before the restart begins a new round. A 0.03 s action with 0.10 s elapsed leaves
        // 0.07, then 0.04, then 0.01, which stays inside the round.
        double overshoot = _inner->getElapsed() - _inner->getDuration();
        _inner->stop();
        _inner->startWithTarget(target);
        // The first step shows the start; the second carries the time left over.
        _inner->step(0);
        // An action without length is done again immediately, so it restarts once per call instead
        // of spinning up to the limit.
        if (_inner->getDuration() <= 0) break;
        if (overshoot > 0) _inner->step(float(overshoot));
    }
}

// ---- Speed ----

RefPtr<Speed> Speed::create(ActionInterval* action, float speed) {
    if (!action) return nullptr;
    RefPtr<Speed> wrapper(new Speed());
    wrapper->_inner = action;
    wrapper->_speed = speed;
    return wrapper;
}

// Takes the present speed, including any change made through setSpeed.
RefPtr<Action> Speed::clone() const { return create(_inner->cloneInterval(), _speed); }

RefPtr<Action> Speed::reverse() const {
    RefPtr<ActionInterval> r = _inner->reverseInterval();
    return r ? RefPtr<Action>(create(r, _speed)) : nullptr;
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _inner->startWithTarget(target);
}

void Speed::stop() {
    _inner->stop();
    Action::stop();
}

// Scales the frame time, so at speed 2 a 0.1 s frame advances the inner action by 0.2 s. A changed
// speed affects later steps only; time already elapsed is not rescaled.
void Speed::step(float dt) { _inner->step(dt * _speed); }

// The inner action alone decides the end. Speed has no duration of its own and is not a
// FiniteTimeAction, so it cannot be a child of Sequence, Spawn or Repeat.
bool Speed::isDone() const { return _inner->isDone(); }

}  // namespace kivo

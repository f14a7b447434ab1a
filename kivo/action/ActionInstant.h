// Instant actions: they do their work in the frame they run (or when a sequence reaches them).
#pragma once

#include <functional>

#include "kivo/action/Action.h"
#include "kivo/base/Geometry.h"

namespace kivo {

class Show : public ActionInstant {
public:
    static RefPtr<Show> create();
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static RefPtr<Hide> create();
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void update(float t) override;
};

// Removes the target from its parent (with cleanup); the action keeps the node alive until the
// frame's actions are done.
class RemoveSelf : public ActionInstant {
public:
    static RefPtr<RemoveSelf> create();
    RefPtr<Action> clone() const override;
    void update(float t) override;
};

class Place : public ActionInstant {
public:
    static RefPtr<Place> create(const Vec2& position);
    RefPtr<Action> clone() const override;
    void update(float t) override;

private:
    Vec2 _position;
};

class CallFunc : public ActionInstant {
public:
    static RefPtr<CallFunc> create(std::function<void()> function);
    RefPtr<Action> clone() const override;
    void update(float t) override;

private:
    std::function<void()> _function;
};

// Like CallFunc, with the target handed in.
class CallFuncN : public ActionInstant {
public:
    static RefPtr<CallFuncN> create(std::function<void(Node*)> function);
    RefPtr<Action> clone() const override;
    void update(float t) override;

private:
    std::function<void(Node*)> _function;
};

}  // namespace kivo

/*
 * Each class does its work in update, which ActionInstant's step calls once with progress 1. The
 * node actions skip a null target, and the callback actions skip an empty function. Only Show and
 * Hide have a reverse; the others inherit the null one.
 */
#include "kivo/action/ActionInstant.h"

#include "kivo/scene/Node.h"

namespace kivo {

RefPtr<Show> Show::create() { return makeRef<Show>(); }
RefPtr<Action> Show::clone() const { return create(); }
// Hides the node whether or not it was visible before Show ran.
RefPtr<Action> Show::reverse() const { return Hide::create(); }
void Show::update(float) {
    if (_target) _target->setVisible(true);
}

RefPtr<Hide> Hide::create() { return makeRef<Hide>(); }
RefPtr<Action> Hide::clone() const { return create(); }
RefPtr<Action> Hide::reverse() const { return Show::create(); }
void Hide::update(float) {
    if (_target) _target->setVisible(false);
}

RefPtr<RemoveSelf> RemoveSelf::create() { return makeRef<RemoveSelf>(); }
RefPtr<Action> RemoveSelf::clone() const { return create(); }
void RemoveSelf::update(float) {
    if (_target) _target->removeFromParent(true);
}

RefPtr<Place> Place::create(const Vec2& position) {
    auto action = makeRef<Place>();
    action->_position = position;
    return action;
}
RefPtr<Action> Place::clone() const { return create(_position); }
void Place::update(float) {
    if (_target) _target->setPosition(_position);
}

RefPtr<CallFunc> CallFunc::create(std::function<void()> function) {
    auto action = makeRef<CallFunc>();
    action->_function = std::move(function);
    return action;
}
// The clone gets its own copy of the function, but captured pointers still lead to the same
// objects.
RefPtr<Action> CallFunc::clone() const { return create(_function); }
void CallFunc::update(float) {
    // Held for the call: the function may stop this very action.
    RefPtr<CallFunc> keep(this);
    if (_function) _function();
}

RefPtr<CallFuncN> CallFuncN::create(std::function<void(Node*)> function) {
    auto action = makeRef<CallFuncN>();
    action->_function = std::move(function);
    return action;
}
RefPtr<Action> CallFuncN::clone() const { return create(_function); }
void CallFuncN::update(float) {
    RefPtr<CallFuncN> keep(this);
    // The node is held as well, since the function may remove it or stop this action, which clears
    // _target.
    RefPtr<Node> target(_target);
    if (_function) _function(target);
}

}  // namespace kivo

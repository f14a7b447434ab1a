/*
 * Keeps a tree of nodes and passes transforms, colour, life-cycle calls and drawing down it. A
 * parent owns its children, while a child points back with a plain pointer, so both sides must
 * change together. Children stay sorted by z and then arrival, and visit relies on that order.
 * Transforms are cached and rebuilt on demand, but displayed colour and opacity are pushed down as
 * soon as they change. Timers and actions are registered with the Director's scheduler and action
 * manager under the node, and are paused and resumed as it leaves and enters the running tree.
 */
#include "kivo/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kivo/action/Action.h"
#include "kivo/action/ActionManager.h"
#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/Scheduler.h"
#include "kivo/scene/Scene.h"

namespace kivo {

namespace {

// One counter for every node, so that arrival order is total even across parents.
uint64_t nextOrderOfArrival() {
    static uint64_t counter = 0;
    return ++counter;
}

// Orders by z, then by arrival. insertChild does a binary search with it, so _children must stay
// sorted by this same rule.
bool drawsBefore(const Node* a, const Node* b) {
    if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
    return a->getOrderOfArrival() < b->getOrderOfArrival();
}

Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }
ActionManager* actionManager() { return Director::getInstance()->getActionManager(); }

}  // namespace

RefPtr<Node> Node::create() { return RefPtr<Node>(new Node()); }

Node::Node() : _orderOfArrival(nextOrderOfArrival()) {}

Node::~Node() {
    // The scheduled callbacks hold a plain pointer to this node, so they must go before it does.
    // Without a Director there is nothing to unregister from.
    if (Director* director = Director::peekInstance()) {
        director->getScheduler()->unscheduleAllForTarget(this);
        director->getActionManager()->removeAllActionsFromTarget(this);
        director->getEventDispatcher()->removeEventListenersForTarget(this);
    }
    // Children referenced elsewhere outlive this node and must not keep a pointer to it.
    for (auto& child : _children) child->_parent = nullptr;
}

// ---- the tree ----

void Node::insertChild(Node* child, int localZOrder) {
    child->_localZOrder = localZOrder;
    // A fresh number is taken on a reorder too, not just on the first add.
    child->_orderOfArrival = nextOrderOfArrival();
    // The newest arrival goes after every child of the same z.
    auto at = std::upper_bound(_children.begin(), _children.end(), child,
                               [](Node* c, const RefPtr<Node>& other) { return drawsBefore(c, other.get()); });
    // With siblings at z 0, 0 and 5, a new child at z 0 lands at index 2. The list takes its own
    // reference to the child here.
    _children.insert(at, RefPtr<Node>(child));
}

// Refuses null, a child that still has a parent, and this node itself or one of its ancestors.
bool Node::canAdopt(const Node* child) const {
    if (!child || child->_parent) return false;
    // A cycle would keep the whole loop alive forever and make every walk endless.
    for (const Node* n = this; n; n = n->_parent)
        if (n == child) return false;
    return true;
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // A refused child is left unchanged and no error is raised. To move a node, remove it from its
    // old parent first.
    if (!canAdopt(child)) return;
    child->_tag = tag;
    insertChild(child, localZOrder);
    // Set before onEnter, so that the callbacks can already reach the parent and the scene.
    child->_parent = this;
    child->markTransformDirty();
    // Brings the new child and its subtree up to date with the opacity and colour it now inherits.
    child->updateDisplayedOpacity(_cascadeOpacityEnabled ? _displayedOpacity : 255);
    child->updateDisplayedColor(_cascadeColorEnabled ? _displayedColor : Color3B::WHITE);
    // Joining a running parent means the child missed the parent's onEnter, so it is entered now.
    // If the transition has not finished, the second call comes later from
    // onEnterTransitionDidFinish.
    if (_running) {
        child->onEnter();
        if (_transitionFinished) child->onEnterTransitionDidFinish();
    }
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    // Checked before the name is written, so a refused child keeps its old name.
    if (!canAdopt(child)) return;
    child->_name = name;
    addChild(child, localZOrder, child->_tag);
}

// Looks through the direct children in sorted order and returns the first match, so a duplicate
// tag hides the later child.
Node* Node::getChildByTag(int tag) const {
    for (const auto& child : _children)
        if (child->_tag == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (const auto& child : _children)
        if (child->_name == name) return child;
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->_parent) root = root->_parent;
    // Gives null when the topmost node is not a Scene, as in a subtree that has not been added to
    // one.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

EventDispatcher* Node::getEventDispatcher() const { return Director::getInstance()->getEventDispatcher(); }
Scheduler* Node::getScheduler() const { return scheduler(); }
ActionManager* Node::getActionManager() const { return actionManager(); }

// Runs the exit callbacks while the child is still linked, then cleans up and unlinks. With
// cleanup false its timers and actions stay registered, so the child can be added again and carry
// on.
void Node::detachChild(size_t index, bool cleanup) {
    // Held until the end so that the child survives its own onExit.
    RefPtr<Node> child = _children[index];
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The exit callbacks may have changed the children already.
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it != _children.end()) _children.erase(it);
    child->_parent = nullptr;
    child->markTransformDirty();
    // Without a parent, the child shows its own opacity and colour again.
    child->updateDisplayedOpacity(255);
    child->updateDisplayedColor(Color3B::WHITE);
}

void Node::removeChild(Node* child, bool cleanup) {
    // A node that is not a direct child of this one is ignored.
    if (!child || child->_parent != this) return;
    for (size_t i = 0; i < _children.size(); ++i)
        if (_children[i] == child) return detachChild(i, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

// Empties _children before calling out. A child that removes itself in onExit then finds nothing
// to remove, and a child added by a callback goes into the new list and stays.
void Node::removeAllChildren(bool cleanup) {
    std::vector<RefPtr<Node>> children;
    children.swap(_children);
    for (auto& child : children) {
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->_parent = nullptr;
        child->markTransformDirty();
        child->updateDisplayedOpacity(255);
        child->updateDisplayedColor(Color3B::WHITE);
    }
}

void Node::removeFromParent(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

// Takes the child out and inserts it again with a new arrival number, so it ends up in front of
// siblings with the same z even if its z did not change. It does not leave or re-enter the running
// tree.
void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->_parent != this) return;
    // The list may hold the last reference, so one is kept here until the child is back in.
    RefPtr<Node> keep = child;
    _children.erase(std::find(_children.begin(), _children.end(), keep));
    insertChild(child, localZOrder);
}

void Node::setLocalZOrder(int localZOrder) {
    // With a parent, the change must go through reorderChild, or the sibling list would lose its
    // order.
    if (_parent) {
        _parent->reorderChild(this, localZOrder);
    } else {
        _localZOrder = localZOrder;
    }
}

// ---- geometry ----

void Node::setPosition(const Vec2& position) {
    _position = position;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    _anchorPoint = anchor;
    // A cached product of size and anchor, so setContentSize has to recompute it as well.
    _anchorPointInPoints = Vec2(_contentSize.width * anchor.x, _contentSize.height * anchor.y);
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    // An unchanged size stops here, so contentSizeChanged does not run for it.
    if (size == _contentSize) return;
    _contentSize = size;
    _anchorPointInPoints = Vec2(size.width * _anchorPoint.x, size.height * _anchorPoint.y);
    markTransformDirty();
    // Comes last, so that the hook sees the new size and anchor.
    contentSizeChanged();
}

void Node::setScale(float scale) { setScale(scale, scale); }

void Node::setScale(float scaleX, float scaleY) {
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleX(float scaleX) { setScale(scaleX, _scaleY); }
void Node::setScaleY(float scaleY) { setScale(_scaleX, scaleY); }

void Node::setRotation(float degreesClockwise) {
    _rotation = degreesClockwise;
    markTransformDirty();
}

// Returns the cached matrix unless a setter marked it dirty; the cache fields are written from
// this const method.
const AffineTransform& Node::getNodeToParentTransform() const {
    if (!_transformDirty) return _transform;
    float x = _position.x, y = _position.y;
    // Shifting by the unscaled anchor makes the position mean the bottom-left corner of an
    // unscaled, unrotated node, while the anchor remains the pivot.
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    float c = 1, s = 0;
    if (_rotation != 0) {
        float radians = _rotation * std::numbers::pi_v<float> / 180.0f;
        c = std::cos(radians);
        s = std::sin(radians);
    }
    // Scale, then turn clockwise, then move so that the anchor lands on (x, y).
    AffineTransform t{c * _scaleX, -s * _scaleX, s * _scaleY, c * _scaleY, 0, 0};
    // For a 100 x 50 node with a middle anchor, scale 2 and position (200, 100), the anchor (50,
    // 25) maps to (100, 50). The translation becomes (100, 50), which puts the anchor on (200,
    // 100).
    Vec2 anchor = t.apply(_anchorPointInPoints);
    t.tx = x - anchor.x;
    t.ty = y - anchor.y;
    _transform = t;
    _transformDirty = false;
    return _transform;
}

AffineTransform Node::getParentToNodeTransform() const { return getNodeToParentTransform().invert(); }

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Applies the node's own transform first, then that of each ancestor up to the root.
    for (const Node* p = _parent; p; p = p->_parent) t = t.concat(p->getNodeToParentTransform());
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().invert(); }

// The node's own content box in its parent's space; children that stick out are not counted.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect(0, 0, _contentSize.width, _contentSize.height));
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Measures from the anchor instead of the bottom-left corner, so the centre of a node with a
    // middle anchor converts to (0, 0).
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

// ---- colour and opacity ----

void Node::setOpacity(uint8_t opacity) {
    _realOpacity = opacity;
    // Uses the parent's displayed value, which already includes the ancestors that cascade into
    // it.
    updateDisplayedOpacity(_parent && _parent->_cascadeOpacityEnabled ? _parent->_displayedOpacity : 255);
}

void Node::setColor(const Color3B& color) {
    _realColor = color;
    updateDisplayedColor(_parent && _parent->_cascadeColorEnabled ? _parent->_displayedColor : Color3B::WHITE);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Two nested nodes at opacity 128 give 128 * 128 / 255 = 64 for the inner one. The real value
    // stays untouched, so it can be combined again later.
    _displayedOpacity = uint8_t(_realOpacity * parentOpacity / 255);
    // The hook lets subclasses refresh colours derived from the displayed values; it runs before
    // the children are updated.
    updateColor();
    if (_cascadeOpacityEnabled)
        for (auto& child : _children) child->updateDisplayedOpacity(_displayedOpacity);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor = Color3B{uint8_t(_realColor.r * parentColor.r / 255), uint8_t(_realColor.g * parentColor.g / 255),
                              uint8_t(_realColor.b * parentColor.b / 255)};
    updateColor();
    if (_cascadeColorEnabled)
        for (auto& child : _children) child->updateDisplayedColor(_displayedColor);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) return;
    _cascadeOpacityEnabled = enabled;
    // Switching cascading off passes 255, so the children drop the inherited fade at once; later
    // changes here no longer reach them.
    uint8_t passed = enabled ? _displayedOpacity : 255;
    for (auto& child : _children) child->updateDisplayedOpacity(passed);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    Color3B passed = enabled ? _displayedColor : Color3B::WHITE;
    for (auto& child : _children) child->updateDisplayedColor(passed);
}

// ---- life cycle ----

void Node::onEnter() {
    _transitionFinished = false;
    // Set before the children are walked: a child added by a callback is then entered by addChild,
    // and the _running test below skips it.
    _running = true;
    resume();
    // A snapshot: an onEnter may add or remove siblings.
    std::vector<RefPtr<Node>> children = _children;
    for (auto& child : children)
        if (child->_parent == this && !child->_running) child->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    _transitionFinished = true;
    std::vector<RefPtr<Node>> children = _children;
    for (auto& child : children)
        if (child->_parent == this) child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    _transitionFinished = false;
    std::vector<RefPtr<Node>> children = _children;
    for (auto& child : children)
        if (child->_parent == this) child->onExitTransitionDidStart();
}

void Node::onExit() {
    // Stops this node's timers and actions without removing them, so the resume in onEnter can
    // continue them. Children are paused by their own onExit.
    pause();
    _running = false;
    std::vector<RefPtr<Node>> children = _children;
    for (auto& child : children)
        if (child->_parent == this && child->_running) child->onExit();
}

// Removes the timers and actions of the whole subtree for good; the children themselves stay
// attached.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    std::vector<RefPtr<Node>> children = _children;
    for (auto& child : children) child->cleanup();
}

// Affects this node alone; its children keep running.
void Node::pause() {
    _paused = true;
    scheduler()->pauseTarget(this);
    actionManager()->pauseTarget(this);
}

void Node::resume() {
    _paused = false;
    scheduler()->resumeTarget(this);
    actionManager()->resumeTarget(this);
}

// ---- schedules ----

void Node::update(float) {}

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

// On a node that is not running or is paused, the update is registered as paused, and resume,
// which onEnter calls, starts it.
void Node::scheduleUpdateWithPriority(int priority) {
    // The node stays alive through its own update even if the update removes it from the tree.
    scheduler()->scheduleUpdate(
        [this](float dt) {
            RefPtr<Node> keep(this);
            update(dt);
        },
        this, priority, !_running || _paused);
}

void Node::unscheduleUpdate() { scheduler()->unscheduleUpdate(this); }

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, Scheduler::REPEAT_FOREVER, 0, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    // The lambda captures a plain pointer, since a RefPtr stored in a repeating schedule would
    // keep the node alive until it was unscheduled. The destructor removes the entry, and the
    // local reference covers a callback that drops the node.
    scheduler()->schedule(
        [this, callback = std::move(callback)](float dt) {
            RefPtr<Node> keep(this);
            callback(dt);
        },
        this, interval, repeat, delay, !_running || _paused, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    // Uses no interval and no repeats, so the delay sets when the callback runs.
    schedule(std::move(callback), 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) { scheduler()->unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const { return scheduler()->isScheduled(key, this); }

void Node::unscheduleAllCallbacks() { scheduler()->unscheduleAllForTarget(this); }

// ---- actions ----

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // An action given to a node that is not yet running waits, paused, until onEnter resumes it.
    actionManager()->addAction(action, this, !_running || _paused);
    return action;
}

void Node::stopAction(Action* action) { actionManager()->removeAction(action); }
void Node::stopAllActions() { actionManager()->removeAllActionsFromTarget(this); }
void Node::stopActionByTag(int tag) { actionManager()->removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { actionManager()->removeAllActionsByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return actionManager()->getActionByTag(tag, this); }

size_t Node::getNumberOfRunningActions() const { return actionManager()->getNumberOfRunningActionsInTarget(this); }

// ---- drawing ----

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    // Hides the whole subtree. _transformUpdated is left set, so a move made while hidden is still
    // reported on the next visible visit.
    if (!_visible) return;
    // A change here is passed down in the flags, because it moves the children in world space too.
    uint32_t flags = parentFlags | (_transformUpdated ? FLAGS_TRANSFORM_DIRTY : 0);
    _transformUpdated = false;
    AffineTransform nodeToWorld = getNodeToParentTransform().concat(parentToWorld);
    size_t i = 0;
    // Relies on the sorted list: with children at z -1, 0 and 2, the first is drawn behind this
    // node and the other two on top of it. The index carries over to the second loop.
    for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i)
        _children[i]->visit(renderer, nodeToWorld, flags);
    draw(renderer, nodeToWorld, flags);
    for (; i < _children.size(); ++i) _children[i]->visit(renderer, nodeToWorld, flags);
}

void Node::draw(Renderer&, const AffineTransform&, uint32_t) {}

}  // namespace kivo

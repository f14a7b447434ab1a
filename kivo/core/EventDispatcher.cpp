/*
 * Holds the registered listeners in one table in registration order and runs every delivery over a
 * separate list of owning handles, so callbacks may change the table meanwhile. Touch input enters
 * through the inject methods, which keep one Touch per id in `_activeTouches` and pass it to
 * `dispatchTouch`. A began records the id in `_claimedTouches` of the listeners that accept it,
 * and later phases find their receivers by that id. Custom events are matched by name in
 * `dispatchEvent`. Removal clears `_registered`, which is how a round in progress notices it and
 * skips the listener.
 */
#include "kivo/core/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "kivo/core/Director.h"
#include "kivo/scene/Node.h"
#include "kivo/scene/Scene.h"

namespace kivo {

// Detaches the listeners as well as releasing them, so one that is still held elsewhere can be
// registered again.
EventDispatcher::~EventDispatcher() { removeAllEventListeners(); }

// ---- registration ----

void EventDispatcher::addListener(EventListener* listener) {
    // The callers have already ruled out null and registered listeners.
    listener->_registered = true;
    listener->_orderOfRegistration = ++_registrationCounter;
    // Appending keeps the table in registration order, which the stable sorts below rely on to
    // break ties.
    _listeners.emplace_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    // Refusing a registered listener keeps it from standing in the table twice, where one removal
    // would leave a second entry behind.
    if (!listener || !node || listener->_registered) return;
    listener->_node = node;
    // Priority 0 puts a node-bound custom listener between the negative and positive ones when
    // `dispatchEvent` sorts.
    listener->_fixedPriority = 0;
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener || listener->_registered) return;
    listener->_node = nullptr;
    // A 0 would mix with the node-bound listeners in the custom-event sort, so 0 becomes 1 while
    // -5 stays -5.
    listener->_fixedPriority = fixedPriority == 0 ? 1 : fixedPriority;
    addListener(listener);
}

RefPtr<EventListenerCustom> EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                                    std::function<void(EventCustom*)> callback) {
    RefPtr<EventListenerCustom> listener = EventListenerCustom::create(eventName, std::move(callback));
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// Resets the listener's own state only; taking it out of the table is the caller's job. Dropping
// the claims makes a running move or end round pass it by, and keeps a later registration from
// hearing a touch claimed under this one.
void EventDispatcher::detach(EventListener* listener) {
    listener->_registered = false;
    listener->_node = nullptr;
    if (listener->_type == EventListener::Type::TOUCH_ONE_BY_ONE)
        static_cast<EventListenerTouchOneByOne*>(listener)->_claimedTouches.clear();
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->_registered) return;
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it == _listeners.end()) return;
    // The table may hold the last reference. This handle keeps the listener valid for `detach` and
    // delays its destruction until the table is whole again.
    RefPtr<EventListener> keep = *it;
    _listeners.erase(it);
    detach(keep);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    if (!_listeners.empty()) {
        // Collects the handles so that nothing is destroyed while the loop walks the table. They
        // are released at the end of this block, after the emptied slots are swept out, because a
        // destructor may call back into the dispatcher.
        std::vector<RefPtr<EventListener>> removed;
        for (auto& listener : _listeners) {
            if (listener->_node == node) {
                detach(listener);
                removed.push_back(std::move(listener));
            }
        }
        std::erase_if(_listeners, [](const RefPtr<EventListener>& l) { return !l; });
    }
    if (recursive) {
        // Works on an owning copy, since releasing listeners further down can run code that
        // changes the child list.
        std::vector<RefPtr<Node>> children = node->getChildren();
        for (auto& child : children) removeEventListenersForTarget(child, true);
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    std::vector<RefPtr<EventListener>> removed;
    for (auto& listener : _listeners) {
        if (listener->_type == EventListener::Type::CUSTOM &&
            static_cast<EventListenerCustom*>(listener.get())->_eventName == eventName) {
            detach(listener);
            removed.push_back(std::move(listener));
        }
    }
    std::erase_if(_listeners, [](const RefPtr<EventListener>& l) { return !l; });
}

void EventDispatcher::removeAllEventListeners() {
    // Listeners are released after the table is empty: their callbacks may hold the last handle
    // of nodes whose destructors call back in here.
    while (!_listeners.empty()) {
        // Releasing this batch may register new listeners, so the loop repeats until the table
        // stays empty.
        std::vector<RefPtr<EventListener>> removed;
        removed.swap(_listeners);
        for (auto& listener : removed) detach(listener);
    }
    // Touches still down are forgotten without a cancel. Their claims went with the listeners, and
    // later moves or ends for those ids are ignored as unknown.
    _activeTouches.clear();
}

bool EventDispatcher::hasEventListener(const EventListener* listener) const {
    // Compares addresses without dereferencing the argument.
    return std::any_of(_listeners.begin(), _listeners.end(),
                       [&](const RefPtr<EventListener>& l) { return l.get() == listener; });
}

// ---- custom events ----

bool EventDispatcher::isNodeListenerLive(const EventListener* listener) const {
    // Asked again right before each callback, because an earlier callback may have removed,
    // disabled or paused the listener. The registered test must come first: `detach` nulls the
    // node, so a removed node-bound listener would otherwise pass for a live fixed-priority one on
    // the next line.
    if (!listener->_registered || !listener->_enabled) return false;
    if (!listener->_node) return true;
    return listener->_node->isRunning() && !listener->_node->isPaused();
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    // The event lives on the stack, so a callback must not keep the pointer after it returns.
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event) return;
    // The touch round builds its own event from the code and the touch, so listeners receive that
    // one and not the object passed in.
    if (event->getType() == Event::Type::TOUCH) {
        auto* touchEvent = static_cast<EventTouch*>(event);
        dispatchTouch(touchEvent->getEventCode(), touchEvent->getTouch());
        return;
    }
    // Every other type is taken for a custom event; a further event type needs its own branch
    // before this cast.
    auto* custom = static_cast<EventCustom*>(event);
    std::vector<RefPtr<EventListenerCustom>> snapshot;
    for (auto& listener : _listeners) {
        if (listener->_type != EventListener::Type::CUSTOM) continue;
        auto* c = static_cast<EventListenerCustom*>(listener.get());
        if (c->_eventName == custom->getEventName()) snapshot.emplace_back(c);
    }
    // Negative fixed priorities first, then node-bound ones, then positive; stable otherwise.
    std::stable_sort(snapshot.begin(), snapshot.end(),
                     [](const auto& a, const auto& b) { return a->_fixedPriority < b->_fixedPriority; });
    // With priorities 1, -2, 0 (node-bound) and 1 in registration order, the calls go to -2, the
    // node-bound one, then the two 1s as registered. Node-bound listeners all compare equal here,
    // so they follow registration and not drawing order.
    for (auto& listener : snapshot) {
        if (event->isStopped()) break;
        if (!isNodeListenerLive(listener)) continue;
        event->setCurrentTarget(listener->_node);
        if (listener->_callback) listener->_callback(custom);
    }
}

// ---- touches ----

namespace {

// Drawing order of the running scene: the order `visit` draws in. Only the nodes in `order`
// (those with listeners) are numbered; the walk itself covers the whole tree.
void collectDrawOrder(Node* node, std::unordered_map<const Node*, size_t>& order, size_t& counter, bool skipInvisible) {
    // Returning here leaves the whole subtree unnumbered, which is how an invisible ancestor
    // silences its descendants for a new touch.
    if (skipInvisible && !node->isVisible()) return;
    const auto& children = node->getChildren();
    size_t i = 0;
    // Relies on the children being sorted by z-order, as it stops at the first one that is not
    // negative. A node with children at -1, 0 and 2, all with listeners, gives the child at -1
    // number 1, itself 2, and the others 3 and 4.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collectDrawOrder(children[i], order, counter, skipInvisible);
    if (auto it = order.find(node); it != order.end()) it->second = ++counter;
    for (; i < children.size(); ++i) collectDrawOrder(children[i], order, counter, skipInvisible);
}

}  // namespace

// Builds a sorted list of the live touch listeners. `forNewTouch` leaves out nodes hidden by
// visibility; later phases pass false so that hidden claimers keep their place.
std::vector<RefPtr<EventListenerTouchOneByOne>> EventDispatcher::touchListenersInOrder(bool forNewTouch) const {
    struct Entry {
        RefPtr<EventListenerTouchOneByOne> listener;
        // 0: fixed below 0, 1: scene graph, 2: scene graph but behind it, 3: fixed above 0.
        int group;
        // Ascending within a group: the fixed priority, or the negated drawing number for
        // node-bound entries.
        long long key;
    };
    std::vector<Entry> entries;
    // Lets the walk over the scene tree be skipped when only fixed priorities take part.
    bool anyNodeBound = false;
    for (auto& listener : _listeners) {
        if (listener->_type != EventListener::Type::TOUCH_ONE_BY_ONE) continue;
        if (!isNodeListenerLive(listener)) continue;
        auto* touch = static_cast<EventListenerTouchOneByOne*>(listener.get());
        if (listener->_node) {
            anyNodeBound = true;
            entries.push_back({RefPtr<EventListenerTouchOneByOne>(touch), listener->_behindSceneGraph ? 2 : 1, 0});
        } else {
            entries.push_back({RefPtr<EventListenerTouchOneByOne>(touch), listener->_fixedPriority < 0 ? 0 : 3,
                               listener->_fixedPriority});
        }
    }
    if (anyNodeBound) {
        // 0 = not reached (hidden, or not in the running scene).
        std::unordered_map<const Node*, size_t> order;
        auto nodeBound = [](const Entry& e) { return e.group == 1 || e.group == 2; };
        // Several listeners on one node share a single slot, and so the same key.
        for (const Entry& e : entries)
            if (nodeBound(e)) order.emplace(e.listener->_node, 0);
        // Incremented before use, so the first node reached gets 1 and 0 stays free to mean not
        // reached. Without a running scene all node-bound entries keep 0 and drop out.
        size_t counter = 0;
        if (Scene* scene = Director::getInstance()->getRunningScene())
            collectDrawOrder(scene, order, counter, forNewTouch);
        for (Entry& e : entries) {
            // Drawn last is asked first; unreached nodes are marked for removal.
            if (nodeBound(e)) e.key = -static_cast<long long>(order[e.listener->_node]);
        }
        std::erase_if(entries, [&nodeBound](const Entry& e) { return nodeBound(e) && e.key == 0; });
    }
    // A fixed -1, nodes drawn 3rd and 1st, a behind-scene node drawn 5th and a fixed 1 compare as
    // (0,-1), (1,-3), (1,-1), (2,-5), (3,1), and are asked in that order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.group != b.group) return a.group < b.group;
        return a.key < b.key;
    });
    std::vector<RefPtr<EventListenerTouchOneByOne>> result;
    result.reserve(entries.size());
    for (auto& e : entries) result.push_back(std::move(e.listener));
    return result;
}

void EventDispatcher::dispatchTouch(EventTouch::EventCode code, Touch* touch) {
    if (!touch) return;
    // A callback may drop the other handles to the touch, for instance by cancelling it.
    RefPtr<Touch> keepTouch(touch);
    int id = touch->getId();
    Director* director = Director::getInstance();
    // Read once, so a transition started by a callback does not cut this round short.
    bool blocked = director->isInTransition();
    EventTouch event(code, touch);

    if (code == EventTouch::EventCode::BEGAN) {
        // No claim is recorded, so this touch's later moves and end reach nobody, even once the
        // transition is over.
        if (blocked) return;
        auto listeners = touchListenersInOrder(true);
        for (auto& listener : listeners) {
            if (!isNodeListenerLive(listener)) continue;
            if (!listener->onTouchBegan) continue;
            event.setCurrentTarget(listener->_node);
            bool claimed = listener->onTouchBegan(touch, &event);
            // A listener that removed itself in its callback has had its claims cleared; adding
            // the id now would leave a stale claim behind. It does not swallow the touch either,
            // and the round goes on.
            if (claimed && listener->_registered) {
                listener->_claimedTouches.push_back(id);
                if (listener->_swallowTouches) break;
            }
            // Checked after the claim is stored, so a listener that both claims and stops the
            // event still hears the rest of the touch.
            if (event.isStopped()) break;
        }
        return;
    }

    // Moves and ends go to the claimers, in the order of a fresh round that ignores visibility
    // (claimers whose nodes are now hidden still hear the end).
    std::vector<RefPtr<EventListenerTouchOneByOne>> claimers;
    // Disabled and paused listeners are gathered too, since their claims must be erased when the
    // touch ends.
    for (auto& listener : _listeners) {
        if (listener->_type != EventListener::Type::TOUCH_ONE_BY_ONE) continue;
        auto* t = static_cast<EventListenerTouchOneByOne*>(listener.get());
        if (std::find(t->_claimedTouches.begin(), t->_claimedTouches.end(), id) != t->_claimedTouches.end())
            claimers.emplace_back(t);
    }
    // A single claimer needs no order, which saves the tree walk on most moves.
    if (claimers.size() > 1) {
        auto ordered = touchListenersInOrder(false);
        std::vector<RefPtr<EventListenerTouchOneByOne>> sorted;
        for (auto& l : ordered)
            if (std::find(claimers.begin(), claimers.end(), l) != claimers.end()) sorted.push_back(l);
        // Claimers that are not in the running scene now come last, in registration order.
        for (auto& l : claimers)
            if (std::find(sorted.begin(), sorted.end(), l) == sorted.end()) sorted.push_back(l);
        // Disabled or paused claimers are missing from the fresh round as well and also land at
        // the end; they get no callback but still lose their claim.
        claimers.swap(sorted);
    }
    bool ending = code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED;
    for (auto& listener : claimers) {
        // Looked up again because an earlier callback may have removed this listener or already
        // ended the touch.
        auto claim = std::find(listener->_claimedTouches.begin(), listener->_claimedTouches.end(), id);
        if (claim == listener->_claimedTouches.end()) continue;
        // Erased before the checks and the callback, so the claim goes even if the listener is not
        // called. A claim left behind would match a later touch that reuses the id. For the same
        // reason a stopped event continues the loop instead of breaking it.
        if (ending) listener->_claimedTouches.erase(claim);
        if (blocked || event.isStopped() || !isNodeListenerLive(listener)) continue;
        event.setCurrentTarget(listener->_node);
        switch (code) {
            case EventTouch::EventCode::MOVED:
                if (listener->onTouchMoved) listener->onTouchMoved(touch, &event);
                break;
            case EventTouch::EventCode::ENDED:
                if (listener->onTouchEnded) listener->onTouchEnded(touch, &event);
                break;
            case EventTouch::EventCode::CANCELLED:
                if (listener->onTouchCancelled) listener->onTouchCancelled(touch, &event);
                break;
            case EventTouch::EventCode::BEGAN: break;
        }
    }
}

Vec2 EventDispatcher::toDesign(Vec2 position, bool inWindowPixels) const {
    return inWindowPixels ? Director::getInstance()->convertToGL(position) : position;
}

void EventDispatcher::injectTouchBegan(int id, Vec2 position, bool inWindowPixels) {
    // The stored location is already in design points, so it is passed without the window-pixel
    // flag.
    if (_activeTouches.count(id)) injectTouchCancelled(id, _activeTouches[id]->getLocation());
    RefPtr<Touch> touch = Touch::create(id, toDesign(position, inWindowPixels));
    // Stored before dispatching, so a callback can already move, end or cancel this touch.
    _activeTouches[id] = touch;
    dispatchTouch(EventTouch::EventCode::BEGAN, touch);
}

void EventDispatcher::injectTouchMoved(int id, Vec2 position, bool inWindowPixels) {
    auto it = _activeTouches.find(id);
    if (it == _activeTouches.end()) return;
    // Keeps the touch alive if a callback ends it and so erases the map entry.
    RefPtr<Touch> touch = it->second;
    touch->setTouchInfo(id, toDesign(position, inWindowPixels));
    dispatchTouch(EventTouch::EventCode::MOVED, touch);
}

void EventDispatcher::injectTouchEnded(int id, Vec2 position, bool inWindowPixels) {
    auto it = _activeTouches.find(id);
    if (it == _activeTouches.end()) return;
    RefPtr<Touch> touch = it->second;
    // Erased before dispatching, so a callback may begin a new touch with the same id without
    // cancelling this one.
    _activeTouches.erase(it);
    touch->setTouchInfo(id, toDesign(position, inWindowPixels));
    dispatchTouch(EventTouch::EventCode::ENDED, touch);
}

void EventDispatcher::injectTouchCancelled(int id, Vec2 position, bool inWindowPixels) {
    auto it = _activeTouches.find(id);
    if (it == _activeTouches.end()) return;
    RefPtr<Touch> touch = it->second;
    _activeTouches.erase(it);
    touch->setTouchInfo(id, toDesign(position, inWindowPixels));
    dispatchTouch(EventTouch::EventCode::CANCELLED, touch);
}

void EventDispatcher::cancelAllTouches() {
    while (!_activeTouches.empty()) {
        // Takes a fresh iterator on every pass, as callbacks may alter the map. The entry is
        // erased before its cancel is dispatched, so each pass makes progress.
        auto it = _activeTouches.begin();
        injectTouchCancelled(it->first, it->second->getLocation());
    }
}

}  // namespace kivo

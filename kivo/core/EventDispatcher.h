// EventDispatcher: delivers touches and custom events to listeners.
//
// Order in which touch listeners are asked (the first to claim a touch with swallowing on ends
// the round):
//   1. fixed priority below 0, ascending;
//   2. scene-graph priority: the frontmost node first, i.e. the one drawn last; listeners of one
//      node in order of registration;
//   3. fixed priority above 0, ascending.
// Among equal fixed priorities, the earlier registration goes first.
//
// Who hears nothing:
//   - a disabled listener;
//   - a node-bound listener whose node is not running or is paused (Node::pause);
//   - for a new touch, a node-bound listener whose node or any ancestor is invisible, or whose
//     node is not in the running scene;
//   - every touch listener while a scene transition is under way.
// Moves, ends and cancels go only to the listeners that claimed the touch, in the order of the
// first round, even if the node has become invisible since (so a button can reset itself).
//
// Callbacks may add and remove listeners, remove nodes and stop actions: every round works on a
// snapshot and skips what was removed meanwhile; a listener added during a round waits for the
// next event.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kivo/base/Geometry.h"
#include "kivo/core/EventListener.h"
#include "kivo/core/Touch.h"

namespace kivo {

class Node;

class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Does nothing if the listener is already registered somewhere or the node is null.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Priority 0 is reserved for scene-graph listeners and is moved to 1.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A fixed-priority (1) listener for the named custom event.
    RefPtr<EventListenerCustom> addCustomEventListener(const std::string& eventName,
                                                       std::function<void(EventCustom*)> callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();
    bool hasEventListener(const EventListener* listener) const;

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    // Touch input from the host or a test. Positions are design points (y up) unless
    // `inWindowPixels`, in which case they are window pixels (y down) converted through the
    // design-resolution scale. A began with an id that is still down cancels the old touch first;
    // a move or end with an unknown id is ignored.
    void injectTouchBegan(int id, Vec2 position, bool inWindowPixels = false);
    void injectTouchMoved(int id, Vec2 position, bool inWindowPixels = false);
    void injectTouchEnded(int id, Vec2 position, bool inWindowPixels = false);
    void injectTouchCancelled(int id, Vec2 position, bool inWindowPixels = false);
    // Cancels every touch that is down (the app went to the background).
    void cancelAllTouches();
    size_t getActiveTouchCount() const { return _activeTouches.size(); }

private:
    void addListener(EventListener* listener);
    void detach(EventListener* listener);
    Vec2 toDesign(Vec2 position, bool inWindowPixels) const;
    void dispatchTouch(EventTouch::EventCode code, Touch* touch);
    std::vector<RefPtr<EventListenerTouchOneByOne>> touchListenersInOrder(bool forNewTouch) const;
    bool isNodeListenerLive(const EventListener* listener) const;

    std::vector<RefPtr<EventListener>> _listeners;
    std::map<int, RefPtr<Touch>> _activeTouches;
    uint64_t _registrationCounter = 0;
};

}  // namespace kivo

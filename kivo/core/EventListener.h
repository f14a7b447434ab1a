// Listeners: one-by-one touch listeners and custom-event listeners.
//
// A listener belongs to at most one dispatcher at a time. The dispatcher keeps it alive while it
// is registered; one bound to a node is removed when the node is destroyed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kivo/base/Ref.h"
#include "kivo/core/Event.h"

namespace kivo {

class EventDispatcher;
class Node;
class Touch;

class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, CUSTOM };

    Type getType() const { return _type; }
    // A disabled listener stays registered but is skipped.
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    bool isRegistered() const { return _registered; }
    // The node of a scene-graph-priority listener, else null.
    Node* getAssociatedNode() const { return _node; }
    // 0 for scene-graph-priority listeners.
    int getFixedPriority() const { return _fixedPriority; }
    // A scene-graph-priority listener behind the scene graph is asked after every other one
    // (in draw order among those behind too), before positive fixed priorities: for overlays
    // that may be drawn over a scene's controls yet must never take a touch they would take.
    void setBehindSceneGraph(bool behind) { _behindSceneGraph = behind; }
    bool isBehindSceneGraph() const { return _behindSceneGraph; }

    virtual RefPtr<EventListener> clone() const = 0;

protected:
    explicit EventListener(Type type) : _type(type) {}

private:
    friend class EventDispatcher;

    Type _type;
    Node* _node = nullptr;
    int _fixedPriority = 0;
    uint64_t _orderOfRegistration = 0;
    bool _enabled = true;
    bool _registered = false;
    bool _behindSceneGraph = false;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static RefPtr<EventListenerTouchOneByOne> create();

    // Return true to claim the touch: only claiming listeners hear its moves and its end.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // A swallowing listener that claims a touch hides it from every listener after it.
    void setSwallowTouches(bool swallow) { _swallowTouches = swallow; }
    bool isSwallowTouches() const { return _swallowTouches; }

    RefPtr<EventListener> clone() const override;

protected:
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}

private:
    friend class EventDispatcher;

    bool _swallowTouches = false;
    // Ids of the touches this listener claimed and that have not ended.
    std::vector<int> _claimedTouches;
};

class EventListenerCustom : public EventListener {
public:
    static RefPtr<EventListenerCustom> create(const std::string& eventName, std::function<void(EventCustom*)> callback);

    const std::string& getEventName() const { return _eventName; }
    RefPtr<EventListener> clone() const override;

protected:
    EventListenerCustom() : EventListener(Type::CUSTOM) {}

private:
    friend class EventDispatcher;

    std::string _eventName;
    std::function<void(EventCustom*)> _callback;
};

}  // namespace kivo

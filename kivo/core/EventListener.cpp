/*
 * Creates listeners behind owning handles and clones them; a clone carries callbacks and settings
 * but no registration, node, priority or claimed touches.
 */
#include "kivo/core/EventListener.h"

namespace kivo {

RefPtr<EventListenerTouchOneByOne> EventListenerTouchOneByOne::create() {
    return RefPtr<EventListenerTouchOneByOne>(new EventListenerTouchOneByOne());
}

RefPtr<EventListener> EventListenerTouchOneByOne::clone() const {
    // The enabled flag is not copied: the clone of a disabled listener starts enabled.
    RefPtr<EventListenerTouchOneByOne> copy = create();
    // Captures are copied with the function, so a captured pointer still refers to the original's
    // object.
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    copy->_swallowTouches = _swallowTouches;
    copy->setBehindSceneGraph(isBehindSceneGraph());
    return copy;
}

RefPtr<EventListenerCustom> EventListenerCustom::create(const std::string& eventName,
                                                        std::function<void(EventCustom*)> callback) {
    RefPtr<EventListenerCustom> listener(new EventListenerCustom());
    listener->_eventName = eventName;
    listener->_callback = std::move(callback);
    return listener;
}

RefPtr<EventListener> EventListenerCustom::clone() const { return create(_eventName, _callback); }

}  // namespace kivo

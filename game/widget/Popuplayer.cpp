/*
 * Builds a black layer with a touch listener registered at the layer's own place in the scene
 * graph. Both create functions share one constructor and differ in opacity, 128 or 0, which plays
 * no part in claiming touches.
 */
#include "game/widget/Popuplayer.h"

#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/EventListener.h"

using namespace kivo;

Popuplayer::Popuplayer(uint8_t opacity, const Size& size) {
    setColor(Color3B::BLACK);
    setOpacity(opacity);
    setContentSize(size);
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);

    _listener = EventListenerTouchOneByOne::create();
    _listener->setSwallowTouches(true);
    _listener->onTouchBegan = [this](Touch*, Event*) { return isVisible(); };
    _listener->onTouchEnded = [this](Touch* touch, Event* event) {
        // Looked up when the touch ends, so the callback may be set or replaced after
        // construction.
        if (_touchended) _touchended(touch, event);
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_listener, this);
}

RefPtr<Popuplayer> Popuplayer::createWithSize(const Size& size) {
    return RefPtr<Popuplayer>(new Popuplayer(128, size));
}

RefPtr<Invisibleblockingpopup> Invisibleblockingpopup::createWithSize(const Size& size) {
    return RefPtr<Invisibleblockingpopup>(new Invisibleblockingpopup(size));
}

Popuplayer::~Popuplayer() = default;

// This may drop the last reference and destroy the popup.
void Popuplayer::close() { removeFromParent(); }

#include "game/widget/Swipablenode.h"

#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/EventListener.h"
#include "kivo/core/Touch.h"

using namespace kivo;

namespace {

RefPtr<EventListenerTouchOneByOne> listenon(Node* node) {
    auto listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    return listener;
}

}  // namespace

Swipablenode::Swipablenode() {
    _touchlistener = listenon(this);
    // One finger draws at a time: a second one that lands during a drag is not claimed.
    _touchlistener->onTouchBegan = [this](Touch* touch, Event*) {
        if (_fingerdown) return false;
        _fingerdown = true;
        testtouch(touch);
        return true;
    };
    _touchlistener->onTouchMoved = [this](Touch* touch, Event*) { testtouch(touch); };
    auto ended = [this](Touch*, Event*) {
        _fingerdown = false;
        if (_listener) _listener->touchended();
    };
    _touchlistener->onTouchEnded = ended;
    _touchlistener->onTouchCancelled = ended;
}

Swipablenode::~Swipablenode() = default;

RefPtr<Swipablenode> Swipablenode::create() { return RefPtr<Swipablenode>(new Swipablenode()); }

void Swipablenode::testtouch(Touch* touch) {
    Vec2 point = convertToNodeSpace(touch->getLocation());
    // The listener may remove coins while hearing about them: walk a snapshot that keeps each
    // child alive until the walk is over.
    std::vector<RefPtr<Node>> snapshot = getChildren();
    for (const RefPtr<Node>& child : snapshot) {
        if (_listener && child->getBoundingBox().containsPoint(point)) _listener->touchednode(child);
    }
}

Dragnode::Dragnode() {
    _touchlistener = listenon(this);
    _touchlistener->onTouchBegan = [](Touch*, Event*) { return true; };
    _touchlistener->onTouchMoved = [this](Touch* touch, Event*) {
        if (_listener) _listener->moved(touch->getDelta());
    };
}

Dragnode::~Dragnode() = default;

RefPtr<Dragnode> Dragnode::create() { return RefPtr<Dragnode>(new Dragnode()); }

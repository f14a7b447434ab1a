// Two touch-forwarding nodes. Neither swallows: other listeners still hear the touch.
//
// Swipablenode reports, on the touch's start and on every move, each child under the finger
// (several when they overlap), then the touch's end. Dragnode reports how far each move went.
#pragma once

#include "kivo/scene/Node.h"

namespace kivo {
class EventListenerTouchOneByOne;
class Touch;
}  // namespace kivo

class Protocol_swipablenode {
public:
    virtual ~Protocol_swipablenode() = default;
    virtual void touchednode(kivo::Node* node) = 0;
    virtual void touchended() = 0;
};

class Protocol_dragnode {
public:
    virtual ~Protocol_dragnode() = default;
    // The touch's movement since the previous event, in points.
    virtual void moved(const kivo::Vec2& delta) = 0;
};

class Swipablenode : public kivo::Node {
public:
    static kivo::RefPtr<Swipablenode> create();
    // Not owned; the listener clears itself (setlistener(nullptr)) before it goes.
    void setlistener(Protocol_swipablenode* listener) { _listener = listener; }

private:
    Swipablenode();
    ~Swipablenode() override;
    void testtouch(kivo::Touch* touch);

    Protocol_swipablenode* _listener = nullptr;
    kivo::RefPtr<kivo::EventListenerTouchOneByOne> _touchlistener;
    bool _fingerdown = false;
};

class Dragnode : public kivo::Node {
public:
    static kivo::RefPtr<Dragnode> create();
    void setlistener(Protocol_dragnode* listener) { _listener = listener; }

private:
    Dragnode();
    ~Dragnode() override;

    Protocol_dragnode* _listener = nullptr;
    kivo::RefPtr<kivo::EventListenerTouchOneByOne> _touchlistener;
};

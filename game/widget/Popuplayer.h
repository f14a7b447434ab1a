// Popuplayer: the base of every modal panel — a black rectangle of some opacity over its whole
// size that, while visible, claims every touch that begins anywhere (so nothing below it hears
// the touch), even when fully transparent. Hidden, it lets touches through.
//
// Invisibleblockingpopup is a fully transparent one, laid over a scene while it fades out.
#pragma once

#include <functional>

#include "kivo/scene/Layer.h"

namespace kivo {
class Event;
class EventListenerTouchOneByOne;
class Touch;
}  // namespace kivo

class Popuplayer : public kivo::LayerColor {
public:
    // Half-transparent black (opacity 128), anchored at its bottom-left corner.
    static kivo::RefPtr<Popuplayer> createWithSize(const kivo::Size& size);

    // Runs when a touch this popup claimed ends (anywhere).
    void settouchendedcallback(std::function<void(kivo::Touch*, kivo::Event*)> callback) {
        _touchended = std::move(callback);
    }
    void close();

protected:
    Popuplayer(uint8_t opacity, const kivo::Size& size);
    ~Popuplayer() override;

private:
    kivo::RefPtr<kivo::EventListenerTouchOneByOne> _listener;
    std::function<void(kivo::Touch*, kivo::Event*)> _touchended;
};

class Invisibleblockingpopup : public Popuplayer {
public:
    static kivo::RefPtr<Invisibleblockingpopup> createWithSize(const kivo::Size& size);

protected:
    explicit Invisibleblockingpopup(const kivo::Size& size) : Popuplayer(0, size) {}
};

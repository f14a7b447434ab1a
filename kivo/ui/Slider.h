// Slider: a horizontal volume-style slider of three images: a track, the progress part of the
// track (shown from the left edge up to the thumb) and a thumb.
//
// The value is a whole percent, 0..100. A touch that begins on the track or the thumb claims the
// touch and jumps the thumb to the finger; moves follow the finger; the release reports the
// final percent. The content size is the track's size (the thumb may stick out at both ends),
// and the touch area is the track's rectangle widened by half the thumb on each side.
#pragma once

#include <functional>
#include <string>

#include "kivo/scene/Node.h"
#include "kivo/ui/Button.h"

namespace kivo {

class ClippingNode;
class EventListenerTouchOneByOne;
class LayerColor;
class Sprite;
class Touch;

class Slider : public Node {
public:
    enum class EventType { PERCENT_CHANGED, RELEASED };

    static RefPtr<Slider> create(const std::string& track, const std::string& progress, const std::string& thumb,
                                 Button::TextureResType type = Button::TextureResType::LOCAL);

    // Clamped to 0..100; setting it reports nothing.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    // PERCENT_CHANGED while the finger moves the thumb (only when the percent changes);
    // RELEASED once when the touch ends or is cancelled.
    void addEventListener(std::function<void(Slider*, EventType)> callback) { _callback = std::move(callback); }

    Sprite* thumb() const { return _thumb; }

protected:
    Slider();
    ~Slider() override;

private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded();
    void followfinger(Touch* touch);
    void layout();
    bool isAncestorsVisible() const;

    RefPtr<Sprite> _track;
    RefPtr<ClippingNode> _progressclip;
    RefPtr<LayerColor> _progressstencil;
    RefPtr<Sprite> _progress;
    RefPtr<Sprite> _thumb;
    RefPtr<EventListenerTouchOneByOne> _listener;
    std::function<void(Slider*, EventType)> _callback;
    int _percent = 0;
    bool _enabled = true;
};

}  // namespace kivo

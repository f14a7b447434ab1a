// Button: an image button that acts when a touch ends on it.
//
// The images come from files or from the sprite-frame cache (normal, pressed, disabled; a
// missing pressed or disabled image falls back to the normal one, a missing normal image leaves
// the button blank but still touchable). The button's content size is its normal image's size
// and the touch area is that rectangle. With the pressed action on, the image (not the button,
// so the touch area stays put) scales to 1 + zoom scale while a touch holds it. Opacity and
// colour cascade to the images and to anything else added to the button.
#pragma once

#include <functional>
#include <string>

#include "kivo/scene/Node.h"

namespace kivo {

class EventListenerTouchOneByOne;
class Sprite;
class Touch;

class Button : public Node {
public:
    enum class TextureResType { LOCAL, PLIST };
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };

    static RefPtr<Button> create();
    static RefPtr<Button> create(const std::string& normal, const std::string& pressed = "",
                                 const std::string& disabled = "", TextureResType type = TextureResType::LOCAL);

    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType type = TextureResType::LOCAL);

    // A disabled button shows its disabled image and ignores touches.
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    bool isHighlighted() const { return _highlighted; }

    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    // Added to 1 while pressed: -0.1 shrinks the image to 90 %.
    void setZoomScale(float zoom) { _zoomScale = zoom; }
    float getZoomScale() const { return _zoomScale; }
    // On by default: a touch that starts on the button reaches nothing below it.
    void setSwallowTouches(bool swallow);
    // Off by default. On: asked only after every other node's listener, however it is drawn
    // (EventListener::setBehindSceneGraph).
    void setTouchesBehindSceneGraph(bool behind);

    // Runs when a touch that began on the button ends on it.
    void addClickEventListener(std::function<void(Ref*)> callback) { _click = std::move(callback); }
    void addTouchEventListener(std::function<void(Ref*, TouchEventType)> callback) { _touch = std::move(callback); }

    // True when `worldPoint` lies in the button's rectangle.
    bool hitTest(const Vec2& worldPoint) const;

protected:
    Button();
    ~Button() override;

private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled();
    void setHighlighted(bool highlighted);
    void showState();
    bool isAncestorsVisible() const;

    RefPtr<Sprite> _normal;
    RefPtr<Sprite> _pressed;
    RefPtr<Sprite> _disabled;
    RefPtr<EventListenerTouchOneByOne> _listener;
    std::function<void(Ref*)> _click;
    std::function<void(Ref*, TouchEventType)> _touch;
    float _zoomScale = 0.1f;
    bool _pressedActionEnabled = false;
    bool _enabled = true;
    bool _highlighted = false;
    bool _swallowTouches = true;
};

}  // namespace kivo

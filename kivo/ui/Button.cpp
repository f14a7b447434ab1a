/*
 * Turns touches into button states and callbacks, showing one of up to three child sprites at a
 * time. The constructor registers a touch listener whose callbacks test the point against the
 * content size, update the highlight and then notify the owner. The enabled and highlighted flags
 * are the shared state: showState picks the image from them, and setHighlighted also runs the
 * zoom. Loading images sets the content size, and with it the touch area.
 */
#include "kivo/ui/Button.h"

#include "kivo/action/ActionInterval.h"
#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/EventListener.h"
#include "kivo/core/Touch.h"
#include "kivo/scene/Sprite.h"

namespace kivo {

namespace {

// Seconds of the press and release zoom.
constexpr float kZoomSeconds = 0.05f;
// Marks the zoom action so that a new zoom can stop the previous one without touching other
// actions on the image.
constexpr int kZoomActionTag = 0x5a4f4f4d;

// An empty name means no image for that state, and the button then falls back in showState.
RefPtr<Sprite> loadImage(const std::string& name, Button::TextureResType type) {
    if (name.empty()) return nullptr;
    return type == Button::TextureResType::PLIST ? Sprite::createWithSpriteFrameName(name) : Sprite::create(name);
}

}  // namespace

Button::Button() {
    // The images are children: a faded or tinted button must fade or tint what it shows.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    _listener = EventListenerTouchOneByOne::create();
    _listener->setSwallowTouches(_swallowTouches);
    _listener->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    _listener->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    _listener->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    _listener->onTouchCancelled = [this](Touch*, Event*) { touchCancelled(); };
    // Bound to this node: heard only while the button runs, dropped when it is destroyed.
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_listener, this);
}

Button::~Button() = default;

RefPtr<Button> Button::create() { return RefPtr<Button>(new Button()); }

RefPtr<Button> Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                              TextureResType type) {
    RefPtr<Button> button(new Button());
    button->loadTextures(normal, pressed, disabled, type);
    return button;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
    // The old images leave the node tree before their references are dropped; otherwise they would
    // remain as children beside the new ones.
    for (RefPtr<Sprite>* image : {&_normal, &_pressed, &_disabled}) {
        if (*image) (*image)->removeFromParent();
        image->reset();
    }
    _normal = loadImage(normal, type);
    _pressed = loadImage(pressed, type);
    _disabled = loadImage(disabled, type);
    // The normal image alone decides the size; the other images are centred on it whatever their
    // own sizes.
    setContentSize(_normal ? _normal->getContentSize() : Size::ZERO);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    Vec2 middle(getContentSize().width / 2, getContentSize().height / 2);
    for (Sprite* image : {_normal.get(), _pressed.get(), _disabled.get()}) {
        if (!image) continue;
        image->setPosition(middle);
        addChild(image);
    }
    showState();
}

void Button::setEnabled(bool enabled) {
    _enabled = enabled;
    // Ends a press in progress, including its zoom. The call returns early if nothing was
    // highlighted, so showState is still needed below to bring up the disabled image.
    if (!enabled) setHighlighted(false);
    showState();
}

void Button::setSwallowTouches(bool swallow) {
    _swallowTouches = swallow;
    _listener->setSwallowTouches(swallow);
}

void Button::setTouchesBehindSceneGraph(bool behind) { _listener->setBehindSceneGraph(behind); }

void Button::showState() {
    // The state's own image, else the normal one.
    Sprite* shown = _normal.get();
    if (!_enabled && _disabled) shown = _disabled.get();
    if (_enabled && _highlighted && _pressed) shown = _pressed.get();
    for (Sprite* image : {_normal.get(), _pressed.get(), _disabled.get()}) {
        if (image) image->setVisible(image == shown);
    }
}

void Button::setHighlighted(bool highlighted) {
    // Moves report the same state again and again; without this check each one would restart the
    // zoom.
    if (_highlighted == highlighted) return;
    _highlighted = highlighted;
    showState();
    if (!_pressedActionEnabled) return;
    float scale = highlighted ? 1.0f + _zoomScale : 1.0f;
    // Zooms hidden images too, so a switch between normal and pressed keeps the same scale. A
    // _zoomScale of 0.1 takes them to 1.1 on press and back to 1 on release.
    for (Sprite* image : {_normal.get(), _pressed.get(), _disabled.get()}) {
        if (!image) continue;
        image->stopActionByTag(kZoomActionTag);
        Action* zoom = image->runAction(ScaleTo::create(kZoomSeconds, scale));
        zoom->setTag(kZoomActionTag);
    }
}

bool Button::isAncestorsVisible() const {
    // Starts at the button itself, so its own visibility counts along with that of every ancestor.
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

bool Button::hitTest(const Vec2& worldPoint) const {
    // Testing in node space takes the button's own position, scale and rotation into account. The
    // press zoom scales only the child images, so it leaves the touch area unchanged.
    Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(0, 0, getContentSize().width, getContentSize().height).containsPoint(local);
}

bool Button::touchBegan(Touch* touch) {
    if (!_enabled || !isAncestorsVisible() || !hitTest(touch->getLocation())) return false;
    // Keep the button alive while its own callbacks run; they may remove it.
    RefPtr<Button> self(this);
    setHighlighted(true);
    if (_touch) _touch(this, TouchEventType::BEGAN);
    return true;
}

void Button::touchMoved(Touch* touch) {
    RefPtr<Button> self(this);
    // Sliding off the button removes the highlight, and sliding back on restores it.
    setHighlighted(hitTest(touch->getLocation()));
    if (_touch) _touch(this, TouchEventType::MOVED);
}

void Button::touchEnded(Touch* touch) {
    RefPtr<Button> self(this);
    bool inside = hitTest(touch->getLocation());
    // The highlight goes before the enabled check, so a button disabled during the press still
    // returns to rest, but reports neither an end nor a click.
    setHighlighted(false);
    if (!_enabled) return;
    if (inside) {
        // The touch callback hears ENDED before the click callback runs. A release outside reports
        // CANCELED instead and gives no click.
        if (_touch) _touch(this, TouchEventType::ENDED);
        if (_click) _click(this);
    } else if (_touch) {
        _touch(this, TouchEventType::CANCELED);
    }
}

void Button::touchCancelled() {
    RefPtr<Button> self(this);
    setHighlighted(false);
    if (_touch) _touch(this, TouchEventType::CANCELED);
}

}  // namespace kivo

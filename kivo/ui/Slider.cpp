/*
 * Builds a node of three pictures and turns touches on it into a whole percent. The percent is the
 * single source of truth: setPercent and the touch path both store it and then call layout, which
 * derives the width of the progress cut and the thumb position from it. touchBegan decides whether
 * a touch is claimed; it and the later moves go through followfinger, which reports a change, and
 * the end of the touch reports the release.
 */
#include "kivo/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/EventListener.h"
#include "kivo/core/Touch.h"
#include "kivo/scene/ClippingNode.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Sprite.h"

namespace kivo {

namespace {

RefPtr<Sprite> loadImage(const std::string& name, Button::TextureResType type) {
    RefPtr<Sprite> sprite =
        type == Button::TextureResType::PLIST ? Sprite::createWithSpriteFrameName(name) : Sprite::create(name);
    // A missing picture leaves an empty part, never a null one.
    return sprite ? sprite : Sprite::create();
}

}  // namespace

// The lambdas capture a plain this. The slider owns the listener, so a counted reference here
// would form a cycle and the slider would never be destroyed.
Slider::Slider() {
    _listener = EventListenerTouchOneByOne::create();
    _listener->setSwallowTouches(true);
    _listener->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    _listener->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    _listener->onTouchEnded = [this](Touch*, Event*) { touchEnded(); };
    _listener->onTouchCancelled = [this](Touch*, Event*) { touchEnded(); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_listener, this);
}

Slider::~Slider() = default;

RefPtr<Slider> Slider::create(const std::string& track, const std::string& progress, const std::string& thumb,
                              Button::TextureResType type) {
    RefPtr<Slider> slider(new Slider());
    slider->_track = loadImage(track, type);
    slider->_progress = loadImage(progress, type);
    slider->_thumb = loadImage(thumb, type);
    Size size = slider->_track->getContentSize();
    slider->setContentSize(size);
    slider->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // With both pictures anchored at the slider's own origin, the x computed in layout means the
    // same point in the track, the progress picture and the cut.
    for (Sprite* part : {slider->_track.get(), slider->_progress.get()}) {
        part->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        part->setPosition(0, 0);
    }
    // The progress picture is cut at the thumb by a rectangle as wide as the percent.
    slider->_progressstencil = LayerColor::create(Color4B(255, 255, 255, 255), 0, size.height);
    slider->_progressclip = ClippingNode::create(slider->_progressstencil);
    slider->_progressclip->addChild(slider->_progress);
    slider->addChild(slider->_track);
    slider->addChild(slider->_progressclip);
    slider->addChild(slider->_thumb);
    // Needs the stencil and the thumb to exist already. With the initial percent of 0 it sets the
    // cut to width 0 and the thumb to the left edge.
    slider->layout();
    return slider;
}

void Slider::setPercent(int percent) {
    _percent = std::clamp(percent, 0, 100);
    layout();
}

void Slider::layout() {
    Size size = getContentSize();
    // For a track 200 wide, 25 percent gives x = 50: the cut is 50 wide and the thumb's position
    // is 50 from the left.
    float x = size.width * static_cast<float>(_percent) / 100;
    _progressstencil->changeWidth(x);
    _thumb->setPosition(x, size.height / 2);
}

bool Slider::isAncestorsVisible() const {
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

bool Slider::touchBegan(Touch* touch) {
    if (!_enabled || !isAncestorsVisible()) return false;
    Vec2 local = convertToNodeSpace(touch->getLocation());
    Size size = getContentSize();
    Size thumb = _thumb->getContentSize();
    float tall = std::max(size.height, thumb.height);
    // The height is the larger of track and thumb, centred on the track. A 200 x 10 track with a
    // 30 x 40 thumb gives x from -15 to 215 and y from -15 to 25.
    Rect area(-thumb.width / 2, size.height / 2 - tall / 2, size.width + thumb.width, tall);
    if (!area.containsPoint(local)) return false;
    // The callback may drop the last outside reference to the slider. This one keeps the slider,
    // and the callback stored in it, alive until the method returns.
    RefPtr<Slider> self(this);
    followfinger(touch);
    return true;
}

void Slider::touchMoved(Touch* touch) {
    RefPtr<Slider> self(this);
    followfinger(touch);
}

void Slider::touchEnded() {
    RefPtr<Slider> self(this);
    if (_callback) _callback(this, EventType::RELEASED);
}

void Slider::followfinger(Touch* touch) {
    float width = getContentSize().width;
    // Guards the division below when the track has no width.
    if (width <= 0) return;
    float x = convertToNodeSpace(touch->getLocation()).x;
    // On a track 200 wide, x = 51.4 is 25.7 and rounds to 26. A finger left of the track, say x =
    // -8, gives -4 and is clamped to 0.
    int percent = std::clamp(static_cast<int>(std::lround(x / width * 100)), 0, 100);
    if (percent == _percent) return;
    // Stored before the report, so getPercent inside the callback already returns the new value.
    setPercent(percent);
    if (_callback) _callback(this, EventType::PERCENT_CHANGED);
}

}  // namespace kivo

/*
 * Provides a window-sized grouping node and two nodes that fill their box with colour. LayerColor
 * keeps four corner positions and four corner colours, refreshed by the contentSizeChanged and
 * updateColor hooks that Node calls, so draw has nothing to compute. LayerGradient reuses those
 * positions and that drawing, and overrides updateColor alone to give the corners different
 * colours.
 */
#include "kivo/scene/Layer.h"

#include <algorithm>
#include <cmath>

#include "kivo/core/Director.h"
#include "kivo/render/NodeDrawing.h"

namespace kivo {

RefPtr<Layer> Layer::create() { return RefPtr<Layer>(new Layer()); }

Layer::Layer() {
    // With the anchor ignored, the position places the bottom-left corner, while scaling and
    // rotation still turn about the middle.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance()->getWinSize());
}

// ---- LayerColor ----

LayerColor::LayerColor() {
    // Layer's constructor set the size before our hook existed.
    contentSizeChanged();
    // Inside this constructor the call reaches LayerColor's version even when a LayerGradient is
    // being built.
    updateColor();
}

RefPtr<LayerColor> LayerColor::create(const Color4B& color) {
    Size size = Director::getInstance()->getWinSize();
    return create(color, size.width, size.height);
}

RefPtr<LayerColor> LayerColor::create(const Color4B& color, float width, float height) {
    RefPtr<LayerColor> layer(new LayerColor());
    // A size that differs from the current one refreshes the corners through contentSizeChanged;
    // an equal one leaves those from the constructor.
    layer->setContentSize(Size(width, height));
    layer->setColor(Color3B{color.r, color.g, color.b});
    layer->setOpacity(color.a);
    return layer;
}

void LayerColor::changeWidth(float width) { setContentSize(Size(width, getContentSize().height)); }
void LayerColor::changeHeight(float height) { setContentSize(Size(getContentSize().width, height)); }
void LayerColor::changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }

void LayerColor::contentSizeChanged() {
    const Size& size = getContentSize();
    _squareVertices[0] = Vec2(0, 0);
    _squareVertices[1] = Vec2(size.width, 0);
    _squareVertices[2] = Vec2(0, size.height);
    _squareVertices[3] = Vec2(size.width, size.height);
}

// Gives the four corners the same displayed colour, so cascaded tint and opacity from the parents
// are included.
void LayerColor::updateColor() {
    Color4F color(getDisplayedColor(), getDisplayedOpacity() / 255.0f);
    for (auto& corner : _squareColors) corner = color;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t) {
    drawLayerColor(renderer, *this, nodeToWorld);
}

// ---- LayerGradient ----

RefPtr<LayerGradient> LayerGradient::create(const Color4B& start, const Color4B& end) {
    return create(start, end, Vec2(0, -1));
}

RefPtr<LayerGradient> LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    RefPtr<LayerGradient> layer(new LayerGradient());
    layer->_startColor = Color3B{start.r, start.g, start.b};
    layer->_endColor = Color3B{end.r, end.g, end.b};
    layer->_startOpacity = start.a;
    layer->_endOpacity = end.a;
    layer->_alongVector = vector;
    layer->setColor(layer->_startColor);
    layer->setOpacity(255);
    // The start and end values were written directly, so the corners are computed once more with
    // the final ones.
    layer->updateColor();
    return layer;
}

void LayerGradient::setStartColor(const Color3B& color) {
    _startColor = color;
    updateColor();
}
void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}
void LayerGradient::setStartOpacity(uint8_t opacity) {
    _startOpacity = opacity;
    updateColor();
}
void LayerGradient::setEndOpacity(uint8_t opacity) {
    _endOpacity = opacity;
    updateColor();
}
void LayerGradient::setVector(const Vec2& vector) {
    _alongVector = vector;
    updateColor();
}

void LayerGradient::updateColor() {
    // The node opacity fades the whole gradient; the node colour is not used.
    float opacity = getDisplayedOpacity() / 255.0f;
    Color4F start(_startColor, _startOpacity / 255.0f * opacity);
    Color4F end(_endColor, _endOpacity / 255.0f * opacity);
    // Weight of the start colour at each corner: 1 where the vector starts, 0 where it points.
    // The vector is scaled so its longer component is 1; corners are at -1 / +1.
    float longest = std::max(std::fabs(_alongVector.x), std::fabs(_alongVector.y));
    // A zero vector has no direction and falls back to top-to-bottom, which also avoids dividing
    // by zero.
    Vec2 u = longest > 0 ? _alongVector / longest : Vec2(0, -1);
    const Vec2 corners[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        // For (0, -1) the top corners have dot -1 and weight 1, the bottom ones dot 1 and weight
        // 0. For (1, 1) the top-right corner has dot 2, giving -0.5, so the clamp is needed; the
        // two corners off the diagonal get 0.5.
        float w = std::clamp((1 - corners[i].dot(u)) / 2, 0.0f, 1.0f);
        _squareColors[i] = Color4F(end.r + (start.r - end.r) * w, end.g + (start.g - end.g) * w,
                                   end.b + (start.b - end.b) * w, end.a + (start.a - end.a) * w);
    }
}

}  // namespace kivo

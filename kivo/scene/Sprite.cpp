/*
 * Keeps the four corner vertices of a sprite in step with its texture, rectangle, flips and
 * colour, so drawing only has to hand the sprite on. Changes to the picture funnel into
 * setTextureRect, which stores the rectangle and then rebuilds corner positions and texture
 * coordinates; a flip rebuilds both as well. Colour is separate and depends on the texture's
 * premultiplication. The texture and the frame offset must be in place before the rectangle is
 * set, because both rebuild steps read them.
 */
#include "kivo/scene/Sprite.h"

#include <utility>

#include "kivo/render/NodeDrawing.h"

#include "kivo/render/NodeDrawing.h"

namespace kivo {

RefPtr<Sprite> Sprite::create() { return RefPtr<Sprite>(new Sprite()); }

RefPtr<Sprite> Sprite::createWithTexture(Texture2D* texture) {
    if (!texture) return nullptr;
    Size size = texture->getContentSize();
    return createWithTexture(texture, Rect(0, 0, size.width, size.height));
}

RefPtr<Sprite> Sprite::createWithTexture(Texture2D* texture, const Rect& rectInPoints, bool rotated) {
    if (!texture) return nullptr;
    RefPtr<Sprite> sprite(new Sprite());
    sprite->setTextureInternal(texture);
    sprite->setTextureRect(rectInPoints, rotated, rectInPoints.size);
    return sprite;
}

RefPtr<Sprite> Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    RefPtr<Sprite> sprite(new Sprite());
    sprite->setSpriteFrame(frame);
    return sprite;
}

Sprite::Sprite() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Fills the vertex colours at once; inside a constructor this call reaches Sprite's own
    // version.
    updateColor();
}

void Sprite::setTextureInternal(Texture2D* texture) {
    _texture = texture;
    // Replaces a blend function set earlier, so a custom one has to be set after the texture. No
    // texture counts as premultiplied, the same choice updateColor makes.
    _blendFunc = !texture || texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                              : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    updateColor();
}

void Sprite::setTexture(Texture2D* texture) {
    // Read before the swap, since afterwards there is no telling whether the sprite was empty.
    bool hadTexture = _texture;
    if (texture == _texture) return;
    setTextureInternal(texture);
    if (!hadTexture && texture) {
        Size size = texture->getContentSize();
        setTextureRect(Rect(0, 0, size.width, size.height));
    } else {
        // The rectangle stays the same in points, but the new texture may differ in pixel size or
        // content scale, so the 0..1 coordinates must be worked out again.
        updateTexCoords();
    }
}

void Sprite::setTextureRect(const Rect& rectInPoints) { setTextureRect(rectInPoints, false, rectInPoints.size); }

void Sprite::setTextureRect(const Rect& rectInPoints, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    _rect = rectInPoints;
    // Must come before updateGeometry, which centres the picture inside the content size.
    setContentSize(untrimmedSize);
    updateGeometry();
    updateTexCoords();
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Keeps the frame's texture alive even if the frame goes away.
    RefPtr<SpriteFrame> keep(frame);
    // Stored first because setTextureRect below places the corners with it.
    _unflippedOffsetPositionFromCenter = frame->getOffset();
    if (frame->getTexture() != _texture) setTextureInternal(frame->getTexture());
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

RefPtr<SpriteFrame> Sprite::getSpriteFrame() const {
    // Hands out the unflipped offset, so the frame describes the picture without the sprite's
    // flips.
    return SpriteFrame::create(_texture, _rect, _rectRotated, _unflippedOffsetPositionFromCenter, getContentSize());
}

// Compares texture, rectangle, rotation and offset; the untrimmed size and the flips play no part.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    return frame && frame->getTexture() == _texture && frame->getRect() == _rect &&
           frame->isRotated() == _rectRotated && frame->getOffset() == _unflippedOffsetPositionFromCenter;
}

void Sprite::setFlippedX(bool flipped) {
    if (_flippedX == flipped) return;
    _flippedX = flipped;
    updateGeometry();
    updateTexCoords();
}

void Sprite::setFlippedY(bool flipped) {
    if (_flippedY == flipped) return;
    _flippedY = flipped;
    updateGeometry();
    updateTexCoords();
}

void Sprite::updateGeometry() {
    // A flip mirrors the trimmed picture's place inside the untrimmed size as well.
    Vec2 offset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) offset.x = -offset.x;
    if (_flippedY) offset.y = -offset.y;
    const Size& size = getContentSize();
    // The offset is measured from centre to centre, so half the leftover space turns it into a
    // corner. With content 100 x 80, a 60 x 40 picture and offset (10, -5), the corner is (10 +
    // 20, -5 + 20) = (30, 15); flipped in x it is (-10 + 20, 15) = (10, 15).
    _offsetPosition =
        Vec2(offset.x + (size.width - _rect.size.width) / 2, offset.y + (size.height - _rect.size.height) / 2);
    float x1 = _offsetPosition.x, y1 = _offsetPosition.y;
    float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
    _quad.bl.position = Vec2(x1, y1);
    _quad.br.position = Vec2(x2, y1);
    _quad.tl.position = Vec2(x1, y2);
    _quad.tr.position = Vec2(x2, y2);
}

void Sprite::updateTexCoords() {
    // Without a texture there is no pixel size to divide by; the old coordinates stay until one is
    // set.
    if (!_texture) return;
    float wide = float(_texture->getPixelsWide()), high = float(_texture->getPixelsHigh());
    float scale = _texture->getContentScale();
    // Points become pixels here, to match the pixel dimensions used as divisors: at scale 2, a
    // width of 50 points in a texture 200 pixels wide spans 100 / 200 = 0.5.
    Rect r(_rect.origin * scale, _rect.size * scale);
    if (_rectRotated) {
        // Stored turned 90 degrees clockwise: the picture's width runs down the sheet.
        float left = r.origin.x / wide, right = (r.origin.x + r.size.height) / wide;
        float top = r.origin.y / high, bottom = (r.origin.y + r.size.width) / high;
        // The picture's horizontal axis runs along v in the sheet, so an x flip swaps top and
        // bottom, and a y flip swaps left and right.
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        // For a 30 x 50 picture at (10, 20) in a 100 x 100 texture at scale 1, u runs from 0.1 to
        // 0.6 and v from 0.2 to 0.5. Its bottom-left corner samples (0.1, 0.2) and its top-left
        // (0.6, 0.2), which turns it upright again.
        _quad.bl.texCoords = Vec2(left, top);
        _quad.br.texCoords = Vec2(left, bottom);
        _quad.tl.texCoords = Vec2(right, top);
        _quad.tr.texCoords = Vec2(right, bottom);
    } else {
        float left = r.origin.x / wide, right = (r.origin.x + r.size.width) / wide;
        float top = r.origin.y / high, bottom = (r.origin.y + r.size.height) / high;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        // Node y grows upwards while v grows downwards, so the bottom corners take the larger v
        // unless flipped.
        _quad.bl.texCoords = Vec2(left, bottom);
        _quad.br.texCoords = Vec2(right, bottom);
        _quad.tl.texCoords = Vec2(left, top);
        _quad.tr.texCoords = Vec2(right, top);
    }
}

void Sprite::updateColor() {
    uint8_t opacity = getDisplayedOpacity();
    Color3B c = getDisplayedColor();
    Color4B color(c, opacity);
    if (!_texture || _texture->hasPremultipliedAlpha()) {
        // Scales the colour by opacity to match premultiplied pixels: 200 at opacity 128 gives
        // 25600 / 255, cut to 100. The product is computed as int, so it does not overflow a byte.
        color.r = uint8_t(c.r * opacity / 255);
        color.g = uint8_t(c.g * opacity / 255);
        color.b = uint8_t(c.b * opacity / 255);
    }
    _quad.bl.color = _quad.br.color = _quad.tl.color = _quad.tr.color = color;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t) {
    drawSprite(renderer, *this, nodeToWorld);
}

}  // namespace kivo

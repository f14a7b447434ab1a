/*
 * Builds sprite-sheet frames from a texture, a rectangle and trim data, and converts the rectangle
 * to pixels on request; the other factory and clone both go through the full create.
 */
#include "kivo/scene/SpriteFrame.h"

namespace kivo {

RefPtr<SpriteFrame> SpriteFrame::create(Texture2D* texture, const Rect& rectInPoints, bool rotated, const Vec2& offset,
                                        const Size& originalSize) {
    RefPtr<SpriteFrame> frame(new SpriteFrame());
    frame->_texture = texture;
    frame->_rect = rectInPoints;
    frame->_rotated = rotated;
    frame->_offset = offset;
    frame->_originalSize = originalSize;
    return frame;
}

RefPtr<SpriteFrame> SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPoints) {
    return create(texture, rectInPoints, false, Vec2::ZERO, rectInPoints.size);
}

// Uses the texture's content scale, or 1 without a texture. At scale 2, a rectangle at (10, 5) of
// 20 x 30 points becomes (20, 10) of 40 x 60 pixels.
Rect SpriteFrame::getRectInPixels() const {
    float s = pixelsPerPoint();
    return Rect(_rect.origin * s, _rect.size * s);
}

RefPtr<SpriteFrame> SpriteFrame::clone() const { return create(_texture, _rect, _rotated, _offset, _originalSize); }

}  // namespace kivo

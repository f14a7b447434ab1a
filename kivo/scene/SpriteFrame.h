// SpriteFrame: one picture inside a texture (a sprite-sheet entry or a whole texture).
//
// The rectangle is the picture's place in the texture, in points, with width and height of the
// picture as shown. A rotated frame is stored turned 90 degrees clockwise in the sheet, so it
// covers rect.height x rect.width there. A trimmed frame lost its transparent border: the offset
// (points) moves the trimmed picture from the centre of the original, untrimmed size.
#pragma once

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"
#include "kivo/render/Texture2D.h"

namespace kivo {

class SpriteFrame : public Ref {
public:
    static RefPtr<SpriteFrame> create(Texture2D* texture, const Rect& rectInPoints, bool rotated, const Vec2& offset,
                                      const Size& originalSize);
    // The whole rectangle, untrimmed and unrotated.
    static RefPtr<SpriteFrame> createWithTexture(Texture2D* texture, const Rect& rectInPoints);

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture) { _texture = texture; }
    const Rect& getRect() const { return _rect; }
    Rect getRectInPixels() const;
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    Vec2 getOffsetInPixels() const { return _offset * pixelsPerPoint(); }
    const Size& getOriginalSize() const { return _originalSize; }
    Size getOriginalSizeInPixels() const { return _originalSize * pixelsPerPoint(); }

    RefPtr<SpriteFrame> clone() const;

protected:
    SpriteFrame() = default;

private:
    float pixelsPerPoint() const { return _texture ? _texture->getContentScale() : 1.0f; }

    RefPtr<Texture2D> _texture;
    Rect _rect;
    Vec2 _offset;
    Size _originalSize;
    bool _rotated = false;
};

}  // namespace kivo

// Sprite: a textured rectangle (a whole texture, a part of it, or a sprite-sheet frame).
//
// What the renderer draws is `getQuad()`: four vertices in node space with texture coordinates
// (0..1 across the texture, v = 0 at the first, top row of the pixels) and the displayed colour.
// The content size is the frame's untrimmed size; a trimmed frame is placed inside it by its
// offset, and a frame stored rotated in its sheet is sampled rotated back.
#pragma once

#include <string>

#include "kivo/base/BlendFunc.h"
#include "kivo/render/Texture2D.h"
#include "kivo/scene/Node.h"
#include "kivo/scene/SpriteFrame.h"

namespace kivo {

struct SpriteVertex {
    Vec2 position;   // node space, points
    Color4B color;   // premultiplied by opacity when the texture is premultiplied
    Vec2 texCoords;  // u, v in 0..1
};

// Corners of a sprite: bottom-left, bottom-right, top-left, top-right.
struct SpriteQuad {
    SpriteVertex bl, br, tl, tr;
};

class Sprite : public Node {
public:
    // A sprite without a picture (draws nothing until it gets a texture).
    static RefPtr<Sprite> create();
    // Defined with the texture and sprite-frame caches, which resolve file and frame names; both
    // answer null when the picture does not exist.
    static RefPtr<Sprite> create(const std::string& filename);
    static RefPtr<Sprite> createWithSpriteFrameName(const std::string& name);
    static RefPtr<Sprite> createWithTexture(Texture2D* texture);
    static RefPtr<Sprite> createWithTexture(Texture2D* texture, const Rect& rectInPoints, bool rotated = false);
    static RefPtr<Sprite> createWithSpriteFrame(SpriteFrame* frame);

    // Keeps the current texture rectangle unless the sprite had no texture, in which case it
    // shows the whole new texture.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    // A rectangle of the texture in points; the content size becomes its size.
    void setTextureRect(const Rect& rectInPoints);
    void setTextureRect(const Rect& rectInPoints, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }

    void setSpriteFrame(SpriteFrame* frame);
    // A new frame describing what the sprite shows now.
    RefPtr<SpriteFrame> getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;

    void setFlippedX(bool flipped);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flipped);
    bool isFlippedY() const { return _flippedY; }

    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    const SpriteQuad& getQuad() const { return _quad; }
    // The trimmed picture's bottom-left corner inside the content size, in points.
    const Vec2& getOffsetPosition() const { return _offsetPosition; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;

protected:
    Sprite();
    void updateColor() override;

private:
    void setTextureInternal(Texture2D* texture);
    void updateGeometry();
    void updateTexCoords();

    RefPtr<Texture2D> _texture;
    SpriteQuad _quad;
    Rect _rect;
    Vec2 _unflippedOffsetPositionFromCenter;
    Vec2 _offsetPosition;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _rectRotated = false;
    bool _flippedX = false;
    bool _flippedY = false;
};

}  // namespace kivo

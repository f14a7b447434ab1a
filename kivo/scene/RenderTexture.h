// RenderTexture: a node that holds an off-screen picture. Draw nodes into it, show it (it draws
// its sprite, or hand getSprite()'s frame to other sprites), read it back or save it as PNG.
//
//     auto rt = RenderTexture::create(320, 128);
//     rt->beginWithClear(0, 0, 0, 0);
//     rt->visitNode(content);    // content's position is relative to the picture's corner
//     rt->end();
//     rt->saveToFile("tempshare.png");
//
// Drawing happens at once through the Director's renderer, in or between frames. Headless (no
// renderer) nothing is drawn: the picture stays transparent, and reading or saving still works.
#pragma once

#include <memory>
#include <string>

#include "kivo/io/Image.h"
#include "kivo/render/RenderTarget.h"
#include "kivo/scene/Node.h"
#include "kivo/scene/Sprite.h"

namespace kivo {

class RenderTexture : public Node {
public:
    // Size in points; the picture has that many points times the content scale in pixels.
    // Empty for a size below one pixel.
    static RefPtr<RenderTexture> create(int widthPoints, int heightPoints);

    // Starts drawing into the picture, keeping what is there / clearing it first.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    // Draws `node` (and its subtree) with its own position, relative to the picture's
    // bottom-left corner. Only between begin and end.
    void visitNode(Node& node);
    void end();
    // Clears to the colour outside begin/end.
    void clear(float r, float g, float b, float a);

    // Shows the picture the right way up (the texture itself is stored bottom row first).
    Sprite* getSprite() const { return _sprite; }
    Texture2D* getTexture() const { return _target.texture; }

    // The picture, straight RGBA, top row first.
    RefPtr<Image> newImage();
    // A relative name goes into the writable directory; PNG with or without alpha.
    bool saveToFile(const std::string& name, bool withAlpha = true);

    void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) override;

protected:
    RenderTexture() = default;

private:
    bool init(int widthPoints, int heightPoints);
    Renderer* renderer() const;

    RenderTarget _target;
    RefPtr<Sprite> _sprite;
    bool _drawing = false;
};

}  // namespace kivo

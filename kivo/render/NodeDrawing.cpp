#include "kivo/render/NodeDrawing.h"

#include "kivo/render/Renderer.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Sprite.h"

namespace kivo {

namespace {

V2F_C4B_T2F vertex(const SpriteVertex& v, const AffineTransform& t) {
    return {t.apply(v.position), v.color, {v.texCoords.x, v.texCoords.y}};
}

}  // namespace

void drawSprite(Renderer& renderer, const Sprite& sprite, const AffineTransform& nodeToWorld,
                GLProgramState* programState) {
    Texture2D* texture = sprite.getTexture();
    if (!texture) return;
    const SpriteQuad& q = sprite.getQuad();
    V2F_C4B_T2F_Quad quad{vertex(q.tl, nodeToWorld), vertex(q.bl, nodeToWorld),
                          vertex(q.tr, nodeToWorld), vertex(q.br, nodeToWorld)};
    // A fully transparent sprite changes no pixel; skipping it keeps batches long.
    if (q.tl.color.a == 0 && q.bl.color.a == 0 && q.tr.color.a == 0 && q.br.color.a == 0 &&
        sprite.getBlendFunc() != BlendFunc::DISABLE)
        return;
    renderer.drawQuads({.texture = texture, .blend = sprite.getBlendFunc(), .programState = programState},
                       &quad, 1);
}

void drawLayerColor(Renderer& renderer, const LayerColor& layer, const AffineTransform& nodeToWorld) {
    const Vec2* corners = layer.getSquareVertices();  // bl, br, tl, tr
    const Color4F* colors = layer.getSquareColors();
    if (colors[0].a <= 0 && colors[1].a <= 0 && colors[2].a <= 0 && colors[3].a <= 0) return;
    auto v = [&](int i) {
        return V2F_C4B_T2F{nodeToWorld.apply(corners[i]), premultiplied(colors[i]), {0, 0}};
    };
    V2F_C4B_T2F_Quad quad{v(2), v(0), v(3), v(1)};
    renderer.drawQuads({}, &quad, 1);
}

}  // namespace kivo

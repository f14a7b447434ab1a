/*
 * Turns sprites, colour layers and particles into quads in world points and hands them to the
 * Renderer. Corners are moved through nodeToWorld on the CPU, so nodes with different transforms
 * can still share one batch. Nothing here flushes: where a batch ends is left to the renderer and
 * the caller.
 */
#include "kivo/render/NodeDrawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kivo/render/Renderer.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/ParticleSystem.h"
#include "kivo/scene/Sprite.h"

namespace kivo {

namespace {

// The colour bytes are copied unchanged, so the sprite must already hold them in the form its
// blend function expects.
V2F_C4B_T2F vertex(const SpriteVertex& v, const AffineTransform& t) {
    return {t.apply(v.position), v.color, {v.texCoords.x, v.texCoords.y}};
}

}  // namespace

void drawSprite(Renderer& renderer, const Sprite& sprite, const AffineTransform& nodeToWorld,
                GLProgramState* programState, const Vec4* extras) {
    Texture2D* texture = sprite.getTexture();
    if (!texture) return;
    const SpriteQuad& q = sprite.getQuad();
    V2F_C4B_T2F_Quad quad{vertex(q.tl, nodeToWorld), vertex(q.bl, nodeToWorld), vertex(q.tr, nodeToWorld),
                          vertex(q.br, nodeToWorld)};
    // A fully transparent sprite changes no pixel; skipping it keeps batches long.
    if (q.tl.color.a == 0 && q.bl.color.a == 0 && q.tr.color.a == 0 && q.br.color.a == 0 &&
        sprite.getBlendFunc() != BlendFunc::DISABLE)
        return;
    // An alpha of 0 at all corners gets this far only with blending disabled, where the quad still
    // overwrites what lies below it.
    const DrawState state{.texture = texture, .blend = sprite.getBlendFunc(), .programState = programState};
    if (extras)
        renderer.drawQuadsWithExtras(state, &quad, extras, 1);
    else
        renderer.drawQuads(state, &quad, 1);
}

void drawLayerColor(Renderer& renderer, const LayerColor& layer, const AffineTransform& nodeToWorld) {
    const Vec2* corners = layer.getSquareVertices();  // bl, br, tl, tr
    const Color4F* colors = layer.getSquareColors();
    // One visible corner is enough to draw, because the colour is interpolated across the quad.
    if (colors[0].a <= 0 && colors[1].a <= 0 && colors[2].a <= 0 && colors[3].a <= 0) return;
    auto v = [&](int i) { return V2F_C4B_T2F{nodeToWorld.apply(corners[i]), premultiplied(colors[i]), {0, 0}}; };
    // Reorders the layer's bl, br, tl, tr into the quad's tl, bl, tr, br.
    V2F_C4B_T2F_Quad quad{v(2), v(0), v(3), v(1)};
    // The default state means no texture and premultiplied blending, which matches the
    // premultiplied corner colours.
    renderer.drawQuads({}, &quad, 1);
}

// Particles are drawn here rather than in ParticleSystem.cpp so that the simulation stays free of
// vertex formats; the system only exposes its live particles.
void ParticleSystem::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t) {
    Texture2D* texture = getTexture();
    const int count = getParticleCount();
    if (!texture || count <= 0) return;
    // Scratch buffers kept between calls, one pair per thread, so their capacity is reused instead
    // of allocated each frame.
    static thread_local std::vector<Vec2> positions;
    static thread_local std::vector<V2F_C4B_T2F_Quad> quads;
    getParticlePositionsInNodeSpace(positions);
    quads.clear();
    // A source factor of ONE means premultiplied colours; SRC_ALPHA lets GL multiply by alpha.
    const bool premultiply = getBlendFunc().src == BlendFunc::GL_ONE_;
    const std::vector<Particle>& particles = getParticles();
    // The second bound stops the loop if fewer positions than particles came back.
    for (int i = 0; i < count && size_t(i) < positions.size(); ++i) {
        const Particle& p = particles[size_t(i)];
        float half = p.size / 2;
        if (half <= 0) continue;
        Color4F c = p.color;
        // Red 1 at alpha 0.5 becomes byte 128 when premultiplied, but stays 255 with alpha 127
        // when straight.
        Color4B color =
            premultiply
                ? premultiplied(c)
                : Color4B(uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255), uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255),
                          uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255), uint8_t(std::clamp(c.a, 0.0f, 1.0f) * 255));
        // Clockwise degrees, as node rotations.
        float r = -p.rotation * 3.14159265358979f / 180;
        // The half size is folded into the sine and cosine, so corners can be given as plus or
        // minus 1. At 90 degrees cs is 0 and sn is -half, which takes corner (-1, 1) to (half,
        // half): top left turns to top right, clockwise.
        float cs = std::cos(r) * half, sn = std::sin(r) * half;
        Vec2 centre = positions[size_t(i)];
        auto corner = [&](float x, float y) {
            return nodeToWorld.apply(centre + Vec2(x * cs - y * sn, x * sn + y * cs));
        };
        quads.push_back({{corner(-1, 1), color, {0, 0}},
                         {corner(-1, -1), color, {0, 1}},
                         {corner(1, 1), color, {1, 0}},
                         {corner(1, -1), color, {1, 1}}});
    }
    renderer.drawQuads({.texture = texture, .blend = getBlendFunc()}, quads.data(), quads.size());
}

}  // namespace kivo

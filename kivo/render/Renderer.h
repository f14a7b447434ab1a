// The drawing back end the Director hands the scene to once per frame. Headless runs attach
// none; the desktop host and render tests attach a real one (GLRenderer).
//
// Nodes draw by handing geometry in world points to the renderer from their `draw` override:
//
//     V2F_C4B_T2F_Quad quad = transformQuad(_quad, nodeToWorld);
//     renderer.drawQuads({.texture = _texture, .blend = _blendFunc, .programState = _state},
//                        &quad, 1);
//
// Consecutive draws with equal DrawState (and alike in carrying per-vertex extras or not) are
// batched into one draw call; `flush()` ends the batch so that a node's own uniforms apply to it
// alone. Every method has a harmless default,
// so a renderer that only counts frames (tests) overrides beginFrame/endFrame and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kivo/base/BlendFunc.h"
#include "kivo/base/Color.h"
#include "kivo/base/Geometry.h"
#include "kivo/render/RenderTypes.h"

namespace kivo {

class GLProgramState;
class Texture2D;
struct RenderTarget;

struct DrawState {
    // Null: untextured geometry (drawn as if with a 1x1 white texture).
    Texture2D* texture = nullptr;
    // Colours are premultiplied by alpha throughout, so this default suits nearly everything.
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    // Null: the standard position-texture-colour program.
    GLProgramState* programState = nullptr;
};

class Renderer {
public:
    // Indices are 16-bit (GL ES 2 without extensions), so one batch holds at most this many
    // vertices; longer runs of geometry are split.
    static constexpr size_t kMaxBatchVertices = 65536;

    virtual ~Renderer() = default;
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;

    // ---- geometry, in world points
    virtual void drawQuads(const DrawState& state, const V2F_C4B_T2F_Quad* quads, size_t count) {
        (void)state, (void)quads, (void)count;
    }
    // Quads whose vertices carry four more values each for the program's fragment stage
    // (`v_extra`): `extras` holds four per quad, in the quads' corner order (tl, bl, tr, br).
    // They batch like other quads, so values that differ per sprite (a light seen from each
    // sprite) need no flush; a batch holds quads with extras or without, never both. A renderer
    // that has no use for them draws the quads alone.
    virtual void drawQuadsWithExtras(const DrawState& state, const V2F_C4B_T2F_Quad* quads, const Vec4* extras,
                                     size_t count) {
        (void)extras;
        drawQuads(state, quads, count);
    }
    // `indices` refer to `vertices` (0 = the first of this call).
    virtual void drawTriangles(const DrawState& state, const V2F_C4B_T2F* vertices, size_t vertexCount,
                               const uint16_t* indices, size_t indexCount) {
        (void)state, (void)vertices, (void)vertexCount, (void)indices, (void)indexCount;
    }
    // Draws what is batched so far.
    virtual void flush() {}

    // ---- stencil clipping: mask, then content, then end; nests up to 8 deep
    // What is drawn between this and beginStencilContent() only marks the stencil; fragments
    // whose texture alpha is at or below `alphaThreshold` do not (1 = every fragment marks).
    virtual void beginStencilMask(float alphaThreshold, bool inverted) { (void)alphaThreshold, (void)inverted; }
    // From here until endStencil() only pixels inside the mask (outside when inverted) are drawn.
    virtual void beginStencilContent() {}
    virtual void endStencil() {}

    // ---- rectangular clipping (scroll views); nested rectangles intersect
    virtual void pushScissor(const Rect& worldRect) { (void)worldRect; }
    virtual void popScissor() {}

    // ---- render targets: draws between begin and end land in the target's texture
    // False when nothing can be drawn (no GL).
    virtual bool beginRenderTexture(RenderTarget& target, const Color4F* clearColor) {
        (void)target, (void)clearColor;
        return false;
    }
    virtual void endRenderTexture() {}
    // Pixels of the current target (the window, or the render texture between begin and end),
    // in target pixels from the bottom-left; rows top first, straight RGBA. Empty without GL.
    virtual std::vector<uint8_t> readPixels(int x, int y, int width, int height) {
        (void)x, (void)y, (void)width, (void)height;
        return {};
    }

    // Draw calls issued since beginFrame.
    virtual unsigned getDrawCalls() const { return 0; }
    // Whether this renderer copies textures' pixels to a GPU (and so needs them once); pictures
    // loaded while none does give their pixels up at once.
    virtual bool uploadsTextures() const { return false; }
    // Deletes now, rather than at the next periodic sweep, the GPU copies of textures nobody but
    // the renderer holds: a cache that has just let a scene's pictures go makes room before the
    // next scene's arrive.
    virtual void releaseUnusedTextures() {}
};

// A node-space quad moved into world points.
inline V2F_C4B_T2F_Quad transformQuad(const V2F_C4B_T2F_Quad& quad, const AffineTransform& t) {
    V2F_C4B_T2F_Quad out = quad;
    out.tl.vertices = t.apply(quad.tl.vertices);
    out.bl.vertices = t.apply(quad.bl.vertices);
    out.tr.vertices = t.apply(quad.tr.vertices);
    out.br.vertices = t.apply(quad.br.vertices);
    return out;
}

// Premultiplies a straight colour for the vertex stream.
inline Color4B premultiplied(const Color4F& c) {
    auto byte = [](float v) { return uint8_t(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); };
    return Color4B(byte(c.r * c.a), byte(c.g * c.a), byte(c.b * c.a), byte(c.a));
}

}  // namespace kivo

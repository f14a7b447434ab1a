// A renderer without GL that batches exactly as GLRenderer does (the same DrawBatcher) and counts
// what it would draw: draw calls, quads and triangles per frame. Headless tests use it to hold a
// scene to its draw-call budget; a render test keeps its count equal to the real renderer's.
#pragma once

#include <cstddef>

#include "kivo/render/DrawBatcher.h"
#include "kivo/render/Renderer.h"

namespace kivo {

class CountingRenderer : public Renderer {
public:
    void beginFrame() override;
    void endFrame() override;

    void drawQuads(const DrawState& state, const V2F_C4B_T2F_Quad* quads, size_t count) override;
    void drawQuadsWithExtras(const DrawState& state, const V2F_C4B_T2F_Quad* quads, const Vec4* extras,
                             size_t count) override;
    void drawTriangles(const DrawState& state, const V2F_C4B_T2F* vertices, size_t vertexCount, const uint16_t* indices,
                       size_t indexCount) override;
    void flush() override;
    void beginStencilMask(float alphaThreshold, bool inverted) override;
    void beginStencilContent() override;
    void endStencil() override;
    void pushScissor(const Rect& worldRect) override;
    void popScissor() override;
    bool beginRenderTexture(RenderTarget& target, const Color4F* clearColor) override;
    void endRenderTexture() override;

    unsigned getDrawCalls() const override { return _drawCalls; }
    unsigned getDrawCallsLastFrame() const { return _drawCallsLastFrame; }
    // Triangles drawn (flushed) since beginFrame.
    size_t getTriangles() const { return _triangles; }

private:
    static BatchKey keyOf(const DrawState& state, bool extras);

    DrawBatcher _batcher;
    unsigned _drawCalls = 0;
    unsigned _drawCallsLastFrame = 0;
    size_t _triangles = 0;
};

}  // namespace kivo

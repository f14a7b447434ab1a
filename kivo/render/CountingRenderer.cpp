/*
 * Turns draws into batches and only tallies them when they are flushed; no graphics call is made.
 * Each stencil, scissor or render-target change flushes first, so draws made under different such
 * states never share a batch. Counts run from beginFrame to endFrame, which flushes what is still
 * pending before it saves the frame's total.
 */
#include "kivo/render/CountingRenderer.h"

namespace kivo {

BatchKey CountingRenderer::keyOf(const DrawState& state, bool extras) {
    return {reinterpret_cast<uintptr_t>(state.texture), state.programState, state.blend, extras};
}

// Batches still pending here are dropped uncounted, while the previous frame's saved total stays
// readable.
void CountingRenderer::beginFrame() {
    _batcher.clear();
    _drawCalls = 0;
    _triangles = 0;
}

void CountingRenderer::endFrame() {
    flush();
    _drawCallsLastFrame = _drawCalls;
}

void CountingRenderer::drawQuads(const DrawState& state, const V2F_C4B_T2F_Quad* quads, size_t count) {
    drawQuadsWithExtras(state, quads, nullptr, count);
}

void CountingRenderer::drawQuadsWithExtras(const DrawState& state, const V2F_C4B_T2F_Quad* quads, const Vec4* extras,
                                           size_t count) {
    _batcher.addQuads(keyOf(state, extras != nullptr), quads, extras, count);
}

void CountingRenderer::drawTriangles(const DrawState& state, const V2F_C4B_T2F* vertices, size_t vertexCount,
                                     const uint16_t* indices, size_t indexCount) {
    _batcher.addTriangles(keyOf(state, false), vertices, vertexCount, indices, indexCount);
}

void CountingRenderer::flush() {
    for (const DrawBatch& batch : _batcher) {
        if (batch.indices.empty()) continue;
        ++_drawCalls;
        // Three indices make a triangle, so a quad's six add 2.
        _triangles += batch.indices.size() / 3;
    }
    _batcher.clear();
}

void CountingRenderer::beginStencilMask(float, bool) { flush(); }
void CountingRenderer::beginStencilContent() { flush(); }
void CountingRenderer::endStencil() { flush(); }
void CountingRenderer::pushScissor(const Rect&) { flush(); }
void CountingRenderer::popScissor() { flush(); }

// Leaves the target untouched and reports success; draws that follow add to the same totals.
bool CountingRenderer::beginRenderTexture(RenderTarget&, const Color4F*) {
    flush();
    return true;
}

void CountingRenderer::endRenderTexture() { flush(); }

}  // namespace kivo

#include "kivo/render/CountingRenderer.h"

namespace kivo {

void CountingRenderer::beginFrame() {
    _open = false;
    _batchVertices = 0;
    _drawCalls = 0;
    _triangles = 0;
    _targetDepth = 0;
}

void CountingRenderer::endFrame() {
    flush();
    _drawCallsLastFrame = _drawCalls;
}

void CountingRenderer::add(const DrawState& state, bool extras, size_t vertices, size_t triangles) {
    bool same = _open && state.texture == _batch.texture && state.programState == _batch.programState &&
                state.blend == _batch.blend && extras == _batchExtras;
    if (!same || _batchVertices + vertices > kMaxBatchVertices) {
        flush();
        _batch = state;
        _batchExtras = extras;
        _open = true;
    }
    _batchVertices += vertices;
    _triangles += triangles;
}

void CountingRenderer::addQuads(const DrawState& state, bool extras, size_t count) {
    const size_t perBatch = kMaxBatchVertices / 4;
    while (count > 0) {
        size_t n = count < perBatch ? count : perBatch;
        add(state, extras, n * 4, n * 2);
        count -= n;
    }
}

void CountingRenderer::drawQuads(const DrawState& state, const V2F_C4B_T2F_Quad*, size_t count) {
    addQuads(state, false, count);
}

void CountingRenderer::drawQuadsWithExtras(const DrawState& state, const V2F_C4B_T2F_Quad*,
                                           const Vec4* extras, size_t count) {
    addQuads(state, extras != nullptr, count);
}

void CountingRenderer::drawTriangles(const DrawState& state, const V2F_C4B_T2F*, size_t vertexCount,
                                     const uint16_t*, size_t indexCount) {
    if (vertexCount == 0 || indexCount == 0 || vertexCount > kMaxBatchVertices) return;
    add(state, false, vertexCount, indexCount / 3);
}

void CountingRenderer::flush() {
    if (_open && _batchVertices > 0) ++_drawCalls;
    _open = false;
    _batchVertices = 0;
}

void CountingRenderer::beginStencilMask(float, bool) { flush(); }
void CountingRenderer::beginStencilContent() { flush(); }
void CountingRenderer::endStencil() { flush(); }
void CountingRenderer::pushScissor(const Rect&) { flush(); }
void CountingRenderer::popScissor() { flush(); }

bool CountingRenderer::beginRenderTexture(RenderTarget&, const Color4F*) {
    flush();
    ++_targetDepth;
    return true;
}

void CountingRenderer::endRenderTexture() {
    flush();
    if (_targetDepth > 0) --_targetDepth;
}

}  // namespace kivo

/*
 * Reduces each draw to a bounding box, finds a batch it can join without changing what shows, and
 * appends it there with its indices shifted. Quads and triangles both go through add, which asks
 * batchFor for the batch. Only the first _used entries of the vector are live; those beyond are
 * leftovers to be reset and reused.
 */
#include "kivo/render/DrawBatcher.h"

#include <algorithm>

namespace kivo {

namespace {

// Reads the first vertex unconditionally, so count must be at least 1; both public entry points
// keep empty draws out.
DrawBatch::Box boxOf(const V2F_C4B_T2F* vertices, size_t count) {
    DrawBatch::Box box{vertices[0].vertices.x, vertices[0].vertices.y, vertices[0].vertices.x, vertices[0].vertices.y};
    for (size_t k = 1; k < count; ++k) {
        const Vec2& p = vertices[k].vertices;
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.bottom = std::min(box.bottom, p.y);
        box.top = std::max(box.top, p.y);
    }
    return box;
}

bool overlapsAny(const DrawBatch& batch, const DrawBatch::Box& box) {
    // A cheap rejection first: bounds also covers gaps between the boxes, so a hit here still
    // needs the box-by-box test.
    if (!batch.bounds.overlaps(box)) return false;
    return std::any_of(batch.boxes.begin(), batch.boxes.end(),
                       [&](const DrawBatch::Box& drawn) { return drawn.overlaps(box); });
}

}  // namespace

void DrawBatcher::addQuads(const BatchKey& key, const V2F_C4B_T2F_Quad* quads, const Vec4* extras, size_t count) {
    const size_t perBatch = Renderer::kMaxBatchVertices / 4;
    while (count > 0) {
        size_t n = std::min(count, perBatch);
        add(key, &quads->tl, extras, n * 4, nullptr, 0, n);
        quads += n;
        if (extras) extras += n * 4;
        count -= n;
    }
}

void DrawBatcher::addTriangles(const BatchKey& key, const V2F_C4B_T2F* vertices, size_t vertexCount,
                               const uint16_t* indices, size_t indexCount) {
    // Indices may refer to any vertex of the call, so an oversized mesh cannot be cut up as a run
    // of quads can.
    if (vertexCount == 0 || indexCount == 0 || vertexCount > Renderer::kMaxBatchVertices) return;
    add(key, vertices, nullptr, vertexCount, indices, indexCount, 0);
}

DrawBatch& DrawBatcher::batchFor(const BatchKey& key, const DrawBatch::Box& box, size_t vertexCount) {
    // The test keeps the unsigned subtraction from wrapping. With 30 batches in use, oldest is 6
    // and entries 29 down to 6 are tried.
    const size_t oldest = _used > kLookBack ? _used - kLookBack : 0;
    for (size_t k = _used; k > oldest; --k) {
        DrawBatch& batch = _batches[k - 1];
        // Tested before overlap because a draw appended to its own batch still comes after that
        // batch's earlier draws.
        if (batch.key == key && batch.vertices.size() + vertexCount <= Renderer::kMaxBatchVertices) return batch;
        // Drawing before this one would put the new draw under it.
        if (overlapsAny(batch, box)) break;
    }
    if (_used == _batches.size()) _batches.emplace_back();
    DrawBatch& fresh = _batches[_used++];
    fresh.key = key;
    fresh.vertices.clear();
    fresh.extras.clear();
    fresh.indices.clear();
    fresh.boxes.clear();
    // A reused entry holds old bounds, so they restart from this draw's box.
    fresh.bounds = box;
    return fresh;
}

void DrawBatcher::add(const BatchKey& key, const V2F_C4B_T2F* vertices, const Vec4* extras, size_t vertexCount,
                      const uint16_t* indices, size_t indexCount, size_t quadCount) {
    const DrawBatch::Box box = boxOf(vertices, vertexCount);
    DrawBatch& batch = batchFor(key, box, vertexCount);
    batch.boxes.push_back(box);
    batch.bounds = {std::min(batch.bounds.left, box.left), std::min(batch.bounds.bottom, box.bottom),
                    std::max(batch.bounds.right, box.right), std::max(batch.bounds.top, box.top)};
    // Must be taken before the vertices are appended. With 8 already there, the second new quad
    // starts at 12 and gets 12, 13, 14, 14, 13, 15.
    const auto base = static_cast<uint16_t>(batch.vertices.size());
    batch.vertices.insert(batch.vertices.end(), vertices, vertices + vertexCount);
    if (extras) batch.extras.insert(batch.extras.end(), extras, extras + vertexCount);
    for (size_t q = 0; q < quadCount; ++q) {
        auto v = static_cast<uint16_t>(base + q * 4);
        // tl, bl, tr / tr, bl, br
        const uint16_t six[6] = {
            v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)};
        batch.indices.insert(batch.indices.end(), six, six + 6);
    }
    for (size_t i = 0; i < indexCount; ++i) batch.indices.push_back(static_cast<uint16_t>(base + indices[i]));
}

}  // namespace kivo

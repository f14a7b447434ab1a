// Gathers the draws between two flushes into batches, one draw call each, for both renderers
// (GLRenderer draws them, CountingRenderer counts them), so the two always agree.
//
// A draw joins the newest batch of its state (texture, program, blend, extras or not) even when
// draws of other states came after that batch, provided none of them overlaps the new draw on
// screen. Where pictures overlap, painter's order stands; where they do not, order cannot show,
// so a heads-up display that alternates between a sheet and a font page costs two calls instead
// of one per label. Overlap is judged on the draws' bounding boxes, touching counted as
// overlapping, so a pixel two draws could share never changes hands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kivo/base/BlendFunc.h"
#include "kivo/base/Geometry.h"
#include "kivo/render/RenderTypes.h"
#include "kivo/render/Renderer.h"

namespace kivo {

class GLProgramState;

struct BatchKey {
    // Whatever names the texture to the renderer (a GL name, a Texture2D address); 0 = none.
    uintptr_t texture = 0;
    GLProgramState* state = nullptr;
    BlendFunc blend;
    bool extras = false;  // the vertices carry four more values each

    bool operator==(const BatchKey& other) const {
        return texture == other.texture && state == other.state && blend == other.blend && extras == other.extras;
    }
};

struct DrawBatch {
    BatchKey key;
    std::vector<V2F_C4B_T2F> vertices;
    std::vector<Vec4> extras;  // parallel to vertices when key.extras
    std::vector<uint16_t> indices;

    // Where each draw in the batch lies (world points), and all of them together.
    struct Box {
        float left, bottom, right, top;
        bool overlaps(const Box& other) const {
            return left <= other.right && other.left <= right && bottom <= other.top && other.bottom <= top;
        }
    };
    std::vector<Box> boxes;
    Box bounds{};
};

class DrawBatcher {
public:
    // `extras`: four per quad (one per vertex), or null. Runs longer than a batch holds
    // (Renderer::kMaxBatchVertices) are split.
    void addQuads(const BatchKey& key, const V2F_C4B_T2F_Quad* quads, const Vec4* extras, size_t count);
    // `indices` refer to `vertices` (0 = the first of this call); more than a batch holds is dropped.
    void addTriangles(const BatchKey& key, const V2F_C4B_T2F* vertices, size_t vertexCount, const uint16_t* indices,
                      size_t indexCount);

    // The batches gathered so far, in drawing order.
    const DrawBatch* begin() const { return _batches.data(); }
    const DrawBatch* end() const { return _batches.data() + _used; }
    bool empty() const { return _used == 0; }
    // Forgets them (keeping their storage for the next frame).
    void clear() { _used = 0; }

    // How many batches back a draw may look for its own: bounds the cost of a frame of many
    // states; a HUD alternates between a handful.
    static constexpr size_t kLookBack = 24;

private:
    // The batch the draw within `box` joins: the newest of its key with room, unless a later one
    // overlaps it; a new one at the end otherwise.
    DrawBatch& batchFor(const BatchKey& key, const DrawBatch::Box& box, size_t vertexCount);
    void add(const BatchKey& key, const V2F_C4B_T2F* vertices, const Vec4* extras, size_t vertexCount,
             const uint16_t* indices, size_t indexCount, size_t quadCount);

    std::vector<DrawBatch> _batches;
    size_t _used = 0;
};

}  // namespace kivo

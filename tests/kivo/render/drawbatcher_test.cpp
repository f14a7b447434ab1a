// The batching rule both renderers share: a draw joins an earlier batch of its state only where
// nothing drawn in between overlaps it, so fewer draw calls never change a pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/render/DrawBatcher.h"

using namespace kivo;

namespace {

// A quad covering x0..x1 (y 0..10), on texture `texture` (1 = the sheet, 2 = a font page).
struct Draw {
    uintptr_t texture;
    float x0, x1;
};

// Sets only the texture and leaves the rest of the key at its defaults, so draws in these tests
// differ in state by texture alone.
BatchKey on(uintptr_t texture) {
    BatchKey key;
    key.texture = texture;
    return key;
}

// The height is the same for every quad, so whether two of them overlap depends on x0 and x1
// alone.
V2F_C4B_T2F_Quad quadOver(float x0, float x1) {
    V2F_C4B_T2F_Quad q{};
    q.tl.vertices = Vec2(x0, 10);
    q.bl.vertices = Vec2(x0, 0);
    q.tr.vertices = Vec2(x1, 10);
    q.br.vertices = Vec2(x1, 0);
    return q;
}

// Each batch as its texture and the left edges of its quads in drawing order, e.g. "1:0,20 2:10".
std::string batched(const std::vector<Draw>& draws) {
    DrawBatcher batcher;
    for (const Draw& d : draws) {
        V2F_C4B_T2F_Quad q = quadOver(d.x0, d.x1);
        // One call per draw, so the batcher has to place each quad by itself, in the order listed.
        batcher.addQuads(on(d.texture), &q, nullptr, 1);
    }
    std::string out;
    for (const DrawBatch& batch : batcher) {
        if (!out.empty()) out += " ";
        out += std::to_string(batch.key.texture) + ":";
        // Four vertices make one quad. The first of each four is read as a left corner, so its x
        // is the x0 the draw was given.
        for (size_t v = 0; v < batch.vertices.size(); v += 4) {
            out += (v ? "," : "") + std::to_string(static_cast<int>(batch.vertices[v].vertices.x));
        }
    }
    return out;
}

// In the third case the draw at 15..25 meets the label at 10..20, so it may not slip beneath it
// into the first batch and opens a new one. In the fifth, 12..14 opens a second batch of texture
// 1, 30..35 passes it to join texture 2, and 40..45 then goes to the newer batch of texture 1,
// next to 12.
TEST(DrawBatcher, JoinsAnEarlierBatchOnlyPastDrawsThatDoNotOverlap) {
    struct Case {
        const char* what;
        std::vector<Draw> draws;
        const char* expected;
    } cases[] = {
        {"icons and labels side by side", {{1, 0, 5}, {2, 10, 15}, {1, 20, 25}, {2, 30, 35}}, "1:0,20 2:10,30"},
        {"a label over its panel, then another panel", {{1, 0, 50}, {2, 10, 20}, {1, 60, 70}}, "1:0,60 2:10"},
        {"a picture over a label stays over it", {{1, 0, 5}, {2, 10, 20}, {1, 15, 25}}, "1:0 2:10 1:15"},
        {"touching edges count as overlapping", {{1, 0, 5}, {2, 10, 20}, {1, 20, 25}}, "1:0 2:10 1:20"},
        {"the newest batch of the state is taken, not an older one",
         {{1, 0, 5}, {2, 10, 15}, {1, 12, 14}, {2, 30, 35}, {1, 40, 45}},
         "1:0 2:10,30 1:12,40"},
        {"one state throughout", {{1, 0, 5}, {1, 0, 5}, {1, 0, 5}}, "1:0,0,0"},
    };
    for (const Case& c : cases) EXPECT_EQ(batched(c.draws), c.expected) << c.what;
}

TEST(DrawBatcher, KeepsTrianglesIndexedWithinTheirBatchAndSplitsLongRuns) {
    DrawBatcher batcher;
    V2F_C4B_T2F_Quad first = quadOver(0, 5), other = quadOver(10, 15);
    batcher.addQuads(on(1), &first, nullptr, 1);
    batcher.addQuads(on(2), &other, nullptr, 1);
    const V2F_C4B_T2F triangle[3] = {{Vec2(20, 0), {}, {}}, {Vec2(25, 0), {}, {}}, {Vec2(20, 5), {}, {}}};
    const uint16_t indices[3] = {0, 1, 2};
    batcher.addTriangles(on(1), triangle, 3, indices, 3);
    // The triangle spans x 20..25, clear of the other quad at 10..15, so it joins the first batch
    // and no third one appears.
    ASSERT_EQ(batcher.end() - batcher.begin(), 2);
    const DrawBatch& sheet = *batcher.begin();
    // Four vertices of the quad and three of the triangle.
    EXPECT_EQ(sheet.vertices.size(), 7u);
    // The caller's indices count from its own first vertex. Behind the quad's four vertices 0, 1,
    // 2 have to become 4, 5, 6, or the triangle would be drawn from the quad's corners.
    EXPECT_EQ(std::vector<uint16_t>(sheet.indices.end() - 3, sheet.indices.end()), (std::vector<uint16_t>{4, 5, 6}));

    batcher.clear();
    EXPECT_TRUE(batcher.empty());
    // One quad more than a batch can hold. The first batch must be filled exactly to the limit and
    // the last quad must land in a second one, although state and position would let it join.
    std::vector<V2F_C4B_T2F_Quad> many(Renderer::kMaxBatchVertices / 4 + 1, first);
    batcher.addQuads(on(1), many.data(), nullptr, many.size());
    ASSERT_EQ(batcher.end() - batcher.begin(), 2) << "16-bit indices hold one batch's worth";
    EXPECT_EQ(batcher.begin()->vertices.size(), Renderer::kMaxBatchVertices);
}

}  // namespace

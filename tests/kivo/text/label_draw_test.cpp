/*
 * Checks the quads a label builds and what it passes to the renderer. One test draws into a
 * renderer that merely records its calls and compares them with the label's own quads; the others
 * read the quads directly after changing the box, overflow or colours. No GPU is involved.
 */
#include <gtest/gtest.h>

#include "TextFixture.h"
#include "kivo/render/Renderer.h"
#include "kivo/scene/Label.h"

using namespace kivo;

namespace {

struct RecordingRenderer : Renderer {
    struct Call {
        Texture2D* texture;
        std::vector<V2F_C4B_T2F_Quad> quads;
    };
    std::vector<Call> calls;
    void beginFrame() override {}
    void endFrame() override {}
    void drawQuads(const DrawState& state, const V2F_C4B_T2F_Quad* quads, size_t count) override {
        // The quads are copied so that they can be read after draw has returned.
        calls.push_back({state.texture, std::vector<V2F_C4B_T2F_Quad>(quads, quads + count)});
    }
};

}  // namespace

using LabelDraw = TextTest;

TEST_F(LabelDraw, OneBatchPerPageInWorldCoordinates) {
    RefPtr<Label> label = Label::createWithTTF("コイン", font, 20);
    ASSERT_TRUE(label);
    RecordingRenderer renderer;
    const AffineTransform moved = AffineTransform::IDENTITY.translate(100, 50);
    label->draw(renderer, moved, 0);
    ASSERT_EQ(renderer.calls.size(), 1u);
    ASSERT_EQ(renderer.calls[0].quads.size(), 3u);
    EXPECT_EQ(renderer.calls[0].texture, label->getGlyphQuads()[0].texture);
    const Vec2 local = label->getGlyphQuads()[0].quad.bl.vertices;
    // The transform is already applied to the vertices handed over.
    EXPECT_EQ(renderer.calls[0].quads[0].bl.vertices, local + Vec2(100, 50));

    // Nothing to draw, no call.
    label->setString(" ");
    renderer.calls.clear();
    label->draw(renderer, moved, 0);
    EXPECT_TRUE(renderer.calls.empty());
}

TEST_F(LabelDraw, ClampLeavesOutLinesOutsideTheBox) {
    RefPtr<Label> label = Label::createWithTTF("一\n二\n三", font, 20);
    const float lineHeight = label->getLineHeight();
    // There is room for two lines and one spare point, so the third line falls outside.
    label->setDimensions(100, lineHeight * 2 + 1);
    EXPECT_EQ(label->getGlyphQuads().size(), 3u);  // NONE: drawn past the box
    label->setOverflow(Label::Overflow::CLAMP);
    EXPECT_EQ(label->getGlyphQuads().size(), 2u);
    EXPECT_EQ(label->getStringNumLines(), 3);
}

TEST_F(LabelDraw, NodeColourAndOpacityTintTheText) {
    RefPtr<Label> label = Label::createWithTTF("A", font, 20);
    label->setTextColor(Color4B(200, 100, 255, 255));
    label->setColor(Color3B(255, 0, 128));
    ASSERT_EQ(label->getGlyphQuads().size(), 1u);
    // Text and node colours multiply per channel: 200 * 255 / 255 = 200, 100 * 0 = 0, 255 * 128 /
    // 255 = 128.
    EXPECT_EQ(label->getGlyphQuads()[0].quad.tl.colors, Color4B(200, 0, 128, 255));
    label->setOpacity(0);
    EXPECT_EQ(label->getGlyphQuads()[0].quad.br.colors, Color4B(0, 0, 0, 0));
}

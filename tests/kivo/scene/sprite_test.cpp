// Sprite geometry (texture rectangles, trimming, rotation in the sheet, flips, scale factors),
// vertex colours, and the colour layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/scene/Layer.h"
#include "kivo/scene/Sprite.h"
#include "tests/kivo/core/KivoFixture.h"

namespace kivo {
namespace {

using testing::KivoTest;

class SpriteTest : public KivoTest {
protected:
    // Builds an opaque white picture: four bytes per pixel, all 255. Sizes are in pixels, and the
    // content scale factor at the moment of the call decides how many points they make, so a test
    // that wants a 2x texture sets the scale first.
    RefPtr<Texture2D> texture(int w, int h, bool premultiplied = true) {
        return Texture2D::createWithPixels(std::vector<uint8_t>(size_t(w) * h * 4, 255), w, h, premultiplied);
    }
};

// The tolerance absorbs float rounding in quotients such as 6/32 or 10/64; the label tells which
// corner of which attribute failed.
void expectVec(Vec2 actual, Vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
}

// Corner positions (bl, tr) and texture coordinates (bl, br, tl, tr) of a sprite.
struct Geometry {
    // Two corners are enough for positions, because flips and rotation in the sheet never turn the
    // quad itself.
    Vec2 bl, tr;
    // Texture coordinates need all four corners: in a rotated frame, going right across the sprite
    // changes v instead of u, so the other two can't be derived from a diagonal pair.
    Vec2 uvBL, uvBR, uvTL, uvTR;
};

// Checks all four corners. The expected br and tl positions are built from bl and tr, which also
// proves that the quad is an upright rectangle.
void expectGeometry(const Sprite& sprite, const Geometry& g) {
    const SpriteQuad& q = sprite.getQuad();
    expectVec(q.bl.position, g.bl, "bl position");
    expectVec(q.tr.position, g.tr, "tr position");
    expectVec(q.br.position, {g.tr.x, g.bl.y}, "br position");
    expectVec(q.tl.position, {g.bl.x, g.tr.y}, "tl position");
    expectVec(q.bl.texCoords, g.uvBL, "bl uv");
    expectVec(q.br.texCoords, g.uvBR, "br uv");
    expectVec(q.tl.texCoords, g.uvTL, "tl uv");
    expectVec(q.tr.texCoords, g.uvTR, "tr uv");
}

TEST_F(SpriteTest, TexturesMeasureInPointsOfTheirScaleFactor) {
    // A 2 x 2 picture needs 2 * 2 * 4 = 16 bytes, so 10 are refused with a null result.
    EXPECT_FALSE(Texture2D::createWithPixels(std::vector<uint8_t>(10), 2, 2));
    // Here the byte count does match (0 * 0 * 4 = 0), so the empty size itself must be the ground
    // for refusal.
    EXPECT_FALSE(Texture2D::createWithPixels({}, 0, 0));
    RefPtr<Texture2D> one = texture(64, 32);
    // Changed between the two creations on purpose: the first texture still measures 64 x 32
    // points afterwards, so a texture keeps the scale it was made with.
    director->setContentScaleFactor(2);
    RefPtr<Texture2D> two = texture(64, 32);
    EXPECT_EQ(one->getContentSize(), Size(64, 32));
    EXPECT_EQ(two->getContentSize(), Size(32, 16));
    EXPECT_EQ(two->getContentSizeInPixels(), Size(64, 32));
    // Creating a texture only stores its pixels; no GPU name is given yet, so these tests run
    // without a graphics context.
    EXPECT_EQ(two->getGpuName(), 0u);
}

TEST_F(SpriteTest, GeometryTable) {
    RefPtr<Texture2D> sheet = texture(64, 32);
    struct Case {
        std::string name;
        // A function rather than a ready sprite, so that each one is built inside the loop, under
        // the trace that names its case.
        std::function<RefPtr<Sprite>()> make;
        Size contentSize;
        Geometry geometry;
    };
    // With a sheet of 64 x 32 pixels at scale 1, u is x / 64 and v is y / 32. Texture coordinates
    // are listed as bl, br, tl, tr.
    const std::vector<Case> cases = {
        {"whole texture",
         [&] { return Sprite::createWithTexture(sheet); },
         {64, 32},
         {{0, 0}, {64, 32}, {0, 1}, {1, 1}, {0, 0}, {1, 0}}},
        // v runs down the picture: the rectangle's top edge is v = 8/32.
        {"sub-rectangle",
         [&] { return Sprite::createWithTexture(sheet, Rect(16, 8, 16, 8)); },
         {16, 8},
         {{0, 0}, {16, 8}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.25f}, {0.5f, 0.25f}}},
        {"flipped x",
         [&] {
             auto s = Sprite::createWithTexture(sheet, Rect(16, 8, 16, 8));
             // A flip swaps texture coordinates and leaves the positions alone: the left edge now
             // samples u = 32/64 and the right edge u = 16/64.
             s->setFlippedX(true);
             return s;
         },
         {16, 8},
         {{0, 0}, {16, 8}, {0.5f, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.25f}, {0.25f, 0.25f}}},
        {"flipped y",
         [&] {
             auto s = Sprite::createWithTexture(sheet, Rect(16, 8, 16, 8));
             // The bottom edge now samples v = 8/32, the picture's top row, and the top edge v =
             // 16/32.
             s->setFlippedY(true);
             return s;
         },
         {16, 8},
         {{0, 0}, {16, 8}, {0.25f, 0.25f}, {0.5f, 0.25f}, {0.25f, 0.5f}, {0.5f, 0.5f}}},
        // A 10 x 6 picture trimmed out of a 20 x 10 original, 2 points right of and 1 below centre.
        {"trimmed frame",
         [&] {
             // The content size is the untrimmed 20 x 10, so layout ignores the trimming. The
             // quad's left edge is (20 - 10) / 2 + 2 = 7 and its bottom (10 - 6) / 2 - 1 = 1;
             // adding 10 x 6 gives the corner (17, 7).
             return Sprite::createWithSpriteFrame(
                 SpriteFrame::create(sheet, Rect(0, 0, 10, 6), false, {2, -1}, {20, 10}));
         },
         {20, 10},
         {{7, 1}, {17, 7}, {0, 6.0f / 32}, {10.0f / 64, 6.0f / 32}, {0, 0}, {10.0f / 64, 0}}},
        // Flipping mirrors the trimmed picture's place too.
        {"trimmed frame flipped x",
         [&] {
             auto s =
                 Sprite::createWithSpriteFrame(SpriteFrame::create(sheet, Rect(0, 0, 10, 6), false, {2, -1}, {20, 10}));
             // The horizontal offset changes sign, so the left edge is (20 - 10) / 2 - 2 = 3 and
             // the right one 13. Without this a trimmed picture would jump sideways inside its box
             // when flipped.
             s->setFlippedX(true);
             return s;
         },
         {20, 10},
         {{3, 1}, {13, 7}, {10.0f / 64, 6.0f / 32}, {0, 6.0f / 32}, {10.0f / 64, 0}, {0, 0}}},
        // A 16 x 8 picture stored turned clockwise: it covers 8 x 16 pixels at (32, 0) in the
        // sheet, its top-left corner now at the top-right of that area.
        {"rotated frame",
         [&] {
             // The rectangle gives the upright size, 16 x 8, and the flag swaps the sides for
             // sampling: u runs from 32/64 to 40/64 and v from 0 to 16/32. The sprite's
             // bottom-left corner therefore reads the area's top-left, (0.5, 0), and its
             // bottom-right the area's bottom-left, (0.5, 0.5).
             return Sprite::createWithSpriteFrame(
                 SpriteFrame::create(sheet, Rect(32, 0, 16, 8), true, {0, 0}, {16, 8}));
         },
         {16, 8},
         {{0, 0}, {16, 8}, {0.5f, 0}, {0.5f, 0.5f}, {40.0f / 64, 0}, {40.0f / 64, 0.5f}}},
        {"rotated frame flipped x",
         [&] {
             auto s =
                 Sprite::createWithSpriteFrame(SpriteFrame::create(sheet, Rect(32, 0, 16, 8), true, {0, 0}, {16, 8}));
             // The flip is in the sprite's own x, which runs along v in the sheet, so here the v
             // values trade places and u stays. Swapping u as for an upright frame would flip the
             // picture vertically.
             s->setFlippedX(true);
             return s;
         },
         {16, 8},
         {{0, 0}, {16, 8}, {0.5f, 0.5f}, {0.5f, 0}, {40.0f / 64, 0.5f}, {40.0f / 64, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Sprite> sprite = c.make();
        // Stops before the null pointer would be dereferenced below.
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->getContentSize(), c.contentSize);
        // The middle anchor does not move the quad: its positions are measured from the content
        // box's bottom-left corner.
        EXPECT_EQ(sprite->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
        expectGeometry(*sprite, c.geometry);
    }
}

TEST_F(SpriteTest, TwoTimesTexturesSampleThePixelsOfThePointRectangle) {
    // Must come before the texture is made, so that its 64 x 32 pixels count as 32 x 16 points.
    director->setContentScaleFactor(2);
    RefPtr<Texture2D> sheet = texture(64, 32);
    // The rectangle is in points and covers the pixels (16, 8, 16, 8), hence the same texture
    // coordinates as the 1x sub-rectangle: 8/32 = 16/64 = 0.25.
    RefPtr<Sprite> sprite = Sprite::createWithTexture(sheet, Rect(8, 4, 8, 4));
    EXPECT_EQ(sprite->getContentSize(), Size(8, 4));
    expectGeometry(*sprite, {{0, 0}, {8, 4}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.25f}, {0.5f, 0.25f}});
    // Rectangle, offset and original size are all given in points, and each doubles when read in
    // pixels.
    RefPtr<SpriteFrame> frame = SpriteFrame::create(sheet, Rect(8, 4, 8, 4), false, {1, 1}, {10, 6});
    EXPECT_EQ(frame->getRectInPixels(), Rect(16, 8, 16, 8));
    EXPECT_EQ(frame->getOffsetInPixels(), Vec2(2, 2));
    EXPECT_EQ(frame->getOriginalSizeInPixels(), Size(20, 12));
}

TEST_F(SpriteTest, FramesAndTexturesSwapInPlace) {
    RefPtr<Texture2D> a = texture(32, 32), b = texture(16, 16);
    RefPtr<Sprite> sprite = Sprite::create();
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(0, 0));
    // The first texture brings its whole size; a later one keeps the rectangle.
    sprite->setTexture(a);
    EXPECT_EQ(sprite->getContentSize(), Size(32, 32));
    sprite->setTextureRect(Rect(0, 0, 8, 8));
    // The 8 x 8 rectangle stays, but its coordinates must be worked out again for the new texture:
    // the right edge moves from 8/32 to 8/16 = 0.5.
    sprite->setTexture(b);
    EXPECT_EQ(sprite->getContentSize(), Size(8, 8));
    EXPECT_NEAR(sprite->getQuad().tr.texCoords.x, 0.5f, 1e-6);

    RefPtr<SpriteFrame> frame = SpriteFrame::createWithTexture(a, Rect(16, 16, 16, 16));
    // Replaces both texture and rectangle, so the sprite goes back from b to a.
    sprite->setSpriteFrame(frame);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    EXPECT_EQ(sprite->getTexture(), a.get());
    RefPtr<SpriteFrame> now = sprite->getSpriteFrame();
    // Compares the rectangles, not the pointers, so the sprite is free to return a new frame
    // object that describes what it shows.
    EXPECT_EQ(now->getRect(), frame->getRect());
    EXPECT_FALSE(Sprite::createWithTexture(nullptr));
    EXPECT_FALSE(Sprite::createWithSpriteFrame(nullptr));
    // The sprite keeps the frame's texture alive on its own.
    frame = nullptr;
    now = nullptr;
    // All three references have to go first, since a frame may itself hold the texture; then only
    // the sprite can be keeping it. The width of 32 tells a from the 16-pixel b.
    a = nullptr;
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 32);
}

TEST_F(SpriteTest, VertexColoursCarryColourAndOpacity) {
    struct Case {
        std::string name;
        bool premultiplied;
        Color3B color;
        uint8_t opacity;
        Color4B expected;
        BlendFunc blend;
    };
    // With premultiplied pixels the opacity scales the colour as well: 100 * 128 / 255 is about
    // 50. Straight pixels keep the colour and put the opacity in alpha alone. The blend function
    // must match the texture, or half-transparent sprites come out too dark or too bright.
    const std::vector<Case> cases = {
        {"opaque white", true, Color3B::WHITE, 255, {255, 255, 255, 255}, BlendFunc::ALPHA_PREMULTIPLIED},
        {"premultiplied half", true, {255, 100, 0}, 128, {128, 50, 0, 128}, BlendFunc::ALPHA_PREMULTIPLIED},
        {"straight half", false, {255, 100, 0}, 128, {255, 100, 0, 128}, BlendFunc::ALPHA_NON_PREMULTIPLIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Sprite> sprite = Sprite::createWithTexture(texture(4, 4, c.premultiplied));
        sprite->setColor(c.color);
        sprite->setOpacity(c.opacity);
        const SpriteQuad& q = sprite->getQuad();
        for (const SpriteVertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) EXPECT_EQ(v->color, c.expected);
        EXPECT_EQ(sprite->getBlendFunc(), c.blend);
    }
    // A cascading parent fades its sprites' vertices.
    RefPtr<Node> parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    // Set before the child exists, so adding the child has to hand down the parent's opacity; a
    // change that only reached present children would miss it.
    parent->setOpacity(0);
    RefPtr<Sprite> child = Sprite::createWithTexture(texture(4, 4));
    parent->addChild(child);
    EXPECT_EQ(child->getQuad().tl.color, Color4B(0, 0, 0, 0));
}

class LayerTest : public KivoTest {};

TEST_F(LayerTest, ColourLayersCoverTheDesignAreaFromTheirCorner) {
    RefPtr<LayerColor> layer = LayerColor::create(Color4B(255, 0, 0, 128));
    EXPECT_EQ(layer->getContentSize(), Size(320, 480));
    // The position is the layer's bottom-left corner, so the box below starts at exactly (10, 20),
    // with no shift by anchor times size.
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    layer->setPosition(10, 20);
    EXPECT_EQ(layer->getBoundingBox(), Rect(10, 20, 320, 480));
    // These colours are not premultiplied: red stays 1 although alpha is 128/255.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(layer->getSquareColors()[i], Color4F(1, 0, 0, 128 / 255.0f));
    layer->changeWidthAndHeight(50, 60);
    // The corners go bl, br, tl, tr, so index 3 is the far corner and equals the new size.
    EXPECT_EQ(layer->getSquareVertices()[3], Vec2(50, 60));
    layer->setOpacity(0);
    EXPECT_EQ(layer->getSquareColors()[0].a, 0);

    RefPtr<LayerColor> sized = LayerColor::create(Color4B::BLACK, 30, 40);
    EXPECT_EQ(sized->getContentSize(), Size(30, 40));
    EXPECT_EQ(Layer::create()->getContentSize(), Size(320, 480));
}

TEST_F(LayerTest, GradientRunsFromTopToBottom) {
    // An end alpha of 51 is 51/255 = 0.2, which shows that alpha runs along the gradient too.
    RefPtr<LayerGradient> gradient = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 51));
    const Color4F* c = gradient->getSquareColors();  // bl, br, tl, tr
    const Color4F top(1, 0, 0, 1), bottom(0, 0, 1, 0.2f);
    for (int i : {2, 3}) EXPECT_EQ(c[i], top);
    for (int i : {0, 1}) {
        EXPECT_NEAR(c[i].b, bottom.b, 1e-6);
        EXPECT_NEAR(c[i].a, bottom.a, 1e-6);
        EXPECT_NEAR(c[i].r, 0, 1e-6);
    }
    // The node opacity fades the whole gradient; other vectors are possible.
    gradient->setOpacity(0);
    EXPECT_EQ(gradient->getSquareColors()[2].a, 0);
    // Going down to 0 and back must not lose the gradient's own colours: the start colour is
    // expected unchanged below.
    gradient->setOpacity(255);
    // The vector points from the start colour to the end colour. With (1, 0) the left corners, 0
    // and 2, hold the start and the right ones, 1 and 3, the end.
    gradient->setVector({1, 0});
    EXPECT_EQ(gradient->getSquareColors()[0], top);  // the left starts
    EXPECT_NEAR(gradient->getSquareColors()[1].b, 1, 1e-6);
    gradient->setStartColor(Color3B::GREEN);
    // Top-left is still a start corner under the horizontal vector, so a new start colour
    // recomputes the corners without resetting the direction.
    EXPECT_EQ(gradient->getSquareColors()[2].g, 1);
}

}  // namespace
}  // namespace kivo

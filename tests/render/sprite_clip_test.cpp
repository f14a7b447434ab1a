// Pixels of sprites, layers, lines and clips drawn in a real GL ES 2 context.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "desktop/demo/DemoScene.h"
#include "kivo/core/Director.h"
#include "kivo/render/CountingRenderer.h"
#include "kivo/scene/ClippingNode.h"
#include "kivo/scene/DrawNode.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Sprite.h"

namespace tinktink::rendertest {
namespace {

using namespace kivo;

// The box frame is an opaque 32 x 32 square (white band along its top 6 points); the ball frame
// a disc of radius 15.5 centred in 32 x 32.
TEST_F(RenderTest, SpritePlacementRotationAndOpacity) {
    struct Case {
        const char* what;
        float rotation;
        uint8_t opacity;
        Vec2 probe;  // offset from the sprite's position
        bool inside;
    };
    const Case cases[] = {
        {"centre", 0, 255, {0, 0}, true},
        {"just inside the right edge", 0, 255, {15, 0}, true},
        {"just outside the right edge", 0, 255, {17, 0}, false},
        {"just outside the top edge", 0, 255, {0, 17}, false},
        // Turned 45 degrees the square reaches 22.6 points up but only 16 along the diagonal.
        {"turned: above the old top edge", 45, 255, {0, 21}, true},
        {"turned: old corner now empty", 45, 255, {14, 14}, false},
        {"faded: still inside", 0, 128, {0, -5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<Scene> scene = Scene::create();
        demo::DemoSheet sheet = demo::makeDemoSheet();
        RefPtr<Sprite> sprite = Sprite::createWithSpriteFrame(sheet.box);
        sprite->setPosition(160, 240);
        sprite->setRotation(c.rotation);
        sprite->setOpacity(c.opacity);
        scene->addChild(sprite);
        render(scene);
        EXPECT_EQ(drawn(160 + c.probe.x, 240 + c.probe.y), c.inside);
        Director::destroyInstance();
        SetUp();
    }
}

TEST_F(RenderTest, OpacityScalesTheColourOverBlack) {
    demo::DemoSheet sheet = demo::makeDemoSheet();
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Sprite> full = Sprite::createWithSpriteFrame(sheet.box);
    full->setPosition(100, 240);
    RefPtr<Sprite> half = Sprite::createWithSpriteFrame(sheet.box);
    half->setPosition(200, 240);
    half->setOpacity(128);
    scene->addChild(full);
    scene->addChild(half);
    render(scene);
    int a = at(100, 235).brightness(), b = at(200, 235).brightness();
    ASSERT_GT(a, 100);
    EXPECT_NEAR(double(b) / a, 128.0 / 255, 0.03);
}

TEST_F(RenderTest, RotatedAndTrimmedFramesShowUpright) {
    demo::DemoSheet sheet = demo::makeDemoSheet();
    RefPtr<Scene> scene = Scene::create();
    // The bar is 16 x 32 upright with a white cap over its top 8 points.
    RefPtr<Sprite> bar = Sprite::createWithSpriteFrame(sheet.bar);
    bar->setPosition(100, 240);
    scene->addChild(bar);
    // The trimmed frame keeps a 16 x 16 disc whose centre sits 4 points up and right of the
    // middle of its 32 x 32 original.
    RefPtr<Sprite> star = Sprite::createWithSpriteFrame(sheet.trimmed);
    star->setPosition(200, 240);
    scene->addChild(star);
    render(scene);

    EXPECT_EQ(bar->getContentSize(), Size(16, 32));
    Pixel cap = at(100, 240 + 13), body = at(100, 240 - 10);
    EXPECT_GT(cap.b, 200) << "white cap at the top";
    EXPECT_LT(body.b, 120) << "red body below";
    EXPECT_FALSE(drawn(100 + 10, 240)) << "16 wide, not 32";
    EXPECT_TRUE(drawn(100 + 6, 240 + 14));

    EXPECT_EQ(star->getContentSize(), Size(32, 32));
    EXPECT_TRUE(drawn(204, 244));
    EXPECT_TRUE(drawn(208, 248));
    EXPECT_FALSE(drawn(194, 234)) << "the trimmed-away corner stays empty";
}

TEST_F(RenderTest, LayersAndGradientsFillTheirRectangle) {
    RefPtr<Scene> scene = Scene::create();
    RefPtr<LayerColor> layer = LayerColor::create(Color4B(255, 0, 0, 255), 100, 50);
    layer->setPosition(10, 10);
    scene->addChild(layer);
    RefPtr<LayerGradient> gradient = LayerGradient::create(Color4B(255, 255, 255, 255), Color4B(0, 0, 255, 255));
    gradient->changeWidthAndHeight(100, 200);
    gradient->setPosition(200, 200);
    scene->addChild(gradient);
    render(scene);
    Pixel red = at(60, 35);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_FALSE(drawn(60, 65));
    EXPECT_FALSE(drawn(115, 35));
    // Start colour (white) at the top, end colour (blue) at the bottom.
    Pixel top = at(250, 395), bottom = at(250, 205);
    EXPECT_GT(top.r, 230);
    EXPECT_LT(bottom.r, 25);
    EXPECT_GT(bottom.b, 230);
}

TEST_F(RenderTest, LineWidthIsInPixels) {
    struct Case {
        float contentScale;
        float probeAbove;  // points above the line's centre
        bool inside;
    };
    // Width 10 pixels: 5 points either side at scale 1, 2.5 at scale 2.
    const Case cases[] = {{1, 4, true}, {1, 6, false}, {2, 1.5f, true}, {2, 3.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.contentScale << " probe " << c.probeAbove);
        Director::getInstance()->setContentScaleFactor(c.contentScale);
        RefPtr<Scene> scene = Scene::create();
        RefPtr<DrawNode> lines = DrawNode::create();
        lines->setLineWidth(10);
        lines->drawLine({50, 200}, {250, 200}, {0, 1, 0, 1});
        scene->addChild(lines);
        render(scene);
        EXPECT_EQ(drawn(150, 200 + c.probeAbove), c.inside);
        EXPECT_EQ(at(150, 200).g, 255);
        Director::destroyInstance();
        SetUp();
    }
}

TEST_F(RenderTest, ClippingNodeShowsOnlyInsideTheStencilsOpaquePart) {
    struct Case {
        const char* what;
        float threshold;
        bool inverted;
        bool atCentre, atCorner, outside;
    };
    // The stencil is the ball (a disc in a transparent square), scaled 3: radius 46.5 in a
    // 96-point square. "corner" lies in the square but off the disc.
    const Case cases[] = {
        {"alpha threshold: the disc", 0.5f, false, true, false, false},
        {"no threshold: the whole square", 1.0f, false, true, true, false},
        {"inverted: everything but the disc", 0.5f, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        demo::DemoSheet sheet = demo::makeDemoSheet();
        RefPtr<Scene> scene = Scene::create();
        RefPtr<Sprite> stencil = Sprite::createWithSpriteFrame(sheet.ball);
        stencil->setScale(3);
        RefPtr<ClippingNode> clip = ClippingNode::create(stencil);
        clip->setAlphaThreshold(c.threshold);
        clip->setInverted(c.inverted);
        clip->setPosition(160, 240);
        RefPtr<LayerColor> content = LayerColor::create(Color4B(0, 0, 255, 255), 300, 300);
        content->setPosition(-150, -150);
        clip->addChild(content);
        scene->addChild(clip);
        render(scene);
        EXPECT_EQ(drawn(160, 240), c.atCentre);
        EXPECT_EQ(drawn(160 + 44, 240 + 44), c.atCorner);
        EXPECT_EQ(drawn(160 + 100, 240), c.outside);
        // The stencil itself is never visible: whatever shows is the content's blue.
        EXPECT_EQ(at(160, 240).r, 0);
        Director::destroyInstance();
        SetUp();
    }
}

TEST_F(RenderTest, NestedClipsIntersectAndEndCleanly) {
    demo::DemoSheet sheet = demo::makeDemoSheet();
    RefPtr<Scene> scene = Scene::create();
    // Outer: a 32-point box at (160, 240). Inner: a box shifted 16 right. Only the overlap shows.
    RefPtr<ClippingNode> outer = ClippingNode::create(Sprite::createWithSpriteFrame(sheet.box));
    outer->setPosition(160, 240);
    RefPtr<Sprite> innerStencil = Sprite::createWithSpriteFrame(sheet.box);
    innerStencil->setPosition(16, 0);
    RefPtr<ClippingNode> inner = ClippingNode::create(innerStencil);
    RefPtr<LayerColor> fill = LayerColor::create(Color4B(0, 255, 0, 255), 200, 200);
    fill->setPosition(-100, -100);
    inner->addChild(fill);
    outer->addChild(inner);
    scene->addChild(outer);
    // Drawn after the clips: must not be clipped by them.
    RefPtr<LayerColor> after = LayerColor::create(Color4B(255, 0, 0, 255), 20, 20);
    after->setPosition(10, 10);
    scene->addChild(after);
    render(scene);
    EXPECT_TRUE(drawn(168, 240)) << "in both";
    EXPECT_FALSE(drawn(150, 240)) << "in the outer only";
    EXPECT_FALSE(drawn(185, 240)) << "in the inner only";
    EXPECT_TRUE(drawn(20, 20)) << "after the clips";
}

TEST_F(RenderTest, ScissorNodeClipsToItsRectangle) {
    RefPtr<Scene> scene = Scene::create();
    RefPtr<ScissorNode> outer = ScissorNode::create(Rect(0, 0, 100, 100));
    outer->setPosition(50, 50);
    RefPtr<LayerColor> fill = LayerColor::create(Color4B(255, 255, 0, 255), 300, 300);
    fill->setPosition(-100, -100);
    outer->addChild(fill);
    scene->addChild(outer);
    RefPtr<ScissorNode> nested = ScissorNode::create(Rect(0, 0, 100, 100));
    nested->setPosition(200, 200);
    RefPtr<ScissorNode> inner = ScissorNode::create(Rect(50, 50, 100, 100));
    RefPtr<LayerColor> fill2 = LayerColor::create(Color4B(0, 255, 255, 255), 300, 300);
    inner->addChild(fill2);
    nested->addChild(inner);
    scene->addChild(nested);
    render(scene);
    EXPECT_TRUE(drawn(51, 51));
    EXPECT_TRUE(drawn(148, 148));
    EXPECT_FALSE(drawn(152, 100));
    EXPECT_FALSE(drawn(48, 100));
    // Nested: only the overlap (250..300, 250..300) shows.
    EXPECT_TRUE(drawn(275, 275));
    EXPECT_FALSE(drawn(225, 225));
    EXPECT_FALSE(drawn(305, 275));
}

TEST_F(RenderTest, SpritesOfOneSheetAreOneDrawCall) {
    struct Case {
        const char* what;
        int sheets;      // sprites alternate between this many sheets
        bool flushEach;  // a node that flushes after drawing
        unsigned expected;
    };
    const Case cases[] = {
        {"one sheet", 1, false, 1},
        // Each sprite lies over the one before: painter's order keeps every sheet change.
        {"two sheets alternating, each over the last", 2, false, 200},
        {"one sheet, flushed after each", 1, true, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<demo::DemoSheet> sheets;
        for (int i = 0; i < c.sheets; ++i) sheets.push_back(demo::makeDemoSheet(0.3f * i));
        RefPtr<Scene> scene = Scene::create();
        for (int i = 0; i < 200; ++i) {
            demo::DemoSheet& sheet = sheets[size_t(i % c.sheets)];
            SpriteFrame* frames[4] = {sheet.ball, sheet.box, sheet.bar, sheet.trimmed};
            RefPtr<Sprite> sprite = Sprite::createWithSpriteFrame(frames[i % 4]);
            sprite->setPosition(c.sheets == 1 ? Vec2(float(20 + (i * 37) % 280), float(20 + (i * 53) % 440))
                                              : Vec2(160, 240));
            sprite->setRotation(float(i * 7));
            scene->addChild(sprite);
            if (c.flushEach) {
                struct Flusher : Node {
                    void draw(Renderer& r, const AffineTransform&, uint32_t) override { r.flush(); }
                };
                scene->addChild(RefPtr<Node>(new Flusher()));
            }
        }
        render(scene);
        EXPECT_EQ(renderer()->getDrawCallsLastFrame(), c.expected);
        Director::destroyInstance();
        SetUp();
    }
}

// Headless tests count draw calls with CountingRenderer; it must count what the GL renderer draws.
TEST_F(RenderTest, CountingRendererAgreesWithTheGLRenderer) {
    struct Case {
        const char* scene;
        int frames;
    };
    const Case cases[] = {{"demo", 1}, {"demo", 3}, {"sprites", 2}};
    auto countHeadless = [](const char* name, int frames) {
        CountingRenderer counting;
        Director::getInstance()->setRenderer(&counting);
        Director::getInstance()->runWithScene(demo::createSceneByName(name, 7));
        for (int i = 0; i < frames; ++i) Director::getInstance()->step(1.0f / 60);
        Director::destroyInstance();
        return counting.getDrawCallsLastFrame();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << " frame " << c.frames);
        unsigned counted = countHeadless(c.scene, c.frames);
        SetUp();
        render(demo::createSceneByName(c.scene, 7), c.frames);
        EXPECT_EQ(renderer()->getDrawCallsLastFrame(), counted);
        EXPECT_GT(counted, 1u);
        Director::destroyInstance();
        SetUp();
    }
}

}  // namespace
}  // namespace tinktink::rendertest

// Custom fragment programs with named uniforms, labels, render textures and a lost GL context.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RenderFixture.h"
#include "desktop/demo/DemoScene.h"
#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/io/Image.h"
#include "kivo/render/GLProgramState.h"
#include "kivo/render/NodeDrawing.h"
#include "kivo/render/Renderer.h"
#include "kivo/scene/ClippingNode.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/RenderTexture.h"
#include "kivo/scene/Sprite.h"
#include "tests/kivo/io/TempDir.h"

namespace tinktink::rendertest {
namespace {

using namespace kivo;

// A point light in the sprite's own coordinates, with every kind of uniform the engine sets: the
// light position (vec3), the sprite size (vec2), brightness and radius (float), a switch (int)
// and a normal map (texture).
constexpr const char* kPointLight = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D u_normals;
uniform vec3 u_lightPos;
uniform vec2 u_contentSize;
uniform float u_brightness;
uniform float u_cutoffRadius;
uniform vec3 u_ambientColor;
uniform int u_enabled;
void main() {
    vec4 color = texture2D(u_texture, v_texCoord);
    // v = 0 is the top row, node y grows upwards.
    vec2 local = vec2(v_texCoord.x, 1.0 - v_texCoord.y) * u_contentSize;
    float light = clamp(1.0 - distance(local, u_lightPos.xy) / u_cutoffRadius, 0.0, 1.0);
    vec3 normal = texture2D(u_normals, v_texCoord).rgb;
    float lit = u_enabled == 1 ? light * u_brightness * normal.b : 0.0;
    gl_FragColor = vec4(color.rgb * (u_ambientColor + vec3(lit)), color.a) * v_fragmentColor;
}
)";

// The shader files live in this process's own folder: a fixed name in the shared temp folder
// would read another user's stale copy or race a parallel test process.
const TempDir& shaderFolder() {
    static const TempDir folder("kivo-render");
    return folder;
}

// The file's path, or "" when it could not be written whole.
std::string writeShader(const std::string& name, const char* source) {
    std::string path = shaderFolder() / name;
    std::ofstream out(path);
    out << source;
    out.close();
    return out ? path : std::string();
}

RefPtr<Texture2D> solid(int w, int h, Color4B c) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = c.r, px[i + 1] = c.g, px[i + 2] = c.b, px[i + 3] = c.a;
    return Texture2D::createWithPixels(std::move(px), w, h);
}

// A sprite drawn with its own program state, flushed so that its uniforms are its alone.
class LitSprite : public Sprite {
public:
    static RefPtr<LitSprite> create(Texture2D* texture, GLProgramState* state) {
        RefPtr<LitSprite> sprite(new LitSprite());
        sprite->setTexture(texture);
        sprite->_state = state;
        return sprite;
    }
    // The flush draws this sprite at once, before another sprite can set different values for the
    // same uniforms.
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t) override {
        drawSprite(renderer, *this, nodeToWorld, _state);
        renderer.flush();
    }

private:
    RefPtr<GLProgramState> _state;
};

RefPtr<GLProgramState> lightState(Vec3 light, float brightness) {
    const std::string shader = writeShader("kivo_light.frag", kPointLight);
    EXPECT_FALSE(shader.empty()) << "the light shader could not be written";
    // A missing file fails here too, and the caller's checks of the state fail with it.
    RefPtr<GLProgramState> state = GLProgramState::createWithFragmentFile(shader);
    if (!state) return nullptr;
    state->setUniformVec3("u_lightPos", light);
    state->setUniformVec2("u_contentSize", Vec2(64, 64));
    state->setUniformFloat("u_brightness", brightness);
    state->setUniformFloat("u_cutoffRadius", 60);
    state->setUniformVec3("u_ambientColor", Vec3{0.3f, 0.3f, 0.3f});
    state->setUniformInt("u_enabled", 1);
    state->setUniformTexture("u_normals", solid(4, 4, Color4B(128, 128, 255, 255)));
    return state;
}

TEST_F(RenderTest, LitSpriteIsBrighterNearTheLight) {
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Texture2D> grey = solid(64, 64, Color4B(200, 200, 200, 255));
    // Two sprites with the light in opposite corners: proves each draw got its own uniforms.
    RefPtr<GLProgramState> bottomLeft = lightState({4, 4, 50}, 1.0f);
    RefPtr<GLProgramState> topRight = lightState({60, 60, 50}, 1.0f);
    ASSERT_TRUE(bottomLeft && topRight);
    RefPtr<LitSprite> a = LitSprite::create(grey, bottomLeft);
    a->setPosition(80, 240);
    RefPtr<LitSprite> b = LitSprite::create(grey, topRight);
    b->setPosition(240, 240);
    scene->addChild(a);
    scene->addChild(b);
    render(scene);
    ASSERT_TRUE(bottomLeft->getProgram()->getError().empty()) << bottomLeft->getProgram()->getError();
    // Sprite corners are 32 points from the centre.
    int aNear = at(80 - 26, 240 - 26).brightness(), aFar = at(80 + 26, 240 + 26).brightness();
    // The near point is (6, 6) in sprite a, about 2.8 from its light: 0.3 + 0.95 times grey 200 is
    // about 250 per channel. The far point (58, 58) is about 76 away, beyond the radius of 60, so
    // only 0.3 * 200 = 60 is left. Sprite b mirrors this, so with shared uniforms one of the two
    // would fail.
    int bNear = at(240 + 26, 240 + 26).brightness(), bFar = at(240 - 26, 240 - 26).brightness();
    EXPECT_GT(aNear, aFar + 150);
    EXPECT_GT(bNear, bFar + 150);
    EXPECT_GT(aFar, 0) << "the ambient colour still lights the far side";
}

TEST_F(RenderTest, ShaderErrorsAreReportedAndTheStandardProgramTakesOver) {
    const std::string shader = writeShader("kivo_broken.frag", "void main() { nonsense; }");
    ASSERT_FALSE(shader.empty());
    RefPtr<GLProgramState> broken = GLProgramState::createWithFragmentFile(shader);
    ASSERT_TRUE(broken);
    RefPtr<Scene> scene = Scene::create();
    RefPtr<LitSprite> sprite = LitSprite::create(solid(16, 16, Color4B(0, 255, 0, 255)), broken);
    sprite->setPosition(100, 100);
    scene->addChild(sprite);
    render(scene);
    EXPECT_FALSE(broken->getProgram()->getError().empty());
    EXPECT_EQ(at(100, 100).g, 255);
    EXPECT_FALSE(GLProgramState::createWithFragmentFile("/nonexistent/none.frag"));
}

TEST_F(RenderTest, LabelDrawsInsideItsBoxAndNowhereElse) {
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Label> label = Label::createWithTTF("Tink 123 コイン", demo::demoFontFile(), 24);
    ASSERT_TRUE(label) << "font " << demo::demoFontFile();
    label->setPosition(160, 240);
    scene->addChild(label);
    render(scene);
    // The label is a direct child of the scene, so its box is in the same points that drawn()
    // takes.
    Rect box = label->getBoundingBox();
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Any brightness above black counts, so even a faint smoothed edge outside the box
            // fails the test. The lower limit on inside keeps an empty picture from passing.
            if (!drawn(float(x), float(y))) continue;
            // A pixel is inside when its square touches the box.
            bool in = x + 1 >= box.getMinX() && x <= box.getMaxX() && y + 1 >= box.getMinY() && y <= box.getMaxY();
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(RenderTest, RenderTextureReadsBackAndSavesWithAlpha) {
    demo::DemoSheet sheet = demo::makeDemoSheet();
    RefPtr<RenderTexture> rt = RenderTexture::create(64, 64);
    ASSERT_TRUE(rt);
    // The box (white band on top) in the upper half-left; the rest stays transparent.
    RefPtr<Sprite> box = Sprite::createWithSpriteFrame(sheet.box);
    box->setPosition(16, 48);
    rt->beginWithClear(0, 0, 0, 0);
    rt->visitNode(*box);
    rt->end();

    RefPtr<Image> image = rt->newImage();
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getWidth(), 64);
    auto pixel = [&](int x, int yFromTop) { return &image->getData()[(size_t(yFromTop) * 64 + x) * 4]; };
    EXPECT_EQ(pixel(16, 2)[3], 255);
    EXPECT_GT(pixel(16, 2)[2], 240) << "white band at the top of the picture";
    EXPECT_EQ(pixel(48, 48)[3], 0) << "untouched corner stays transparent";

    const TempDir folder("kivo-render");
    const std::string file = folder / "kivo_rt.png";
    ASSERT_TRUE(rt->saveToFile(file));
    Image loaded;
    ASSERT_TRUE(loaded.initWithImageFile(file));
    EXPECT_EQ(loaded.getData()[(2 * 64 + 16) * 4 + 3], 255);
    EXPECT_EQ(loaded.getData()[(48 * 64 + 48) * 4 + 3], 0);

    // Shown in a scene it is the right way up: band at the top.
    RefPtr<Scene> scene = Scene::create();
    rt->setPosition(160, 240);
    scene->addChild(rt);
    render(scene);
    EXPECT_GT(at(160 - 16, 240 + 30).b, 240);
    EXPECT_LT(at(160 - 16, 240 + 10).b, 240);
    EXPECT_FALSE(drawn(160 + 16, 240 - 16));
}

// A node that paints a render texture in the middle of drawing a clipped subtree: the picture is
// not clipped by the window's clips, and the clip still holds for what follows.
TEST_F(RenderTest, RenderTextureDrawnInsideAClipIsNotClipped) {
    struct Painter : Node {
        RefPtr<RenderTexture> rt = RenderTexture::create(40, 40);
        // Switches to another render target while the scissor and the stencil clip around this
        // node are active, so begin and end have to set both aside and bring them back.
        void draw(Renderer&, const AffineTransform&, uint32_t) override {
            RefPtr<LayerColor> fill = LayerColor::create(Color4B(255, 0, 0, 255), 40, 40);
            rt->beginWithClear(0, 0, 0, 0);
            rt->visitNode(*fill);
            rt->end();
        }
    };
    demo::DemoSheet sheet = demo::makeDemoSheet();
    RefPtr<Scene> scene = Scene::create();
    RefPtr<ClippingNode> clip = ClippingNode::create(Sprite::createWithSpriteFrame(sheet.ball));
    // Cuts by the ball's alpha, so the clip is a disc and not the sprite's whole rectangle.
    clip->setAlphaThreshold(0.5f);
    clip->setPosition(100, 100);
    RefPtr<Painter> painter(new Painter());
    clip->addChild(painter);
    // Added after the painter so that it is drawn once the picture is done. It reaches 150 points
    // to each side of the clip's origin, so only the clips can limit what shows.
    RefPtr<LayerColor> after = LayerColor::create(Color4B(0, 255, 0, 255), 300, 300);
    after->setPosition(-150, -150);
    clip->addChild(after);
    // The window's scissor would leave nothing of the 40 x 40 picture if it applied there.
    RefPtr<ScissorNode> scissor = ScissorNode::create(Rect(80, 80, 40, 40));
    scissor->addChild(clip);
    scene->addChild(scissor);
    render(scene);
    RefPtr<Image> image = painter->rt->newImage();
    ASSERT_TRUE(image);
    // The clear left alpha at 0, so 255 at the corners, edges and centre can come only from the
    // fill.
    for (int y : {0, 20, 39})
        for (int x : {0, 20, 39}) EXPECT_EQ(image->getData()[(size_t(y) * 40 + x) * 4 + 3], 255) << x << "," << y;
    EXPECT_TRUE(drawn(100, 100)) << "inside the disc";
    // (114, 114) is inside the scissor's 80 to 120 but about 19.8 points from the centre, so it is
    // the disc that must keep it black, not the scissor.
    EXPECT_FALSE(drawn(100 + 14, 100 + 14)) << "the clip holds after the picture";
}

TEST_F(RenderTest, LostContextComesBackWithProgramsTexturesAndTheEvent) {
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Texture2D> grey = solid(64, 64, Color4B(200, 200, 200, 255));
    RefPtr<GLProgramState> state = lightState({4, 4, 50}, 1.0f);
    RefPtr<LitSprite> lit = LitSprite::create(grey, state);
    lit->setPosition(80, 240);
    scene->addChild(lit);
    RefPtr<Sprite> plain = Sprite::createWithSpriteFrame(demo::makeDemoSheet().box);
    plain->setPosition(240, 240);
    scene->addChild(plain);
    // A render texture painted once, before the loss, and only shown afterwards.
    RefPtr<RenderTexture> picture = RenderTexture::create(40, 40);
    RefPtr<LayerColor> paint = LayerColor::create(Color4B(0, 0, 255, 255), 40, 40);
    picture->beginWithClear(0, 0, 0, 0);
    picture->visitNode(*paint);
    picture->end();
    picture->setPosition(160, 100);
    scene->addChild(picture);
    render(scene);
    // Kept as copies, since the next render() replaces the picture that at() reads.
    Pixel litBefore = at(80 - 26, 240 - 26), plainBefore = at(240, 230);
    ASSERT_EQ(at(160, 100).b, 255);

    int events = 0;
    auto listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        kEventRendererRecreated, [&](EventCustom*) { ++events; });
    // The order matters. The render targets' pixels live in the context, so they are saved while
    // it still exists. The renderer is then told of the loss, the window makes a new context, and
    // only then can the renderer rebuild its objects in it.
    renderer()->preserveRenderTargets();
    renderer()->contextLost();
    std::string error;
    ASSERT_TRUE(window()->recreateContext(&error)) << error;
    ASSERT_TRUE(renderer()->contextRecreated(&error)) << error;
    EXPECT_EQ(events, 1);

    // A single frame, so programs, textures and the picture must be back for the first one drawn.
    // The scene is still running and is not entered again.
    render(scene, 1);
    EXPECT_EQ(at(80 - 26, 240 - 26).brightness(), litBefore.brightness());
    EXPECT_EQ(at(240, 230).brightness(), plainBefore.brightness());
    EXPECT_EQ(at(160, 100).b, 255) << "the preserved picture came back";
    // The listener refers to the local counter, so it is removed while that is still alive.
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

}  // namespace
}  // namespace tinktink::rendertest

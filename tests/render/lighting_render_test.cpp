// Lit coins in a real GL context: the batched light looks as the light drawn sprite by sprite
// with its own uniforms did, lit coins sharing a light and a normal map take one draw call (on
// the GL and the counting renderer alike), and they come back lit after a lost context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "game/stage/EffectSprite.h"
#include "game/stage/LightEffect.h"
#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"
#include "kivo/render/CountingRenderer.h"
#include "kivo/render/GLProgramState.h"
#include "kivo/render/NodeDrawing.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Scene.h"
#include "tests/kivo/io/TempDir.h"

namespace tinktink::rendertest {
namespace {

using namespace kivo;

// The light as it was drawn before lit sprites batched: every value that differs per sprite is
// a uniform, set just before that sprite's draw and flushed with it. The light formula is the
// game's; only where the per-sprite values come from differs.
constexpr const char* kPerSpriteLight = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform vec3 u_lightColor;
uniform vec3 u_ambientColor;
uniform float u_brightness;
uniform float u_cutoffRadius;
uniform float u_halfRadius;
uniform vec2 u_contentSize;
uniform vec3 u_lightPos;
uniform sampler2D u_normals;
uniform vec2 u_spritePosInSheet;
uniform vec2 u_spriteSizeRelToSheet;
uniform int u_spriteRotated;
uniform vec2 u_spriteOffset;
void main() {
    vec4 color = texture2D(u_texture, v_texCoord);
    vec2 share = (v_texCoord - u_spritePosInSheet) / u_spriteSizeRelToSheet;
    if (u_spriteRotated == 1) share = vec2(share.y, 1.0 - share.x);
    vec3 normal = normalize(texture2D(u_normals, share).rgb * 2.0 - 1.0);
    vec2 position = u_spriteOffset + vec2(share.x, 1.0 - share.y) * u_contentSize;
    vec3 toLight = vec3(u_lightPos.xy - position, u_lightPos.z);
    float dist = length(toLight);
    float x = clamp(dist / max(u_cutoffRadius, 1.0), 0.0, 1.0);
    float halfShare = clamp(u_halfRadius, 0.01, 0.99);
    float falloff = x < halfShare ? 1.0 - 0.5 * (x / halfShare)
                             : 0.5 * (1.0 - (x - halfShare) / (1.0 - halfShare));
    falloff = smoothstep(0.0, 1.0, falloff);
    float diffuse = max(dot(normal, toLight / max(dist, 0.0001)), 0.0);
    vec3 light = u_ambientColor + u_lightColor * (diffuse * falloff * u_brightness);
    gl_FragColor = vec4(color.rgb * light, color.a) * v_fragmentColor;
}
)";

struct LightValues {
    Vec3 pos{150, 330, 70};
    float brightness = 1.6f;
    float cutoff = 260;
    float half = 0.4f;
    Color3B color{255, 240, 200};
    Color3B ambient{90, 90, 110};
};

Vec3 unit(Color3B c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f}; }

class PerSpriteLitSprite : public Sprite {
public:
    static RefPtr<PerSpriteLitSprite> create(SpriteFrame* frame, GLProgramState* state, Texture2D* normals,
                                             const LightValues& light) {
        RefPtr<PerSpriteLitSprite> sprite(new PerSpriteLitSprite());
        sprite->setSpriteFrame(frame);
        sprite->_state = state;
        sprite->_normals = normals;
        sprite->_light = light;
        return sprite;
    }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t) override {
        const Size& size = getContentSize();
        const Size sheet = getTexture()->getContentSize();
        const Rect& rect = getTextureRect();
        const bool rotated = isTextureRectRotated();
        Vec2 light = nodeToWorld.invert().apply(Vec2(_light.pos.x, _light.pos.y));
        _state->setUniformVec3("u_lightColor", unit(_light.color));
        _state->setUniformVec3("u_ambientColor", unit(_light.ambient));
        _state->setUniformFloat("u_brightness", _light.brightness);
        _state->setUniformFloat("u_cutoffRadius", _light.cutoff);
        _state->setUniformFloat("u_halfRadius", _light.half);
        _state->setUniformVec2("u_contentSize", Vec2(size.width, size.height));
        _state->setUniformVec3("u_lightPos", {light.x, light.y, _light.pos.z});
        _state->setUniformTexture("u_normals", _normals);
        _state->setUniformVec2("u_spritePosInSheet", Vec2(rect.origin.x / sheet.width, rect.origin.y / sheet.height));
        _state->setUniformVec2("u_spriteSizeRelToSheet",
                               rotated ? Vec2(size.height / sheet.width, size.width / sheet.height)
                                       : Vec2(size.width / sheet.width, size.height / sheet.height));
        _state->setUniformInt("u_spriteRotated", rotated ? 1 : 0);
        _state->setUniformVec2("u_spriteOffset", getOffsetPosition());
        drawSprite(renderer, *this, nodeToWorld, _state);
        renderer.flush();
    }

private:
    RefPtr<GLProgramState> _state;
    RefPtr<Texture2D> _normals;
    LightValues _light;
};

// Drawn with a lit coin's program state but no per-vertex values: what the batching rule keeps
// apart from the lit coins, whose vertices carry them.
class SameStateWithoutExtras : public Sprite {
public:
    static RefPtr<SameStateWithoutExtras> create(SpriteFrame* frame, GLProgramState* state) {
        RefPtr<SameStateWithoutExtras> sprite(new SameStateWithoutExtras());
        sprite->setSpriteFrame(frame);
        sprite->_state = state;
        return sprite;
    }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t) override {
        drawSprite(renderer, *this, nodeToWorld, _state);
    }

private:
    RefPtr<GLProgramState> _state;
};

RefPtr<LightEffect> makeLight(const LightValues& values) {
    RefPtr<LightEffect> light = LightEffect::create();
    light->setLightPos(values.pos);
    light->setBrightness(values.brightness);
    light->setLightCutoffRadius(values.cutoff);
    light->setLightHalfRadius(values.half);
    light->setLightColor(values.color);
    light->setAmbientLightColor(values.ambient);
    return light;
}

SpriteFrame* coinFrame(int value) {
    return SpriteFrameCache::getInstance()->getSpriteFrameByName("game_coin-" + std::to_string(value) + ".png");
}

// Where a coin of the test field lies and how it is turned, scaled and which frame it shows.
struct Placement {
    int value;
    Vec2 at;
    float rotation;
    float scale;
};

std::vector<Placement> coinField(int count) {
    const int values[] = {1, 5, 10, 50, 100, 500};
    std::vector<Placement> field;
    for (int i = 0; i < count; ++i)
        field.push_back({values[i % 6], Vec2(float(30 + (i * 113) % 260), float(40 + (i * 59) % 400)),
                         float((i * 83) % 360), i % 5 == 0 ? 1.4f : 1.0f});
    return field;
}

class LightingRender : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        std::string resources = std::string(TINKTINK_BINARY_DIR) + "/Resources";
        FileUtils::getInstance()->setSearchPaths({resources});
        FileUtils::getInstance()->setSearchResolutionsOrder({"1x"});
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/coin/coin.plist");
        if (!coinFrame(1)) GTEST_SKIP() << "no generated content in this build tree";
    }
    void TearDown() override {
        RenderTest::TearDown();
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        FileUtils::destroyInstance();
    }

    // The coins of `field` as lit sprites of one light, with `middle` (if any) drawn between the
    // two halves.
    RefPtr<Scene> litScene(const std::vector<Placement>& field, LightEffect* light, Node* middle = nullptr) {
        RefPtr<Scene> scene = Scene::create();
        for (const Placement& p : field) {
            if (middle && scene->getChildrenCount() == field.size() / 2) scene->addChild(middle);
            RefPtr<EffectSprite> coin = EffectSprite::createWithSpriteFrame(coinFrame(p.value));
            coin->setEffects({light}, "res/coin/coin_n.png");
            place(coin, p);
            scene->addChild(coin);
        }
        return scene;
    }
    static void place(Node* node, const Placement& p) {
        node->setPosition(p.at);
        node->setRotation(p.rotation);
        node->setScale(p.scale);
    }
    // The running scene's draw calls on a counting renderer, for one frame.
    unsigned drawCallsOnTheCountingRenderer() {
        CountingRenderer counting;
        Director* director = Director::getInstance();
        director->setRenderer(&counting);
        director->step(1.0f / 60);
        director->setRenderer(renderer());
        return counting.getDrawCallsLastFrame();
    }
};

// A turned copy of a coin's frame: the same pixels read as if the sheet stored it rotated.
RefPtr<SpriteFrame> turnedFrame(int value) {
    SpriteFrame* frame = coinFrame(value);
    return SpriteFrame::create(frame->getTexture(), frame->getRect(), true, Vec2(0, 0), frame->getOriginalSize());
}

TEST_F(LightingRender, BatchedLightLooksAsTheLightDrawnSpriteBySprite) {
    const LightValues values;
    const std::vector<Placement> field = coinField(24);
    RefPtr<Texture2D> normals = TextureCache::getInstance()->addImage("res/coin/coin_n.png");
    ASSERT_TRUE(normals);
    const TempDir folder("kivo-lighting");
    const std::string shader = folder / "per_sprite_light.frag";
    {
        FILE* f = fopen(shader.c_str(), "w");
        ASSERT_TRUE(f);
        const bool written = fputs(kPerSpriteLight, f) >= 0;
        ASSERT_TRUE(fclose(f) == 0 && written) << shader;
    }
    RefPtr<GLProgramState> referenceState = GLProgramState::createWithFragmentFile(shader);
    ASSERT_TRUE(referenceState);
    const Placement turned{10, Vec2(250, 440), 15, 1.2f};

    RefPtr<Scene> reference = Scene::create();
    for (const Placement& p : field) {
        RefPtr<PerSpriteLitSprite> coin =
            PerSpriteLitSprite::create(coinFrame(p.value), referenceState, normals, values);
        place(coin, p);
        reference->addChild(coin);
    }
    RefPtr<PerSpriteLitSprite> turnedReference =
        PerSpriteLitSprite::create(turnedFrame(10), referenceState, normals, values);
    place(turnedReference, turned);
    reference->addChild(turnedReference);
    render(reference);
    ASSERT_TRUE(referenceState->getProgram()->getError().empty()) << referenceState->getProgram()->getError();
    const std::vector<uint8_t> expected = _pixels;

    RefPtr<LightEffect> light = makeLight(values);
    RefPtr<Scene> batched = litScene(field, light);
    RefPtr<EffectSprite> turnedCoin = EffectSprite::createWithSpriteFrame(turnedFrame(10));
    turnedCoin->setEffects({light}, "res/coin/coin_n.png");
    place(turnedCoin, turned);
    batched->addChild(turnedCoin);
    render(batched);
    ASSERT_TRUE(light->getGLProgramState()->getProgram()->getError().empty());
    EXPECT_EQ(renderer()->getDrawCallsLastFrame(), 1u);

    int litPixels = 0, differing = 0, worst = 0;
    for (size_t i = 0; i < expected.size(); i += 4) {
        if (expected[i + 3] == 0) continue;
        int diff = 0;
        for (int c = 0; c < 4; ++c) diff = std::max(diff, std::abs(int(expected[i + c]) - int(_pixels[i + c])));
        litPixels += expected[i] + expected[i + 1] + expected[i + 2] > 0;
        differing += diff > 2;
        worst = std::max(worst, diff);
    }
    EXPECT_GT(litPixels, 15000) << "the coins are on the picture";
    // Only rounding apart: a dozen scattered pixels by a few levels on llvmpipe, where the two
    // ways of interpolating land a normal-map sample on the neighbouring texel. A wrong place in
    // the normal map or a wrong light direction changes thousands of pixels by up to 120.
    EXPECT_LE(differing, litPixels / 1000) << "worst difference " << worst;
    EXPECT_LE(worst, 16);
}

// What breaks a run of lit coins into more draw calls, and what does not; both renderers count
// alike.
TEST_F(LightingRender, LitCoinsSharingALightAndANormalMapTakeOneDrawCall) {
    RefPtr<LightEffect> light = makeLight({});
    RefPtr<LightEffect> otherLight = makeLight({});
    RefPtr<Sprite> plainCoin = Sprite::createWithSpriteFrame(coinFrame(5));
    RefPtr<EffectSprite> ownMap = EffectSprite::createWithSpriteFrame(coinFrame(10));
    ownMap->setEffects({light}, "standaloneimages/mycoin_1_n.png");
    ASSERT_TRUE(ownMap->getNormalMap());
    RefPtr<EffectSprite> otherLit = EffectSprite::createWithSpriteFrame(coinFrame(50));
    otherLit->setEffects({otherLight}, "res/coin/coin_n.png");
    RefPtr<EffectSprite> unlit = EffectSprite::createWithSpriteFrame(coinFrame(100));
    unlit->setEffects({light}, "res/coin/missing_n.png");
    RefPtr<SameStateWithoutExtras> noExtras = SameStateWithoutExtras::create(
        coinFrame(1),
        light->getGLProgramStateForNormalMap(TextureCache::getInstance()->addImage("res/coin/coin_n.png")));

    struct Case {
        const char* what;
        Node* inTheMiddle;  // added between two halves of 40 lit coins, or none
        unsigned drawCalls;
    };
    for (Case c : {Case{"40 lit coins", nullptr, 1}, Case{"a plain coin of the same sheet", plainCoin, 3},
                   Case{"a coin with another normal map", ownMap, 3}, Case{"a coin lit by another light", otherLit, 3},
                   Case{"a coin whose normal map is missing (drawn plain)", unlit, 3},
                   Case{"the lit coins' state without per-vertex values", noExtras, 3}}) {
        if (c.inTheMiddle) {
            c.inTheMiddle->removeFromParent();
            c.inTheMiddle->setPosition(160, 240);
        }
        RefPtr<Scene> scene = litScene(coinField(40), light, c.inTheMiddle);
        render(scene);
        EXPECT_EQ(renderer()->getDrawCallsLastFrame(), c.drawCalls) << c.what;
        EXPECT_EQ(drawCallsOnTheCountingRenderer(), c.drawCalls) << c.what;
    }
}

TEST_F(LightingRender, LitCoinsDrawLitAgainAfterALostContext) {
    RefPtr<LightEffect> light = makeLight({});
    RefPtr<Scene> scene = litScene(coinField(12), light);
    render(scene);
    const std::vector<uint8_t> before = _pixels;
    RefPtr<GLProgram> programBefore(light->getGLProgramState()->getProgram());

    renderer()->preserveRenderTargets();
    renderer()->contextLost();
    std::string error;
    ASSERT_TRUE(window()->recreateContext(&error)) << error;
    ASSERT_TRUE(renderer()->contextRecreated(&error)) << error;
    EXPECT_NE(light->getGLProgramState()->getProgram(), programBefore) << "rebuilt on the event";

    render(scene, 1);
    EXPECT_EQ(renderer()->getDrawCallsLastFrame(), 1u);
    EXPECT_TRUE(_pixels == before) << "the same lit picture as before the loss";
}

}  // namespace
}  // namespace tinktink::rendertest

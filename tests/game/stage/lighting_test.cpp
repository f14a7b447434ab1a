// The lighting kit headless: the light's values and their limits, what a lit sprite hands the
// renderer and how lit coins batch, the fallbacks to a plain picture, and the rebuild after a
// new GL context. The look itself is held to the light formula by the render tests.
#include <gtest/gtest.h>

#include <vector>

#include "Stagefixture.h"
#include "game/stage/Collectcoin.h"
#include "game/stage/EffectSprite.h"
#include "game/stage/LightEffect.h"
#include "game/stage/Mycoin.h"
#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/render/CountingRenderer.h"
#include "kivo/render/GLRenderer.h"
#include "kivo/render/Renderer.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

// What each draw was asked to use, and the per-vertex values of the last lit one.
struct RecordingRenderer : Renderer {
    std::vector<DrawState> draws;
    std::vector<Vec4> extras;  // tl, bl, tr, br
    void beginFrame() override {}
    void endFrame() override {}
    void drawQuads(const DrawState& state, const V2F_C4B_T2F_Quad*, size_t) override { draws.push_back(state); }
    void drawQuadsWithExtras(const DrawState& state, const V2F_C4B_T2F_Quad*, const Vec4* values,
                             size_t count) override {
        draws.push_back(state);
        extras.assign(values, values + 4 * count);
    }
};

void expectNear(const Vec4& seen, const Vec4& expected, const char* corner) {
    EXPECT_NEAR(seen.x, expected.x, 1e-4f) << corner;
    EXPECT_NEAR(seen.y, expected.y, 1e-4f) << corner;
    EXPECT_NEAR(seen.z, expected.z, 1e-3f) << corner;
    EXPECT_NEAR(seen.w, expected.w, 1e-3f) << corner;
}

template <typename T>
T uniform(GLProgramState* state, const char* name) {
    const GLProgramState::UniformValue* value = state->getUniform(name);
    EXPECT_TRUE(value && std::holds_alternative<T>(*value)) << name;
    return value && std::holds_alternative<T>(*value) ? std::get<T>(*value) : T{};
}

class Lighting : public Gameworld {
protected:
    void SetUp() override {
        Gameworld::SetUp();
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/coin/coin.plist");
    }
    RefPtr<EffectSprite> coin(int value) {
        return EffectSprite::createWithSpriteFrame(
            SpriteFrameCache::getInstance()->getSpriteFrameByName("game_coin-" + std::to_string(value) + ".png"));
    }
};

TEST_F(Lighting, DefaultsAndLimitsOfTheLight) {
    RefPtr<LightEffect> light = LightEffect::create();
    ASSERT_TRUE(light->getGLProgramState()) << "pointlight.frag is generated content";
    GLProgramState* state = light->getGLProgramState();
    EXPECT_EQ(uniform<Vec3>(state, "u_lightColor"), (Vec3{1, 1, 1}));
    EXPECT_EQ(uniform<Vec3>(state, "u_ambientColor"), (Vec3{127 / 255.0f, 127 / 255.0f, 127 / 255.0f}));
    EXPECT_EQ(uniform<float>(state, "u_cutoffRadius"), 500);
    EXPECT_EQ(uniform<float>(state, "u_halfRadius"), 0.5f);
    EXPECT_EQ(uniform<float>(state, "u_brightness"), 1);

    struct Case {
        float cutoff, half, cutoffSeen, halfSeen;
    };
    for (Case c :
         {Case{0.5f, 0, 1, 0.01f}, Case{1, 1, 1, 0.99f}, Case{-3, -1, 1, 0.01f}, Case{1.5f, 0.3f, 1.5f, 0.3f}}) {
        light->setLightCutoffRadius(c.cutoff);
        light->setLightHalfRadius(c.half);
        EXPECT_EQ(light->getLightCutoffRadius(), c.cutoffSeen) << c.cutoff;
        EXPECT_EQ(uniform<float>(state, "u_cutoffRadius"), c.cutoffSeen) << c.cutoff;
        EXPECT_EQ(uniform<float>(state, "u_halfRadius"), c.halfSeen) << c.half;
    }
    light->setLightColor(Color3B(255, 0, 51));
    light->setAmbientLightColor(Color3B(0, 0, 0));
    light->setBrightness(2.5f);
    EXPECT_EQ(uniform<Vec3>(state, "u_lightColor"), (Vec3{1, 0, 0.2f}));
    EXPECT_EQ(uniform<Vec3>(state, "u_ambientColor"), (Vec3{0, 0, 0}));
    EXPECT_EQ(uniform<float>(state, "u_brightness"), 2.5f);
    light->setLightPos({10, 20, 30});
    EXPECT_EQ(light->getLightPos(), (Vec3{10, 20, 30}));
}

TEST_F(Lighting, WithoutNormalMapLightOrShaderTheSpriteDrawsPlain) {
    RefPtr<LightEffect> light = LightEffect::create();
    RefPtr<EffectSprite> sprite = coin(10);
    ASSERT_TRUE(sprite);
    RecordingRenderer renderer;
    auto drawnWith = [&] {
        renderer.draws.clear();
        sprite->draw(renderer, AffineTransform::IDENTITY, 0);
        EXPECT_EQ(renderer.draws.size(), 1u) << "the picture is drawn either way";
        return renderer.draws.empty() ? nullptr : renderer.draws[0].programState;
    };
    EXPECT_EQ(drawnWith(), nullptr) << "no effects yet";
    sprite->setEffects({light}, "res/coin/no_such_map.png");
    EXPECT_EQ(sprite->getNormalMap(), nullptr);
    EXPECT_EQ(drawnWith(), nullptr);
    sprite->setEffects({}, "res/coin/coin_n.png");
    EXPECT_EQ(drawnWith(), nullptr);
    sprite->setEffects({light}, "res/coin/coin_n.png");
    EXPECT_NE(drawnWith(), nullptr);

    // A light whose shader cannot be found leaves its sprites plain.
    FileUtils::getInstance()->setSearchPaths({"/nonexistent"});
    RefPtr<LightEffect> dark = LightEffect::create();
    EXPECT_EQ(dark->getGLProgramState(), nullptr);
    dark->setBrightness(3);
    sprite->setEffects({dark}, "res/coin/coin_n.png");
    EXPECT_EQ(drawnWith(), nullptr);

    EXPECT_EQ(EffectSprite::create("standaloneimages/no_such_picture.png"), nullptr);
    EXPECT_EQ(EffectSprite::createWithSpriteFrame(nullptr), nullptr);
}

// Each corner carries its place in the normal map (x right, y down) and the way from it to the
// light in the sprite's own points, so a turned or scaled coin is lit from where the light is.
TEST_F(Lighting, ALitCoinsCornersCarryTheirNormalMapPlaceAndTheLightTheySee) {
    RefPtr<LightEffect> light = LightEffect::create();
    light->setLightPos({100, 140, 50});
    RefPtr<EffectSprite> sprite = coin(10);  // 40 x 40 points
    sprite->setEffects({light}, "res/coin/coin_n.png");
    sprite->setPosition(100, 100);
    sprite->setScale(2);
    struct Case {
        float rotation;
        Vec4 tl, bl, tr, br;
    };
    // Unturned, the light is 40 world points (20 of the sprite's) above its top edge's middle;
    // turned a quarter clockwise, the sprite's left edge faces it.
    for (Case c : {Case{0, {0, 0, 20, 0}, {0, 1, 20, 40}, {1, 0, -20, 0}, {1, 1, -20, 40}},
                   Case{90, {0, 0, 0, -20}, {0, 1, 0, 20}, {1, 0, -40, -20}, {1, 1, -40, 20}}}) {
        sprite->setRotation(c.rotation);
        RecordingRenderer renderer;
        sprite->draw(renderer, sprite->getNodeToWorldTransform(), 0);
        ASSERT_EQ(renderer.extras.size(), 4u) << c.rotation;
        EXPECT_EQ(renderer.draws[0].programState, light->getGLProgramStateForNormalMap(sprite->getNormalMap()));
        expectNear(renderer.extras[0], c.tl, "tl");
        expectNear(renderer.extras[1], c.bl, "bl");
        expectNear(renderer.extras[2], c.tr, "tr");
        expectNear(renderer.extras[3], c.br, "br");
    }
    // The light's height is the one value of its place that every sprite shares.
    GLProgramState* state = light->getGLProgramStateForNormalMap(sprite->getNormalMap());
    EXPECT_EQ(uniform<float>(state, "u_lightHeight"), 50);
    light->setLightPos({0, 0, 75});
    EXPECT_EQ(uniform<float>(state, "u_lightHeight"), 75);
    EXPECT_EQ(uniform<RefPtr<Texture2D>>(state, "u_normals"), sprite->getNormalMap());
}

// The stage's budget rests on this: a basket of lit coins is one draw call.
TEST_F(Lighting, FortyLitCoinsSharingALightAreOneDrawCall) {
    RefPtr<LightEffect> light = LightEffect::create();
    light->setLightPos({160, 300, 80});
    RefPtr<Scene> scene = Scene::create();
    const int values[] = {1, 5, 10, 50, 100, 500};
    for (int i = 0; i < 40; ++i) {
        RefPtr<EffectSprite> lit = coin(values[i % 6]);
        lit->setEffects({light}, "res/coin/coin_n.png");
        lit->setPosition(float(20 + i * 7), float(40 + i * 11));
        lit->setRotation(float(i * 31));
        scene->addChild(lit);
    }
    CountingRenderer counting;
    Director* director = Director::getInstance();
    director->setRenderer(&counting);
    director->runWithScene(scene);
    run(0.05f);
    EXPECT_EQ(counting.getDrawCallsLastFrame(), 1u);
    director->setRenderer(nullptr);
}

using LitStage = Stagefixture;

// Lighting every coin (a skill lights the whole stage) costs the stage no draw call: the
// ordinary coins' lit pictures are one batch, as their plain pictures were. (The stage's whole
// budget is its own bench's to watch.)
TEST_F(LitStage, LightingEveryCoinAddsNoDrawCall) {
    CountingRenderer counting;
    Director::getInstance()->setRenderer(&counting);
    startstage();
    run(0.5f);
    const unsigned unlit = counting.getDrawCallsLastFrame();
    int lit = 0;
    std::vector<RefPtr<Node>> children = stage->stagenode()->getChildren();
    for (const RefPtr<Node>& child : children) {
        if (auto* coin = dynamic_cast<Tinkcoin*>(child.get())) coin->setEffectSprite(), ++lit;
        if (auto* coin = dynamic_cast<Collectcoin*>(child.get())) coin->toggleLighting(true), ++lit;
        if (auto* coin = dynamic_cast<Mycoin*>(child.get())) coin->toggleLighting(true), ++lit;
    }
    run(0.1f);
    EXPECT_GE(lit, 30);
    EXPECT_LE(counting.getDrawCallsLastFrame(), unlit) << lit << " coins lit";
    Director::getInstance()->setRenderer(nullptr);
}

TEST_F(Lighting, ANewContextRebuildsTheProgramWithTheSameValues) {
    RefPtr<LightEffect> light = LightEffect::create();
    light->setBrightness(1.75f);
    light->setLightCutoffRadius(120);
    RefPtr<GLProgramState> before(light->getGLProgramState());
    ASSERT_TRUE(before);
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(kEventRendererRecreated);
    GLProgramState* after = light->getGLProgramState();
    ASSERT_TRUE(after);
    EXPECT_NE(after->getProgram(), before->getProgram());
    EXPECT_EQ(uniform<float>(after, "u_brightness"), 1.75f);
    EXPECT_EQ(uniform<float>(after, "u_cutoffRadius"), 120);
    // The normal maps' states follow the new program.
    RefPtr<Texture2D> normals = TextureCache::getInstance()->addImage("res/coin/coin_n.png");
    GLProgramState* lit = light->getGLProgramStateForNormalMap(normals);
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit->getProgram(), after->getProgram());
    EXPECT_EQ(uniform<float>(lit, "u_brightness"), 1.75f);

    // A light gone before the next context leaves no listener behind to call it.
    light = nullptr;
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(kEventRendererRecreated);
}

}  // namespace

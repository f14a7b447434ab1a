// The lighting kit headless: the light's values and their limits, what a lit sprite hands the
// renderer, the fallbacks to a plain picture, and the rebuild after a new GL context.
#include <gtest/gtest.h>

#include <vector>

#include "game/stage/EffectSprite.h"
#include "game/stage/LightEffect.h"
#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/render/GLRenderer.h"
#include "kivo/render/Renderer.h"
#include "kivo/render/SpriteFrameCache.h"
#include "../Gametestsupport.h"

using namespace kivo;

namespace {

// What each draw was asked to use.
struct RecordingRenderer : Renderer {
    std::vector<DrawState> draws;
    void beginFrame() override {}
    void endFrame() override {}
    void drawQuads(const DrawState& state, const V2F_C4B_T2F_Quad*, size_t) override { draws.push_back(state); }
};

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
    for (Case c : {Case{0.5f, 0, 1, 0.01f}, Case{1, 1, 1, 0.99f}, Case{-3, -1, 1, 0.01f}, Case{1.5f, 0.3f, 1.5f, 0.3f}}) {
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

    // A light gone before the next context leaves no listener behind to call it.
    light = nullptr;
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(kEventRendererRecreated);
}

}  // namespace

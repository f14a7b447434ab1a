// Lit coins: N sprites of the coin sheet sharing one point light and one normal map, as on a
// fully lit stage. A frame is one Director step (visit, per-sprite light values, batching) with
// the draw calls it cost, on the GL renderer in a real GL ES 2 context (SDL's offscreen driver;
// glFinish counts the GPU's share, which llvmpipe runs on the CPU) and on the counting renderer
// (the same batching without GL: the CPU cost of the draw path alone).
//
// Cases: renderer (0 counting, 1 GL) x coins.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>

#include "desktop/OffscreenGL.h"
#include "game/stage/EffectSprite.h"
#include "game/stage/LightEffect.h"
#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"
#include "kivo/render/CountingRenderer.h"
#include "kivo/render/GLRenderer.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/Scene.h"

namespace {

// One context for every case: the design area 1:1.
tinktink::desktop::OffscreenGL& glContext(std::string* error) {
    static std::string why;
    static tinktink::desktop::OffscreenGL gl = tinktink::desktop::OffscreenGL::create(320, 568, &why);
    *error = why;
    return gl;
}

// Coins of every value scattered over the design area at fixed places, each turned its own way.
kivo::RefPtr<kivo::Scene> litCoinField(int coins, kivo::RefPtr<LightEffect>* lightOut) {
    kivo::FileUtils::getInstance()->setSearchPaths({std::string(TINKTINK_BINARY_DIR) + "/Resources"});
    kivo::FileUtils::getInstance()->setSearchResolutionsOrder({"1x"});
    kivo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/coin/coin.plist");
    kivo::RefPtr<LightEffect> light = LightEffect::create();
    light->setLightPos({160, 420, 120});
    light->setLightCutoffRadius(600);
    light->setBrightness(1.6f);
    kivo::RefPtr<kivo::Scene> scene = kivo::Scene::create();
    const int values[] = {1, 5, 10, 50, 100, 500};
    for (int i = 0; i < coins; ++i) {
        std::string frame = "game_coin-" + std::to_string(values[i % 6]) + ".png";
        kivo::RefPtr<EffectSprite> coin =
            EffectSprite::createWithSpriteFrame(kivo::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame));
        if (!coin) return nullptr;
        coin->setEffects({light}, "res/coin/coin_n.png");
        coin->setPosition(float(20 + (i * 37) % 280), float(30 + (i * 53) % 500));
        coin->setRotation(float((i * 97) % 360));
        scene->addChild(coin);
    }
    *lightOut = light;
    return scene;
}

void BM_LitCoinsFrame(benchmark::State& state) {
    const bool gl = state.range(0) == 1;
    kivo::CountingRenderer counting;
    kivo::Renderer* renderer = &counting;
    if (gl) {
        std::string error;
        tinktink::desktop::OffscreenGL& gl = glContext(&error);
        if (!gl) {
            state.SkipWithError(("no GL context: " + error).c_str());
            return;
        }
        renderer = gl.renderer.get();
    }
    kivo::Director* director = kivo::Director::getInstance();
    director->setFrameSize(320, 568);
    director->setContentScaleFactor(1);
    director->setDesignResolutionSize(320, 568, kivo::ResolutionPolicy::EXACT_FIT);
    director->setRenderer(renderer);
    kivo::RefPtr<LightEffect> light;
    kivo::RefPtr<kivo::Scene> scene = litCoinField(int(state.range(1)), &light);
    if (!scene) {
        state.SkipWithError("no coin sheet: build the content first");
        kivo::Director::destroyInstance();
        return;
    }
    director->runWithScene(scene);
    // Enter the scene, build the program and upload every texture before measuring.
    for (int i = 0; i < 3; ++i) director->step(1.0f / 60);
    if (gl) glFinish();

    float x = 0;
    for (auto _ : state) {
        // The light and the coins move every frame, as on the stage.
        x = x > 320 ? 0 : x + 1;
        light->setLightPos({x, 420, 120});
        for (const auto& child : scene->getChildren()) child->setRotation(child->getRotation() + 1);
        director->step(1.0f / 60);
        if (gl) glFinish();
    }
    state.counters["draw_calls"] = double(renderer->getDrawCalls());
    kivo::Director::destroyInstance();
    kivo::SpriteFrameCache::destroyInstance();
}

}  // namespace

BENCHMARK(BM_LitCoinsFrame)
    ->ArgNames({"gl", "coins"})
    ->Args({0, 40})
    ->Args({0, 200})
    ->Args({1, 40})
    ->Args({1, 200})
    ->Unit(benchmark::kMicrosecond);

// The front-end scenes and the stage, headless, on the generated "2x" content.
//   BM_SceneBuild   a scene change: the scene made, entered and run for its first frame, with its
//                   pictures decoded on an earlier visit (argument 0), decoded again as on a first
//                   visit (1), or on a first visit with its pictures decoded ahead by the worker
//                   while the scene before played (2), as a real play has them. The fonts stay
//                   cached. Budget 50 ms.
//   BM_SceneDraw    the draw calls of the scene's busiest frame in its first seconds (counter
//                   "draw calls", the openings and count-ups included). Budget 20.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

#include "Benchworld.h"
#include "game/app/Gameapplication.h"
#include "game/app/Sceneregistry.h"
#include "game/scenes/ScenePrepare.h"
#include "game/scenes/SceneResultofgame.h"
#include "game/scenes/SceneTitle.h"
#include "game/stage/SceneGame.h"
#include "kivo/core/Director.h"
#include "kivo/render/CountingRenderer.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

// Argument 0 of both benchmarks: which scene.
const struct {
    const char* name;
    std::function<RefPtr<Scene>()> create;
    float seconds;         // how long BM_SceneDraw watches it
    const char* pictures;  // the scene's row in the registry
} kScenes[] = {
    {"title", [] { return SceneTitle::createScene(false, true); }, 8, "title"},
    {"prepare", [] { return ScenePrepare::createScene(Tinksession::Mode::Mode_normal, false); }, 4, "Prepare"},
    {"receipt", [] { return SceneResultofgame::createScene(SceneResultofgame::sampleresult()); }, 10, "Resultofgame"},
    {"stage", [] { return SceneGame::createScene(Tinksession(Tinksession::Mode::Mode_normal, false, false)); }, 8,
     "game"},
};

// Argument 1 of BM_SceneBuild.
enum Visit { later, first, firstdecodedahead };

void show(RefPtr<Scene> scene) {
    Director* director = Director::getInstance();
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
    director->step(1.0f / 60);
}

void BM_SceneBuild(benchmark::State& state) {
    const auto& scene = kScenes[state.range(0)];
    const auto visit = static_cast<Visit>(state.range(1));
    Benchworld world{"scenes"};
    show(scene.create());
    for (auto _ : state) {
        if (visit != later) {
            state.PauseTiming();
            Director::destroyInstance();
            SpriteFrameCache::getInstance()->removeSpriteFrames();
            TextureCache::getInstance()->removeAllTextures();
            Gameapplication::setupresolution();
            Director::getInstance()->setFrameSize(640, 1136);
            if (visit == firstdecodedahead) {
                Sceneregistry::decodeahead({scene.pictures});
                TextureCache::getInstance()->waitForPrefetch();
            }
            state.ResumeTiming();
        }
        show(scene.create());
    }
    state.SetLabel(scene.name);
}

void BM_SceneDraw(benchmark::State& state) {
    const auto& scene = kScenes[state.range(0)];
    unsigned most = 0;
    for (auto _ : state) {
        Benchworld world{"scenes"};
        CountingRenderer counting;
        Director::getInstance()->setRenderer(&counting);
        show(scene.create());
        for (float t = 0; t < scene.seconds; t += 1.0f / 60) {
            Director::getInstance()->step(1.0f / 60);
            most = std::max(most, counting.getDrawCallsLastFrame());
        }
        Director::getInstance()->setRenderer(nullptr);
    }
    state.counters["draw calls"] = most;
    state.SetLabel(scene.name);
}

}  // namespace

// A fixed count: the untimed set-up of a first visit (caches emptied, the pictures decoded ahead)
// costs up to a hundred times the build it prepares, and a count picked from the timed share alone
// ran one case for minutes.
BENCHMARK(BM_SceneBuild)
    ->ArgsProduct({{0, 1, 2, 3}, {later, first, firstdecodedahead}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneDraw)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

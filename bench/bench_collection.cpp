// Cost of building each collection scene, headless, the way a scene change builds it: budget
// 50 ms per scene change. Each iteration starts with empty sprite-frame and texture caches, so
// the scene's sheets are read and every composed cell picture is made again.
//
// Cases: the six scenes on a full profile (every my-coin owned, every collector coin collected
// and seen), built cold (nothing cached: the alert and shop sheets and the fonts are read too)
// or from the title (the title is built, as when the player taps its button, and holds what
// it uses), or from the title as a play has it: running, with the pictures it asks for decoded
// ahead by the worker (the books').
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Benchworld.h"
#include "game/app/Gameapplication.h"
#include "game/collection/SceneGacha.h"
#include "game/collection/SceneStamprally1.h"
#include "game/collection/SceneStamprally2.h"
#include "game/collection/SceneStats.h"
#include "game/collection/SceneZukancollector.h"
#include "game/collection/SceneZukanmycoin.h"
#include "game/platform/desktop/Nkospluginrecorder.h"
#include "game/profile/Engine.h"
#include "game/scenes/SceneTitle.h"
#include "kivo/core/Director.h"
#include "kivo/io/AudioEngine.h"
#include "kivo/io/Device.h"
#include "kivo/io/FileUtils.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

struct Collectionbench {
    explicit Collectionbench(bool full) {
        if (!full) return;
        User* user = Engine::sharedInstance()->user();
        for (int index : User::allmycoinindexes()) user->setmycoinlevel(index, 1 + index % 30);
        for (int index : Engine::getAllCollectcoinIndexes()) {
            user->addcollectcoinindex(index, 1);
            user->setViewedCollectcoinInZukan(index);
        }
        user->save();
    }
    Benchworld world{"collection"};
};

const std::function<RefPtr<Scene>()> scenes[] = {
    [] { return SceneGacha::createScene({Masterscene::Namedscene::title}); },
    [] { return SceneZukancollector::createScene(); },
    [] { return SceneZukanmycoin::createScene({Masterscene::Namedscene::title}); },
    [] { return SceneStamprally1::createScene(); },
    [] { return SceneStamprally2::createScene(); },
    [] { return SceneStats::createScene(); },
};
const char* names[] = {"gacha", "zukancollector", "zukanmycoin", "Stamprally1", "Stamprally2", "stats"};

// Argument "fromtitle".
enum From { cold, titlebuilt, titlerunning };

// Arguments: the scene (0..5), where from (From).
void BM_BuildCollectionScene(benchmark::State& state) {
    Collectionbench world(true);
    const auto& build = scenes[state.range(0)];
    const auto from = static_cast<From>(state.range(1));
    state.SetLabel(names[state.range(0)]);
    for (auto _ : state) {
        state.PauseTiming();
        Director::destroyInstance();
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        Gameapplication::setupresolution();
        Director::getInstance()->setFrameSize(640, 1136);
        RefPtr<Scene> title = from != cold ? SceneTitle::createScene(false, false) : nullptr;
        if (from == titlerunning) {
            Director::getInstance()->runWithScene(title);
            Director::getInstance()->step(0);
            TextureCache::getInstance()->waitForPrefetch();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(build());
    }
}

}  // namespace

// A fixed count: the set-up outside the timing (a title built, its pictures decoded) costs up to
// 50 times the build it prepares, so letting the library pick the count from the timed share alone
// ran a fast case for minutes.
BENCHMARK(BM_BuildCollectionScene)
    ->ArgNames({"scene", "fromtitle"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {cold, titlebuilt, titlerunning}})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

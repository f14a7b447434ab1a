// One stage frame of physics (three equal sub-steps) with 40 coins in the basket.
//   settled: the coins lie still, as between chains;
//   stirred: a shuffle-strength kick every half second keeps every coin moving.
#include <benchmark/benchmark.h>

#include <random>

#include "kivo/core/Director.h"
#include "tests/kivo/physics/BasketScene.h"

namespace {

void BM_BasketFrame(benchmark::State& state) {
    const bool stirred = state.range(0) != 0;
    auto scene = basket::build();
    basket::pour(scene, 40, 600);
    std::minstd_rand random(7);
    int frame = 0;
    for (auto _ : state) {
        if (stirred && frame % 30 == 0) {
            for (const auto& body : scene.world->getBodies()) {
                if (!body->isDynamic()) continue;
                body->setVelocity(
                    {static_cast<float>(random() % 1000) - 500.0f, 300.0f + static_cast<float>(random() % 100)});
                body->setAngularVelocity(static_cast<float>(random() % 20) - 10.0f);
            }
        }
        basket::frame(scene);
        ++frame;
    }
    state.SetLabel(stirred ? "stirred" : "settled");
    scene.world->removeAllBodies();
    kivo::Director::destroyInstance();
}

}  // namespace

BENCHMARK(BM_BasketFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

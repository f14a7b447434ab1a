// Per-frame cost of the headless engine core: Director::step over a scene tree with running
// actions and no renderer. Cases: {nodes, running actions, per-frame updates}.
#include <benchmark/benchmark.h>

#include <vector>

#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/core/Director.h"
#include "kivo/render/Renderer.h"
#include "kivo/scene/Scene.h"

namespace kivo {
namespace {

class Spinner : public Node {
public:
    static RefPtr<Spinner> create() { return RefPtr<Spinner>(new Spinner()); }
    void update(float dt) override { setRotation(getRotation() + dt * 90); }
};

// What the actions' callbacks count: it outlives the scene-building call whose actions run later.
int callbacks = 0;

// 50 groups of `nodes / 50` children each; the first `actions` children run a looping mix of
// moves, eases, fades and callbacks; the first `updates` have a per-frame update.
void buildScene(int nodes, int actions, int updates) {
    Director::destroyInstance();
    Director* director = Director::getInstance();
    director->setDesignResolutionSize(320, 480, ResolutionPolicy::EXACT_FIT);
    RefPtr<Scene> scene = Scene::create();
    const int groups = 50;
    std::vector<RefPtr<Node>> parents;
    for (int g = 0; g < groups; ++g) {
        RefPtr<Node> parent = Node::create();
        parent->setPosition(float(g * 6), float(g * 9));
        scene->addChild(parent, g % 3);
        parents.push_back(parent);
    }
    for (int i = 0; i < nodes - groups; ++i) {
        RefPtr<Spinner> node = Spinner::create();
        node->setContentSize({20, 20});
        node->setPosition(float(i % 32) * 10, float(i % 48) * 10);
        parents[size_t(i % groups)]->addChild(node, i % 5);
        if (i < actions) {
            float d = 0.5f + float(i % 7) * 0.1f;
            node->runAction(RepeatForever::create(Sequence::create(
                EaseInOut::create(MoveBy::create(d, {30, 10}), 2), FadeTo::create(d / 2, 100),
                CallFunc::create([] { ++callbacks; }), MoveBy::create(d, {-30, -10}), FadeTo::create(d / 2, 255))));
        }
        if (i < updates) node->scheduleUpdate();
    }
    director->runWithScene(scene);
    director->step(0);
}

// Draws nothing: measures the scene walk (transforms, order) that a real renderer also pays.
class NullRenderer : public Renderer {
public:
    void beginFrame() override {}
    void endFrame() override {}
};

// Fourth argument 1: with the null renderer attached.
void BM_DirectorStep(benchmark::State& state) {
    buildScene(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    Director* director = Director::getInstance();
    NullRenderer renderer;
    if (state.range(3)) director->setRenderer(&renderer);
    for (auto _ : state) director->step(1.0f / 60);
    director->setRenderer(nullptr);
    state.counters["nodes"] = double(state.range(0));
    state.counters["actions"] = double(state.range(1));
    Director::destroyInstance();
}
BENCHMARK(BM_DirectorStep)
    ->Args({5000, 1000, 0, 0})
    ->Args({5000, 1000, 1000, 0})
    ->Args({5000, 0, 0, 0})
    ->Args({5000, 1000, 0, 1})
    ->Args({500, 100, 0, 0})
    ->Unit(benchmark::kMicrosecond);

// Building and tearing down the same tree (scene changes).
void BM_BuildAndTearDown(benchmark::State& state) {
    for (auto _ : state) {
        buildScene(int(state.range(0)), int(state.range(1)), 0);
        Director::destroyInstance();
    }
}
BENCHMARK(BM_BuildAndTearDown)->Args({5000, 1000})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kivo

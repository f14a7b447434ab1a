// The coin stage, headless, on the generated content, with a full basket (30 ordinary coins
// settled, plus whatever collector coins the feed drew).
//   BM_StageFrame     one whole stage frame (three physics sub-steps, coin feed, actions,
//                     session tick) with a finger holding a chain of coins, so the chain line
//                     is rebuilt too. Budget 0.25 ms.
//   BM_StagePhysics   the stage's physics step alone (kivo's world, bodies kept in step with
//                     their nodes), against
//   BM_RawBox2d       raw Box2D with the same wall and the same coins in the same run.
//                     Budget: kivo at most 1.3 x raw.
//   BM_StageDraw      the draw calls of one frame, plain and with every coin lit (counter
//                     "draw calls"). Budget 20.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <random>

#include "Benchworld.h"
#include "game/util/Nkrandom.h"
#include "game/stage/Collectcoin.h"
#include "game/stage/Mycoin.h"
#include "game/stage/SceneGame.h"
#include "game/stage/Tinkcoin.h"
#include "kivo/core/Director.h"
#include "kivo/render/CountingRenderer.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

constexpr float kFrame = 1.0f / 60;

// A headless game world with a started stage whose basket has filled and settled.
struct Stagebench {
    Stagebench() {
        Nkrandom::seedforrepeatablerun(11);
        Director::getInstance()->runWithScene(
            SceneGame::createScene(Tinksession(Tinksession::Mode_normal, false, false)));
        // Countdown, fill and settle.
        for (int frame = 0; frame < 60 * 12; ++frame) Director::getInstance()->step(kFrame);
        stage = SceneGame::running();
    }
    std::vector<Streakcoin*> coins() const {
        std::vector<Streakcoin*> all;
        for (const RefPtr<Node>& child : stage->stagenode()->getChildren()) {
            if (auto* coin = dynamic_cast<Streakcoin*>(child.get())) all.push_back(coin);
        }
        return all;
    }
    Benchworld world{"stage"};
    SceneGame* stage = nullptr;
};

Vec2 screenpoint(SceneGame* stage, Node* coin) { return stage->stagenode()->convertToWorldSpace(coin->getPosition()); }

// Argument 1: a shuffle-strength kick every half second keeps the coins moving.
void BM_StageFrame(benchmark::State& state) {
    const bool stirred = state.range(0) != 0;
    Stagebench bench;
    // A finger down on the coins of the commonest value, held for the whole run.
    std::map<int, std::vector<Streakcoin*>> byvalue;
    for (Streakcoin* coin : bench.coins()) byvalue[coin->value()].push_back(coin);
    std::vector<Streakcoin*> chain;
    for (auto& [value, coins] : byvalue) {
        if (coins.size() > chain.size()) chain = coins;
    }
    Director* director = Director::getInstance();
    director->injectTouchBegan(3, screenpoint(bench.stage, chain.front()));
    for (Streakcoin* coin : chain) director->injectTouchMoved(3, screenpoint(bench.stage, coin));
    int frame = 0;
    for (auto _ : state) {
        if (stirred && frame++ % 30 == 0) bench.stage->shufflefree(1);
        director->step(kFrame);
    }
    state.counters["chain"] = static_cast<double>(bench.stage->streak().size());
    director->injectTouchCancelled(3, Vec2());
}

// Argument 1: every half second a shuffle-strength kick keeps every coin moving (the same
// kicks for both worlds); 0: the coins lie still, as between chains.
struct Kicks {
    bool on;
    std::minstd_rand random{7};
    int frame = 0;
    // The velocity of each coin at this frame, or nothing.
    template <class Apply>
    void next(size_t coins, Apply apply) {
        if (on && frame % 30 == 0) {
            for (size_t k = 0; k < coins; ++k) {
                apply(k, Vec2(static_cast<float>(random() % 1000) - 500.0f, 300.0f + static_cast<float>(random() % 100)),
                      static_cast<float>(random() % 20) - 10.0f);
            }
        }
        ++frame;
    }
};

void BM_StagePhysics(benchmark::State& state) {
    Stagebench bench;
    std::vector<Streakcoin*> coins = bench.coins();
    Kicks kicks{state.range(0) != 0};
    for (auto _ : state) {
        kicks.next(coins.size(), [&](size_t k, Vec2 velocity, float spin) {
            coins[k]->body()->setVelocity(velocity);
            coins[k]->body()->setAngularVelocity(spin);
        });
        bench.stage->updatePhysics(kFrame);
    }
    state.counters["bodies"] = static_cast<double>(bench.stage->physicsworld()->getBodies().size());
}

b2Vec2 metres(Vec2 points) { return b2Vec2(points.x / PhysicsWorld::PTM_RATIO, points.y / PhysicsWorld::PTM_RATIO); }

void BM_RawBox2d(benchmark::State& state) {
    Stagebench bench;
    Node* stagenode = bench.stage->stagenode();
    float w = stagenode->getContentSize().width, h = stagenode->getContentSize().height;
    b2World world(b2Vec2(0, -980 / PhysicsWorld::PTM_RATIO));
    // The same wall, in world metres, clockwise (Box2D's loops collide on their inside then).
    std::vector<Vec2> points = {{0, h / 4},       {0, h},           {-250, h + 250}, {-250, 5.8f * h},
                                {w + 250, 5.8f * h}, {w + 250, h + 250}, {w, h},      {w, h / 4},
                                {3 * w / 4, h / 4 - 75}, {w / 2, 0},   {w / 4, h / 4 - 75}};
    std::vector<b2Vec2> vertices;
    for (Vec2 p : points) vertices.push_back(metres(stagenode->convertToWorldSpace(p)));
    float area = 0;
    for (size_t k = 0; k < vertices.size(); ++k) {
        const b2Vec2& a = vertices[k];
        const b2Vec2& b = vertices[(k + 1) % vertices.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area > 0) std::reverse(vertices.begin(), vertices.end());
    // The wall's skin is set after its fixture is made, so it joins the broad phase only then.
    b2BodyDef walldef;
    walldef.enabled = false;
    b2Body* wall = world.CreateBody(&walldef);
    b2ChainShape chain;
    chain.CreateLoop(vertices.data(), static_cast<int32>(vertices.size()));
    b2FixtureDef wallfixture;
    wallfixture.shape = &chain;
    wallfixture.density = 0.1f;
    wallfixture.restitution = 0.5f;
    wallfixture.friction = 0.5f;
    wall->CreateFixture(&wallfixture)->GetShape()->m_radius = 30 / PhysicsWorld::PTM_RATIO;
    wall->SetEnabled(true);
    int bodies = 1;
    std::vector<b2Body*> coins;
    for (Streakcoin* coin : bench.coins()) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = metres(screenpoint(bench.stage, coin));
        def.angularDamping = 0.75f;
        b2Body* body = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = coin->getContentSize().width / 2 / PhysicsWorld::PTM_RATIO;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1;
        fixture.restitution = 0.1f;
        fixture.friction = 0.25f;
        body->CreateFixture(&fixture);
        coins.push_back(body);
        ++bodies;
    }
    // Settle as the stage did, then the stage's three sub-steps a frame at its smoothed step.
    for (int frame = 0; frame < 600; ++frame) {
        for (int k = 0; k < 3; ++k) world.Step(kFrame / 3, 8, 3);
    }
    Kicks kicks{state.range(0) != 0};
    for (auto _ : state) {
        kicks.next(coins.size(), [&](size_t k, Vec2 velocity, float spin) {
            coins[k]->SetLinearVelocity(metres(velocity));
            coins[k]->SetAngularVelocity(spin);
        });
        for (int k = 0; k < 3; ++k) world.Step(kFrame / 3, 8, 3);
    }
    state.counters["bodies"] = bodies;
}

// Argument 1: everything lit, as the last bonus and the lighting skills show the stage; 0: the
// stage as it usually is.
void BM_StageDraw(benchmark::State& state) {
    Stagebench bench;
    for (Streakcoin* coin : state.range(0) != 0 ? bench.coins() : std::vector<Streakcoin*>{}) {
        if (auto* tinkcoin = dynamic_cast<Tinkcoin*>(coin)) tinkcoin->setEffectSprite();
        if (auto* collector = dynamic_cast<Collectcoin*>(coin)) collector->toggleLighting(true);
        if (auto* mycoin = dynamic_cast<Mycoin*>(coin)) mycoin->toggleLighting(true);
    }
    CountingRenderer renderer;
    Director::getInstance()->setRenderer(&renderer);
    for (auto _ : state) Director::getInstance()->step(kFrame);
    state.counters["draw calls"] = renderer.getDrawCallsLastFrame();
    Director::getInstance()->setRenderer(nullptr);
}

}  // namespace

// A play lasts 77.7 s, 12 s of it spent settling: 3,000 frames stay inside the clock.
BENCHMARK(BM_StageFrame)->Arg(0)->Arg(1)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StagePhysics)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBox2d)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

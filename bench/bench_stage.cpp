// The coin stage, headless, on the generated content, with a full basket (30 ordinary coins
// settled, plus whatever collector coins the feed drew).
//   BM_StageFrame     one whole stage frame (three physics sub-steps, coin feed, actions,
//                     session tick) with a finger holding a chain of coins, so the chain line
//                     is rebuilt too. Budget 0.25 ms.
//   BM_PhysicsAnchored  the stage's physics step alone (kivo's world, bodies kept in step with
//                     their nodes) against an exact raw Box2D copy of its world, stepped
//                     alternately in this process. Budget: the stage at most 1.3 x raw.
//   BM_StagePlayed    a minute of a play as the built-in player plays it: the 99th percentile
//                     of its frames. Budget 0.25 ms.
//   BM_StageDraw      the draw calls of one frame, plain and with every coin lit (counter
//                     "draw calls"). Budget 20.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <time.h>

#include <algorithm>
#include <random>

#include "Benchworld.h"
#include "game/bot/Stagebot.h"
#include "game/stage/Collectcoin.h"
#include "game/stage/Mycoin.h"
#include "game/stage/SceneGame.h"
#include "game/stage/Tinkcoin.h"
#include "game/util/Nkrandom.h"
#include "kivo/core/Director.h"
#include "kivo/physics/PhysicsNative.h"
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
            SceneGame::createScene(Tinksession(Tinksession::Mode::Mode_normal, false, false)));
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

double threadseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A minute of a play as the built-in player plays it, from the settled basket on: chains drawn
// a frame a touch, cash-ins, conversions and the my-coin's skill when it drops. The seed makes
// it the same stretch every run. Each frame's CPU time is noted (the player's planning is not
// the game's and is left out); the row is the 99th percentile, the median beside it.
// Counters: median_ms, p99_ms, max_ms, slowest_ms and slowest_physics_ms (the slowest hundredth
// of the frames on average, and their physics), chains5 (chains of five or more), longest, skills.
void BM_StagePlayed(benchmark::State& state) {
    Stagebench bench;
    Stagebot bot;
    Director* director = Director::getInstance();
    struct Frame {
        double ms, physicsms;
        bool operator<(const Frame& o) const { return ms < o.ms; }
    };
    std::vector<Frame> frames;
    frames.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        bot.step(bench.stage, kFrame);
        const double physics = PhysicsWorld::getSecondsSteppingTotal();
        const double t = threadseconds();
        director->step(kFrame);
        frames.push_back({(threadseconds() - t) * 1e3, (PhysicsWorld::getSecondsSteppingTotal() - physics) * 1e3});
        if (!SceneGame::running()) {
            state.SkipWithError("the play ended inside the stretch");
            return;
        }
    }
    std::sort(frames.begin(), frames.end());
    const size_t p99 = std::min(frames.size() - 1, frames.size() * 99 / 100);
    double slow = 0, slowphysics = 0;
    for (size_t k = p99; k < frames.size(); ++k) {
        slow += frames[k].ms;
        slowphysics += frames[k].physicsms;
    }
    state.counters["median_ms"] = frames[frames.size() / 2].ms;
    state.counters["p99_ms"] = frames[p99].ms;
    state.counters["max_ms"] = frames.back().ms;
    // Where the slowest hundredth of the frames spends its time: physics (wall time of the
    // world's steps) against the rest.
    state.counters["slowest_ms"] = slow / static_cast<double>(frames.size() - p99);
    state.counters["slowest_physics_ms"] = slowphysics / static_cast<double>(frames.size() - p99);
    const Resultofgame& result = bench.stage->session().result();
    int chains5 = 0, longest = 0;
    for (const auto& [length, count] : result.streakcounts) {
        if (length >= 5) chains5 += count;
        if (count > 0) longest = std::max(longest, length);
    }
    state.counters["chains5"] = chains5;
    state.counters["longest"] = longest;
    state.counters["skills"] = result.mycoinuses;
}

// The game's physics world copied body by body into a raw Box2D world, as Box2D itself holds
// it: body state and settings, every fixture's shape (its skin radius too), material and filter,
// the mass, and the world's own settings. Bodies and fixtures are made in the order that gives
// the copy the same lists, so both solve the same islands in the same order. Contacts are not
// copied: both worlds build theirs afresh over the first frames.
struct Rawcopy {
    explicit Rawcopy(b2World& from) : world(from.GetGravity()) {
        world.SetAllowSleeping(from.GetAllowSleeping());
        world.SetWarmStarting(from.GetWarmStarting());
        world.SetContinuousPhysics(from.GetContinuousPhysics());
        world.SetSubStepping(from.GetSubStepping());
        std::vector<b2Body*> sources;
        for (b2Body* b = from.GetBodyList(); b; b = b->GetNext()) sources.push_back(b);
        // Box2D puts each new body (and fixture) at the head of its list.
        for (auto it = sources.rbegin(); it != sources.rend(); ++it) pairs.emplace_back(*it, copy(**it));
    }
    b2Body* copy(const b2Body& source) {
        b2BodyDef def;
        def.type = source.GetType();
        def.position = source.GetPosition();
        def.angle = source.GetAngle();
        def.linearVelocity = source.GetLinearVelocity();
        def.angularVelocity = source.GetAngularVelocity();
        def.linearDamping = source.GetLinearDamping();
        def.angularDamping = source.GetAngularDamping();
        def.allowSleep = source.IsSleepingAllowed();
        def.awake = source.IsAwake();
        def.fixedRotation = source.IsFixedRotation();
        def.bullet = source.IsBullet();
        def.gravityScale = source.GetGravityScale();
        // Disabled until its fixtures have their skins, so the broad phase sees them as they are.
        def.enabled = false;
        b2Body* body = world.CreateBody(&def);
        std::vector<const b2Fixture*> fixtures;
        for (const b2Fixture* f = source.GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
        for (auto it = fixtures.rbegin(); it != fixtures.rend(); ++it) {
            const b2Fixture& f = **it;
            b2FixtureDef fd;
            fd.shape = f.GetShape();
            fd.density = f.GetDensity();
            fd.friction = f.GetFriction();
            fd.restitution = f.GetRestitution();
            fd.restitutionThreshold = f.GetRestitutionThreshold();
            fd.isSensor = f.IsSensor();
            fd.filter = f.GetFilterData();
            body->CreateFixture(&fd)->GetShape()->m_radius = f.GetShape()->m_radius;
        }
        if (source.GetType() == b2_dynamicBody) {
            b2MassData mass;
            source.GetMassData(&mass);
            body->SetMassData(&mass);
        }
        body->SetEnabled(source.IsEnabled());
        return body;
    }
    // Points between where the game's bodies and their copies are.
    float drift() const {
        float most = 0;
        for (const auto& [game, raw] : pairs)
            most = std::max(most, (game->GetPosition() - raw->GetPosition()).Length());
        return most * PhysicsWorld::PTM_RATIO;
    }
    b2World world;
    std::vector<std::pair<b2Body*, b2Body*>> pairs;  // the game's body, its copy
};

// The stage's physics step against raw Box2D, both in this process and stepped alternately,
// frame by frame, from the same state, the order swapped every frame so neither always runs
// with the other's data in the cache.
//   BM_PhysicsAnchored/coins:N/stirred:S   N coins in the basket (the feed stopped, coins added
//   or taken away, then settled by the stage itself until every coin sleeps); S 1: every half
//   second a shuffle-strength kick, the same for both worlds, keeps every coin moving; 0: they
//   lie still, as between chains. Counters: stage_us and raw_us (CPU time a frame), stage/raw (the row), drift_pt
//   (how far apart the worlds ended up, in points).
void BM_PhysicsAnchored(benchmark::State& state) {
    const int wanted = static_cast<int>(state.range(0));
    const bool stirred = state.range(1) != 0;
    Stagebench bench;
    SceneGame* stage = bench.stage;
    stage->stopaddingcoinsifneededrepetition();
    std::vector<Streakcoin*> coins = bench.coins();
    for (size_t k = static_cast<size_t>(wanted); k < coins.size(); ++k) coins[k]->removeFromParent();
    // One coin a few frames, each from where the feed drops them, then a settle.
    for (int added = static_cast<int>(coins.size()); added < wanted; ++added) {
        stage->addonecoinofrandomvalue();
        for (int frame = 0; frame < 4; ++frame) stage->updatePhysics(kFrame);
    }
    // Settled means asleep: a big pile takes tens of seconds to come to rest.
    b2World& world = stage->physicsworld()->native().world;
    auto resting = [&world] {
        for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
            if (b->IsAwake() && b->GetType() == b2_dynamicBody) return false;
        }
        return true;
    };
    for (int frame = 0; frame < 60 * 60 && !(frame >= 60 && resting()); ++frame) stage->updatePhysics(kFrame);
    coins = bench.coins();
    std::vector<RefPtr<PhysicsBody>> bodies = stage->physicsworld()->getBodies();
    for (const RefPtr<PhysicsBody>& a : bodies) {
        for (const RefPtr<PhysicsBody>& b : bodies) {
            if (!masksCollide(*a, *b)) {
                state.SkipWithError("the copy assumes every pair of the stage's bodies collides");
                return;
            }
        }
    }
    // The game's bodies come from the world through its Box2D side, which only a copy may read.
    Rawcopy raw(world);
    std::vector<b2Body*> rawcoins;
    for (Streakcoin* coin : coins) {
        for (const auto& [game, copy] : raw.pairs) {
            if (game->GetUserData().pointer == reinterpret_cast<uintptr_t>(coin->body())) rawcoins.push_back(copy);
        }
    }
    const float h = stage->physicsstep();
    std::minstd_rand random(7);
    double stagetime = 0, rawtime = 0;
    int64_t frame = 0;
    auto stepstage = [&] {
        const double t = threadseconds();
        stage->updatePhysics(kFrame);
        stagetime += threadseconds() - t;
    };
    auto stepraw = [&] {
        const double t = threadseconds();
        for (int k = 0; k < 3; ++k) raw.world.Step(h, 8, 3);
        rawtime += threadseconds() - t;
    };
    for (auto _ : state) {
        if (stirred && frame % 30 == 0) {
            for (size_t k = 0; k < coins.size(); ++k) {
                const Vec2 velocity(static_cast<float>(random() % 1000) - 500.0f,
                                    300.0f + static_cast<float>(random() % 100));
                const float spin = static_cast<float>(random() % 20) - 10.0f;
                coins[k]->body()->setVelocity(velocity);
                coins[k]->body()->setAngularVelocity(spin);
                rawcoins[k]->SetLinearVelocity(toMetres(velocity));
                rawcoins[k]->SetAngularVelocity(spin);
            }
        }
        if (frame++ % 2 == 0) {
            stepstage();
            stepraw();
        } else {
            stepraw();
            stepstage();
        }
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["coins"] = static_cast<double>(coins.size());
    state.counters["stage_us"] = stagetime / frames * 1e6;
    state.counters["raw_us"] = rawtime / frames * 1e6;
    state.counters["stage/raw"] = rawtime > 0 ? stagetime / rawtime : 0;
    state.counters["drift_pt"] = raw.drift();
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
BENCHMARK(BM_StagePlayed)->Iterations(3600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsAnchored)
    ->ArgNames({"coins", "stirred"})
    ->ArgsProduct({{20, 40, 80, 160}, {0, 1}})
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

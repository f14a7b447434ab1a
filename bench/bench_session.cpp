// The session's per-frame cost: one tick, and one addScore (each cash-in), with the stage
// listening as it does in play.

#include <benchmark/benchmark.h>

#include "game/session/Tinksession.h"

namespace {

struct Stagestandin : Protocol_tinksession {
    int scores = 0;
    void scoreUpdated() override { ++scores; }
    void extrascorethroughskillended() override {}
};

// A session in normal play whose clock does not run out during the measurement.
Tinksession playingsession(Stagestandin& stage) {
    Tinksession session(Tinksession::Mode::Mode_normal, false, {{10, true}}, false);
    session.addListener(&stage);
    session.start();
    session.notepreparationsbeforestartended();
    session.addtimefromskill(1.0e7f);
    return session;
}

void BM_tick(benchmark::State& state) {
    Stagestandin stage;
    Tinksession session = playingsession(stage);
    bool skill = state.range(0) != 0;
    if (skill) session.startextrascorethroughskillwithmultiplier(0.05f);
    for (auto _ : state) {
        session.tick(1.0f / 60.0f);
        benchmark::DoNotOptimize(session.currentremainingseconds());
    }
    state.SetLabel(skill ? "extra-score skill started" : "plain play");
}
BENCHMARK(BM_tick)->Arg(0)->Arg(1);

void BM_addScore(benchmark::State& state) {
    Stagestandin stage;
    Tinksession session = playingsession(stage);
    bool skill = state.range(0) != 0;
    if (skill) session.startextrascorethroughskillwithmultiplier(0.05f);
    const Tinksession fresh = session;
    int64_t added = 0;
    for (auto _ : state) {
        // A fresh copy now and then keeps the score far from overflowing.
        if (++added == (1 << 20)) {
            session = fresh;
            added = 0;
        }
        benchmark::DoNotOptimize(session.addScore(60));
    }
    state.SetLabel(skill ? "extra-score skill running" : "plain play");
}
BENCHMARK(BM_addScore)->Arg(0)->Arg(1);

}  // namespace

// A day of frames against a minute of them, through the real host headless with its report on
// (the report is what used to keep every frame): back to back at a fixed frame time, 5,184,000
// frames are 24 hours of the game's time. No server answers, so the normal start waits on the
// version check's alert for the whole day, as a game left with the network down does.
//
// Each run is a fresh process with a fresh data directory; the peak comes from wait4's rusage
// (ru_maxrss). Counters: minute_MB and day_MB (the two peaks), growth_MB (day less minute),
// budget_MB (what "within a few MB" allows).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Hostprocess.h"

namespace {

using hostprocess::kHost;

constexpr int64_t kMinute = 60 * 60;
constexpr int64_t kDay = 24 * 60 * kMinute;
constexpr double kBudgetMb = 4;

// Where a run starts, by the benchmark's argument.
const std::vector<std::vector<std::string>> kStarts = {
    {},                                 // 0: the normal start, held on the version check's alert
    {"--scene", "title"},               // 1: the title
    {"--scene", "game", "--autoplay"},  // 2: the stage, the built-in player playing game after game
};

hostprocess::Run frames(int start, int64_t count) {
    char pattern[] = "/tmp/tinktink-longrun-XXXXXX";
    if (!mkdtemp(pattern)) return {.failure = "no scratch directory"};
    const std::string dir = pattern;
    std::vector<std::string> args = {
        kHost,      "--headless",          "--fixed-dt", "--unpaced",          "--seed",     "3",
        "--frames", std::to_string(count), "--server",   "http://127.0.0.1:9", "--data-dir", dir + "/data",
        "--report", dir + "/report.json"};
    args.insert(args.end(), kStarts[start].begin(), kStarts[start].end());
    hostprocess::Run run = hostprocess::run(args, false);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return run;
}

void BM_DayOfFrames(benchmark::State& state) {
    if (const std::string why = hostprocess::missing(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const int start = int(state.range(0));
    hostprocess::Run minute, day;
    for (auto _ : state) {
        minute = frames(start, kMinute);
        if (minute.ok) day = frames(start, kDay);
    }
    if (!minute.ok || !day.ok) {
        state.SkipWithError((minute.ok ? day.failure : minute.failure).c_str());
        return;
    }
    state.counters["minute_MB"] = minute.peakMb;
    state.counters["day_MB"] = day.peakMb;
    state.counters["growth_MB"] = day.peakMb - minute.peakMb;
    state.counters["budget_MB"] = kBudgetMb;
    static const char* const kNames[] = {"versioncheck", "title", "stage"};
    state.SetLabel(kNames[start]);
}
// One repetition whatever scripts/bench asks: a day of frames takes minutes.
BENCHMARK(BM_DayOfFrames)->ArgName("start")->DenseRange(0, 2)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

}  // namespace

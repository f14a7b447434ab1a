// Peak resident memory of one whole autoplayed game, through the real host executable: with a
// window (SDL's offscreen driver, Mesa's GL in our process) and headless. The GL driver's own
// share is measured apart, as a process that only makes the host's window and GL context, draws
// one empty frame and exits; the game's own share is the windowed peak less that.
//
// Each run is a fresh process with a fresh data directory, so nothing is warm; the peak comes
// from wait4's rusage of the child (ru_maxrss). Memory figures do not depend on the machine's
// load the way times do.
//
// Counters: peak_MB (the whole process), gl_context_MB (the empty context), own_MB
// (peak less the empty context with a window; the whole peak headless), budget_MB.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Hostprocess.h"
#include "desktop/OffscreenGL.h"

namespace {

using hostprocess::kHost;
constexpr const char* kEmptyContextFlag = "--empty-gl-context";
constexpr double kBudgetMb = 100;
// The host's default window.
constexpr int kWindowWidth = 360, kWindowHeight = 640;

std::string selfPath() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

hostprocess::Run emptyContext() { return hostprocess::run({selfPath(), kEmptyContextFlag}, true); }

// One autoplayed game from the stage, from nothing.
hostprocess::Run game(bool headless, int seed) {
    char pattern[] = "/tmp/tinktink-memory-XXXXXX";
    if (!mkdtemp(pattern)) return {.failure = "no scratch data directory"};
    const std::string data = pattern;
    std::vector<std::string> args = {kHost, "--autoplay", "--games", "1", "--unpaced", "--fixed-dt", "--seed",
                                     std::to_string(seed), "--scene", "game", "--data-dir", data};
    if (headless) args.push_back("--headless");
    hostprocess::Run run = hostprocess::run(args, !headless);
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return run;
}

// Arguments: 0 headless, 1 with a window.
void BM_PeakMemoryOfAGame(benchmark::State& state) {
    if (const std::string why = hostprocess::missing(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const bool window = state.range(0) == 1;
    hostprocess::Run run, empty;
    for (auto _ : state) {
        run = game(!window, 7);
        if (window && run.ok) empty = emptyContext();
    }
    if (!run.ok || (window && !empty.ok)) {
        state.SkipWithError((run.ok ? empty.failure : run.failure).c_str());
        return;
    }
    state.counters["peak_MB"] = run.peakMb;
    state.counters["gl_context_MB"] = empty.peakMb;
    state.counters["own_MB"] = run.peakMb - empty.peakMb;
    state.counters["budget_MB"] = kBudgetMb;
    state.SetLabel(window ? "window" : "headless");
}
BENCHMARK(BM_PeakMemoryOfAGame)->ArgName("window")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// The process measured as the GL driver's share: the host's window and context, its renderer's
// programs and buffers, one empty frame.
int emptyGLContext() {
    std::string error;
    tinktink::desktop::OffscreenGL gl = tinktink::desktop::OffscreenGL::create(kWindowWidth, kWindowHeight, &error);
    if (!gl) return 1;
    gl.renderer->beginFrame();
    gl.renderer->endFrame();
    gl.window->swap();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == kEmptyContextFlag) return emptyGLContext();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

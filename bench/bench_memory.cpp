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

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/OffscreenGL.h"

namespace {

constexpr const char* kHost = TINKTINK_BINARY_DIR "/desktop/tinktink";
constexpr const char* kEmptyContextFlag = "--empty-gl-context";
constexpr double kBudgetMb = 100;
// The host's default window.
constexpr int kWindowWidth = 360, kWindowHeight = 640;

struct ChildRun {
    bool ok = false;
    double peakMb = 0;
    std::string failure;
};

// Runs `args` (args[0] the program) with SDL's offscreen driver and its output thrown away.
ChildRun runChild(const std::vector<std::string>& args) {
    ChildRun run;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        run.failure = "fork failed";
        return run;
    }
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO), dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        run.failure = "wait4 failed";
        return run;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.failure = args[0] + " ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return run;
    }
    run.ok = true;
    run.peakMb = double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
    return run;
}

std::string selfPath() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

ChildRun emptyContext() { return runChild({selfPath(), kEmptyContextFlag}); }

// One autoplayed game from the stage, from nothing.
ChildRun game(bool headless, int seed) {
    char pattern[] = "/tmp/tinktink-memory-XXXXXX";
    if (!mkdtemp(pattern)) return {.failure = "no scratch data directory"};
    const std::string data = pattern;
    std::vector<std::string> args = {kHost, "--autoplay", "--games", "1", "--unpaced", "--fixed-dt", "--seed",
                                     std::to_string(seed), "--scene", "game", "--data-dir", data};
    if (headless) args.push_back("--headless");
    ChildRun run = runChild(args);
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return run;
}

// Arguments: 0 headless, 1 with a window.
void BM_PeakMemoryOfAGame(benchmark::State& state) {
    if (!std::filesystem::exists(kHost)) {
        const std::string why = "the host executable is not built (build the target tinktink): " + std::string(kHost);
        state.SkipWithError(why.c_str());
        return;
    }
    const bool window = state.range(0) == 1;
    ChildRun run, empty;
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

// The player's path through the real host executable: the normal start against the game's
// server on loopback (the version check answered, the promotion document and its pictures
// drawn), then three autoplayed games at the frame interval, as a player's process lives
// through them. Headless, and with a window (SDL's offscreen driver, Mesa's GL in our process).
//
//   BM_PathMemory/window:W   peak resident memory (wait4's ru_maxrss of the child). With a
//                            window the GL driver's share is taken off: an empty context (this
//                            program making the host's window and GL context and drawing one
//                            empty frame) less a plain process (this program exiting at once),
//                            so the process's own baseline stays in the game's share. Counters
//                            peak_MB, gl_share_MB, own_MB (the row), budget_MB.
//   BM_PathDrawCalls/scene   the most draw calls of any frame of each scene over the windowed
//                            run (the host report's draw_calls by scene), promotion included.
//
// Each run is a fresh process with a fresh data directory, so nothing is warm. The windowed run
// serves both benchmarks; memory and draw calls do not depend on the
// machine's load the way times do. A run of three paced games lasts six to seven minutes;
// each runs once per program.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Hostprocess.h"
#include "desktop/OffscreenGL.h"

namespace {

using hostprocess::kHost;
constexpr const char* kEmptyContextFlag = "--empty-gl-context";
constexpr const char* kPlainFlag = "--plain-process";
constexpr double kBudgetMb = 100;
constexpr int kGames = 3;
// The host's default window.
constexpr int kWindowWidth = 360, kWindowHeight = 640;
// The scenes three games pass through, as the report names them.
const std::vector<std::string> kScenes = {"Versioncheck", "title", "Prepare", "Loadinggame", "game", "Resultofgame"};

std::string selfPath() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

struct Pathrun {
    hostprocess::Run process;
    std::map<std::string, double> drawCalls;  // the most in one frame, by scene
    std::string failure;                      // "" when the run and its report are whole
};

Pathrun playThePath(bool window) {
    Pathrun out;
    hostprocess::Localserver server;
    if (server.base.empty()) {
        out.failure = server.failure;
        return out;
    }
    char pattern[] = "/tmp/tinktink-path-XXXXXX";
    if (!mkdtemp(pattern)) {
        out.failure = "no scratch data directory";
        return out;
    }
    const std::string dir = pattern, report = dir + "/report.json";
    std::vector<std::string> args = {
        kHost,      "--autoplay", "--games",    std::to_string(kGames), "--fixed-dt", "--seed", "7",
        "--server", server.base,  "--data-dir", dir + "/data",          "--report",   report};
    if (!window) args.push_back("--headless");
    out.process = hostprocess::run(args, window);
    std::stringstream text;
    text << std::ifstream(report).rdbuf();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!out.process.ok) {
        out.failure = out.process.failure;
        return out;
    }
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    if (doc.HasParseError() || !doc.IsObject()) {
        out.failure = "the host wrote no report";
        return out;
    }
    if (!doc.HasMember("promotion") || !doc["promotion"].IsObject() || !doc["promotion"].HasMember("document") ||
        std::string(doc["promotion"]["document"].GetString()) != "loaded") {
        out.failure = "the promotion document was not loaded";
        return out;
    }
    if (window && doc.HasMember("draw_calls") && doc["draw_calls"].HasMember("scenes")) {
        for (const auto& scene : doc["draw_calls"]["scenes"].GetObject())
            out.drawCalls[scene.name.GetString()] = scene.value["max"].GetDouble();
    }
    return out;
}

// Each run once per program: repetitions read the same run.
const Pathrun& path(bool window) {
    static const Pathrun headless = playThePath(false);
    if (!window) return headless;
    static const Pathrun windowed = playThePath(true);
    return windowed;
}

// Arguments: 0 headless, 1 with a window.
void BM_PathMemory(benchmark::State& state) {
    if (const std::string why = hostprocess::missing(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const bool window = state.range(0) == 1;
    hostprocess::Run empty, plain;
    for (auto _ : state) {
        benchmark::DoNotOptimize(path(window));
        if (window) empty = hostprocess::run({selfPath(), kEmptyContextFlag}, true);
        if (window) plain = hostprocess::run({selfPath(), kPlainFlag}, false);
    }
    const Pathrun& run = path(window);
    if (!run.failure.empty() || (window && (!empty.ok || !plain.ok))) {
        state.SkipWithError((!run.failure.empty() ? run.failure : empty.ok ? plain.failure : empty.failure).c_str());
        return;
    }
    const double glShare = window ? empty.peakMb - plain.peakMb : 0;
    state.counters["peak_MB"] = run.process.peakMb;
    state.counters["gl_share_MB"] = glShare;
    state.counters["own_MB"] = run.process.peakMb - glShare;
    state.counters["budget_MB"] = kBudgetMb;
    state.SetLabel(window ? "window" : "headless");
}
BENCHMARK(BM_PathMemory)->ArgName("window")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// Argument: the index of the scene in kScenes.
void BM_PathDrawCalls(benchmark::State& state) {
    if (const std::string why = hostprocess::missing(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const std::string& scene = kScenes[static_cast<size_t>(state.range(0))];
    state.SetLabel(scene);
    for (auto _ : state) benchmark::DoNotOptimize(path(true));
    const Pathrun& run = path(true);
    if (!run.failure.empty()) {
        state.SkipWithError(run.failure.c_str());
        return;
    }
    auto found = run.drawCalls.find(scene);
    if (found == run.drawCalls.end()) {
        state.SkipWithError(("the run never drew " + scene).c_str());
        return;
    }
    state.counters["draw calls"] = found->second;
}
BENCHMARK(BM_PathDrawCalls)->DenseRange(0, 5)->Iterations(1);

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
    if (argc == 2 && std::string(argv[1]) == kPlainFlag) return 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

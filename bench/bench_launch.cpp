// Launch through the real host executable, from process start to the end of its first frame
// (the host's report key "launch_ms", measured from the kernel's record of the process start,
// so exec, loading the libraries and static set-up count). Budget 300 ms.
//   BM_Launch/<window>/<start>   window 0: --headless; 1: drawn with SDL_VIDEODRIVER=offscreen.
//                                start 0: the title as the debug start (--scene title), the
//                                figure the budget names; 1: the normal start, whose first
//                                scene is the version check (its picture over the title's
//                                colours) while the server answers.
// Each run has a fresh data folder (a first launch). Counter launch_ms: the median of the runs,
// which one start slowed by the rest of the machine does not move. Skipped when the host is not
// built.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Hostprocess.h"

namespace {

using hostprocess::kHost;

// The host's launch_ms for one run, or a negative value with `why` set.
double launchOnce(bool window, bool debugstart, const std::filesystem::path& dir, std::string* why) {
    std::filesystem::remove_all(dir / "data");
    const std::string report = (dir / "report.json").string();
    std::vector<std::string> args = {kHost, "--frames", "1", "--data-dir", (dir / "data").string(), "--report", report};
    if (!window) args.push_back("--headless");
    if (debugstart) args.insert(args.end(), {"--scene", "title"});
    const hostprocess::Run run = hostprocess::run(args, window);
    if (!run.ok) {
        *why = run.failure;
        return -1;
    }
    std::stringstream text;
    text << std::ifstream(report).rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("launch_ms") ||
        !doc["launch_ms"]["first_frame"].IsNumber()) {
        *why = "the report has no launch_ms";
        return -1;
    }
    return doc["launch_ms"]["first_frame"].GetDouble();
}

void BM_Launch(benchmark::State& state) {
    const bool window = state.range(0) != 0;
    const bool debugstart = state.range(1) == 0;
    state.SetLabel(std::string(window ? "offscreen window" : "headless") + (debugstart ? ", title" : ", version check"));
    if (const std::string why = hostprocess::missing(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench-launch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<double> runs;
    for (auto _ : state) {
        std::string why;
        const double ms = launchOnce(window, debugstart, dir, &why);
        if (ms < 0) {
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(ms / 1000);
        runs.push_back(ms);
    }
    if (!runs.empty()) {
        std::sort(runs.begin(), runs.end());
        const size_t n = runs.size();
        state.counters["launch_ms"] = n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_Launch)->ArgsProduct({{0, 1}, {0, 1}})->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

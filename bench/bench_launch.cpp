// Launch through the real host executable, timed from the kernel's record of the process start
// (the host's report key "launch_ms"), so exec, loading the libraries and static set-up count.
//   BM_Launch/<window>/<start>   window 0: --headless; 1: drawn with SDL_VIDEODRIVER=offscreen.
//                                start 0: the title as the debug start (--scene title), to its
//                                first frame: a reference, no player starts there;
//                                1: the normal start to its first frame, the version check's
//                                picture over the title's colours (budget 300 ms);
//                                2: the normal start, paced, with the game's server answering on
//                                loopback, to the first frame of the title (budget 600 ms).
//                                Counter designed_ms: the waits the design puts on that path
//                                (the version check's picture slides away before the title
//                                fades in); code_ms: the rest. The title's fade-in (0.5 s) then
//                                runs on the title itself, whose buttons answer from its
//                                first frame.
// Each run has a fresh data folder (a first launch). Counter launch_ms: the median of the runs,
// which one start slowed by the rest of the machine does not move. Skipped when the host is not
// built.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Hostprocess.h"

namespace {

using hostprocess::kHost;

// The host's launch_ms for one run, or a negative value with `why` set.
enum Start { debugtitle = 0, normal = 1, totitle = 2 };

// The version check's picture slides away in 0.25 s once the answer is in (SceneVersioncheck).
constexpr double kDesignedMsToTitle = 250;

double launchOnce(bool window, Start start, const std::string& server, const std::filesystem::path& dir,
                  std::string* why) {
    std::filesystem::remove_all(dir / "data");
    const std::string report = (dir / "report.json").string();
    std::vector<std::string> args = {kHost, "--data-dir", (dir / "data").string(), "--report", report};
    if (!window) args.push_back("--headless");
    if (start == debugtitle) args.insert(args.end(), {"--frames", "1", "--scene", "title"});
    if (start == normal) args.insert(args.end(), {"--frames", "1"});
    // A cap of a minute of frames, should the check never let the run through.
    if (start == totitle) args.insert(args.end(), {"--until-scene", "title", "--frames", "3600", "--server", server});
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
    if (start != totitle) return doc["launch_ms"]["first_frame"].GetDouble();
    const rapidjson::Value& scenes = doc["launch_ms"]["scenes"];
    if (!scenes.IsObject() || !scenes.HasMember("title") || !scenes["title"].IsNumber()) {
        *why = "the run did not reach the title";
        return -1;
    }
    return scenes["title"].GetDouble();
}

void BM_Launch(benchmark::State& state) {
    const bool window = state.range(0) != 0;
    const auto start = static_cast<Start>(state.range(1));
    static const char* const starts[] = {", debug start of the title", ", normal start: version check",
                                         ", normal start to the title, server answering"};
    state.SetLabel(std::string(window ? "offscreen window" : "headless") + starts[start]);
    if (const std::string why = hostprocess::missing(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::unique_ptr<hostprocess::Localserver> server;
    if (start == totitle) {
        server = std::make_unique<hostprocess::Localserver>();
        if (server->base.empty()) {
            state.SkipWithError(server->failure.c_str());
            return;
        }
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench-launch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<double> runs;
    for (auto _ : state) {
        std::string why;
        const double ms = launchOnce(window, start, server ? server->base : "", dir, &why);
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
        const double median = n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
        state.counters["launch_ms"] = median;
        if (start == totitle) {
            state.counters["designed_ms"] = kDesignedMsToTitle;
            state.counters["code_ms"] = median - kDesignedMsToTitle;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_Launch)
    ->ArgsProduct({{0, 1}, {debugtitle, normal, totitle}})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// Cost of saving the profile, in its parts: building the document "u" from the player's state
// (BM_ProfileDocument), what the main thread pays per save with the writer thread
// (BM_ProfileSaveMainThread: building the document and handing it over, budget 0.1 ms), and the
// whole save as the writer thread does it (BM_ProfileSave: written atomically, temporary file,
// fsync, rename, folder fsync; a reference row for the writer thread's wall time).
//
// Cases: a new profile and a full one (every my-coin owned, every collector coin counted, both
// book lists full); the folder is the system temp folder or one inside the build tree (the disk
// the game's data folder lives on).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/app/Testworld.h"
#include "game/profile/Engine.h"
#include "game/profile/Nksaves.h"
#include "kivo/io/DocumentWriter.h"
#include "kivo/io/FileUtils.h"

namespace {

struct Benchworld {
    explicit Benchworld(bool intree) {
        std::filesystem::path base =
            intree ? std::filesystem::path(TINKTINK_BINARY_DIR) : std::filesystem::temp_directory_path();
        std::string pattern = (base / "bench-profile-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir = pattern + "/";
        Testworld::resetgamesingletons();
        kivo::FileUtils::getInstance()->setWritablePath(dir);
    }
    ~Benchworld() {
        Testworld::resetgamesingletons();
        kivo::FileUtils::getInstance()->setWritablePath("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

User* profile(bool full) {
    User* user = Engine::sharedInstance()->user();
    if (full) {
        for (int index : User::allmycoinindexes()) {
            user->addxptomycoin(index, 100000 + index, false);
            user->setViewedMycoinInZukan(index);
        }
        for (int index : Engine::getAllCollectcoinIndexes()) {
            user->addcollectcoinindex(index, index % 7 + 1);
            user->setViewedCollectcoinInZukan(index);
        }
        user->addcoinclearcountsbyvalue({{1, 5000}, {5, 4000}, {10, 3000}, {50, 2000}, {100, 1000}, {500, 500}});
        user->setLocalScore(Leaderboardx_bestscore, 123456);
    }
    return user;
}

// Arguments: full profile (0/1), folder in the build tree (0/1).
void BM_ProfileDocument(benchmark::State& state) {
    Benchworld world(false);
    User* user = profile(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(user->dic());
}

void BM_ProfileSave(benchmark::State& state) {
    Benchworld world(state.range(1) != 0);
    User* user = profile(state.range(0) != 0);
    for (auto _ : state) user->save();
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(world.dir + "u"));
}

// The save as the running game makes it, with the writer thread started: the main thread's time
// per save. Snapshots that arrive while one is being written replace each other in the queue.
void BM_ProfileSaveMainThread(benchmark::State& state) {
    Benchworld world(true);
    User* user = profile(state.range(0) != 0);
    kivo::DocumentWriter::shared().start();
    for (auto _ : state) user->save();
    // Outside the timed loop.
    Nksaves::shared().flush();
    kivo::DocumentWriter::shared().stop();
}

}  // namespace

BENCHMARK(BM_ProfileSaveMainThread)->ArgNames({"full"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileDocument)->ArgNames({"full"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileSave)
    ->ArgNames({"full", "intree"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

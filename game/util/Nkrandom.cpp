#include "game/util/Nkrandom.h"

#include <sys/random.h>
#include <unistd.h>

#include <memory>

namespace {

std::function<uint32_t()>& replacedsource() {
    static std::function<uint32_t()> source;
    return source;
}

uint32_t systemdraw() {
    uint32_t value = 0;
    // getentropy() (the kernel's getrandom, or the browser's crypto.getRandomValues) blocks
    // only until the kernel pool is first initialised, long before a game can start; a failed
    // draw (a signal) is retried.
    while (getentropy(&value, sizeof value) != 0) {}
    return value;
}

uint32_t initialseed() {
    // The default device: every standard library has one, while token names differ between
    // them (one refuses "default" with an exception).
    std::random_device device;
    uint32_t seed = device() % 2147483647u;
    return seed == 0 ? 1 : seed;
}

}  // namespace

uint32_t Nkrandom::draw32() {
    if (replacedsource()) return replacedsource()();
    return systemdraw();
}

int Nkrandom::random(int min, int max) {
    // An empty range (a zero-width parent, an empty list) has no value to draw from; min keeps
    // callers inside what they asked for instead of a wrapped remainder far outside it.
    if (max < min) return min;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min + 1);
    uint32_t r = draw32();
    // A span of 2^32 (the whole int range) wraps to 0: every draw is then already in range.
    uint32_t offset = span == 0 ? r : r % span;
    return static_cast<int>(static_cast<int64_t>(min) + offset);
}

int Nkrandom::randomfromzero(int n) { return random(0, n - 1); }

int Nkrandom::random_weighted(const std::map<int, int>& weights) {
    double total = 0;
    for (const auto& [outcome, weight] : weights) total += weight;
    double x = draw32() / 4294967296.0 * total;
    long long running = 0;
    for (const auto& [outcome, weight] : weights) {
        running += weight;
        if (x < static_cast<double>(running)) return outcome;
    }
    return -1;
}

bool Nkrandom::randompartoutof(int part, int whole) { return random_weighted({{1, part}, {2, whole - part}}) == 1; }

std::minstd_rand& Nkrandom::randomengine() {
    static std::minstd_rand engine(initialseed());
    return engine;
}

void Nkrandom::setsourcefortesting(std::function<uint32_t()> source) { replacedsource() = std::move(source); }

void Nkrandom::seedforrepeatablerun(uint32_t seed) {
    uint32_t engineseed = seed % 2147483647u;
    randomengine().seed(engineseed == 0 ? 1 : engineseed);
    auto draws = std::make_shared<std::mt19937>(seed);
    replacedsource() = [draws] { return static_cast<uint32_t>((*draws)()); };
}

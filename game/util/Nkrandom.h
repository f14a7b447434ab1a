// The game's random draws.
//
// Draws that decide outcomes (items, coin values, gacha, missions) take one unsigned 32-bit
// number from the platform's cryptographic source per draw; shuffles and other uniform integer
// draws use one process-wide minimal-standard engine. Both can be replaced: tests install a
// scripted source, and a repeatable run (`--seed`) seeds both.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>

class Nkrandom {
public:
    // min + (r mod (max - min + 1)), both ends included; the modulo bias is accepted. An empty
    // range (max < min) gives min without a draw.
    static int random(int min, int max);
    // random(0, n - 1); 0 for n < 1.
    static int randomfromzero(int n);
    // Picks an outcome with probability weight / total: x = r / 2^32 * total, then the first key,
    // in ascending order, whose running sum of weights exceeds x. -1 when nothing can be chosen
    // (an empty map, or every weight 0).
    static int random_weighted(const std::map<int, int>& weights);
    // True with probability part / whole.
    static bool randompartoutof(int part, int whole);

    // The engine for shuffles (std::shuffle(begin, end, Nkrandom::randomengine())).
    static std::minstd_rand& randomengine();

    // One draw of the cryptographic source (or of what replaced it).
    static uint32_t draw32();

    // Replaces the cryptographic source; an empty function restores it. Tests only.
    static void setsourcefortesting(std::function<uint32_t()> source);
    // Makes every random source repeatable: the engine is seeded with `seed` and the draws come
    // from a second engine seeded from it. For --seed runs and benchmarks.
    static void seedforrepeatablerun(uint32_t seed);
};

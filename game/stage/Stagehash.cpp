// Stagehash: the stage's state as one number, FNV-1a over what a divergence shows first.
#include "game/stage/Stagehash.h"

#include <cmath>

#include "game/stage/SceneGame.h"
#include "game/stage/Streakcoin.h"

namespace {

// Start value of the running hash. Numbers can only be compared between runs that use the same two
// constants and the same order of mixing.
constexpr uint64_t kOffset = 1469598103934665603ull;
constexpr uint64_t kPrime = 1099511628211ull;

// The eight bytes of `v`, low first.
void mix(uint64_t& hash, int64_t v) {
    // Byte by byte, so 258 goes in as 2, then 1, then six zeros, and the result doesn't depend on
    // the machine's byte order.
    for (int k = 0; k < 8; ++k) {
        hash ^= static_cast<uint64_t>(v >> (8 * k)) & 0xff;
        hash *= kPrime;
    }
}

uint64_t coinsfrom(uint64_t hash, SceneGame* stage) {
    for (const kivo::RefPtr<kivo::Node>& child : stage->stagenode()->getChildren()) {
        auto* coin = dynamic_cast<Streakcoin*>(child.get());
        if (!coin) continue;
        mix(hash, coin->value());
        mix(hash, std::llround(coin->getPositionX() * 100));
        mix(hash, std::llround(coin->getPositionY() * 100));
    }
    return hash;
}

}  // namespace

uint64_t Stagehash::coins(SceneGame* stage) { return coinsfrom(kOffset, stage); }

uint64_t Stagehash::play(SceneGame* stage) {
    uint64_t hash = coinsfrom(kOffset, stage);
    const Tinksession& session = stage->session();
    mix(hash, static_cast<int64_t>(session.state()));
    mix(hash, session.score());
    // Widened before the scaling, so the multiplication adds no float rounding: 59.5 seconds goes
    // in as 59500000.
    mix(hash, std::llround(static_cast<double>(session.currentremainingseconds()) * 1e6));
    return hash;
}

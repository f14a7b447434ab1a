/*
 * Replaces the random source with scripted 32-bit draws, so that each expected result can be
 * worked out by hand from the draw. The source is shared by the whole process, and a small guard
 * object installs it and takes it away again. The tests cover uniform ranges, empty ranges,
 * weighted maps and odds, and finally that seeding makes runs repeat.
 */
#include "game/util/Nkrandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Replays the given 32-bit draws in order, then repeats the last one.
class ScriptedSource {
public:
    explicit ScriptedSource(std::vector<uint32_t> draws) : _draws(std::move(draws)) {
        // The installed function holds a pointer to this object, so the object must stay alive and
        // in place until its destructor removes the source.
        Nkrandom::setsourcefortesting([this] {
            // The index stops at the last draw. At least one draw is required, because with an
            // empty list size() - 1 wraps around and the read is out of bounds.
            uint32_t v = _draws[std::min(_next, _draws.size() - 1)];
            ++_next;
            return v;
        });
    }
    ~ScriptedSource() { Nkrandom::setsourcefortesting(nullptr); }

private:
    std::vector<uint32_t> _draws;
    size_t _next = 0;
};

constexpr uint32_t kMax = 0xFFFFFFFFu;

}  // namespace

TEST(Nkrandom, UniformDrawsTakeTheRemainder) {
    struct Case {
        uint32_t draw;
        int min, max, expected;
    };
    // The result is min plus the draw modulo the number of values: 17 in 0..9 gives 7, and
    // 4294967295 in -5..-1 gives -5 + 0. The last row spans 2^32 values, a count that does not fit
    // in 32 bits.
    const Case cases[] = {
        {0, 3, 3, 3},    {kMax, 3, 3, 3}, {7, 0, 9, 7},       {17, 0, 9, 7},
        {kMax, 0, 9, 5}, {2, -2, 2, 0},   {kMax, -5, -1, -5}, {kMax, INT32_MIN, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        ScriptedSource source({c.draw});
        EXPECT_EQ(Nkrandom::random(c.min, c.max), c.expected) << c.draw << " in " << c.min << ".." << c.max;
    }
    ScriptedSource source({kMax});
    EXPECT_EQ(Nkrandom::randomfromzero(1), 0);
}

TEST(Nkrandom, AnEmptyRangeGivesItsStart) {
    // Draws that would land far outside a wrapped span.
    for (uint32_t draw : {0u, 7u, 0x80000000u, kMax}) {
        ScriptedSource source({draw});
        EXPECT_EQ(Nkrandom::random(-11, -16), -11) << draw;
        EXPECT_EQ(Nkrandom::random(5, 4), 5) << draw;
        EXPECT_EQ(Nkrandom::random(INT32_MAX, INT32_MIN), INT32_MAX) << draw;
        EXPECT_EQ(Nkrandom::randomfromzero(0), 0) << draw;
        EXPECT_EQ(Nkrandom::randomfromzero(-3), 0) << draw;
    }
}

TEST(Nkrandom, WeightedDrawWalksKeysInOrder) {
    struct Case {
        std::map<int, int> weights;
        uint32_t draw;
        int expected;
    };
    // Keys with weight 0 are never picked, and an empty map or a total of 0 gives -1. In the last
    // row the map sorts its keys, so draw 0 lands on 3 although 9 is written first.
    const Case cases[] = {
        {{{5, 0}, {7, 3}}, 0, 7},
        {{{5, 0}, {7, 3}}, kMax, 7},
        {{}, 12345, -1},
        {{{1, 0}, {2, 0}}, 0, -1},
        // total 4: x = r / 2^32 * 4; [0,1) -> 1, [1,4) -> 2.
        {{{1, 1}, {2, 3}}, 0x3FFFFFFFu, 1},
        {{{1, 1}, {2, 3}}, 0x40000000u, 2},
        {{{9, 1}, {3, 1}}, 0, 3},
    };
    for (const Case& c : cases) {
        ScriptedSource source({c.draw});
        EXPECT_EQ(Nkrandom::random_weighted(c.weights), c.expected) << c.draw;
    }
}

TEST(Nkrandom, PartOutOfWholeAtItsEdges) {
    // 1 of 32: true exactly for draws below 2^32 / 32 = 0x08000000.
    struct Case {
        int part, whole;
        uint32_t draw;
        bool expected;
    };
    // For 2 of 5 the limit is 2^32 * 0.4, about 0x66666666, and the two draws lie one on either
    // side. 100 of 100 holds even for the highest draw, 0 of 100 not even for the lowest.
    const Case cases[] = {
        {1, 32, 0x07FFFFFFu, true}, {1, 32, 0x08000000u, false}, {100, 100, kMax, true},
        {0, 100, 0, false},         {2, 5, 0x66666665u, true},   {2, 5, 0x66666667u, false},
    };
    for (const Case& c : cases) {
        ScriptedSource source({c.draw});
        EXPECT_EQ(Nkrandom::randompartoutof(c.part, c.whole), c.expected) << c.part << "/" << c.whole;
    }
}

TEST(Nkrandom, RepeatableRunsRepeat) {
    auto run = [] {
        Nkrandom::seedforrepeatablerun(42);
        std::vector<int> draws;
        for (int i = 0; i < 5; ++i) draws.push_back(Nkrandom::random(0, 1000));
        // A draw straight from the engine shows that the seed reaches callers who use the engine
        // themselves, not just random().
        draws.push_back(static_cast<int>(Nkrandom::randomengine()()));
        return draws;
    };
    EXPECT_EQ(run(), run());
    Nkrandom::setsourcefortesting(nullptr);
}

// Skillrules: the skill table and the level-scaled numbers, apart from the stage so tests
// check them without a scene.
#include "game/stage/Skillrules.h"

#include <algorithm>
#include <array>

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const Skillrules::Skill_row& Skillrules::row(int skill) {
    // One row per skill, 1 to 19.
    static const std::array<Skill_row, 19> rows = {{
        {Intro::Intro_bomb, 1, "1", Markends::Markends_after2s, true},          // 1 blast
        {Intro::Intro_clock, 2, "2", Markends::Markends_after2s, true},         // 2 time
        {Intro::Intro_scoreup, 3, "3", Markends::Markends_witheffect, true},    // 3 extra score
        {Intro::Intro_popcorn, 4, "4", Markends::Markends_after2s, true},       // 4 splits
        {Intro::Intro_bird, 5, "5", Markends::Markends_after2s, false},         // 5 1 yen
        {Intro::Intro_bird, 5, "5", Markends::Markends_after2s, false},         // 6 5 yen
        {Intro::Intro_bird, 5, "5", Markends::Markends_after2s, false},         // 7 10 yen
        {Intro::Intro_bird, 5, "5", Markends::Markends_after2s, false},         // 8 50 yen
        {Intro::Intro_bird, 5, "5", Markends::Markends_after2s, false},         // 9 100 yen
        {Intro::Intro_bird, 5, "5", Markends::Markends_after2s, false},         // 10 500 yen
        {Intro::Intro_stick, 11, "11", Markends::Markends_witheffect, false},   // 11 stick from below
        {Intro::Intro_stick, 11, "11", Markends::Markends_witheffect, false},   // 12 stick from the side
        {Intro::Intro_stick, 11, "11", Markends::Markends_after2s, false},      // 13 centre blast
        {Intro::Intro_stick, 11, "11", Markends::Markends_after2s, false},      // 14 vertical band
        {Intro::Intro_stick, 11, "11", Markends::Markends_after2s, false},      // 15 diagonals
        {Intro::Intro_none, 0, "", Markends::Markends_atonce, true},            // 16 (carried by no my-coin)
        {Intro::Intro_none, 0, "", Markends::Markends_atonce, true},            // 17 (carried by no my-coin)
        {Intro::Intro_stick, 11, "11", Markends::Markends_after2s, true},       // 18 random
        {Intro::Intro_whistle, 19, "19", Markends::Markends_witheffect, true},  // 19 gathering
    }};
    // rows[15] is the row of skill 16. The test also keeps skill - 1 inside the 19 entries: a 0
    // would become a huge index in the cast to size_t.
    if (skill < 1 || skill > 19) return rows[15];
    return rows[static_cast<size_t>(skill - 1)];
}

int Skillrules::splitcount(int candidates, int level) {
    // The share is 25 % at level 30 and loses 0.65 for each level below, so level 1 has 6.15 %. Of
    // 40 candidates that is 2.46, cut to 2; of 10 it is 0.615, cut to 0 and raised to 1. Zero
    // candidates also give 1, so the result can exceed the candidates.
    float percent = 25 - 0.65f * static_cast<float>(30 - level);
    return std::max(1, static_cast<int>(static_cast<float>(candidates) * percent / 100));
}

// Level 1 falls through to 0, the same answer as level 30; keptcount therefore settles level 1
// before it asks here.
int Skillrules::removecountforskill5to10and19forlevelabove1(int level) {
    if (level == 2) return 5;
    if (level >= 3 && level <= 6) return 4;
    if (level >= 7 && level <= 14) return 3;
    if (level >= 15 && level <= 21) return 2;
    if (level >= 22 && level <= 29) return 1;
    return 0;
}

int Skillrules::keptcount(int count, int level) {
    if (count < 1) return 0;
    if (level == 1) return 1;
    // Six coins at level 5 give 6 - 4 = 2; three coins give -1, raised to 1.
    return std::max(1, count - removecountforskill5to10and19forlevelabove1(level));
}

int Skillrules::valueremovedbyskill(int skill) {
    static const int values[] = {1, 5, 10, 50, 100, 500};
    // The values stand in the order of the skill numbers, starting at Skill_remove1; the range
    // test keeps the index inside the table.
    return skill >= Skill::Skill_remove1 && skill <= Skill::Skill_remove500 ? values[skill - Skill::Skill_remove1] : 0;
}

int Skillrules::randomremovecount(int count, int level) {
    if (count < 1) return 0;
    // 31 coins at level 15 give 30 / 30 * 15 + 1 = 16. At level 40 the sum is 41, which the clamp
    // cuts to the 31 there are.
    int n = static_cast<int>(static_cast<float>(count - 1) / 30 * static_cast<float>(level) + 1);
    return std::clamp(n, 0, count);
}

const std::map<int, int>& Skillrules::gatherweights() {
    // The weights add up to 100 with all six values on the stage; with just 1 and 500 there, the
    // sum is 35.
    static const std::map<int, int> weights = {{1, 5}, {5, 10}, {10, 20}, {50, 15}, {100, 20}, {500, 30}};
    return weights;
}

bool Skillrules::cutinisrightformycoin(int mycoin) {
    static const int right[] = {1, 3, 4, 5, 6, 10, 11, 12, 15, 40, 61, 64, 78, 85, 86};
    return std::find(std::begin(right), std::end(right), mycoin) != std::end(right);
}

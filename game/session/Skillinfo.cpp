/*
 * Answers questions about a skill from a constant table and two special rules. Text and sound go
 * through rowforskill(), so a number outside the table gets a fallback from the caller; the mark
 * number is computed without the table.
 */
#include "game/session/Skillinfo.h"

#include <array>

namespace {

struct Skillrow {
    const char* description;
    const char* soundname;
};

// Indexed by skill number - 1.
constexpr std::array<Skillrow, 19> skilltable{{
    {"マイコイン周辺のコインを消去しま〜す。", "dooooon0"},
    {"制限時間が延長されるよ。", "yoisho1"},
    {"一定時間、いつもより得点が多くなるよ。", "yoisho1"},
    {"画面内のコインを何枚か両替しま〜す。", "ha_gimon1"},
    {"1円玉を何枚か消去しちゃいます。", "fu0"},
    {"5円玉を何枚か消去しちゃいます。", "fu0"},
    {"10円玉を何枚か消去しちゃいます。", "fu0"},
    {"50円玉を何枚か消去しちゃいます。", "fu0"},
    {"100円玉を何枚か消去しちゃいます。", "fu0"},
    {"500円玉を何枚か消去しちゃいます。", "fu0"},
    {"下からコインを何枚か消去しちゃいます。", "babaaaaan"},
    {"横からコインを何枚か消去しちゃいます。", "babaaaaan"},
    {"中央のコインを何枚か消去しちゃいます。", "babaaaaan"},
    {"コインを上下にクロスし何枚か消去します。", "babaaaaan"},
    {"コインを斜めにクロスし何枚か消去します。", "babaaaaan"},
    {"?", "babaaaaan"},
    {"?", "babaaaaan"},
    {"ランダムにコインを何枚か消去します。", "babaaaaan"},
    {"1種類のコインを何枚か下に集めるよ。", "whistle"},
}};

// The upper bound comes from the table's size, so a row added at the end is found without a change
// here.
const Skillrow* rowforskill(Skill skill) {
    int n = static_cast<int>(skill);
    if (n < 1 || n > static_cast<int>(skilltable.size())) return nullptr;
    return &skilltable[static_cast<size_t>(n - 1)];
}

}  // namespace

std::string Skillinfo::descriptionForSkill(Skill skill) {
    const Skillrow* row = rowforskill(skill);
    return row ? row->description : "?";
}

int Skillinfo::marknumberforskill(Skill skill) {
    int n = static_cast<int>(skill);
    // 14 gives 11, while 10 and 19 stay as they are. A number outside the table also passes
    // through unchanged.
    return n >= 11 && n <= 18 ? 11 : n;
}

std::string Skillinfo::soundnameforskill(Skill skill, int mycoinlevel) {
    // Tested before the table, so from level 30 on even a number without a row gets the cheer.
    if (mycoinlevel >= 30) return "tob_happy1";
    const Skillrow* row = rowforskill(skill);
    // A number outside the table has no voice of its own; the sweeps' sound is the neutral one.
    return row ? row->soundname : "babaaaaan";
}

std::string Skillinfo::soundfileforskill(Skill skill, int mycoinlevel) {
    return "skill-" + soundnameforskill(skill, mycoinlevel) + ".ogg";
}

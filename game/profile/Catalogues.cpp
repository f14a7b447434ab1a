/*
 * Answers what a coin is worth, how rare it is, what it is called and how likely it is drawn, from
 * tables compiled into the program. My-coins have a row each, while collector coins have only a
 * rarity, from which value, weight and one title part follow. Lookups by index test the range
 * before they touch a table. Each weight map is built once from the single-coin weights, and the
 * collector coins' draw hands its map to Nkrandom.
 */
#include "game/profile/Catalogues.h"

#include <array>

#include "game/util/Nkrandom.h"

namespace {

// The row's position is its key: coin n stands at n - 1, so a row inserted in the middle would
// renumber the coins after it.
struct Mycoinrow {
    int skill;
    int maxlevel;
    int rarity;
};

// Skill, maximum level, rarity of my-coins 1..94.
constexpr std::array<Mycoinrow, 94> mycoinrows = {{
    {19, 25, 3},  // 1
    {10, 20, 3},  // 2
    {1, 30, 4},   // 3
    {9, 25, 3},   // 4
    {1, 15, 3},   // 5
    {18, 20, 3},  // 6
    {2, 30, 4},   // 7
    {7, 25, 3},   // 8
    {6, 20, 3},   // 9
    {11, 30, 3},  // 10
    {8, 20, 3},   // 11
    {6, 15, 3},   // 12
    {5, 25, 3},   // 13
    {15, 20, 3},  // 14
    {11, 25, 3},  // 15
    {8, 30, 3},   // 16
    {14, 30, 3},  // 17
    {8, 10, 1},   // 18
    {4, 15, 2},   // 19
    {3, 20, 2},   // 20
    {18, 15, 1},  // 21
    {5, 10, 1},   // 22
    {2, 15, 2},   // 23
    {1, 20, 2},   // 24
    {5, 15, 2},   // 25
    {6, 20, 2},   // 26
    {12, 20, 3},  // 27
    {19, 15, 1},  // 28
    {9, 30, 3},   // 29
    {7, 15, 2},   // 30
    {8, 20, 2},   // 31
    {9, 15, 2},   // 32
    {6, 10, 1},   // 33
    {8, 15, 1},   // 34
    {6, 20, 2},   // 35
    {10, 15, 2},  // 36
    {7, 10, 1},   // 37
    {5, 20, 2},   // 38
    {13, 15, 1},  // 39
    {3, 30, 4},   // 40
    {12, 10, 1},  // 41
    {4, 30, 4},   // 42
    {8, 15, 2},   // 43
    {7, 20, 2},   // 44
    {13, 20, 3},  // 45
    {9, 15, 1},   // 46
    {10, 15, 2},  // 47
    {5, 30, 4},   // 48
    {12, 10, 1},  // 49
    {10, 15, 1},  // 50
    {14, 10, 1},  // 51
    {5, 20, 2},   // 52
    {10, 30, 3},  // 53
    {9, 15, 2},   // 54
    {11, 15, 1},  // 55
    {1, 20, 2},   // 56
    {3, 10, 1},   // 57
    {6, 15, 2},   // 58
    {9, 20, 2},   // 59
    {7, 15, 2},   // 60
    {12, 30, 3},  // 61
    {7, 15, 1},   // 62
    {9, 10, 1},   // 63
    {12, 15, 3},  // 64
    {11, 20, 2},  // 65
    {8, 15, 2},   // 66
    {19, 20, 2},  // 67
    {12, 15, 1},  // 68
    {19, 10, 1},  // 69
    {2, 15, 1},   // 70
    {7, 10, 1},   // 71
    {19, 15, 2},  // 72
    {1, 20, 2},   // 73
    {13, 15, 1},  // 74
    {10, 15, 2},  // 75
    {9, 10, 1},   // 76
    {11, 15, 1},  // 77
    {6, 30, 4},   // 78
    {15, 20, 2},  // 79
    {15, 30, 3},  // 80
    {7, 30, 4},   // 81
    {14, 20, 3},  // 82
    {18, 30, 3},  // 83
    {19, 15, 2},  // 84
    {13, 30, 3},  // 85
    {19, 30, 3},  // 86
    {4, 10, 1},   // 87
    {14, 15, 1},  // 88
    {1, 10, 1},   // 89
    {15, 15, 1},  // 90
    {11, 20, 2},  // 91
    {12, 15, 2},  // 92
    {13, 20, 2},  // 93
    {14, 15, 2},  // 94
}};

// Relative weights, not percentages: with a total of 6915, a rarity 1 coin has 100 chances in
// 6915, about 1.4 %, and a rarity 4 coin 30, about 0.4 %. A rarity outside 1..4 weighs nothing.
int weightforrarity(int rarity) {
    switch (rarity) {
        case 1: return 100;
        case 2: return 75;
        case 3: return 55;
        case 4: return 30;
        default: return 0;
    }
}

// Titles are composed from a product line and a flavour; the two list lengths are coprime, so
// every coin of the catalogue gets its own pair.
const std::array<const char*, 10> mycoinlines = {
    "ころころチョコ", "ぷちクッキー", "きらきらキャンディ", "まるまるおせんべい", "ふわふわマシュマロ",
    "さくさくポテト", "もちもちグミ", "ぱりぱりスナック",   "とろとろプリン",     "しゅわしゅわラムネ",
};
// Ten lines and eleven flavours give 110 pairs before one repeats, enough for 94 coins. A twelfth
// flavour would break this: 10 and 12 repeat after 60, and coin 61 would bear the titles of coin
// 1.
const std::array<const char*, 11> mycoinflavours = {
    "いちご味", "ミルク味", "抹茶味",       "バナナ味", "メロン味", "レモン味",
    "ぶどう味", "しお味",   "キャラメル味", "ソーダ味", "もも味",
};

// Twelve lines with thirteen flavours last for 156 coins, so the 147 here stay distinct.
const std::array<const char*, 12> collectlines = {
    "ハッピーチップス", "ドリームビスケット", "ミラクルドロップス", "スターワッフル",
    "ムーンウエハース", "サニーポップコーン", "ぽかぽかココア",     "ひんやりアイス",
    "にこにこドーナツ", "わくわくパイ",       "のびのびガム",       "るんるんゼリー",
};
const std::array<const char*, 13> collectflavours = {
    "プレーン",   "チーズ",     "チョコ",   "いちご", "はちみつ", "ココナッツ", "オレンジ",
    "ヨーグルト", "アーモンド", "コーヒー", "りんご", "さくら",   "ピーチ",
};

// Gives 29 coins rarity 4 (the first 18 and the 11 listed), 7 rarity 3, 7 rarity 2 and the other
// 104 rarity 1. It does not check the range: an index outside the catalogue would pass for a
// common coin, so callers test isindex first.
int collectrarity(int index) {
    switch (index) {
        case 30:
        case 38:
        case 82:
        case 95:
        case 111:
        case 113:
        case 118:
        case 134:
        case 137:
        case 140:
        case 142: return 4;
        case 28:
        case 58:
        case 69:
        case 90:
        case 93:
        case 110:
        case 132: return 3;
        case 50:
        case 62:
        case 98:
        case 119:
        case 138:
        case 139:
        case 143: return 2;
        // A coin added without a case of its own lands here and becomes a common one.
        default: return index >= 1 && index <= 18 ? 4 : 1;
    }
}

}  // namespace

namespace Mycoincatalogue {

// Guards the index - 1 accesses below; `last` must therefore not exceed the number of rows.
bool isindex(int index) { return index >= first && index <= last; }
int skill(int index) { return isindex(index) ? mycoinrows[index - 1].skill : 1; }
int maxlevel(int index) { return isindex(index) ? mycoinrows[index - 1].maxlevel : 1; }
int rarity(int index) { return isindex(index) ? mycoinrows[index - 1].rarity : 1; }
// An unknown index weighs 0, unlike the fallback of 1 above, so it adds no chance to a draw.
int drawweight(int index) { return isindex(index) ? weightforrarity(mycoinrows[index - 1].rarity) : 0; }

// Built on the first call and kept until the program ends, so the reference stays valid and later
// calls cost nothing.
const std::map<int, int>& drawweights() {
    static const std::map<int, int> weights = [] {
        std::map<int, int> out;
        for (int index = first; index <= last; ++index) out[index] = drawweight(index);
        return out;
    }();
    return weights;
}

// Lines and flavours advance together and wrap separately: coin 12 takes line (11 % 10) = 1, the
// second, and flavour (11 % 11) = 0, the first.
std::string title1(int index) { return isindex(index) ? mycoinlines[(index - 1) % mycoinlines.size()] : "?"; }
std::string title2(int index) { return isindex(index) ? mycoinflavours[(index - 1) % mycoinflavours.size()] : "?"; }
// Every eighth coin (8, 16, … 88) carries the limited-time label, eleven in all; the others answer
// "", which is distinct from the "?" of a bad index.
std::string title3(int index) {
    if (!isindex(index)) return "?";
    return index % 8 == 0 ? "期間限定" : "";
}

}  // namespace Mycoincatalogue

namespace Collectcoincatalogue {

bool isindex(int index) { return index >= first && index <= last; }
int rarity(int index) { return isindex(index) ? collectrarity(index) : 1; }

// Runs against the draw weight: coin 30, rarity 4, pays 1000 with weight 3, while coin 29, rarity
// 1, pays 300 with weight 100.
int value(int index) {
    if (!isindex(index)) return 0;
    switch (collectrarity(index)) {
        case 4: return 1000;
        case 3: return 750;
        case 2: return 500;
        default: return 300;
    }
}

// The 29 coins of rarity 4 together weigh 87 of 10,837, so about one draw in 125 yields any of
// them. Changing a weight or a coin's rarity shifts the odds of all the others, as the total moves
// too.
int drawweight(int index) {
    if (!isindex(index)) return 0;
    switch (collectrarity(index)) {
        case 4: return 3;
        case 3: return 15;
        case 2: return 35;
        default: return 100;
    }
}

const std::map<int, int>& drawweights() {
    static const std::map<int, int> weights = [] {
        std::map<int, int> out;
        for (int index = first; index <= last; ++index) out[index] = drawweight(index);
        return out;
    }();
    return weights;
}

int draw() { return Nkrandom::random_weighted(drawweights()); }

// A new list on each call, which the caller may shuffle or shorten freely.
std::vector<int> indexes() {
    std::vector<int> all;
    for (int index = first; index <= last; ++index) all.push_back(index);
    return all;
}

std::string title1(int index) { return isindex(index) ? collectlines[(index - 1) % collectlines.size()] : "?"; }
std::string title2(int index) { return isindex(index) ? collectflavours[(index - 1) % collectflavours.size()] : "?"; }
// Follows the rarity, so a coin moved to or from rarity 4 gains or loses the special label by
// itself.
std::string title3(int index) {
    if (!isindex(index)) return "?";
    return collectrarity(index) == 4 ? "スペシャル" : "";
}

}  // namespace Collectcoincatalogue

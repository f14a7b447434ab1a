/*
 * Judges one finished game against the player's current stage of a sixty-stage rally and pays the
 * prize when the stage's condition holds. A constant table gives each stage its text, condition
 * and prizes, and all lookups go through it with the stage number less one. The check and the
 * prize lookup are free of side effects, so they can be asked about any stage. Only the last
 * function touches the user: it reads the stored stage, has the result judged, then pays and moves
 * to the next stage inside one profile change.
 */
#include "game/profile/Stamprally1rules.h"

#include <array>
#include <unordered_map>

#include "game/profile/Resultofgame.h"
#include "game/profile/User.h"

namespace {

// What a stage of stamp rally 1 asks of one game.
enum class Need {
    chainexactly,        // a chain of exactly n coins
    chainatleast,        // a chain of n or more
    coinsatleast,        // n or more coins cleared, all values
    valueatleast,        // n or more coins of `value` yen
    scoreatleast,        // final score n or more
    skillusesatleast,    // n or more my-coin skill uses
    itemused,            // any item selected
    extendedtime,        // extended time entered
    reverseconversions,  // n or more reverse conversions
};

// `n` is the threshold for `need`, though itemused and extendedtime are judged without it. `value`
// is a yen value that only valueatleast reads, and 0 elsewhere. The last three fields are the
// prizes for clearing the stage.
struct Stagerow {
    const char* text;
    Need need;
    int n;
    int value;
    int coins;
    int candies;
    int livespaid;
};

// The position is the stage number, and the profile stores that number, so inserting or reordering
// rows changes the mission a player is on. The seventh row, for example, is stage 7: at least 4
// coins of 500 yen, paying 10000 coins.
const std::array<Stagerow, 60> stagerows = {{
    {"硬貨を4枚つなげて消そう！", Need::chainexactly, 4, 0, 0, 0, 2},
    {"硬貨を50枚以上消そう！", Need::coinsatleast, 50, 0, 20000, 0, 0},
    {"スコア5,000円を超えよう！", Need::scoreatleast, 5000, 0, 5000, 0, 0},
    {"硬貨を5枚つなげて消そう！", Need::chainexactly, 5, 0, 0, 2, 0},
    {"スコア10,000円を超えよう！", Need::scoreatleast, 10000, 0, 10000, 0, 0},
    {"硬貨を6枚つなげて消そう！", Need::chainexactly, 6, 0, 0, 0, 3},
    {"500円玉を4枚消そう！", Need::valueatleast, 4, 500, 10000, 0, 0},
    {"硬貨を77枚以上消そう！", Need::coinsatleast, 77, 0, 0, 0, 2},
    {"マイコインのスキルを1回以上発動しよう！", Need::skillusesatleast, 1, 0, 5000, 0, 0},
    {"硬貨を150枚以上消そう！", Need::coinsatleast, 150, 0, 0, 1, 0},
    {"500円玉を5枚以上消そう！", Need::valueatleast, 5, 500, 0, 0, 1},
    {"1円玉を10枚以上消そう！", Need::valueatleast, 10, 1, 5000, 0, 0},
    {"アイテムを使おう！", Need::itemused, 1, 0, 3000, 0, 0},
    {"延長戦に突入しよう！", Need::extendedtime, 1, 0, 0, 1, 0},
    {"5円玉を20枚以上消そう！", Need::valueatleast, 20, 5, 5000, 0, 0},
    {"スコア20,000円を超えよう！", Need::scoreatleast, 20000, 0, 20000, 0, 0},
    {"マイコインのスキルを2回以上発動しよう！", Need::skillusesatleast, 2, 0, 5000, 0, 0},
    {"硬貨を7枚つなげて消そう！", Need::chainexactly, 7, 0, 0, 0, 2},
    {"硬貨を88枚以上消そう！", Need::coinsatleast, 88, 0, 0, 1, 0},
    {"5円玉を30枚以上消そう！", Need::valueatleast, 30, 5, 1000, 0, 0},
    {"硬貨を99枚以上消そう！", Need::coinsatleast, 99, 0, 0, 0, 1},
    {"硬貨を8枚つなげて消そう！", Need::chainexactly, 8, 0, 5000, 0, 0},
    {"5円玉を33枚以上消そう！", Need::valueatleast, 33, 5, 2000, 0, 0},
    {"硬貨を111枚以上消そう！", Need::coinsatleast, 111, 0, 0, 1, 0},
    {"10円玉を30枚以上消そう！", Need::valueatleast, 30, 10, 2000, 0, 0},
    {"両替を2回以上しよう！", Need::reverseconversions, 2, 0, 1000, 0, 0},
    {"スコア25,000円を超えよう！", Need::scoreatleast, 25000, 0, 25000, 0, 0},
    {"100円玉を10枚以上消そう！", Need::valueatleast, 10, 100, 2000, 0, 0},
    {"硬貨を9枚以上つなげて消そう！", Need::chainatleast, 9, 0, 0, 0, 1},
    {"スコア30,000円を超えよう！", Need::scoreatleast, 30000, 0, 30000, 0, 0},
    {"100円玉を15枚以上消そう！", Need::valueatleast, 15, 100, 2000, 0, 0},
    {"10円玉を50枚以上消そう！", Need::valueatleast, 50, 10, 10000, 0, 0},
    {"マイコインのスキルを3回以上発動しよう！", Need::skillusesatleast, 3, 0, 1000, 0, 0},
    {"硬貨を11枚以上つなげて消そう！", Need::chainatleast, 11, 0, 0, 0, 2},
    {"硬貨を120枚以上消そう！", Need::coinsatleast, 120, 0, 0, 3, 0},
    {"硬貨を10枚以上つなげて消そう！", Need::chainatleast, 10, 0, 0, 0, 2},
    {"1円玉を15枚以上消そう！", Need::valueatleast, 15, 1, 0, 1, 0},
    {"100円玉を20枚以上消そう！", Need::valueatleast, 20, 100, 5000, 0, 0},
    {"硬貨を12枚以上つなげて消そう！", Need::chainatleast, 12, 0, 0, 0, 2},
    {"硬貨を130枚以上消そう！", Need::coinsatleast, 130, 0, 0, 3, 0},
    {"硬貨を13枚以上つなげて消そう！", Need::chainatleast, 13, 0, 0, 0, 2},
    {"1円玉を20枚以上消そう！", Need::valueatleast, 20, 1, 0, 0, 2},
    {"スコア40,000円を超えよう！", Need::scoreatleast, 40000, 0, 5000, 0, 0},
    {"100円玉を25枚以上消そう！", Need::valueatleast, 25, 100, 3000, 0, 0},
    {"50円玉を10枚以上消そう！", Need::valueatleast, 10, 50, 2000, 0, 0},
    {"50円玉を20枚以上消そう！", Need::valueatleast, 20, 50, 3000, 0, 0},
    {"スコア50,000円を超えよう！", Need::scoreatleast, 50000, 0, 0, 0, 3},
    {"マイコインのスキルを3回以上発動しよう！", Need::skillusesatleast, 3, 0, 3000, 0, 0},
    {"硬貨を150枚以上消そう！", Need::coinsatleast, 150, 0, 0, 3, 0},
    {"スコア55,555円を超えよう！", Need::scoreatleast, 55555, 0, 0, 0, 5},
    {"500円玉を7枚以上消そう！", Need::valueatleast, 7, 500, 5000, 0, 0},
    {"硬貨を170枚以上消そう！", Need::coinsatleast, 170, 0, 0, 3, 0},
    {"スコア60,000円を超えよう！", Need::scoreatleast, 60000, 0, 0, 0, 2},
    {"硬貨を15枚以上つなげて消そう！", Need::chainatleast, 15, 0, 5000, 0, 0},
    {"スコア70,000円を超えよう！", Need::scoreatleast, 70000, 0, 0, 0, 2},
    {"500円玉を10枚以上消そう！", Need::valueatleast, 10, 500, 0, 1, 0},
    {"硬貨を200枚以上消そう！", Need::coinsatleast, 200, 0, 0, 0, 5},
    {"500円玉を12枚以上消そう！", Need::valueatleast, 12, 500, 0, 5, 0},
    {"スコア77,777円を超えよう！", Need::scoreatleast, 77777, 0, 99999, 0, 0},
    {"スコア111,111円を超えよう！", Need::scoreatleast, 111111, 0, 0, 0, 10},
}};

// Compares the declared size, not the rows written out: with too few rows the array would end in
// zeroed ones whose text is null. Adding a stage means changing the row list, the array size and
// stagecount together.
static_assert(stagerows.size() == Stamprally1rules::stagecount);

// A value missing from the map counts as 0; the map is const, so operator[] could not be used
// here.
int countof(const std::unordered_map<int, int>& counts, int key) {
    auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
}

}  // namespace

std::string Stamprally1rules::textForStage(int stage) {
    // Stage 61 is what is stored after the sixtieth mission is cleared, so it has no text to show.
    // Other numbers outside 1 to 60 give "?".
    if (stage == stagecount + 1) return "";
    if (stage < 1 || stage > stagecount) return "?";
    return stagerows[stage - 1].text;
}

// A stage outside 1 to 60 gets the result of noprizes unchanged, so asking for stage 61 is
// allowed.
Prizes Stamprally1rules::prizesforstage(int stage) {
    Prizes prizes = noprizes();
    if (stage >= 1 && stage <= stagecount) {
        const Stagerow& row = stagerows[stage - 1];
        prizes[Userproperty::coins] = row.coins;
        prizes[Userproperty::candies] = row.candies;
        prizes[Userproperty::livespaid] = row.livespaid;
    }
    return prizes;
}

bool Stamprally1rules::wouldcompletecurrentstamprallymissionwithresultofgame(const Resultofgame& result, int stage) {
    // Must come before the lookup, since stage 0 or 61 would index outside the table.
    if (stage < 1 || stage > stagecount) return false;
    const Stagerow& row = stagerows[stage - 1];
    switch (row.need) {
        case Need::chainexactly: {
            // Only a release with exactly this length counts: for stage 1, which asks for 4, a
            // chain of 5 does not help.
            auto found = result.streakcounts.find(row.n);
            return found != result.streakcounts.end() && found->second >= 1;
        }
        case Need::chainatleast:
            // Any long enough length will do. For stage 29, which asks for 9 or more, streakcounts
            // of {4: 3, 11: 1} passes through the 11. The test on the count ignores lengths
            // entered with zero releases.
            for (const auto& [length, count] : result.streakcounts) {
                if (length >= row.n && count >= 1) return true;
            }
            return false;
        case Need::coinsatleast: {
            // Summed in long long so that adding the int counts cannot overflow.
            long long total = 0;
            for (const auto& entry : result.coinsremovedbyvalue) total += entry.second;
            return total >= row.n;
        }
        case Need::valueatleast: return countof(result.coinsremovedbyvalue, row.value) >= row.n;
        // Uses the final score, not the figure shown live during play; one never written reads 0
        // and fails every score stage.
        case Need::scoreatleast: return result.figure(Resultfigure::finalscore) >= row.n;
        case Need::skillusesatleast: return result.mycoinuses >= row.n;
        case Need::itemused: return !result.items.empty();
        case Need::extendedtime: return result.extendedtimepurchases >= 1;
        case Need::reverseconversions: return result.reverseconversionsused >= row.n;
    }
    // Each Need returns inside the switch, so this is reached only if a new one is added without a
    // case.
    return false;
}

Stagemissionresult Stamprally1rules::trytocompletecurrentstamprallymissionwithresultofgame(User& user,
                                                                                           const Resultofgame& result) {
    Stagemissionresult outcome;
    // Tested first, so a finished rally answers 2 and pays nothing. Status 1 means the stage was
    // cleared now; an unmet condition returns the outcome as it was constructed.
    if (user.clearedstamprally1()) {
        outcome.status = 2;
        return outcome;
    }
    int stage = user.getProperty(Userproperty::stamprally1stage);
    if (!wouldcompletecurrentstamprallymissionwithresultofgame(result, stage)) return outcome;
    outcome.status = 1;
    // Looked up with the stage just judged, before the stored one moves on.
    outcome.prizes = prizesforstage(stage);
    // The prizes and the stage they were for in one save.
    Profilechange change(user);
    user.payprizes(outcome.prizes);
    // Advances by one stage per call, even if the same game would also meet the next condition.
    // Clearing stage 60 stores 61, for which the check above answers false.
    user.setProperty(Userproperty::stamprally1stage, stage + 1);
    return outcome;
}

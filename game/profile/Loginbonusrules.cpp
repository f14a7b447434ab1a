/*
 * Pays at most one random prize per local calendar day. The date becomes a day text, which serves
 * as the key in the record of paid days; a table entry is drawn by weight, turned into prizes and
 * credited to the user through that record.
 */
#include "game/profile/Loginbonusrules.h"

#include <array>
#include <map>

#include "game/profile/Paidrecord.h"
#include "game/profile/User.h"
#include "game/util/Nkrandom.h"

namespace {

struct Dailybonusrow {
    int weight;
    Userproperty property;
    int amount;
};

// Entries 1..14; the weights sum to 117.
const std::array<Dailybonusrow, 14> dailybonusrows = {{
    {9, Userproperty::coins, 1000},
    {17, Userproperty::coins, 2000},
    {24, Userproperty::coins, 3000},
    {19, Userproperty::coins, 5000},
    {7, Userproperty::coins, 10000},
    {4, Userproperty::coins, 20000},
    {2, Userproperty::coins, 50000},
    {10, Userproperty::livespaid, 1},
    {5, Userproperty::livespaid, 2},
    {2, Userproperty::livespaid, 5},
    {10, Userproperty::candies, 1},
    {5, Userproperty::candies, 2},
    {2, Userproperty::candies, 5},
    {1, Userproperty::candies, 10},
}};

}  // namespace

Loginbonus Loginbonusrules::checkIfWeShouldReceiveLoginBonus(User& user, const Nkdate& now) {
    Loginbonus bonus;
    if (!now.isvalid()) return bonus;
    std::string day = yearAndDayFordate(now);
    const Paidrecord record = Paidrecord::dailyearnings();
    // A valid date can still give an empty day when the calendar cannot show it; such a day is
    // never used as a key.
    if (day.empty() || record.ispaid(day)) return bonus;
    Prizes prizes = prizesfordailybonusindex(getRandomDailybonusindex());
    bonus.got = record.pay(day, [&user, &prizes] { user.payprizes(prizes); });
    if (bonus.got) bonus.prizes = prizes;
    return bonus;
}

// Keys run from 1, one above the array index: entry 3, with weight 24 of 117, comes up in about
// 20.5% of draws.
int Loginbonusrules::getRandomDailybonusindex() {
    std::map<int, int> weights;
    for (size_t entry = 0; entry < dailybonusrows.size(); ++entry)
        weights[static_cast<int>(entry) + 1] = dailybonusrows[entry].weight;
    return Nkrandom::random_weighted(weights);
}

Prizes Loginbonusrules::prizesfordailybonusindex(int entry) {
    // Starting from no prizes makes an unknown entry pay nothing; entry 8 reads row 7, one paid
    // life.
    Prizes prizes = noprizes();
    if (entry >= 1 && entry <= static_cast<int>(dailybonusrows.size())) {
        const Dailybonusrow& row = dailybonusrows[entry - 1];
        prizes[row.property] = row.amount;
    }
    return prizes;
}

std::string Loginbonusrules::yearAndDayFordate(const Nkdate& date) {
    return date.isvalid() ? Nkcalendar::localday(date.seconds()) : "";
}

// Loginbonusrules: the login bonus, once per local day of server time. The day's prize is drawn
// by weight from a table of 14 entries (coins, paid lives or candies); the days already paid are
// kept in the secure store ("dailyearnings", Paidrecord), so clearing the profile cannot pay a
// day twice. No singleton here: Engine grants it into its profile, tests read the table.
#pragma once

#include <string>

#include "game/profile/Nkdate.h"
#include "game/profile/Userproperty.h"

class User;

struct Loginbonus {
    bool got = false;
    Prizes prizes;
};

class Loginbonusrules {
public:
    // Pays the day of `now` into `user` unless it was paid already (or `now` is not valid, or
    // the record of paid days cannot be trusted now).
    static Loginbonus checkIfWeShouldReceiveLoginBonus(User& user, const Nkdate& now);
    // 1..14 by weight.
    static int getRandomDailybonusindex();
    // One prize of the entry; all 0 outside 1..14.
    static Prizes prizesfordailybonusindex(int entry);
    // "%Y-%m-%d" in local time; "" for a date that is not valid.
    static std::string yearAndDayFordate(const Nkdate& date);
    static std::string dailyearningskey() { return "dailyearnings"; }
};

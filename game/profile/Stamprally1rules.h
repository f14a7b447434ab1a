// Stamprally1rules: stamp rally 1 as a table and plain functions. Each of its 60 stages asks one
// thing of a single game (a chain, a count of coins, a score, ...) and pays its prizes once the
// game meets it; the player works through the stages in order. No singleton here: Engine pays a
// stage into its profile, the prepare and pause screens show a stage's text, tests read it all.
#pragma once

#include <string>

#include "game/profile/Userproperty.h"

class Resultofgame;
class User;

struct Stagemissionresult {
    // 0 not cleared, 1 cleared now, 2 the whole rally was already cleared.
    int status = 0;
    Prizes prizes;
};

class Stamprally1rules {
public:
    static constexpr int stagecount = 60;

    // "" for 61 (the rally is through), "?" for other numbers outside 1..60.
    static std::string textForStage(int stage);
    // Coins, candies and paid lives; all 0 outside 1..60.
    static Prizes prizesforstage(int stage);
    static bool wouldcompletecurrentstamprallymissionwithresultofgame(const Resultofgame& result, int stage);
    // Judges `result` on the player's current stage and, when it is met, pays its prizes and
    // moves on in one save. At most one stage per game.
    static Stagemissionresult trytocompletecurrentstamprallymissionwithresultofgame(User& user,
                                                                                    const Resultofgame& result);
};

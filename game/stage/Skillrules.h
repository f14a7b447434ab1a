// Skillrules: what each my-coin skill is on the stage, as a table, and the level-scaled numbers
// of the effects. No scene here: the stage (Stageskills.cpp) reads the table and the
// numbers, tests check them directly.
//
// L is always the level of the my-coin that was used (the level it had when it dropped).
#pragma once

#include <map>
#include <string>

#include "game/session/Skillinfo.h"

class Skillrules {
public:
    // The short show between the tap and the effect, played in the big-mark overlay.
    enum class Intro {
        Intro_none,     // 16, 17: straight to the (empty) effect
        Intro_bomb,     // 1: a shaking bomb, then a flash
        Intro_clock,    // 2: the clock's hand turns back
        Intro_scoreup,  // 3: the sign grows and fades
        Intro_popcorn,  // 4: four bursts of popcorn
        Intro_bird,     // 5 to 10: a bird flies up and grows
        Intro_stick,    // 11 to 15, 18: the stick and the snack box flip, shrinking
        Intro_whistle,  // 19: a shaking whistle with notes; the skill sound belongs to it
    };

    // When the skill mark (blinking while the skill works) switches off.
    enum class Markends {
        Markends_after2s,     // by itself, 2 s after the use
        Markends_witheffect,  // when the effect says so (extra score ends, the stick is back,
                              // the gathering lets go)
        Markends_atonce,      // 16, 17: nothing to wait for
    };

    struct Skill_row {
        Intro intro;
        // K in "standaloneimages/game_skill_bigmark_K_part.png"; 0 without pictures.
        int bigmark;
        // K in "particles/skillbasketbg_K.plist"; empty without a basket effect.
        const char* basketparticle;
        Markends markends;
        // The effect is over when `tappedmycoin` returns, so the my-coin leaves at once.
        bool immediate;
    };
    // The row of `skill`; a number outside 1..19 gets the row of 16 (nothing happens, the use
    // still ends cleanly).
    static const Skill_row& row(int skill);

    // 1: the explosion's radius and the pellets' speed (points per second). 30 pellets, 12
    // degrees apart, fly for at most 1.5 s.
    static float blastradius(int level) { return 75 + static_cast<float>(level - 1) * 2.7586207f; }
    static float pelletspeed(int level) { return 1000 + 46.666668f * static_cast<float>(level); }
    static constexpr int pellets = 30;
    static constexpr float pelletseconds = 1.5f;
    // 2: seconds added to the play; 3: the extra-score multiplier (for 5 s).
    static float extratime(int level) { return 1 + static_cast<float>(level) * 0.06666667f; }
    static float extrascoremultiplier(int level) { return 0.03f + static_cast<float>(level) * 0.0013333333f; }
    // 4: how many of `candidates` splittable coins split; at least one.
    static int splitcount(int candidates, int level);
    // 5 to 10 and 19: how many fewer coins than all of one value a level below 30 takes.
    static int removecountforskill5to10and19forlevelabove1(int level);
    // 5 to 10 and 19: how many of `count` coins of the value are taken (one at level 1; all of
    // them from level 30 on; at least one).
    static int keptcount(int count, int level);
    // 5 to 10: the yen value a skill removes, 0 for the other skills.
    static int valueremovedbyskill(int skill);
    // 13: the radius around the stage's middle.
    static float centreradius(int level) { return 75 + static_cast<float>(level) * 2.6666667f; }
    // 18: how many of `count` ordinary coins are cashed in (never more than there are).
    static int randomremovecount(int count, int level);
    // 19: the weights of the values the gathering draws from (only values on the stage join).
    static const std::map<int, int>& gatherweights();

    // Seconds of the big-mark intro, the cut-in (until its first picture is through), a
    // sequence removal's gap between two coins, and the gathering.
    static constexpr float introseconds = 1.25f;
    static constexpr float cutinseconds = 0.95f;
    static constexpr float sequencegapseconds = 0.15f;
    static constexpr float gatherseconds = 3.75f;
    // The gathering's end is an action with this tag on the stage.
    static constexpr int taggathering = 667;

    // Which side the cut-in's band enters from.
    static bool cutinisrightformycoin(int mycoin);
};

// The my-coin skills: their level-scaled numbers, and each skill used on a real stage.
#include <gtest/gtest.h>

#include "game/stage/Skillrules.h"

TEST(Skillrules, LevelScaledNumbers) {
    struct Case {
        const char* what;
        float got, expected;
    } cases[] = {
        {"time at level 30", Skillrules::extratime(30), 3.0f},
        {"time at level 0", Skillrules::extratime(0), 1.0f},
        {"multiplier at level 30", Skillrules::extrascoremultiplier(30), 0.07f},
        {"blast radius at level 1", Skillrules::blastradius(1), 75.0f},
        {"blast radius at level 30", Skillrules::blastradius(30), 155.0f},
        {"centre radius at level 30", Skillrules::centreradius(30), 155.0f},
        {"pellet speed at level 30", Skillrules::pelletspeed(30), 2400.0f},
        {"value for level 15 of 50..150", Skillrules::getvalueforlevel(15, 50, 150), 100.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.expected, 1e-4f) << c.what;
}

TEST(Skillrules, HowManyCoinsASkillTakes) {
    struct Case {
        const char* what;
        int got, expected;
    } cases[] = {
        {"40 splittable at level 30", Skillrules::splitcount(40, 30), 10},
        {"40 splittable at level 1 (2.46)", Skillrules::splitcount(40, 1), 2},
        {"1 splittable at level 1: still one", Skillrules::splitcount(1, 1), 1},
        {"9 of a value at level 1", Skillrules::keptcount(9, 1), 1},
        {"9 of a value at level 2", Skillrules::keptcount(9, 2), 4},
        {"9 of a value at level 30", Skillrules::keptcount(9, 30), 9},
        {"2 of a value at level 7: still one", Skillrules::keptcount(2, 7), 1},
        {"none of a value", Skillrules::keptcount(0, 30), 0},
        {"31 coins at random, level 30", Skillrules::randomremovecount(31, 30), 31},
        {"31 coins at random, level 0", Skillrules::randomremovecount(31, 0), 1},
        {"no coins at random", Skillrules::randomremovecount(0, 30), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // The reduction table's edges.
    int expected[31] = {0, 0, 5, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    for (int level = 0; level <= 30; ++level)
        EXPECT_EQ(Skillrules::removecountforskill5to10and19forlevelabove1(level), expected[level]) << level;
}

TEST(Skillrules, EveryNumberHasARow) {
    for (int skill = 0; skill <= 20; ++skill) {
        const Skillrules::Skill_row& row = Skillrules::row(skill);
        bool carried = skill >= 1 && skill <= 19 && skill != 16 && skill != 17;
        EXPECT_EQ(row.intro != Skillrules::Intro_none, carried) << skill;
        EXPECT_EQ(row.bigmark != 0, carried) << skill;
    }
    EXPECT_EQ(Skillrules::row(7).bigmark, 5);
    EXPECT_EQ(Skillrules::row(18).bigmark, 11);
    EXPECT_FALSE(Skillrules::row(13).immediate);
    EXPECT_TRUE(Skillrules::row(18).immediate);
    EXPECT_EQ(Skillrules::valueremovedbyskill(Skill_remove50), 50);
    EXPECT_EQ(Skillrules::valueremovedbyskill(Skill_gather), 0);
    EXPECT_TRUE(Skillrules::cutinisrightformycoin(86));
    EXPECT_FALSE(Skillrules::cutinisrightformycoin(2));
}

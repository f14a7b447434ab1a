// My-coin catalogue, experience curve, level missions and the gacha draw.
#include "Profilefixture.h"

#include <set>

#include "game/profile/Catalogues.h"

namespace {
std::string missionid(int mission) { return "notecompletedachievement " + User::achievementidentifierforrally2mission(mission); }
}  // namespace

TEST_F(Profiletest, MycoinCatalogueLookups) {
    EXPECT_EQ(User::allmycoinindexes().size(), 94u);
    EXPECT_EQ(User::allmycoinindexes().front(), 1);
    EXPECT_EQ(User::allmycoinindexes().back(), 94);
    int total = 0;
    for (const auto& [index, weight] : Mycoincatalogue::drawweights()) total += weight;
    EXPECT_EQ(total, 6915);
    struct Row {
        int index, skill, maxlevel, rarity;
    };
    // Spot checks across the table, and the fallbacks outside it.
    const Row rows[] = {{1, 19, 25, 3}, {3, 1, 30, 4}, {18, 8, 10, 1}, {64, 12, 15, 3},
                        {94, 14, 15, 2}, {0, 1, 1, 1},  {95, 1, 1, 1}};
    for (const Row& r : rows) {
        EXPECT_EQ(User::skillOfMycoin(r.index), r.skill) << r.index;
        EXPECT_EQ(User::maxlevelformycoin(r.index), r.maxlevel) << r.index;
        EXPECT_EQ(User::rareindexformycoin(r.index), r.rarity) << r.index;
    }
    EXPECT_EQ(User::titleOfMycoin(0), "?");
    EXPECT_EQ(User::title3OfMycoin(95), "?");
    // Every coin has its own display title.
    std::set<std::string> titles;
    for (int index : User::allmycoinindexes()) titles.insert(User::titleOfMycoin(index));
    EXPECT_EQ(titles.size(), 94u);
}

TEST_F(Profiletest, ExperienceCurve) {
    EXPECT_EQ(User::xprequiredformycoinlevel(1), 0);
    EXPECT_EQ(User::xprequiredformycoinlevel(2), 3000);
    EXPECT_EQ(User::xprequiredformycoinlevel(15), 335000);
    EXPECT_EQ(User::xprequiredformycoinlevel(30), 2250000);
    EXPECT_EQ(User::xprequiredformycoinlevel(31), 0);
}

TEST_F(Profiletest, LevelUpsFromOneGame) {
    struct Case {
        int xp;
        int level;
    };
    // Coin 5: maximum level 15, starts at level 1.
    const Case cases[] = {{2999, 1}, {3000, 2}, {8999, 2}, {9000, 3}, {335000, 15}, {10000000, 15}};
    for (const Case& c : cases) {
        Engine::resetfortesting();
        user()->addxptocurrentmycoin(c.xp, true);
        EXPECT_EQ(user()->levelForMycoin(5), c.level) << c.xp;
        EXPECT_EQ(user()->xpForMycoin(5), c.xp) << "experience beyond the top stays recorded";
        std::error_code ec;
        std::filesystem::remove(dir + "u", ec);
    }
}

TEST_F(Profiletest, XpNeededForTheCurrentAndNextLevel) {
    // Coin 18 has maximum level 10.
    user()->addxptomycoin(18, 1000000, false);
    EXPECT_EQ(user()->levelForMycoin(18), 10);
    EXPECT_EQ(user()->xpNeededForLevelOfMycoin(18, 0), 90000);
    EXPECT_EQ(user()->xpNeededForLevelOfMycoin(18, 1), 0);
    user()->addxptomycoin(12, 20000, false);
    EXPECT_EQ(user()->levelForMycoin(12), 4);
    EXPECT_EQ(user()->xpNeededForLevelOfMycoin(12, 0), 18000);
    EXPECT_EQ(user()->xpNeededForLevelOfMycoin(12, 1), 22000);
}

TEST_F(Profiletest, SetLevelClampsAndReportsTheLevelMissions) {
    user()->setmycoinlevel(40, 0);
    EXPECT_EQ(user()->levelForMycoin(40), 1);
    user()->setmycoinlevel(40, 99);
    EXPECT_EQ(user()->levelForMycoin(40), 30);
    for (int mission = 24; mission <= 28; ++mission) EXPECT_TRUE(platform->called(missionid(mission))) << mission;

    platform->calls.clear();
    user()->setmycoinlevel(19, 12);
    EXPECT_TRUE(platform->called(missionid(24)));
    EXPECT_TRUE(platform->called(missionid(25)));
    EXPECT_FALSE(platform->called(missionid(26)));
    // Setting the same level again reports nothing.
    platform->calls.clear();
    user()->setmycoinlevel(19, 12);
    EXPECT_TRUE(platform->calls.empty());
    EXPECT_EQ(user()->levelForMycoin(77), 0);
}

TEST_F(Profiletest, ExperienceForACoinNotOwnedMakesItOwned) {
    EXPECT_FALSE(user()->ownsmycoin(30));
    user()->addxptomycoin(30, 0, false);
    EXPECT_EQ(user()->levelForMycoin(30), 1);
}

TEST_F(Profiletest, GachaDrawOfACoinAlreadyOwned) {
    user()->setmycoinlevel(2, 4);
    user()->addxptomycoin(2, 18000, false);
    ASSERT_EQ(user()->levelForMycoin(2), 4);
    drawnext(Mycoincatalogue::drawweights(), 2);
    Newmycoin drawn = user()->addRandomNewMycoin();
    EXPECT_EQ(drawn.index, 2);
    EXPECT_TRUE(drawn.wasowned);
    EXPECT_EQ(drawn.levelbefore, 4);
    EXPECT_EQ(drawn.levelafter, 7);
    EXPECT_EQ(user()->xpForMycoin(2), 48000);
    EXPECT_TRUE(platform->called(missionid(5)));
    EXPECT_EQ(readdocument("u")["ml2"].asValueMap().at("2").asInt(), 7);
}

TEST_F(Profiletest, GachaDrawOfANewCoin) {
    drawnext(Mycoincatalogue::drawweights(), 94);
    Newmycoin drawn = user()->addRandomNewMycoin();
    EXPECT_EQ(drawn.index, 94);
    EXPECT_FALSE(drawn.wasowned);
    EXPECT_EQ(drawn.levelbefore, 0);
    EXPECT_EQ(drawn.levelafter, 1);
    EXPECT_EQ(user()->xpForMycoin(94), 0);
}

TEST_F(Profiletest, CoinsWaitingForTheirTopLevel) {
    // Coin 5 (max 15) at 14 and coin 12 (max 15) at 13, both with enough for level 15.
    user()->setmycoinlevel(5, 14);
    user()->setmycoinlevel(12, 13);
    kivo::ValueMap doc = user()->dic();
    doc["mx1"] = kivo::ValueMap{{"5", 335000}, {"12", 335000}};
    user()->applyDic(doc);
    ASSERT_EQ(user()->levelForMycoin(5), 14);
    user()->checkformycoinswaitingtoreachtoplevel();
    EXPECT_EQ(user()->levelForMycoin(5), 15);
    EXPECT_EQ(user()->levelForMycoin(12), 13);
    EXPECT_TRUE(fileexists("u"));
}

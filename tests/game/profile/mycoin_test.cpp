// My-coin catalogue, experience curve, level missions and the gacha draw.
#include "Profilefixture.h"

#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "game/profile/Catalogues.h"

namespace {
// Builds the text under which the recording platform logs a completed achievement, so a test can
// ask platform->called() whether a given mission was reported. The identifier comes from User
// itself, so these tests follow the game's own mission numbering and do not repeat the
// identifiers.
std::string missionid(int mission) {
    return "notecompletedachievement " + User::achievementidentifierforrally2mission(mission);
}
}  // namespace

// The whole catalogue as "index:skill/maxlevel/rarity", written out apart from the game's own
// table, so that a slip in any one row shows.
constexpr const char* kMycoinsheet =
    "1:19/25/3 2:10/20/3 3:1/30/4 4:9/25/3 5:1/15/3 6:18/20/3 7:2/30/4 8:7/25/3 9:6/20/3 "
    "10:11/30/3 11:8/20/3 12:6/15/3 13:5/25/3 14:15/20/3 15:11/25/3 16:8/30/3 17:14/30/3 "
    "18:8/10/1 19:4/15/2 20:3/20/2 21:18/15/1 22:5/10/1 23:2/15/2 24:1/20/2 25:5/15/2 "
    "26:6/20/2 27:12/20/3 28:19/15/1 29:9/30/3 30:7/15/2 31:8/20/2 32:9/15/2 33:6/10/1 "
    "34:8/15/1 35:6/20/2 36:10/15/2 37:7/10/1 38:5/20/2 39:13/15/1 40:3/30/4 41:12/10/1 "
    "42:4/30/4 43:8/15/2 44:7/20/2 45:13/20/3 46:9/15/1 47:10/15/2 48:5/30/4 49:12/10/1 "
    "50:10/15/1 51:14/10/1 52:5/20/2 53:10/30/3 54:9/15/2 55:11/15/1 56:1/20/2 57:3/10/1 "
    "58:6/15/2 59:9/20/2 60:7/15/2 61:12/30/3 62:7/15/1 63:9/10/1 64:12/15/3 65:11/20/2 "
    "66:8/15/2 67:19/20/2 68:12/15/1 69:19/10/1 70:2/15/1 71:7/10/1 72:19/15/2 73:1/20/2 "
    "74:13/15/1 75:10/15/2 76:9/10/1 77:11/15/1 78:6/30/4 79:15/20/2 80:15/30/3 81:7/30/4 "
    "82:14/20/3 83:18/30/3 84:19/15/2 85:13/30/3 86:19/30/3 87:4/10/1 88:14/15/1 89:1/10/1 "
    "90:15/15/1 91:11/20/2 92:12/15/2 93:13/20/2 94:14/15/2 ";

TEST_F(Profiletest, EveryMycoinMatchesTheSheet) {
    // Ties the draw to the rarity column: a coin's weight must follow from its rarity alone. A
    // weight changed for one coin only fails here even if the catalogue still agrees with itself.
    const std::map<int, int> weightofrarity = {{1, 100}, {2, 75}, {3, 55}, {4, 30}};
    std::istringstream sheet(kMycoinsheet);
    std::vector<int> indexes;
    int index = 0, skill = 0, maxlevel = 0, rarity = 0;
    char colon = 0, slash1 = 0, slash2 = 0;
    // Extraction skips the blanks between rows and ends the loop at the end of the text. A row
    // that does not parse ends it early too, which the comparison of the index lists below then
    // shows.
    while (sheet >> index >> colon >> skill >> slash1 >> maxlevel >> slash2 >> rarity) {
        // Reading a char accepts whatever stands there, so the three separators are checked before
        // the numbers around them are trusted.
        ASSERT_EQ(std::string() + colon + slash1 + slash2, "://") << "sheet row " << index;
        indexes.push_back(index);
        EXPECT_EQ(User::skillOfMycoin(index), skill) << index;
        EXPECT_EQ(User::maxlevelformycoin(index), maxlevel) << index;
        EXPECT_EQ(User::rareindexformycoin(index), rarity) << index;
        EXPECT_EQ(Mycoincatalogue::drawweights().at(index), weightofrarity.at(rarity)) << index;
    }
    // Comparing whole vectors also catches a missing, doubled or misplaced index, which the
    // per-row checks cannot see.
    EXPECT_EQ(User::allmycoinindexes(), indexes) << "the indexes 1..94, ascending, as on the sheet";
    EXPECT_EQ(indexes.size(), 94u);
    EXPECT_EQ(Mycoincatalogue::drawweights().size(), 94u);
    int total = 0;
    for (const auto& [coin, weight] : Mycoincatalogue::drawweights()) total += weight;
    // By rarity the sheet has 28, 33, 26 and 7 coins, so the sum is 28*100 + 33*75 + 26*55 + 7*30
    // = 6915. A change to the catalogue or the weights must change this number too.
    EXPECT_EQ(total, 6915);
    // Every coin has its own display title.
    std::set<std::string> titles;
    // The set drops duplicates, so 94 entries mean that no two coins share a title.
    for (int coin : User::allmycoinindexes()) titles.insert(User::titleOfMycoin(coin));
    EXPECT_EQ(titles.size(), 94u);
}

TEST_F(Profiletest, MycoinLookupsOutsideTheCatalogue) {
    // Just below the first index, a negative one and just past the last: the lookups must answer
    // with usable defaults, 1 for numbers and "?" for titles.
    for (int index : {0, -1, 95}) {
        EXPECT_EQ(User::skillOfMycoin(index), 1) << index;
        EXPECT_EQ(User::maxlevelformycoin(index), 1) << index;
        EXPECT_EQ(User::rareindexformycoin(index), 1) << index;
        EXPECT_EQ(User::titleOfMycoin(index), "?") << index;
        EXPECT_EQ(User::title3OfMycoin(index), "?") << index;
    }
}

TEST_F(Profiletest, ExperienceCurve) {
    // The values are totals counted from level 1, not steps between levels. Level 1 costs nothing,
    // and 31, past the top level, also gives 0, so a caller cannot take 0 to mean that a level is
    // within reach.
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
    // Each case needs a fresh profile: the reset drops the one in memory, and the removal at the
    // end of the previous round took its document away. Without both, experience would add up from
    // case to case. The pairs 2999/3000 and 8999/9000 sit on both sides of a threshold.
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
    // A million is far more than level 10 needs, but the coin's own maximum stops it there. The
    // second argument is an offset from the current level, and past the maximum the answer is 0.
    EXPECT_EQ(user()->levelForMycoin(18), 10);
    EXPECT_EQ(user()->xpNeededForLevelOfMycoin(18, 0), 90000);
    EXPECT_EQ(user()->xpNeededForLevelOfMycoin(18, 1), 0);
    user()->addxptomycoin(12, 20000, false);
    // 20000 lies between the 18000 of level 4 and the 22000 of level 5.
    EXPECT_EQ(user()->levelForMycoin(12), 4);
    EXPECT_EQ(user()->xpNeededForLevelOfMycoin(12, 0), 18000);
    EXPECT_EQ(user()->xpNeededForLevelOfMycoin(12, 1), 22000);
}

TEST_F(Profiletest, SetLevelClampsAndReportsTheLevelMissions) {
    user()->setmycoinlevel(40, 0);
    EXPECT_EQ(user()->levelForMycoin(40), 1);
    user()->setmycoinlevel(40, 99);
    EXPECT_EQ(user()->levelForMycoin(40), 30);
    // One jump from level 1 to 30 must report all five level missions, not just the highest.
    for (int mission = 24; mission <= 28; ++mission) EXPECT_TRUE(platform->called(missionid(mission))) << mission;

    // Forgets the reports of coin 40, or the checks for coin 19 would pass or fail on them.
    platform->calls.clear();
    user()->setmycoinlevel(19, 12);
    EXPECT_TRUE(platform->called(missionid(24)));
    EXPECT_TRUE(platform->called(missionid(25)));
    EXPECT_FALSE(platform->called(missionid(26)));
    // Setting the same level again reports nothing.
    platform->calls.clear();
    user()->setmycoinlevel(19, 12);
    EXPECT_TRUE(platform->calls.empty());
    // Level 0 stands for a coin that is not owned; an owned one starts at 1.
    EXPECT_EQ(user()->levelForMycoin(77), 0);
}

TEST_F(Profiletest, ExperienceForACoinNotOwnedMakesItOwned) {
    EXPECT_FALSE(user()->ownsmycoin(30));
    // Even an amount of zero makes the coin owned.
    user()->addxptomycoin(30, 0, false);
    EXPECT_EQ(user()->levelForMycoin(30), 1);
}

TEST_F(Profiletest, GachaDrawOfACoinAlreadyOwned) {
    user()->setmycoinlevel(2, 4);
    user()->addxptomycoin(2, 18000, false);
    // Makes sure the 18000 just added left the level at 4, so the rise checked below comes from
    // the draw alone.
    ASSERT_EQ(user()->levelForMycoin(2), 4);
    drawnext(Mycoincatalogue::drawweights(), 2);
    Newmycoin drawn = user()->addRandomNewMycoin();
    EXPECT_EQ(drawn.index, 2);
    EXPECT_TRUE(drawn.wasowned);
    EXPECT_EQ(drawn.levelbefore, 4);
    // A coin already owned is paid in experience: 18000 + 30000 = 48000, which is enough for level
    // 7.
    EXPECT_EQ(drawn.levelafter, 7);
    EXPECT_EQ(user()->xpForMycoin(2), 48000);
    EXPECT_TRUE(platform->called(missionid(5)));
    // Read from the file, not from memory: the draw has to save the new level itself.
    EXPECT_EQ(readdocument("u")["ml2"].asValueMap().at("2").asInt(), 7);
}

TEST_F(Profiletest, GachaDrawOfANewCoin) {
    drawnext(Mycoincatalogue::drawweights(), 94);
    Newmycoin drawn = user()->addRandomNewMycoin();
    EXPECT_EQ(drawn.index, 94);
    EXPECT_FALSE(drawn.wasowned);
    // A new coin enters at level 1 without the 30000 experience that a repeated one brings.
    EXPECT_EQ(drawn.levelbefore, 0);
    EXPECT_EQ(drawn.levelafter, 1);
    EXPECT_EQ(user()->xpForMycoin(94), 0);
}

TEST_F(Profiletest, CoinsWaitingForTheirTopLevel) {
    // Coin 5 (max 15) at 14 and coin 12 (max 15) at 13, both with enough for level 15.
    user()->setmycoinlevel(5, 14);
    user()->setmycoinlevel(12, 13);
    // The experience is put in through the document because adding it in the usual way would raise
    // the levels at once. Replacing "mx1" leaves the levels as set, which gives the waiting state
    // the check is meant to resolve.
    kivo::ValueMap doc = user()->dic();
    doc["mx1"] = kivo::ValueMap{{"5", 335000}, {"12", 335000}};
    user()->applyDic(doc);
    ASSERT_EQ(user()->levelForMycoin(5), 14);
    user()->checkformycoinswaitingtoreachtoplevel();
    EXPECT_EQ(user()->levelForMycoin(5), 15);
    // Only a coin one level below its maximum is lifted. Coin 12 has the same experience but is
    // two levels short, so it stays at 13.
    EXPECT_EQ(user()->levelForMycoin(12), 13);
    EXPECT_TRUE(fileexists("u"));
}

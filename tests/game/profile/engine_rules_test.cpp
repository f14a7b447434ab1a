// Rules data and bonuses: free lives over time, the login bonus, stamp rally 1, collector coins,
// stamp rally 2 rewards and the review prompt.
#include "Profilefixture.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "game/profile/Catalogues.h"
#include "game/profile/Resultofgame.h"

namespace {

// Builds the text the fake platform is asked for with `called()`: a method name, one space, then
// the achievement's identifier. The space belongs to the format, since the lookup is by this
// joined string.
std::string missionid(int mission) {
    return "notecompletedachievement " + User::achievementidentifierforrally2mission(mission);
}

// A copy of the 14 daily bonus weights, keyed from 1 like the bonus indexes. `drawnext` takes such
// a table with the index wanted next. The weights add up to 117, a total the draws in
// `DailyBonusTable` also rely on, so a change of the game's weights has to be made here and there
// as well.
std::map<int, int> dailyweights() {
    std::map<int, int> weights;
    const int w[] = {9, 17, 24, 19, 7, 4, 2, 10, 5, 2, 10, 5, 2, 1};
    for (int i = 0; i < 14; ++i) weights[i + 1] = w[i];
    return weights;
}

// Sets the six coin values to 0 before `fill` runs, so a case names just the figures it is about
// and whatever `fill` writes wins over the zeros.
Resultofgame game(std::function<void(Resultofgame&)> fill) {
    Resultofgame r;
    for (int value : {1, 5, 10, 50, 100, 500}) r.coinsremovedbyvalue[value] = 0;
    fill(r);
    return r;
}

}  // namespace

// Each row puts the due moment of the next life somewhere around now, runs the check once and
// compares both the lives and the timer. Row one: due 25 minutes ago with 10 minutes between lives
// means grants at 25, 15 and 5 minutes ago, so 1 life becomes 4 and the next is due in 5 minutes.
TEST_F(Profiletest, LivesGrantedOverAnAbsence) {
    struct Case {
        int livesbefore;
        // Negative when the life is still to come: -1 means due in one minute.
        double dueminutesago;
        int livesafter;
        // Minutes from now of the next due life; NAN when the timer ends.
        double nextinminutes;
    };
    const Case cases[] = {
        {1, 25, 4, 5},      // due then, 10 and 20 minutes later
        {4, 60, 5, NAN},    // the last one stops the timer
        {0, 1000, 5, NAN},  // never beyond 5
        {3, 0, 4, 10},      // due exactly now
        {3, -1, 3, 1},      // not due yet
    };
    for (const Case& c : cases) {
        Engine::resetfortesting();
        Nkourtime::resetfortesting();
        // Has to come before the lives and the stamp are set. The arrival of server time grants
        // due lives by itself, as `NoLivesWithoutServerTime` shows, so a later call would leave
        // nothing for the explicit check to prove.
        knowservertime();
        double now = clock.wall();
        user()->setProperty(Userproperty::livesfree, c.livesbefore);
        // The stamp is the time the last life was received, and a life falls due 600 seconds after
        // it. For a life due 25 minutes ago the stamp therefore lies 35 minutes back; for -1 it
        // lies 9 minutes back.
        user()->masterSetLifeReceiveStamp(Nkdate(now - c.dueminutesago * 60 - 600));
        engine()->checkIfWeShouldReceiveTimelives();
        EXPECT_EQ(user()->getProperty(Userproperty::livesfree), c.livesafter) << c.dueminutesago;
        // NAN compares unequal even to itself, so the end of the timer has to be asked for with
        // `isnan` and not with `==`.
        if (std::isnan(c.nextinminutes)) {
            EXPECT_FALSE(user()->nextfreelife().isvalid()) << c.dueminutesago;
        } else {
            ASSERT_TRUE(user()->nextfreelife().isvalid());
            EXPECT_NEAR(user()->nextfreelife().seconds(), now + c.nextinminutes * 60, 1e-3) << c.dueminutesago;
        }
    }
}

TEST_F(Profiletest, NoLivesWithoutServerTime) {
    user()->setProperty(Userproperty::livesfree, 1);
    // An hour since the last life makes the first one due 50 minutes ago, more than enough to fill
    // up from 1 to 5. The unchanged count below is thus due to the missing server time and not to
    // a lack of due lives.
    user()->masterSetLifeReceiveStamp(Nkdate(clock.wall() - 3600));
    engine()->checkIfWeShouldReceiveTimelives();
    EXPECT_EQ(user()->getProperty(Userproperty::livesfree), 1);
    // The answer grants them.
    knowservertime();
    // No second check is called here: the four missing lives come from `knowservertime()` alone.
    EXPECT_EQ(user()->getProperty(Userproperty::livesfree), 5);
}

TEST_F(Profiletest, LoginBonusOncePerLocalDay) {
    EXPECT_FALSE(engine()->checkIfWeShouldReceiveLoginBonus().got) << "no server time, no bonus";
    knowservertime();
    // Entry 3 of the table pays 3,000 coins. The draw is scripted before the check because the
    // check itself makes the draw.
    drawnext(dailyweights(), 3);
    Loginbonus first = engine()->checkIfWeShouldReceiveLoginBonus();
    EXPECT_TRUE(first.got);
    EXPECT_EQ(first.prizes.at(Userproperty::coins), 3000);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 3000);
    EXPECT_EQ(platform->store["dailyearnings"], "2016-05-02");

    // Later the same local day, then the next day.
    clock.advance(14 * 3600);
    // The clock stood at 09:00, so 14 hours later it is 23:00 and still the same day. The one hour
    // added next reaches midnight, which already counts as the new day.
    EXPECT_FALSE(engine()->checkIfWeShouldReceiveLoginBonus().got);
    clock.advance(1 * 3600);
    drawnext(dailyweights(), 14);
    Loginbonus second = engine()->checkIfWeShouldReceiveLoginBonus();
    EXPECT_TRUE(second.got);
    // Entry 14 pays 10 candies, and a new profile already holds 10, hence 20.
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 20);
    EXPECT_EQ(platform->store["dailyearnings"], "2016-05-02,2016-05-03");
}

TEST_F(Profiletest, LoginBonusDaysFollowTheLocalTimeZone) {
    // 09:00 UTC is 18:00 in Tokyo; 15:30 UTC is already the next day there.
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    // The sign in a POSIX TZ value is reversed: `JST-9` lies nine hours east of UTC. In UTC both
    // checks of this test fall on 2 May, so a rule that took the UTC date would refuse the second
    // bonus.
    knowservertime();
    EXPECT_TRUE(engine()->checkIfWeShouldReceiveLoginBonus().got);
    clock.advance(6.5 * 3600);
    EXPECT_TRUE(engine()->checkIfWeShouldReceiveLoginBonus().got);
    EXPECT_EQ(platform->store["dailyearnings"], "2016-05-02,2016-05-03");
}

TEST_F(Profiletest, LoginBonusHistoryFromTheSecureStore) {
    knowservertime();
    // The history is a comma-separated list of days, and today's date in it is enough to refuse
    // the bonus, although this profile never received one itself.
    platform->store["dailyearnings"] = "2016-05-01,2016-05-02";
    EXPECT_FALSE(engine()->checkIfWeShouldReceiveLoginBonus().got);
    forgettheprofile();
    knowservertime();
    platform->store["dailyearnings"] = "";
    // An empty stored value is a valid, empty history and not damage, so the bonus is paid at the
    // first check. The damaged values below need two.
    EXPECT_TRUE(engine()->checkIfWeShouldReceiveLoginBonus().got);
    EXPECT_EQ(platform->store["dailyearnings"], "2016-05-02");
    // A damaged value fails closed: no bonus from it; it is sealed anew from the profile's
    // record (empty on a new profile), and the next check gives the day's bonus once.
    for (const char* damaged : {"\x01garbage,,", "garbage", "2016-05-01,junk", "2016-5-1", "2016-05-0x"}) {
        // One bad entry spoils the whole list, even after a good one as in `2016-05-01,junk`, and
        // a day without its leading zeros is refused too. A new profile for each value keeps the
        // day recorded by the previous one out of the result.
        forgettheprofile();
        knowservertime();
        platform->store["dailyearnings"] = damaged;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(engine()->checkIfWeShouldReceiveLoginBonus().got) << damaged;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(platform->store["dailyearnings"], "") << damaged;
        EXPECT_TRUE(engine()->checkIfWeShouldReceiveLoginBonus().got) << damaged;
        EXPECT_EQ(platform->store["dailyearnings"], "2016-05-02") << damaged;
        EXPECT_FALSE(engine()->checkIfWeShouldReceiveLoginBonus().got) << damaged;
    }
}

TEST_F(Profiletest, DailyBonusTable) {
    EXPECT_EQ(Engine::prizesfordailybonusindex(7).at(Userproperty::coins), 50000);
    EXPECT_EQ(Engine::prizesfordailybonusindex(10).at(Userproperty::livespaid), 5);
    EXPECT_EQ(Engine::prizesfordailybonusindex(14).at(Userproperty::candies), 10);
    // Indexes just outside 1 to 14 give an empty set of prizes, which turns into an empty text.
    EXPECT_EQ(User::prizestostring(Engine::prizesfordailybonusindex(0)), "");
    EXPECT_EQ(User::prizestostring(Engine::prizesfordailybonusindex(15)), "");
    // The weights decide the draw: the upper end of entry 13 and the start of entry 14.
    draws = {static_cast<uint32_t>(116.0 / 117 * 4294967296.0) - 1,
             static_cast<uint32_t>(116.0 / 117 * 4294967296.0) + 1};
    // A 32-bit draw is scaled to the total weight of 117. Entries 1 to 13 cover the first 116
    // parts and entry 14 the last one, so the two scripted draws lie just below and just above
    // 116/117 of the range.
    EXPECT_EQ(Engine::getRandomDailybonusindex(), 13);
    EXPECT_EQ(Engine::getRandomDailybonusindex(), 14);
}

// Most rows come in pairs on either side of a limit, such as 50 and 49 coins or 5,000 and 4,999
// points. The judging is a static function that is given the stage, so no profile has to be
// brought to that stage first.
TEST_F(Profiletest, StampRallyOneJudging) {
    struct Case {
        const char* what;
        int stage;
        std::function<void(Resultofgame&)> fill;
        bool cleared;
    };
    const Case cases[] = {
        {"chain of exactly 4", 1, [](Resultofgame& r) { r.streakcounts[4] = 1; }, true},
        {"chain of 5 is not exactly 4", 1, [](Resultofgame& r) { r.streakcounts[5] = 1; }, false},
        {"chain of 5", 4, [](Resultofgame& r) { r.streakcounts[5] = 1; }, true},
        {"releases of length 4 counted 0", 1, [](Resultofgame& r) { r.streakcounts[4] = 0; }, false},
        {"chain of 12 is 9 or more", 29, [](Resultofgame& r) { r.streakcounts[12] = 1; }, true},
        {"chain of 8 is not 9 or more", 29, [](Resultofgame& r) { r.streakcounts[8] = 3; }, false},
        {"50 coins over all values", 2,
         [](Resultofgame& r) {
             // Pieces are counted and not yen: 20 + 30 makes exactly the 50 needed, spread over
             // two values so that a count of a single value would fall short.
             r.coinsremovedbyvalue[1] = 20;
             r.coinsremovedbyvalue[500] = 30;
         },
         true},
        {"49 coins", 2, [](Resultofgame& r) { r.coinsremovedbyvalue[10] = 49; }, false},
        {"score exactly 5,000", 3, [](Resultofgame& r) { r.setfigure(Resultfigure::finalscore, 5000); }, true},
        {"score 4,999", 3, [](Resultofgame& r) { r.setfigure(Resultfigure::finalscore, 4999); }, false},
        {"score counts the final score only", 3, [](Resultofgame& r) { r.setfigure(Resultfigure::score, 9000); },
         false},
        {"four 500-yen coins", 7, [](Resultofgame& r) { r.coinsremovedbyvalue[500] = 4; }, true},
        {"ten 1-yen coins", 12, [](Resultofgame& r) { r.coinsremovedbyvalue[1] = 10; }, true},
        {"1-yen coins do not count as 5-yen", 15, [](Resultofgame& r) { r.coinsremovedbyvalue[1] = 50; }, false},
        {"one skill use", 9, [](Resultofgame& r) { r.mycoinuses = 1; }, true},
        {"an item", 13, [](Resultofgame& r) { r.items = {3}; }, true},
        {"no item", 13, [](Resultofgame&) {}, false},
        {"extended time", 14, [](Resultofgame& r) { r.extendedtimepurchases = 1; }, true},
        {"two reverse conversions", 26, [](Resultofgame& r) { r.reverseconversionsused = 2; }, true},
        {"one reverse conversion", 26, [](Resultofgame& r) { r.reverseconversionsused = 1; }, false},
        {"111,111", 60, [](Resultofgame& r) { r.setfigure(Resultfigure::finalscore, 111111); }, true},
        {"stage 0 never", 0, [](Resultofgame& r) { r.setfigure(Resultfigure::finalscore, 999999); }, false},
        {"stage 61 never", 61, [](Resultofgame& r) { r.setfigure(Resultfigure::finalscore, 999999); }, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Engine::wouldcompletecurrentstamprallymissionwithresultofgame(game(c.fill), c.stage), c.cleared)
            << c.what;
    }
}

TEST_F(Profiletest, OneStagePerGame) {
    user()->setProperty(Userproperty::stamprally1stage, 3);
    // Meets stage 3 with its score and stage 4 with its chain of 5. The stage must still move from
    // 3 to 4 and no further, with one prize paid.
    Resultofgame big = game([](Resultofgame& r) {
        r.setfigure(Resultfigure::finalscore, 111111);
        r.streakcounts[5] = 1;
    });
    Stagemissionresult result = engine()->trytocompletecurrentstamprallymissionwithresultofgame(big);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.prizes.at(Userproperty::coins), 5000);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 5000);
    EXPECT_EQ(user()->getProperty(Userproperty::stamprally1stage), 4);

    Stagemissionresult nothing =
        engine()->trytocompletecurrentstamprallymissionwithresultofgame(game([](Resultofgame&) {}));
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(user()->getProperty(Userproperty::stamprally1stage), 4);

    // The last stage asks for 111,111, which `big` scores exactly. Clearing it moves the stage to
    // 61, the mark of a finished rally; from then on the status is 2 and the stage stays where it
    // is, whatever the game achieved.
    user()->setProperty(Userproperty::stamprally1stage, 60);
    EXPECT_EQ(engine()->trytocompletecurrentstamprallymissionwithresultofgame(big).status, 1);
    EXPECT_EQ(user()->getProperty(Userproperty::livespaid), 10);
    EXPECT_TRUE(user()->clearedstamprally1());
    EXPECT_EQ(engine()->trytocompletecurrentstamprallymissionwithresultofgame(big).status, 2);
    EXPECT_EQ(user()->getProperty(Userproperty::stamprally1stage), 61);
}

TEST_F(Profiletest, StageTextsAndPrizes) {
    EXPECT_EQ(Engine::textForStage(1), "硬貨を4枚つなげて消そう！");
    EXPECT_EQ(Engine::textForStage(60), "スコア111,111円を超えよう！");
    // Stage 61 is a real state, the finished rally, and has an empty text. Numbers beyond it, or
    // below 1, get the question mark instead.
    EXPECT_EQ(Engine::textForStage(61), "");
    EXPECT_EQ(Engine::textForStage(0), "?");
    EXPECT_EQ(Engine::textForStage(62), "?");
    EXPECT_EQ(User::prizestostring(Engine::prizesforstage(59)), "コイン99999枚");
    EXPECT_EQ(User::prizestostring(Engine::prizesforstage(61)), "");
}

TEST_F(Profiletest, EveryCollectorCoinHasTheWorthAndWeightOfItsRarity) {
    // The rarer coins by index, written out apart from the game's own table; every other index
    // of 1..147 is common.
    const std::map<int, std::vector<int>> rarecoins = {
        {4, {1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  11,  12,  13,  14, 15,
             16, 17, 18, 30, 38, 82, 95, 111, 113, 118, 134, 137, 140, 142}},
        {3, {28, 58, 69, 90, 93, 110, 132}},
        {2, {50, 62, 98, 119, 138, 139, 143}},
    };
    struct Kind {
        int worth, weight;
    };
    const std::map<int, Kind> kinds = {{1, {300, 100}}, {2, {500, 35}}, {3, {750, 15}}, {4, {1000, 3}}};
    std::map<int, int> rarityof;
    // Starts all indexes as common and lets the lists above overwrite theirs, so an index
    // forgotten in those lists is tested as common.
    for (int index = 1; index <= 147; ++index) rarityof[index] = 1;
    for (const auto& [rarity, indexes] : rarecoins)
        for (int index : indexes) rarityof[index] = rarity;

    std::vector<int> expected;
    int total = 0;
    for (const auto& [index, rarity] : rarityof) {
        // The map runs in ascending order, so this list also fixes the order in which
        // `getAllCollectcoinIndexes` must return the indexes.
        expected.push_back(index);
        EXPECT_EQ(Engine::rareForCollectcoinIndex(index), rarity) << index;
        EXPECT_EQ(Engine::valueForCollectcoinIndex(index), kinds.at(rarity).worth) << index;
        EXPECT_EQ(Collectcoincatalogue::drawweight(index), kinds.at(rarity).weight) << index;
        EXPECT_EQ(Collectcoincatalogue::drawweights().at(index), kinds.at(rarity).weight) << index;
        total += Collectcoincatalogue::drawweight(index);
    }
    EXPECT_EQ(Engine::getAllCollectcoinIndexes(), expected);
    // The loop looks up known indexes and would not notice extra ones; the size rules those out.
    EXPECT_EQ(Collectcoincatalogue::drawweights().size(), 147u);
    // 104 common coins at 100, 7 at 35, 7 at 15 and 29 at 3: 10,400 + 245 + 105 + 87.
    EXPECT_EQ(total, 10837);
}

TEST_F(Profiletest, CollectorCoinLookupsOutsideTheCatalogueAndTheDraw) {
    for (int index : {0, 148, 153}) {
        EXPECT_EQ(Engine::valueForCollectcoinIndex(index), 0) << index;
        // The rarity falls back to 1, the common one, and not to 0, so the worth of 0 is what
        // tells an unknown index apart.
        EXPECT_EQ(Engine::rareForCollectcoinIndex(index), 1) << index;
        EXPECT_EQ(Engine::title1OfCollectcoin(index), "?") << index;
    }
    // The last index of the catalogue must still be within reach of the draw.
    drawnext(Collectcoincatalogue::drawweights(), 147);
    EXPECT_EQ(Engine::getRandomCollectcoinIndex(), 147);
}

TEST_F(Profiletest, CollectorCoinMissionsFollowTheNumberOfDifferentCoins) {
    // Nine different coins, one short of the ten that complete mission 14.
    for (int index = 1; index <= 9; ++index) user()->addcollectcoinindex(index, 1);
    EXPECT_FALSE(platform->called(missionid(14)));
    user()->addcollectcoinindex(9, 3);
    EXPECT_FALSE(platform->called(missionid(14))) << "more of a counted coin is not a new one";
    user()->addcollectcoinindex(10, 1);
    EXPECT_TRUE(platform->called(missionid(14)));
    EXPECT_FALSE(platform->called(missionid(15)));
    EXPECT_EQ(user()->collectcoincount(9), 4);
    EXPECT_TRUE(user()->iscollectcoincollected(10));
    EXPECT_FALSE(user()->iscollectcoincollected(11));
}

TEST_F(Profiletest, StampRallyTwoRewardsInTurn) {
    // The value 2 stands for a completed achievement here; `StampRallyTwoMissionTable` uses it in
    // the same way for all missions.
    platform->achievements[User::achievementidentifierforrally2mission(1)] = 2;
    platform->achievements[User::achievementidentifierforrally2mission(5)] = 2;
    Stamprally2reward first = user()->trytogetrewardsforstamprally2mission();
    EXPECT_TRUE(first.got);
    EXPECT_EQ(first.mission, 1);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 3000);
    Stamprally2reward second = user()->trytogetrewardsforstamprally2mission();
    // Each call pays one mission, the lowest completed one without a reward yet. Missions 2 to 4
    // are not completed and do not hold up mission 5.
    EXPECT_EQ(second.mission, 5);
    EXPECT_EQ(user()->getProperty(Userproperty::livespaid), 1);
    EXPECT_FALSE(user()->trytogetrewardsforstamprally2mission().got);
    EXPECT_EQ(platform->store["stamprally2"], "[1,5]");
    EXPECT_EQ(user()->rewardhistoryforstamprally2(), (std::vector<int>{1, 5}));
}

TEST_F(Profiletest, RewardHistoryInTheSecureStore) {
    struct Case {
        std::string stored;
        std::vector<int> history;
        // The stored text once mission 3 has been rewarded: 3 goes at the end and the order of the
        // rest is kept. If it is there already, as in `[3]`, it is not added twice. Rewriting also
        // drops skipped entries and cuts 2.7 down to 2.
        const char* afterreward3;
    };
    // Readable values, each on a profile that has no record of its own yet.
    const Case cases[] = {
        {"", {}, "[3]"},
        // A number no int can hold is skipped, as are entries that are no numbers.
        {"[1e300,4]", {4}, "[4,3]"},
        {"[1,5,14]", {1, 5, 14}, "[1,5,14,3]"},
        {"[3]", {3}, "[3]"},
        {"[1,\"x\",2.7]", {1, 2}, "[1,2,3]"},
    };
    for (const Case& c : cases) {
        forgettheprofile();
        platform->store["stamprally2"] = c.stored;
        EXPECT_EQ(user()->rewardhistoryforstamprally2(), c.history) << c.stored;
        user()->getstamprally2rewardformission(3);
        EXPECT_EQ(platform->store["stamprally2"], c.afterreward3) << c.stored;
        EXPECT_TRUE(user()->gotstamprally2rewardformission(3));
    }
    // Damage fails closed: every mission counts as rewarded, nothing is recorded, and the value
    // is sealed anew from the profile's own record (empty here), so the next call decides by it.
    // Nesting that would overflow a recursive parser must not crash either.
    for (const std::string& damaged : {std::string(100000, '['), std::string("{\"a\":1}"), std::string("[1,")}) {
        forgettheprofile();
        platform->store["stamprally2"] = damaged;
        testing::internal::CaptureStderr();
        // Mission 7 is in none of the damaged values, so a true answer can come only from the rule
        // that damage counts as rewarded. The same question after the repair gives false.
        EXPECT_TRUE(user()->gotstamprally2rewardformission(7)) << damaged.substr(0, 20);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
        EXPECT_EQ(platform->store["stamprally2"], "[]") << damaged.substr(0, 20);
        EXPECT_FALSE(user()->gotstamprally2rewardformission(7));
        user()->getstamprally2rewardformission(3);
        EXPECT_EQ(platform->store["stamprally2"], "[3]") << damaged.substr(0, 20);
    }
}

TEST_F(Profiletest, StampRallyTwoMissionTable) {
    EXPECT_EQ(User::titleforstamprally2missionindex(1), "\"ティンクティンク\"しよう！");
    EXPECT_EQ(User::titleforstamprally2missionindex(30), "スタッフリストを見よう！");
    EXPECT_EQ(User::titleforstamprally2missionindex(31), "");
    EXPECT_EQ(User::prizestostring(User::prizesforstamprally2mission(3)), "コイン2000枚、キャンディ1個");
    EXPECT_EQ(User::prizestostring(User::prizesforstamprally2mission(0)), "");
    std::set<std::string> ids;
    for (int mission : User::allstamprally2missionindexes()) {
        std::string id = User::achievementidentifierforrally2mission(mission);
        EXPECT_EQ(id.size(), 18u);
        // All identifiers share their first 12 characters, so the last 6 must tell the missions
        // apart. The set below proves that they do: 30 different ones remain.
        EXPECT_EQ(id.substr(0, 12), User::achievementidentifierforrally2mission(1).substr(0, 12));
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 30u);
    EXPECT_EQ(User::achievementidentifierforrally2mission(31), "");
    EXPECT_FALSE(user()->didclearallstamprally2missions());
    for (const std::string& id : ids) platform->achievements[id] = 2;
    EXPECT_TRUE(user()->didclearallstamprally2missions());
}

TEST_F(Profiletest, ReviewPromptTwicePerVersion) {
    std::vector<int> dueat;
    for (int call = 1; call <= 200; ++call) {
        if (engine()->increaseReviewTickCountWithVersion("1.0")) dueat.push_back(call);
    }
    // A prompt falls due each 31 calls, and after the second one this version gets no more,
    // although 200 calls leave room for six.
    EXPECT_EQ(dueat, (std::vector<int>{31, 62}));
    dueat.clear();
    // 62 calls hold two full rounds of 31 wherever the tick starts. Starting 14 calls in, the
    // prompts come at calls 17 and 48, so the number of prompts is checked and not their places.
    for (int call = 1; call <= 62; ++call) {
        if (engine()->increaseReviewTickCountWithVersion("1.1")) dueat.push_back(call);
    }
    // The tick carries on from where 1.0 left it (200 - 186 = 14 calls in).
    EXPECT_EQ(dueat.size(), 2u);
}

// The pay-out's limits and its one save: every profile counter saturates at its limit (adding to
// a value at its maximum, or an amount no int can add, leaves the limit and never wraps; the
// sanitizer build stops on any overflow), and a pay-out or a ten-draw is one write of "u".
#include "Profilefixture.h"

#include <climits>

#include "game/collection/SceneGacha.h"
#include "game/platform/desktop/Nkosplugindesktop.h"
#include "game/session/Tinksession.h"
#include "game/shop/Purchaseledger.h"

namespace {

// A play that scores `score`, turns down the extended time (the next draw) and reaches its last
// bonus; its pay-out comes with notelastbonusended().
void playtothelastbonus(Tinksession& session, int score, std::deque<uint32_t>& draws) {
    session.start();
    session.notepreparationsbeforestartended();
    session.addScore(score);
    session.tick(session.currentremainingseconds());
    draws.push_front(0xFFFFFFFFu);  // no extended time
    session.tick(2.0f);
    session.noteafterextendedtimeFinished();
}

}  // namespace

TEST_F(Profiletest, EveryPropertySaturatesAtItsLimits) {
    struct Case {
        Userproperty property;
        bool unclamped;
        int start;
        int add;
        int expected;
    };
    const Case cases[] = {
        {Userproperty::coins, false, 99999999, 1, 99999999},
        {Userproperty::coins, false, 99999999, INT_MAX, 99999999},
        {Userproperty::coins, false, 5, INT_MIN, 0},
        {Userproperty::candies, false, 9999, 1, 9999},
        // Bought candies pass 9,999 but stop at what an int holds.
        {Userproperty::candies, true, INT_MAX - 5, 24, INT_MAX},
        {Userproperty::candies, true, INT_MAX, INT_MAX, INT_MAX},
        {Userproperty::livesfree, false, 5, 1, 5},
        {Userproperty::livespaid, false, 999, INT_MAX, 999},
        {Userproperty::totalscore, false, 99999999, 3500, 99999999},
        {Userproperty::stamprally1stage, false, 61, 1, 61},
        {Userproperty::gamesplayed, false, INT_MAX, 1, INT_MAX},
        {Userproperty::gamesplayed, false, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "property " << c.property << " + " << c.add);
        user()->setProperty(c.property, c.start, c.unclamped);
        user()->addtoproperty(c.property, c.add, c.unclamped);
        EXPECT_EQ(user()->getProperty(c.property), c.expected);
    }
}

TEST_F(Profiletest, CountsAndExperienceSaturateAtTheLargestInt) {
    writedocument("u", {{"c", kivo::ValueMap{{"7", INT_MAX}}},
                        {"co", kivo::ValueMap{{"500", INT_MAX}, {"1", INT_MAX}}},
                        {"mx1", kivo::ValueMap{{"5", INT_MAX}}}});
    user()->addcollectcoinindex(7, 3);
    EXPECT_EQ(user()->collectcoincount(7), INT_MAX);
    user()->addcoinclearcountsbyvalue({{500, 9}, {1, INT_MAX}});
    EXPECT_EQ(user()->coinclearcountforvalue(500), INT_MAX);
    EXPECT_EQ(user()->coinclearcountforvalue(1), INT_MAX);
    EXPECT_EQ(user()->totalcoincount(), INT_MAX);
    user()->addxptomycoin(5, 30000, true);
    EXPECT_EQ(user()->xpForMycoin(5), INT_MAX);
    // And they are saved that way.
    restart();
    EXPECT_EQ(user()->coinclearcountforvalue(500), INT_MAX);
}

TEST_F(Profiletest, APayOutOntoCountersAtTheirLimitsStaysThere) {
    user()->setProperty(Userproperty::gamesplayed, INT_MAX);
    user()->setProperty(Userproperty::coins, 99999999);
    user()->setProperty(Userproperty::totalscore, 99999999);
    Tinksession session(Tinksession::Mode::Mode_normal, false, false);
    playtothelastbonus(session, 50000, draws);
    session.notelastbonusended();
    ASSERT_EQ(session.state(), Tinksession::State::State_ended);
    EXPECT_EQ(user()->getProperty(Userproperty::gamesplayed), INT_MAX);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 99999999);
    EXPECT_EQ(user()->getProperty(Userproperty::totalscore), 99999999);

    // A purchase onto candies at the largest int.
    user()->setProperty(Userproperty::candies, INT_MAX, true);
    EXPECT_TRUE(Purchaseledger::creditpurchase(Appconfig::shared().productprefix + "_candy_8", "order-max"));
    EXPECT_EQ(user()->getProperty(Userproperty::candies), INT_MAX);
}

// The whole pay-out of a play, and a ten-draw with its price, reach the disk as one write each.
TEST_F(Profiletest, APayOutAndATenDrawAreOneSaveEach) {
    int writes = 0;
    Engine::sharedInstance();
    Nksaves::shared().setwrittenlistener([&](const std::string& filename) { writes += filename == "u"; });
    Tinksession session(Tinksession::Mode::Mode_normal, false, false);
    playtothelastbonus(session, 90000, draws);
    EXPECT_EQ(writes, 0);
    session.notelastbonusended();
    ASSERT_EQ(session.state(), Tinksession::State::State_ended);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(user()->getProperty(Userproperty::gamesplayed), 1);

    user()->setProperty(Userproperty::coins, 10 * SceneGacha::cost());
    writes = 0;
    EXPECT_EQ(SceneGacha::drawpaid(10).size(), 10u);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 0);
}

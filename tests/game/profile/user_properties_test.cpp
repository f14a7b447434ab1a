// The profile's properties, labels, listeners and free-life timer.
#include "Profilefixture.h"

namespace {

// Each callback copies its arguments into a vector in arrival order, so a test can check how often
// a listener was called as well as with what.
struct Recordinglistener : Protocol_user {
    std::vector<Userproperty> updated;
    std::vector<std::pair<std::string, Nkvariable>> myscores;
    std::vector<std::string> topscores;
    void userPropertyUpdated(Userproperty p) override { updated.push_back(p); }
    void myscoreisin(const std::string& text, const Nkvariable& rank) override { myscores.emplace_back(text, rank); }
    void topworldscoreisin(const std::string& text) override { topscores.push_back(text); }
};

}  // namespace

TEST_F(Profiletest, NewProfileHasTheStarterValues) {
    User* u = user();
    EXPECT_EQ(u->getProperty(Userproperty::coins), 0);
    EXPECT_EQ(u->getProperty(Userproperty::candies), 10);
    EXPECT_EQ(u->getProperty(Userproperty::livesfree), 5);
    EXPECT_EQ(u->getProperty(Userproperty::livespaid), 0);
    EXPECT_EQ(u->getProperty(Userproperty::totalscore), 0);
    EXPECT_EQ(u->getProperty(Userproperty::stamprally1stage), 1);
    EXPECT_EQ(u->getProperty(Userproperty::stamprally1shownstage), 1);
    EXPECT_EQ(u->mycoin(), 5);
    EXPECT_EQ(u->ownedmycoinindexes(), (std::vector<int>{5, 12, 64}));
    // A profile starts with all 5 free lives, the most that livesfree is clamped to, so there is
    // no life to wait for and the timer is unset.
    EXPECT_FALSE(u->nextfreelife().isvalid());
    // Nothing is written until the first change.
    EXPECT_FALSE(fileexists("u"));
    EXPECT_FALSE(fileexists("e"));
}

TEST_F(Profiletest, SetPropertyClampsUnlessAskedNotTo) {
    struct Case {
        Userproperty property;
        int value;
        bool unclamped;
        int stored;
    };
    // The rows press on both ends of the ranges. The first stamp rally property stays within 1 to
    // 61, while the shown stage stops at 60. The largest int is kept as it is for gamesplayed, and
    // the unclamped candies row stores 12000 although the clamped one before it stops at 9999.
    const Case cases[] = {
        {Userproperty::coins, -5, false, 0},
        {Userproperty::coins, 100000000, false, 99999999},
        {Userproperty::candies, 12000, false, 9999},
        {Userproperty::candies, 12000, true, 12000},
        {Userproperty::livesfree, 7, false, 5},
        {Userproperty::livespaid, 1000, false, 999},
        {Userproperty::stamprally1stage, 0, false, 1},
        {Userproperty::stamprally1stage, 62, false, 61},
        {Userproperty::stamprally1shownstage, 61, false, 60},
        {Userproperty::gamesplayed, 2147483647, false, 2147483647},
    };
    // Every row writes to the same profile and starts from what the row before it left, so each
    // one has to hold whatever value was stored before.
    for (const Case& c : cases) {
        user()->setProperty(c.property, c.value, c.unclamped);
        EXPECT_EQ(user()->getProperty(c.property), c.stored) << "property " << c.property << " value " << c.value;
    }
}

TEST_F(Profiletest, PropertyLabelsAndRanges) {
    EXPECT_EQ(User::textforproperty(Userproperty::coins, true), "コイン");
    EXPECT_EQ(User::textforproperty(Userproperty::coins, false), "💰");
    EXPECT_EQ(User::textforproperty(Userproperty::candies, true), "キャンディ");
    EXPECT_EQ(User::textforproperty(Userproperty::livesfree, false), "💜");
    EXPECT_EQ(User::textforproperty(Userproperty::livespaid, false), "💚");
    EXPECT_EQ(User::textforproperty(Userproperty::livespaid, true), "ライフ");
    // A property without a label and a number cast to the enum both give "?", so a caller gets
    // printable text instead of an error.
    EXPECT_EQ(User::textforproperty(Userproperty::totalscore, true), "?");
    EXPECT_EQ(User::textforproperty(static_cast<Userproperty>(9), true), "?");
    EXPECT_EQ(User::counterforproperty(Userproperty::coins), "枚");
    EXPECT_EQ(User::counterforproperty(Userproperty::livesfree), "個");
    // -1 is the answer for a number that has no range. It must not be taken for a real limit.
    EXPECT_EQ(User::maxofproperty(static_cast<Userproperty>(0)), -1);
    EXPECT_EQ(User::minofproperty(static_cast<Userproperty>(9)), -1);
    EXPECT_EQ(User::minofproperty(Userproperty::stamprally1stage), 1);
}

TEST_F(Profiletest, PrizesToString) {
    // Each prize is its label, amount and counter run together, with "、" between prizes. A zero
    // amount drops the whole entry and its separator, so a list of zeros alone gives an empty
    // string.
    EXPECT_EQ(User::prizestostring({{Userproperty::coins, 3000}, {Userproperty::candies, 1}}),
              "コイン3000枚、キャンディ1個");
    EXPECT_EQ(User::prizestostring({{Userproperty::coins, 0}, {Userproperty::livespaid, 1}}), "ライフ1個");
    EXPECT_EQ(User::prizestostring({{Userproperty::coins, 0}, {Userproperty::candies, 0}}), "");
}

TEST_F(Profiletest, SameValueNotifiesNobodyAndWritesNothing) {
    Recordinglistener listener;
    user()->addListener(&listener);
    // Adding the same listener twice must count once: the single change to 20 coins below has to
    // leave exactly one entry.
    user()->addListener(&listener);
    // 10 candies and a score of 0 are the starter values, so neither call is a change and the file
    // "u" is not created.
    user()->setProperty(Userproperty::candies, 10);
    user()->setProperty(Userproperty::totalscore, 0);
    EXPECT_TRUE(listener.updated.empty());
    EXPECT_FALSE(fileexists("u"));

    user()->setProperty(Userproperty::coins, 20);
    EXPECT_EQ(listener.updated, std::vector<Userproperty>{Userproperty::coins});
    EXPECT_TRUE(fileexists("u"));

    // One removal is enough although the listener was added twice. The change to 30 coins leaves
    // the record at one entry.
    user()->removeListener(&listener);
    user()->setProperty(Userproperty::coins, 30);
    EXPECT_EQ(listener.updated.size(), 1u);
}

TEST_F(Profiletest, TotalScoreIsReportedToBoardOne) {
    user()->setProperty(Userproperty::totalscore, 1234);
    // The score is sent to the platform for board 1 and is also kept as that board's local score,
    // which the next line reads back.
    EXPECT_TRUE(platform->called("reporttoworldrankings 1234 1"));
    EXPECT_EQ(user()->getScoreOfLeaderboard(Leaderboardx_totalscore), 1234);
}

TEST_F(Profiletest, SpendingAFreeLifeStartsTheTimerFromServerTime) {
    knowservertime(100.0);
    // The server runs 100 s ahead of the device clock here. A timer started from the device clock
    // would miss the expected value by those 100 s. One free life takes 600 s.
    double servernow = clock.wall() + 100.0;
    user()->setProperty(Userproperty::livesfree, 4);
    ASSERT_TRUE(user()->nextfreelife().isvalid());
    EXPECT_NEAR(user()->nextfreelife().seconds(), servernow + 600.0, 1e-3);

    // A further life spent keeps the timer already running.
    clock.advance(60);
    // 60 s have passed, so a timer started afresh would end at servernow + 660 and fall outside
    // the tolerance.
    user()->setProperty(Userproperty::livesfree, 3);
    EXPECT_NEAR(user()->nextfreelife().seconds(), servernow + 600.0, 1e-3);

    // Back at the full 5 lives the timer is cleared, not left to run out.
    user()->setProperty(Userproperty::livesfree, 5);
    EXPECT_FALSE(user()->nextfreelife().isvalid());
}

TEST_F(Profiletest, WithoutServerTimeTheTimerWaitsForTheNextChance) {
    // The life is spent at once, but without a server time there is no start for the timer, and
    // the device clock is not used in its place.
    user()->setProperty(Userproperty::livesfree, 4);
    EXPECT_FALSE(user()->nextfreelife().isvalid());
    knowservertime();
    // The server time arriving runs the life check, which starts the timer.
    EXPECT_TRUE(user()->nextfreelife().isvalid());
    EXPECT_NEAR(user()->nextfreelife().seconds(), clock.wall() + 600.0, 1e-3);
}

TEST_F(Profiletest, ScoreReportsWithAndWithoutALocalBest) {
    struct Step {
        bool authed;
        int score;
        int status;
        int best;
    };
    // Signed out: answered from the local best. Signed in: 2 plus the platform's code (0 here),
    // and the local best still moves up.
    const Step steps[] = {
        {false, 5000, 2, 5000}, {false, 4000, 3, 5000}, {false, 6000, 4, 6000},
        {false, 6000, 3, 6000}, {true, 7000, 2, 7000},  {true, 100, 2, 7000},
    };
    // The steps build on each other's local best. A first score of 5000 gives 2, the lower 4000
    // gives 3, the higher 6000 gives 4, and a repeated 6000 gives 3 again, because a tie is no new
    // best. Signed in, 100 still gives 2 while the best stays at 7000.
    for (const Step& s : steps) {
        platform->authed = s.authed;
        EXPECT_EQ(user()->reportscore(s.score, Leaderboardx_bestscore), s.status) << "score " << s.score;
        EXPECT_EQ(user()->getScoreOfLeaderboard(Leaderboardx_bestscore), s.best);
    }
    platform->authed = true;
    platform->submitcode = 3;
    // The platform's code 3 is added to 2, which gives 5.
    EXPECT_EQ(user()->reportscore(1, Leaderboardx_bestscore), 5);
}

TEST_F(Profiletest, WorldScoreAnswersReachTheListeners) {
    Recordinglistener listener;
    user()->addListener(&listener);
    // With no local score there is nothing to show in place of the world score, so the listener is
    // not called.
    user()->noteuserworldscorefailed(Leaderboardx_bestscore);
    EXPECT_TRUE(listener.myscores.empty());

    user()->setLocalScore(Leaderboardx_bestscore, 1234567);
    // Now the local best stands in for the missing answer, formatted with the yen sign and
    // separators. The rank is unknown, so it carries no text.
    user()->noteuserworldscorefailed(Leaderboardx_bestscore);
    ASSERT_EQ(listener.myscores.size(), 1u);
    EXPECT_EQ(listener.myscores[0].first, "¥1,234,567");
    EXPECT_FALSE(listener.myscores[0].second.hastext());

    // A world score below the local best: the local best is submitted again.
    platform->calls.clear();
    // 1000 is below the local 1234567, so the local best goes out to board 0, and the listener
    // still gets this answer with its rank.
    user()->noteuserworldscore(Leaderboardx_bestscore, "¥1,000", 1000, Nkvariable::oftext("12"));
    EXPECT_TRUE(platform->called("reporttoworldrankings 1234567 0"));
    ASSERT_EQ(listener.myscores.size(), 2u);
    EXPECT_EQ(listener.myscores[1].second.text, "12");
    platform->calls.clear();
    // 2000000 beats the local best, so nothing is submitted. The calls were cleared just before,
    // so the check sees this answer alone.
    user()->noteuserworldscore(Leaderboardx_bestscore, "¥2,000,000", 2000000, Nkvariable::none());
    EXPECT_TRUE(platform->calls.empty());

    user()->notetopworldscore("¥9,999,999");
    EXPECT_EQ(listener.topscores, std::vector<std::string>{"¥9,999,999"});
}

// Scores, counters, the item arithmetic and what the end of a play pays into the profile.

#include "game/platform/Nkosplugin.h"
#include "game/profile/User.h"
#include "game/session/Sessionitems.h"
#include "game/session/Tinksession.h"
#include "sessionworld.h"

#include <gtest/gtest.h>

namespace {

using S = Tinksession;
using F = Resultfigure;

// Runs a whole play in one call: the amounts are applied in normal time, then finish takes it
// through the end without extended time, which is when the profile is paid. The result is returned
// by value, since the session ends with the call.
class TinksessionScoring : public Sessionworld {
protected:
    // A play in normal time that scored `score` and then ran to the end.
    Resultofgame play(int score, const std::map<int, bool>& items = {}, int shuffles = 0, int split = 0,
                      bool tournament = false) {
        S session(S::Mode::Mode_normal, false, items, tournament);
        begin(session);
        if (score > 0) session.addScore(score);
        for (int i = 0; i < shuffles; ++i) session.noteshuffle();
        if (split > 0) session.removeScoreBecauseCoinWasSplit(split);
        finish(session);
        EXPECT_EQ(session.state(), S::State::State_ended);
        return session.getResult();
    }
};

}  // namespace

TEST_F(TinksessionScoring, AddScoreWithAndWithoutTheExtraScoreSkill) {
    struct Case {
        float multiplier;  // 0: no skill running
        int amount;
        int added;
    };
    const Case cases[] = {
        {0, 5, 5},
        {0, 100, 100},
        {0, 0, 0},
        {0, -7, 0},
        // 0.5 truncates to 0, and every scoring event gains at least 1 while the skill runs.
        {0.1f, 5, 6},
        {0.1f, 100, 110},
        {0.1f, 9, 10},
        {0.1f, 1, 2},
        {0.0433f, 1000, 1043},
        // Nothing to score gains nothing, skill or not.
        {0.1f, 0, 0},
        {0.1f, -5, 0},
    };
    // With 0.0433 on 1000 the gain is 43.3 and truncates to 43. A fresh session per case keeps
    // score() equal to this case's points alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "multiplier " << c.multiplier << ", amount " << c.amount);
        S session(S::Mode::Mode_normal, false, false);
        Sessionrecorder recorder;
        session.addListener(&recorder);
        begin(session);
        if (c.multiplier > 0) session.startextrascorethroughskillwithmultiplier(c.multiplier);
        EXPECT_EQ(session.addScore(c.amount), c.added);
        EXPECT_EQ(session.score(), c.added);
        EXPECT_EQ(recorder.count("score"), c.added > 0 ? 1 : 0);
    }
}

TEST_F(TinksessionScoring, LastBonusScoresItsOwnFigureSilently) {
    S session(S::Mode::Mode_normal, false, false);
    Sessionrecorder recorder;
    session.addListener(&recorder);
    begin(session);
    session.addScore(1000);
    // Runs out the normal clock; the queued drawlast then refuses extended time, so the play goes
    // on towards the last bonus.
    session.tick(100.0f);
    random.queued = {drawlast};
    session.tick(2.0f);
    session.noteafterextendedtimeFinished();
    ASSERT_EQ(session.state(), S::State::State_lastbonus);
    int notices = recorder.count("score");
    // Points now go to lastbonusscore, leaving score() at 1000 and sending no notice. The two
    // figures meet only in the final score: 1000 + 2500 = 3500.
    EXPECT_EQ(session.addScore(2500), 2500);
    EXPECT_EQ(session.score(), 1000);
    EXPECT_EQ(session.getResult().figure(F::lastbonusscore), 2500);
    EXPECT_EQ(recorder.count("score"), notices);
    session.notelastbonusended();
    EXPECT_EQ(session.getResult().figure(F::finalscore), 3500);
}

TEST_F(TinksessionScoring, SplitDeductionWaitsForTheEnd) {
    S session(S::Mode::Mode_normal, false, false);
    Sessionrecorder recorder;
    session.addListener(&recorder);
    begin(session);
    session.addScore(1000);
    session.removeScoreBecauseCoinWasSplit(0);
    session.removeScoreBecauseCoinWasSplit(-4);
    // The one notice is from addScore: deductions of zero or less are ignored.
    EXPECT_EQ(recorder.count("score"), 1);
    session.removeScoreBecauseCoinWasSplit(90);
    session.removeScoreBecauseCoinWasSplit(10);
    // Each real deduction sends a score notice although score() itself does not move: 1 + 2 = 3.
    // The 90 and 10 add up in splitpenalty and come off at the end.
    EXPECT_EQ(recorder.count("score"), 3);
    EXPECT_EQ(session.score(), 1000);
    EXPECT_EQ(session.getResult().figure(F::splitpenalty), 100);
    finish(session);
    EXPECT_EQ(session.getResult().figure(F::finalscore), 900);
}

TEST_F(TinksessionScoring, ShufflePenalty) {
    struct Case {
        int score, shuffles, penalty, finalscore;
    };
    const Case cases[] = {
        {10000, 0, 0, 10000},    {10000, 3, -150, 9850},  {999, 1, -4, 995},        // 4.995 truncates towards zero
        {10000, 199, -9950, 50}, {10000, 200, -10000, 0}, {10000, 250, -10000, 0},  // the factor stops at 1
    };
    // Each shuffle costs 0.5 % of the score, so 199 shuffles take 99.5 % of 10,000, which is 9950.
    // From 200 on the whole score is gone, and a 250th shuffle is counted but costs nothing more.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shuffles << " shuffles of " << c.score);
        Resultofgame r = play(c.score, {}, c.shuffles);
        EXPECT_EQ(r.figure(F::shuffles), c.shuffles);
        EXPECT_EQ(r.figure(F::shufflepenalty), c.penalty);
        EXPECT_EQ(r.figure(F::finalscore), c.finalscore);
    }
}

TEST_F(TinksessionScoring, ShufflesReportTheirMission) {
    S session(S::Mode::Mode_normal, false, false);
    begin(session);
    // Drops reports made so far, so that only the two actions below are seen: the shuffle gives
    // mission 1, the conversion mission 2.
    reportedmissions();
    session.noteshuffle();
    session.useReverseConversion();
    EXPECT_EQ(reportedmissions(), (std::vector<int>{1, 2}));
}

TEST_F(TinksessionScoring, ItemBonusOnTheFinalScore) {
    struct Case {
        std::map<int, bool> items;
        int score, shuffles, finalscore;
    };
    const Case cases[] = {
        {{{1, true}, {3, true}}, 10000, 0, 11200},
        {{{1, true}, {2, true}, {3, true}}, 10000, 0, 11700},
        {{{2, true}}, 333, 0, 349},  // 349.65
        {{{3, false}, {5, true}, {8, true}}, 10000, 0, 10000},
        // The bonus comes before the shuffle step: 11,200 less 0.5 %.
        {{{1, true}, {3, true}}, 10000, 1, 11144},
    };
    // Percentages are summed, not compounded: items 1, 2 and 3 give 2 + 5 + 10 = 17 %. Flags that
    // are false and items of another kind, such as 5 and 8, add nothing. The product is cut to an
    // integer: 349.65 becomes 349.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << " with " << c.items.size() << " item flags");
        EXPECT_EQ(play(c.score, c.items, c.shuffles).figure(F::finalscore), c.finalscore);
    }
}

TEST_F(TinksessionScoring, ItemArithmetic) {
    const auto& score = Sessionitems::itemsthatincreasescore();
    EXPECT_EQ(S::applyitemstovalue(score, {{1, true}, {3, true}}, 10000), 11200);
    EXPECT_EQ(S::applyitemstovalue(score, {{1, true}}, 0), 0);
    EXPECT_EQ(S::applyitemstovalue(score, {{1, true}}, -100), -102);
    // Items without a bonus of this kind add nothing.
    EXPECT_EQ(S::applyitemstovalue(score, {{5, true}, {12, true}}, 777), 777);
    EXPECT_EQ(S::applyitemstovalue(Sessionitems::itemsthatincreasexp(), {{5, true}, {7, true}}, 1000), 1130);

    EXPECT_FLOAT_EQ(S::getextratimefromitems({{8, true}, {10, true}}), 12.0f);
    EXPECT_FLOAT_EQ(S::getextratimefromitems({{8, true}, {9, true}, {10, true}}), 17.0f);
    EXPECT_EQ(S::getextratimefromitems({{10, false}, {3, true}}), 0.0f);
    // Item 12 is worth one conversion and item 13 two; a false flag counts as not having the item.
    EXPECT_EQ(S::getextrareverseconversionsfromitems({{13, true}}), 2);
    EXPECT_EQ(S::getextrareverseconversionsfromitems({{12, true}, {13, false}}), 1);
}

TEST_F(TinksessionScoring, MissionsByFinalScore) {
    struct Case {
        int score;
        std::vector<int> missions;
    };
    const Case cases[] = {
        {49999, {}},        {50000, {6}},       {69999, {6}},           {70000, {6, 7}},
        {80000, {6, 7, 8}}, {99999, {6, 7, 8}}, {100000, {6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        reportedmissions();
        play(c.score);
        // A big score also levels the my-coin up, which has missions of its own.
        std::vector<int> scoremissions;
        for (int mission : reportedmissions()) {
            if (mission >= 6 && mission <= 13) scoremissions.push_back(mission);
        }
        // Limits are inclusive and each one reached reports its own mission, so 100,000 gives all
        // four, 6 to 9, lowest first.
        EXPECT_EQ(scoremissions, c.missions);
    }
}

TEST_F(TinksessionScoring, MissionsByExactlySixToNineFiveHundreds) {
    struct Case {
        int fivehundreds;
        std::vector<int> missions;
    };
    const Case cases[] = {{0, {}}, {5, {}}, {6, {10}}, {7, {11}}, {8, {12}}, {9, {13}}, {10, {}}};
    // The count must match exactly: 7 coins report mission 11 but not 10, and 10 coins report
    // nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fivehundreds);
        S session(S::Mode::Mode_normal, false, false);
        begin(session);
        for (int i = 0; i < c.fivehundreds; ++i) session.addonetoremovecoincountthissessionforcoinofvalue(500);
        // Other values do not count.
        for (int i = 0; i < 7; ++i) session.addonetoremovecoincountthissessionforcoinofvalue(100);
        reportedmissions();
        finish(session);
        // No filter is needed here: even all the cases together clear only 94 coins, worth 188
        // experience, which is too little for a new my-coin level and its missions.
        EXPECT_EQ(reportedmissions(), c.missions);
    }
}

TEST_F(TinksessionScoring, CoinsEarnedAndPaid) {
    struct Case {
        const char* name;
        int score, mycoinuses;
        std::map<int, bool> items;
        uint32_t coindraw;  // the draw of the coin item's percentage
        int earned, multiplier, bonus, total;
    };
    // Cumulative weights put 5 % below 0.10, 10 % from there to 0.75, 20 % up to 0.95 and 30 %
    // above, so 0.05, 0.5, 0.8 and the last draw pick one each.
    const Case cases[] = {
        {"3,499 with two uses", 3499, 2, {}, 0, 101, 0, 0, 101},
        {"exactly 35", 35, 0, {}, 0, 1, 0, 0, 1},
        {"nothing", 0, 0, {}, 0, 0, 0, 0, 0},
        // Weights 10, 65, 20, 5 for 5, 10, 20 and 30 %.
        {"item 4 draws 5 %", 3499, 2, {{4, true}}, drawat(0.05), 101, 5, 5, 106},
        {"item 4 draws 10 %", 35000, 0, {{4, true}}, drawat(0.5), 1000, 10, 100, 1100},
        {"item 4 draws 20 %", 3499, 2, {{4, true}}, drawat(0.8), 101, 20, 20, 121},
        {"item 4 draws 30 %", 3499, 2, {{4, true}}, drawlast, 101, 30, 30, 131},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile outlives each case, so its balance is set back to 1000 before every play.
        user()->setProperty(Userproperty::coins, 1000);
        S session(S::Mode::Mode_normal, false, c.items, false);
        begin(session);
        session.addScore(c.score);
        for (int i = 0; i < c.mycoinuses; ++i) session.usedMycoinInSession();
        session.tick(100.0f);
        random.queued = {drawlast, c.coindraw};  // no extended time, then the coin item
        session.tick(2.0f);
        session.noteafterextendedtimeFinished();
        session.notelastbonusended();
        const Resultofgame& r = session.result();
        // Earned coins are the score divided by 35, cut to an integer, plus one per my-coin use:
        // 3499 / 35 gives 99, and two uses make 101. The item's percentage is then cut too: 20 %
        // of 101 is 20.2, paid as 20.
        EXPECT_EQ(r.figure(F::coinsearned), c.earned);
        EXPECT_EQ(r.coinsmultiplier, static_cast<float>(c.multiplier));
        EXPECT_EQ(r.figure(F::coinsbonus), c.bonus);
        EXPECT_EQ(r.figure(F::coinstotal), c.total);
        EXPECT_EQ(user()->getProperty(Userproperty::coins), 1000 + c.total);
        // A case without item 4 may leave its second draw in the queue, where the next play could
        // pick it up.
        random.queued.clear();
    }
}

TEST_F(TinksessionScoring, ExperienceGoesToTheCurrentMycoin) {
    User* profile = user();
    int mycoin = profile->mycoin();
    ASSERT_EQ(profile->levelForMycoin(mycoin), 1);
    S session(S::Mode::Mode_normal, false, {{7, true}}, false);
    begin(session);
    session.addScore(20000);
    // Cleared coins give 2 experience each whatever their value, so the mix of 1 and 10 still
    // makes 500.
    for (int i = 0; i < 250; ++i) session.addonetoremovecoincountthissessionforcoinofvalue(i % 2 ? 10 : 1);
    finish(session);
    const Resultofgame& r = session.result();
    // 20,000 / 10 + 2 x 250 coins, and 10 % more for item 7.
    EXPECT_EQ(r.figure(F::xpbefore), 0);
    EXPECT_EQ(r.figure(F::xpgained), 2500);
    EXPECT_EQ(r.figure(F::xpgainedwithitems), 2750);
    EXPECT_EQ(r.figure(F::xpafter), 2750);
    EXPECT_EQ(profile->xpForMycoin(mycoin), 2750);
    EXPECT_EQ(r.mycoinlevelbefore, 1);
    EXPECT_EQ(r.mycoinlevelafter, 1);
    EXPECT_EQ(r.figure(F::xpcurrentlevel), 0);
    EXPECT_EQ(r.figure(F::xpnextlevel), 3000);

    // A second play crosses into level 2.
    S second(S::Mode::Mode_normal, false, false);
    begin(second);
    // 2500 / 10 adds 250 to 2750 and lands exactly on 3000, which already counts as level 2.
    second.addScore(2500);
    finish(second);
    EXPECT_EQ(second.result().figure(F::xpbefore), 2750);
    EXPECT_EQ(second.result().mycoinlevelbefore, 1);
    EXPECT_EQ(second.result().mycoinlevelafter, 2);
    EXPECT_EQ(second.result().figure(F::xpcurrentlevel), 3000);
    EXPECT_EQ(second.result().figure(F::xpnextlevel), 9000);
}

TEST_F(TinksessionScoring, NoExperienceForAnEmptyOrNegativeGame) {
    struct Case {
        const char* name;
        int score, split;
        int xpgained;
    };
    const Case cases[] = {
        {"empty", 0, 0, 0},
        // The split deductions exceed the score: the final score is negative, and so would be
        // the experience; nothing is taken from the my-coin.
        {"deductions only", 0, 500, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        User* profile = user();
        int mycoin = profile->mycoin();
        // Without experience to lose, a wrongful deduction could not show. Both cases add 4000,
        // and the total of 8000 stays below the 9000 where the next level starts.
        profile->addxptocurrentmycoin(4000, true);
        int coins = profile->getProperty(Userproperty::coins);
        int total = profile->getProperty(Userproperty::totalscore);
        Resultofgame r = play(c.score, {{6, true}}, 0, c.split);
        // A final score of -500 gives -500 / 10 = -50, which is recorded in the result while the
        // my-coin's experience, the coins and the total score stay as they were.
        EXPECT_EQ(r.figure(F::xpgained), c.xpgained);
        EXPECT_EQ(profile->xpForMycoin(mycoin), r.figure(F::xpbefore));
        EXPECT_EQ(r.figure(F::xpafter), r.figure(F::xpbefore));
        EXPECT_EQ(r.mycoinlevelbefore, r.mycoinlevelafter);
        EXPECT_EQ(profile->getProperty(Userproperty::coins), coins);
        EXPECT_EQ(profile->getProperty(Userproperty::totalscore), total);
    }
}

TEST_F(TinksessionScoring, TotalScoreGamesAndRankings) {
    User* profile = user();
    Resultofgame first = play(12345);
    EXPECT_EQ(first.figure(F::totalscorebefore), 0);
    // A tenth of the final score goes to the total, cut to an integer: 12345 gives 1234, and 20000
    // later brings it to 3234.
    EXPECT_EQ(first.figure(F::totalscoreadded), 1234);
    EXPECT_EQ(profile->getProperty(Userproperty::totalscore), 1234);
    EXPECT_EQ(profile->getProperty(Userproperty::gamesplayed), 1);
    // Signed out and no local best yet.
    EXPECT_EQ(first.reportstatus, 2);
    EXPECT_TRUE(platform->called("reporttoworldrankings 12345 0"));

    Resultofgame second = play(20000);
    EXPECT_EQ(second.figure(F::totalscorebefore), 1234);
    EXPECT_EQ(profile->getProperty(Userproperty::totalscore), 3234);
    EXPECT_EQ(second.reportstatus, 4);  // a new personal best
    // 100 points do not beat the best of 20,000, so the status is 3 and not 4; the game is still
    // counted.
    EXPECT_EQ(play(100).reportstatus, 3);
    EXPECT_EQ(profile->getProperty(Userproperty::gamesplayed), 3);
    EXPECT_FALSE(platform->called("rankerspostscore 20000"));
}

TEST_F(TinksessionScoring, TournamentPostsTheFinalScore) {
    play(4321, {}, 0, 0, true);
    EXPECT_TRUE(platform->called("rankerspostscore 4321"));
}

TEST_F(TinksessionScoring, CollectorCoinsAndClearedCoinsReachTheProfile) {
    User* profile = user();
    profile->addcollectcoinindex(7, 1);
    S session(S::Mode::Mode_normal, false, false);
    begin(session);
    EXPECT_TRUE(session.iscollectcoincollectedeverorinsession(7));
    // The return value says whether the coin is new to the player, counting both the profile and
    // this session. False does not mean ignored: coin 7 goes from 1 to 2 at the end, and coin 40,
    // noted twice, arrives as 2.
    EXPECT_FALSE(session.notecollectcoinindex(7));
    EXPECT_FALSE(session.iscollectcoincollectedeverorinsession(40));
    EXPECT_TRUE(session.notecollectcoinindex(40));
    EXPECT_FALSE(session.notecollectcoinindex(40));
    EXPECT_TRUE(session.iscollectcoincollectedeverorinsession(40));
    // The profile hears of it only at the end.
    EXPECT_FALSE(profile->iscollectcoincollected(40));

    session.addonetoremovecoincountthissessionforcoinofvalue(5);
    session.addonetoremovecoincountthissessionforcoinofvalue(5);
    session.addonetoremovecoincountthissessionforcoinofvalue(500);
    // A value the record did not know starts at 1.
    session.addonetoremovecoincountthissessionforcoinofvalue(2000);
    EXPECT_EQ(session.result().coinsremovedbyvalue.at(2000), 1);
    finish(session);
    EXPECT_EQ(profile->collectcoincount(7), 2);
    EXPECT_EQ(profile->collectcoincount(40), 2);
    EXPECT_EQ(profile->coinclearcountforvalue(5), 2);
    EXPECT_EQ(profile->coinclearcountforvalue(500), 1);
    EXPECT_EQ(profile->coinclearcountforvalue(1), 0);
}

TEST_F(TinksessionScoring, CountersDuringPlay) {
    S session(S::Mode::Mode_normal, false, {{12, true}}, false);
    Sessionrecorder recorder;
    session.addListener(&recorder);
    begin(session);
    // Each length has its own bucket, 0 and 12 included; neither is skipped or capped.
    for (int length : {0, 1, 3, 3, 12}) session.notestreakcount(length);
    EXPECT_EQ(session.result().streakcounts, (std::map<int, int>{{0, 1}, {1, 1}, {3, 2}, {12, 1}}));

    ASSERT_EQ(session.reverseconversionsremaining(), 3);
    // Item 12 raises the allowance from 2 to 3. Two uses beyond it are still counted and
    // announced, while the remaining number stops at 0.
    for (int i = 0; i < 5; ++i) session.useReverseConversion();
    EXPECT_EQ(session.reverseconversionsremaining(), 0);
    EXPECT_EQ(session.result().reverseconversionsused, 5);
    EXPECT_EQ(recorder.count("property 0"), 5);

    session.usedMycoinInSession();
    EXPECT_EQ(session.result().mycoinuses, 1);

    Adnativeresult ad;
    ad.tag = 17;
    ad.text = "title";
    session.noteadnativeresult(ad);
    EXPECT_EQ(session.getResult().adnativeresult.tag, 17);
    EXPECT_EQ(session.getResult().adnativeresult.text, "title");
}

TEST_F(TinksessionScoring, NextCoinValueFollowsTheWeights) {
    S session(S::Mode::Mode_normal, false, false);
    // Cumulative percent windows of -1 (collector coin), 1, 5, 10, 50, 100, 500.
    struct Case {
        double at;
        int value;
    };
    const Case cases[] = {
        {0.0, -1},    {0.0499, -1}, {0.0501, 1},  {0.2499, 1},   {0.2501, 5},   {0.4099, 5},   {0.4101, 10},
        {0.6799, 10}, {0.6801, 50}, {0.8399, 50}, {0.8401, 100}, {0.9499, 100}, {0.9501, 500}, {0.99999, 500},
    };
    // The windows end at 5, 25, 41, 68, 84, 95 and 100 percent. The cases sit just inside the
    // edges, so a boundary that moves by one percent fails here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        random.queued = {drawat(c.at)};
        EXPECT_EQ(session.getnextcoinvalue(), c.value);
    }
    // A mode without a table of its own still draws coins.
    S other(static_cast<S::Mode>(2), false, false);
    // 0.3 lies between 25 and 41 percent in the same windows, which gives 5 as in normal mode.
    random.queued = {drawat(0.3)};
    EXPECT_EQ(other.getnextcoinvalue(), 5);
}

TEST_F(TinksessionScoring, CopiesAreIndependent) {
    S session(S::Mode::Mode_normal, false, false);
    begin(session);
    session.addScore(100);
    // The copy takes over the started state and the 100 points and then counts on its own. The
    // record from getResult is a copy as well, so the later point does not reach it.
    S copy = session;
    copy.addScore(50);
    EXPECT_EQ(session.score(), 100);
    EXPECT_EQ(copy.score(), 150);
    Resultofgame result = copy.getResult();
    copy.addScore(1);
    EXPECT_EQ(result.figure(F::score), 150);
}

TEST_F(TinksessionScoring, AProfileListenerCallingBackCannotPayTwice) {
    // A screen that hears of the new coins and pokes the session again.
    struct Eagerscreen : Protocol_user {
        S* session = nullptr;
        // Called from inside the pay-out, while the first notelastbonusended is still at work on
        // the profile. The session must by then refuse a second call, or coins, games and total
        // score would be added twice.
        void userPropertyUpdated(Userproperty) override { session->notelastbonusended(); }
    };
    S session(S::Mode::Mode_normal, false, false);
    Eagerscreen screen;
    screen.session = &session;
    begin(session);
    session.addScore(7000);
    session.tick(100.0f);
    random.queued = {drawlast};
    session.tick(2.0f);
    session.noteafterextendedtimeFinished();
    // Added only for the last step, so the screen's calls fall into the pay-out; removed again
    // before screen goes out of scope.
    user()->addListener(&screen);
    session.notelastbonusended();
    user()->removeListener(&screen);
    EXPECT_EQ(session.state(), S::State::State_ended);
    // 7000 / 35 = 200 coins and 7000 / 10 = 700 points, each paid once.
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 200);
    EXPECT_EQ(user()->getProperty(Userproperty::gamesplayed), 1);
    EXPECT_EQ(user()->getProperty(Userproperty::totalscore), 700);
}

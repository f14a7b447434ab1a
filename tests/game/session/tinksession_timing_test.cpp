// The session's states, clocks and notices, driven the way the stage drives them.

#include "game/profile/User.h"
#include "game/session/Tinksession.h"
#include "sessionworld.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using S = Tinksession;

// The fixture adds no members of its own; it only gives these tests a suite name on top of what
// Sessionworld sets up.
class TinksessionTiming : public Sessionworld {};

// One 60 Hz frame, about 0.0167 s. The value has no exact float form, so sums of many frames drift
// a little and are compared with a tolerance.
constexpr float frame = 1.0f / 60.0f;

}  // namespace

TEST_F(TinksessionTiming, PlayLastsItsFullTimeUnderFrameTicks) {
    struct Case {
        const char* name;
        std::map<int, bool> items;
        float skilltime;
        // Includes skilltime. Item 10 is worth 10 s and item 8 another 2 s, so both together give
        // 77.7 + 10 + 2 = 89.7.
        float expected;  // seconds of normal play
    };
    const Case cases[] = {
        {"no items", {}, 0, 77.7f},
        {"item 10", {{10, true}}, 0, 87.7f},
        {"items 8 and 10", {{8, true}, {10, true}}, 0, 89.7f},
        {"item 9 not selected", {{9, false}}, 0, 77.7f},
        {"skill adds 1.5 s", {}, 1.5f, 79.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S session(S::Mode::Mode_normal, false, c.items, false);
        session.start();
        // The clock shows the full time as soon as start() is called, but the skill's seconds are
        // not in it yet: 79.2 - 1.5 = 77.7 for the last case.
        EXPECT_FLOAT_EQ(session.currentremainingseconds(), c.expected - c.skilltime);
        // The countdown before the start takes no play time.
        session.tick(5.0f);
        EXPECT_FLOAT_EQ(session.timeinstate(S::State::State_started), 0.0f);
        session.notepreparationsbeforestartended();
        // Skill time is added once play is running and must lengthen the clock at once. The other
        // cases pass 0, which must leave it unchanged.
        session.addtimefromskill(c.skilltime);
        EXPECT_FLOAT_EQ(session.currentremainingseconds(), c.expected);

        // The clock runs out on the first frame that reaches the full time, not before.
        int frames = 0;
        // The longest case needs about 89.7 * 60 = 5382 frames, so the cap is reached only by a
        // clock that never runs out. The test then fails on the state check instead of hanging.
        while (session.state() == S::State::State_started && frames < 100000) {
            float before = session.timeinstate(S::State::State_started);
            session.tick(frame);
            ++frames;
            if (session.state() == S::State::State_started) {
                ASSERT_GT(session.currentremainingseconds(), 0.0f);
            } else {
                // Play had not yet reached its full time one frame earlier, so the ending did not
                // come late.
                EXPECT_LT(before, c.expected);
            }
        }
        EXPECT_EQ(session.state(), S::State::State_timesup);
        // 77.7 s is 4662 frames on paper, but rounding in the summed ticks can move the end by a
        // frame, hence the tolerance of one frame.
        EXPECT_NEAR(frames * frame, c.expected, frame);
        // The last frame may overshoot the limit; the remaining time must still read exactly zero
        // and not go negative.
        EXPECT_EQ(session.currentremainingseconds(), 0.0f);
    }
}

TEST_F(TinksessionTiming, NormalPlayIsExactlyTheFloat77Point7) {
    S session(S::Mode::Mode_normal, false, false);
    begin(session);
    // EXPECT_EQ compares the floats bit for bit in value, unlike EXPECT_FLOAT_EQ, so a limit that
    // was only close to 77.7f would fail.
    EXPECT_EQ(session.currentremainingseconds(), 77.7f);
    session.tick(77.6f);
    EXPECT_EQ(session.state(), S::State::State_started);
    session.tick(77.7f - 77.6f);
    // 77.6f + (77.7f - 77.6f) lands on 77.7f or next to it; only above the limit would be late.
    if (session.state() == S::State::State_started) session.tick(0.0001f);
    EXPECT_EQ(session.state(), S::State::State_timesup);

    // A single tick of exactly the full time has to end play: this limit is inclusive, while the
    // pause after time up has to be exceeded.
    S whole(S::Mode::Mode_normal, false, false);
    begin(whole);
    whole.tick(77.7f);
    EXPECT_EQ(whole.state(), S::State::State_timesup);
}

TEST_F(TinksessionTiming, TimesupPauseDecidesOnlyAbove1Point9Seconds) {
    struct Case {
        const char* name;
        bool tournament;
        uint32_t draw;
        S::State next;
        // How many random values the decision may consume. A tournament must not draw at all,
        // rather than draw and ignore the outcome.
        int drawsused;
    };
    const Case cases[] = {
        {"draw says offer", false, drawfirst, S::State::State_askingforextendedtime, 1},
        {"draw says no", false, drawlast, S::State::State_afterextendedtime, 1},
        // 2 in 5: outcome 1 takes the first 40 % of the draw's range.
        {"just inside 2 in 5", false, drawat(0.3999), S::State::State_askingforextendedtime, 1},
        {"just outside 2 in 5", false, drawat(0.4001), S::State::State_afterextendedtime, 1},
        {"tournament never asks", true, drawfirst, S::State::State_afterextendedtime, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S session(S::Mode::Mode_normal, false, c.tournament);
        begin(session);
        // The tick overshoots 77.7 s by more than 20 s. The surplus must not count towards the
        // pause, or the session would already have left State_timesup.
        session.tick(100.0f);
        ASSERT_EQ(session.state(), S::State::State_timesup);
        int drawsbefore = random.draws;
        // Queued only after play has ended, so that the value is still there for the decision
        // about extended time.
        random.queued = {c.draw};
        // 0.95 + 0.95 is exactly 1.9f: still pausing.
        session.tick(0.95f);
        session.tick(0.95f);
        // Doubling a float is exact, so the two halves sum to 1.9f without rounding and an exact
        // comparison is sound.
        EXPECT_EQ(session.timepassedincurrentstate(), 1.9f);
        EXPECT_EQ(session.state(), S::State::State_timesup);
        EXPECT_EQ(random.draws, drawsbefore);
        // The smallest step past 1.9 s triggers the decision, which shows that the comparison is
        // strict.
        session.tick(0.001f);
        EXPECT_EQ(session.state(), c.next);
        EXPECT_EQ(random.draws - drawsbefore, c.drawsused);
        // A case that draws nothing leaves its value in the queue; clearing it keeps a following
        // session from picking it up.
        random.queued.clear();
    }
}

TEST_F(TinksessionTiming, TournamentNeverEntersTheExtendedTimeStates) {
    // Even a source that would always offer extended time cannot lead a tournament there.
    random.queued.assign(1000, drawfirst);
    for (int play = 0; play < 20; ++play) {
        S session(S::Mode::Mode_normal, false, true);
        Sessionrecorder recorder;
        // The tests that read recorder.states set this pointer first; those that only look at
        // counts or events do without it.
        recorder.session = &session;
        session.addListener(&recorder);
        begin(session);
        while (session.state() != S::State::State_afterextendedtime) session.tick(0.5f);
        // The session is already past the point where these two calls mean anything. Both must be
        // ignored, so that finish() can still bring it to State_ended.
        session.answerenterextendedtime(true);
        session.notecountdowntoextendedtimeended();
        finish(session);
        // Order and repeats do not matter here, only whether a state was ever entered. Each count
        // is 0 or 1, so a sum of 0 rules out all four.
        std::set<S::State> seen(recorder.states.begin(), recorder.states.end());
        EXPECT_EQ(seen.count(S::State::State_askingforextendedtime) +
                      seen.count(S::State::State_countdowntoextendedtime) + seen.count(S::State::State_extendedtime) +
                      seen.count(S::State::State_endedextendedtime),
                  0u);
        EXPECT_EQ(session.state(), S::State::State_ended);
        EXPECT_EQ(session.getResult().extendedtimepurchases, 0);
    }
}

TEST_F(TinksessionTiming, ExtendedTimeCostsThreeCandiesAndRunsTenSecondsThenAPause) {
    user()->setProperty(Userproperty::candies, 5);
    S session(S::Mode::Mode_normal, false, false);
    Sessionrecorder recorder;
    recorder.session = &session;
    session.addListener(&recorder);
    begin(session);
    // The ticks just clear each limit: 78 s passes the 77.7 s of play, and the 2 s that follow
    // pass the 1.9 s pause.
    session.tick(78.0f);
    random.queued = {drawfirst};
    session.tick(2.0f);
    ASSERT_EQ(session.state(), S::State::State_askingforextendedtime);
    EXPECT_EQ(session.currentremainingseconds(), 0.0f);

    session.answerenterextendedtime(true);
    // The price is taken on acceptance, before the countdown begins: 5 - 3 = 2.
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 2);
    EXPECT_EQ(session.getResult().extendedtimepurchases, 1);
    EXPECT_EQ(session.state(), S::State::State_countdowntoextendedtime);
    EXPECT_EQ(session.currentremainingseconds(), 10.0f);
    // The countdown's clock does not run; only extended play does.
    session.tick(3.0f);
    EXPECT_EQ(session.currentremainingseconds(), 10.0f);

    session.notecountdowntoextendedtimeended();
    EXPECT_EQ(session.state(), S::State::State_extendedtime);
    session.tick(9.5f);
    EXPECT_FLOAT_EQ(session.currentremainingseconds(), 0.5f);
    // 9.5 and 0.5 are exact in binary, so play stands at exactly 10 s here. Reaching the limit is
    // enough to end it.
    session.tick(0.5f);
    ASSERT_EQ(session.state(), S::State::State_endedextendedtime);

    // The closing pause: the real clock counts down from 3 while the visible one reads 0.
    const float steps[] = {0.0f, 1.0f, 1.5f};
    // The zero step checks the pause at its full 3 s. After all steps 2.5 s have passed, so the
    // next 0.5 s reaches the end exactly.
    float passed = 0;
    for (float step : steps) {
        session.tick(step);
        passed += step;
        EXPECT_EQ(session.state(), S::State::State_endedextendedtime);
        EXPECT_FLOAT_EQ(session.currentremainingseconds(), 3.0f - passed);
        EXPECT_EQ(session.currentremainingsecondsvisual(), 0.0f);
    }
    session.tick(0.5f);
    EXPECT_EQ(session.state(), S::State::State_afterextendedtime);

    // The whole route in order, each state once. It begins with the preparations because the
    // session is constructed in State_beforestart and sends no notice for it.
    const std::vector<S::State> path = {S::State::State_preparationstostart,
                                        S::State::State_started,
                                        S::State::State_timesup,
                                        S::State::State_askingforextendedtime,
                                        S::State::State_countdowntoextendedtime,
                                        S::State::State_extendedtime,
                                        S::State::State_endedextendedtime,
                                        S::State::State_afterextendedtime};
    EXPECT_EQ(recorder.states, path);
}

TEST_F(TinksessionTiming, DecliningExtendedTimeKeepsTheCandies) {
    // Enough to pay with, so an unchanged balance comes from the refusal and not from a lack of
    // candies.
    user()->setProperty(Userproperty::candies, 5);
    S session(S::Mode::Mode_normal, false, false);
    begin(session);
    session.tick(78.0f);
    random.queued = {drawfirst};
    session.tick(2.0f);
    session.answerenterextendedtime(false);
    EXPECT_EQ(session.state(), S::State::State_afterextendedtime);
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 5);
    EXPECT_EQ(session.getResult().extendedtimepurchases, 0);
}

TEST_F(TinksessionTiming, TriggersOutsideTheirStateAreIgnored) {
    // Enough for three purchases, so an answer wrongly accepted in either place below would show
    // up as a drop to 6.
    user()->setProperty(Userproperty::candies, 9);
    S session(S::Mode::Mode_normal, false, false);
    Sessionrecorder recorder;
    session.addListener(&recorder);
    // Before the start only start() moves the session.
    session.notepreparationsbeforestartended();
    session.answerenterextendedtime(true);
    session.notecountdowntoextendedtimeended();
    session.noteafterextendedtimeFinished();
    session.notelastbonusended();
    EXPECT_EQ(session.state(), S::State::State_beforestart);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 9);

    begin(session);
    session.start();  // a second entering transition must not restart the countdown
    session.answerenterextendedtime(true);
    EXPECT_EQ(session.state(), S::State::State_started);
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 9);
}

TEST_F(TinksessionTiming, GoStateNotifiesOnlyRealChanges) {
    S session(S::Mode::Mode_normal, false, false);
    Sessionrecorder recorder;
    session.addListener(&recorder);
    session.addListener(&recorder);  // a listener is held once
    session.goState(S::State::State_preparationstostart);
    session.goState(S::State::State_preparationstostart);
    // Two notices here would mean either that the listener was stored twice or that going to the
    // current state counted as a change.
    EXPECT_EQ(recorder.count("state"), 1);
    // The casts produce values that are not valid targets. They must be dropped without a notice
    // and without touching the current state.
    for (int outside : {0, 1, 12, -3}) session.goState(static_cast<S::State>(outside));
    EXPECT_EQ(recorder.count("state"), 1);
    EXPECT_EQ(session.state(), S::State::State_preparationstostart);

    // One removal is enough although the listener was added twice. The move to State_started is a
    // real change, yet the count stays at 1.
    session.removeListener(&recorder);
    session.goState(S::State::State_started);
    EXPECT_EQ(recorder.count("state"), 1);
}

TEST_F(TinksessionTiming, EndedIsFinal) {
    S session(S::Mode::Mode_normal, false, false);
    begin(session);
    session.addScore(3500);
    finish(session);
    ASSERT_EQ(session.state(), S::State::State_ended);
    // Read after the session has ended, so the pay-out is already included and a second one would
    // change the numbers.
    int coins = user()->getProperty(Userproperty::coins);
    int games = user()->getProperty(Userproperty::gamesplayed);
    // Attached only now, so its list holds nothing but what the attempts below cause.
    Sessionrecorder recorder;
    session.addListener(&recorder);
    // Tries each state value from the preparations up to the one before State_ended. Going back to
    // State_ended after each attempt would run the pay-out again if the session had really left
    // it.
    for (int s = static_cast<int>(S::State::State_preparationstostart); s < static_cast<int>(S::State::State_ended);
         ++s) {
        session.goState(static_cast<S::State>(s));
        session.goState(S::State::State_ended);
    }
    session.tick(10.0f);
    // The return value is the score actually credited, so a finished session answers 0 instead of
    // 100.
    EXPECT_EQ(session.addScore(100), 0);
    session.removeScoreBecauseCoinWasSplit(100);
    EXPECT_EQ(session.state(), S::State::State_ended);
    EXPECT_TRUE(recorder.events.empty());
    // The pay-out ran once.
    EXPECT_EQ(user()->getProperty(Userproperty::coins), coins);
    EXPECT_EQ(user()->getProperty(Userproperty::gamesplayed), games);
    EXPECT_EQ(session.score(), 3500);
    EXPECT_EQ(session.getResult().figure(Resultfigure::splitpenalty), 0);
}

TEST_F(TinksessionTiming, ExtraScoreSkillOutlivesTheNoticeAtTimeUp) {
    user()->setProperty(Userproperty::candies, 5);
    S session(S::Mode::Mode_normal, false, false);
    Sessionrecorder recorder;
    session.addListener(&recorder);
    begin(session);
    // Chosen so that the skill, which lasts 5 s, is cut off by time up: 74.7 + 3 = 77.7 uses 3 of
    // its seconds and leaves 2.
    session.tick(74.7f);
    session.startextrascorethroughskillwithmultiplier(0.1f);
    session.tick(3.0f);  // 77.7 s: the clock runs out with 2 s left on the skill
    ASSERT_EQ(session.state(), S::State::State_timesup);
    EXPECT_EQ(recorder.count("extrascoreended"), 1);
    // The active flag and the remaining time are separate: time up clears the flag and sends the
    // notice, while the bonus on scores follows the time that is left.
    EXPECT_FALSE(session.extrascoreactive());
    EXPECT_FLOAT_EQ(session.extrascoretimeremaining(), 2.0f);

    // The pause does not run the skill's clock: scores still get the bonus.
    session.tick(1.0f);
    EXPECT_EQ(session.addScore(100), 110);
    random.queued = {drawfirst};
    session.tick(1.0f);
    ASSERT_EQ(session.state(), S::State::State_askingforextendedtime);
    session.answerenterextendedtime(true);
    session.notecountdowntoextendedtimeended();

    // Extended play runs the remaining 2 s down; the notice is not sent twice.
    session.tick(1.5f);
    EXPECT_EQ(session.addScore(100), 110);
    // 2 - 1.5 leaves 0.5 s, so 0.6 s exhausts the skill and the next 100 points count plainly.
    session.tick(0.6f);
    EXPECT_EQ(session.addScore(100), 100);
    EXPECT_EQ(recorder.count("extrascoreended"), 1);
}

TEST_F(TinksessionTiming, ExtraScoreSkillEndsOnItsOwnClock) {
    S session(S::Mode::Mode_normal, false, false);
    Sessionrecorder recorder;
    session.addListener(&recorder);
    begin(session);
    session.startextrascorethroughskillwithmultiplier(0.5f);
    session.tick(4.9f);
    EXPECT_TRUE(session.extrascoreactive());
    // The multiplier is added to the base score: 10 + 10 * 0.5 = 15.
    EXPECT_EQ(session.addScore(10), 15);
    // 4.9 + 0.1 reaches the skill's 5 s while normal play still has plenty of time, so this end
    // comes from the skill alone.
    session.tick(0.1f);
    EXPECT_FALSE(session.extrascoreactive());
    EXPECT_EQ(recorder.count("extrascoreended"), 1);
    EXPECT_EQ(session.addScore(10), 10);
    // Stopping a skill that is not running tells nobody.
    session.stopextrascorethroughskillforced();
    EXPECT_EQ(recorder.count("extrascoreended"), 1);
}

TEST_F(TinksessionTiming, TimeSinceCoinRemovalGrowsOnlyInPlay) {
    S session(S::Mode::Mode_normal, false, false);
    session.start();
    session.tick(2.0f);
    // Ticks during the preparations must not count, otherwise the clock would start play at 2 s.
    EXPECT_EQ(session.timesincecoinremoval(), 0.0f);
    session.notepreparationsbeforestartended();
    session.tick(2.0f);
    session.tick(1.5f);
    EXPECT_FLOAT_EQ(session.timesincecoinremoval(), 3.5f);

    struct Reset {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and the same
        // session can be passed to each.
        void (*act)(S&);
    };
    const Reset resets[] = {
        {"addScore", [](S& s) { s.addScore(10); }},
        {"zero addScore", [](S& s) { s.addScore(0); }},
        {"reverse conversion", [](S& s) { s.useReverseConversion(); }},
        {"my-coin use", [](S& s) { s.usedMycoinInSession(); }},
        {"explicit", [](S& s) { s.resettimesincecoinremoval(); }},
    };
    for (const Reset& r : resets) {
        SCOPED_TRACE(r.name);
        // Puts the clock above zero first; without it a call that resets nothing would pass as
        // well.
        session.tick(1.0f);
        r.act(session);
        EXPECT_EQ(session.timesincecoinremoval(), 0.0f);
    }
    session.tick(100.0f);
    ASSERT_EQ(session.state(), S::State::State_timesup);
    // Compared with itself after a tick in the pause, because only standing still matters here and
    // not the value it stopped at.
    float before = session.timesincecoinremoval();
    session.tick(0.5f);
    EXPECT_EQ(session.timesincecoinremoval(), before);
}

TEST_F(TinksessionTiming, SetUpFromItems) {
    struct Case {
        const char* name;
        std::map<int, bool> items;
        // Only items flagged true, in ascending order of their numbers.
        std::vector<int> listed;
        // The base is 2; item 12 adds 1 and item 13 adds 2, and they stack: 2 + 1 + 2 = 5.
        int reverseconversions;
        bool mycoinatstart;
    };
    const Case cases[] = {
        {"none", {}, {}, 2, false},
        {"item 12", {{12, true}}, {12}, 3, false},
        {"item 13", {{13, true}}, {13}, 4, false},
        {"both of group 1 given anyway", {{12, true}, {13, true}}, {12, 13}, 5, false},
        {"unselected flags", {{11, false}, {13, false}, {4, true}}, {4}, 2, false},
        {"item 11", {{11, true}, {1, true}}, {1, 11}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S session(S::Mode::Mode_normal, true, c.items, false);
        EXPECT_EQ(session.getallitems(), c.listed);
        EXPECT_EQ(session.getResult().items, c.listed);
        EXPECT_EQ(session.reverseconversionsremaining(), c.reverseconversions);
        EXPECT_EQ(session.addmycoinatstart(), c.mycoinatstart);
        EXPECT_EQ(session.state(), S::State::State_beforestart);
        EXPECT_TRUE(session.getResult().recording);
        EXPECT_EQ(session.minimumamountofcoins(), 30);
        // at() throws for a missing key, so this also checks that each coin value has an entry
        // from the beginning.
        for (int value : {1, 5, 10, 50, 100, 500}) EXPECT_EQ(session.getResult().coinsremovedbyvalue.at(value), 0);
    }
    // The minimum depends on the mode: 3 here against 30 in Mode_normal.
    EXPECT_EQ(S(static_cast<S::Mode>(1), false, false).minimumamountofcoins(), 3);
}

TEST_F(TinksessionTiming, StateNames) {
    EXPECT_EQ(S::stringFromState(S::State::State_beforestart), "State_beforestart");
    EXPECT_EQ(S::stringFromState(S::State::State_lastbonus), "State_lastbonus");
    EXPECT_EQ(S::stringFromState(S::State::State_ended), "State_ended");
    // Values outside the enum, on either side of the named states, must give a placeholder and not
    // read past a table.
    EXPECT_EQ(S::stringFromState(static_cast<S::State>(0)), "?");
    EXPECT_EQ(S::stringFromState(static_cast<S::State>(12)), "?");
}

TEST_F(TinksessionTiming, PayingTakesAFreeLifeFirst) {
    struct Case {
        int free, paid;
        // What payForSessionWithLife() returns. With no life of either kind it is false, and both
        // counts stay at 0 instead of going negative.
        bool paidfor;
        int freeafter, paidafter;
    };
    const Case cases[] = {
        {5, 0, true, 4, 0},
        {1, 3, true, 0, 3},
        {0, 3, true, 0, 2},
        {0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.free << " free, " << c.paid << " paid");
        user()->setProperty(Userproperty::livesfree, c.free);
        user()->setProperty(Userproperty::livespaid, c.paid);
        S session(S::Mode::Mode_normal, false, false);
        // A call takes one life at most. With 1 free and 3 paid the last free one goes and the
        // paid ones stay; only from 0 free does a paid one go, 3 to 2.
        EXPECT_EQ(session.payForSessionWithLife(), c.paidfor);
        EXPECT_EQ(user()->getProperty(Userproperty::livesfree), c.freeafter);
        EXPECT_EQ(user()->getProperty(Userproperty::livespaid), c.paidafter);
    }
}

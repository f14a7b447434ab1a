// Thousands of random plays, driven the way a stage could drive them (and some ways it should
// not), checked against what must hold for every play.

#include "game/profile/User.h"
#include "game/session/Sessionitems.h"
#include "game/session/Tinksession.h"
#include "sessionworld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

namespace {

using S = Tinksession;
using F = Resultfigure;

// The edges of the state table.
const std::set<std::pair<int, int>> edges = {
    {1, 2}, {2, 3}, {3, 4}, {4, 5}, {4, 9}, {5, 6}, {5, 9}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11},
};

// Records each state the session announces. The session pointer is used without a check, so it
// must be set before the listener is added.
struct Statetrail : Protocol_tinksession {
    S* session = nullptr;
    std::vector<int> states;
    int extrascoreended = 0;
    void stateUpdated() override { states.push_back(static_cast<int>(session->state())); }
    void extrascorethroughskillended() override { ++extrascoreended; }
};

// What a finished play must leave untouched from then on.
struct Endsnapshot {
    std::map<F, int> figures;
    int reverseconversionsused, mycoinuses, extendedtimepurchases, coins, gamesplayed, totalscore;
    std::map<int, int> streakcounts;
    std::unordered_map<int, int> coinsremovedbyvalue, collectcoins;
    size_t states;
    // The defaulted comparison covers all fields, the length of the state trail among them, so
    // even a repeated state notice after the end counts as a change.
    bool operator==(const Endsnapshot&) const = default;
    friend void PrintTo(const Endsnapshot& s, std::ostream* out) {
        for (const auto& [figure, value] : s.figures) *out << static_cast<int>(figure) << "=" << value << " ";
        *out << "conversions " << s.reverseconversionsused << ", my-coin uses " << s.mycoinuses << ", purchases "
             << s.extendedtimepurchases << ", coins " << s.coins << ", games " << s.gamesplayed << ", total "
             << s.totalscore << ", states " << s.states;
    }
};

class TinksessionProperty : public Sessionworld {
protected:
    Endsnapshot snapshot(const S& session, const Statetrail& trail) {
        const Resultofgame& r = session.result();
        // Aggregate initialisation goes by position: this list must follow the field order of
        // Endsnapshot. Two swapped int values would still compile.
        return {r.figures,
                r.reverseconversionsused,
                r.mycoinuses,
                r.extendedtimepurchases,
                user()->getProperty(Userproperty::coins),
                user()->getProperty(Userproperty::gamesplayed),
                user()->getProperty(Userproperty::totalscore),
                r.streakcounts,
                r.coinsremovedbyvalue,
                r.collectcoins,
                trail.states.size()};
    }
};

}  // namespace

TEST_F(TinksessionProperty, RandomPlaysKeepTheRules) {
    // This engine picks the actions and is separate from the fixture's random source, which the
    // session draws from. Its fixed seed makes a failing play number repeatable.
    std::mt19937 rng(20240601);
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    // Both ends are included: between(0, 15) can give 16 values.
    auto between = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
    User* profile = user();
    // Most plays are abandoned part-way (the pause menu's way back to the title), which checks the
    // rules during play cheaply; every tenth is played out and paid, and each pay-out is several
    // profile saves.
    const int plays = 2000;
    int ended = 0, abandoned = 0, extended = 0, tournaments = 0;

    for (int play = 0; play < plays; ++play) {
        SCOPED_TRACE(testing::Message() << "play " << play);
        std::map<int, bool> items;
        // Each item is absent in about 80 % of plays, flagged true in 14 % and flagged false in 6
        // %, so a flag that is present but false is covered too.
        for (int item = 1; item <= 13; ++item) {
            if (chance(20)) items[item] = chance(70);
        }
        bool tournament = chance(20);
        tournaments += tournament;
        S session(S::Mode::Mode_normal, chance(10), items, tournament);
        Statetrail trail;
        trail.session = &session;
        session.addListener(&trail);
        bool playout = chance(10);
        if (playout && !tournament) {
            // Payment needs at least one free or paid life. The one profile lives through all 2000
            // plays, so its lives may run out and are refilled here.
            if (profile->getProperty(Userproperty::livesfree) + profile->getProperty(Userproperty::livespaid) == 0) {
                profile->setProperty(Userproperty::livespaid, 5);
            }
            ASSERT_TRUE(session.payForSessionWithLife());
        }

        // Balances are noted after the life is paid for and compared as differences later, as the
        // profile carries its totals from play to play.
        int coinsbefore = profile->getProperty(Userproperty::coins);
        int totalscorebefore = profile->getProperty(Userproperty::totalscore);
        int gamesbefore = profile->getProperty(Userproperty::gamesplayed);
        int candiestaken = 0;
        std::optional<Endsnapshot> atend;

        // Positions matter: the play-out below uses entries 0 and 1 as the clock and entries 13 to
        // 18, from start to notelastbonusended, as the stage's notices. A new action before entry
        // 13 shifts that index. The lambdas capture this play's session by reference, so the list
        // is built anew for each play.
        const std::vector<std::function<void()>> actions = {
            [&] { session.tick(static_cast<float>(between(0, 500)) / 1000.0f); },
            [&] { session.tick(static_cast<float>(between(0, 20000)) / 1000.0f); },
            [&] { session.addScore(between(-20, 3000)); },
            [&] { session.removeScoreBecauseCoinWasSplit(between(-5, 300)); },
            [&] { session.noteshuffle(); },
            [&] { session.notestreakcount(between(0, 15)); },
            [&] {
                static const int values[] = {1, 5, 10, 50, 100, 500};
                session.addonetoremovecoincountthissessionforcoinofvalue(values[rng() % 6]);
            },
            [&] {
                // Collector coins are rare on the stage, and each one is a profile save at the end.
                if (chance(25)) session.notecollectcoinindex(between(1, 30));
            },
            [&] { session.useReverseConversion(); },
            [&] { session.usedMycoinInSession(); },
            [&] { session.startextrascorethroughskillwithmultiplier(static_cast<float>(between(3, 7)) / 100.0f); },
            [&] { session.stopextrascorethroughskillforced(); },
            [&] { session.addtimefromskill(static_cast<float>(between(0, 300)) / 100.0f); },
            [&] { session.start(); },
            [&] { session.notepreparationsbeforestartended(); },
            [&] {
                bool yes = chance(60);
                // The stage sells candies first when the player has too few.
                if (yes && profile->getProperty(Userproperty::candies) < S::priceofextendedtime()) {
                    profile->setProperty(Userproperty::candies, 10);
                }
                // Read after the refill, so that the ten candies put in above do not distort the
                // count of candies taken.
                int before = profile->getProperty(Userproperty::candies);
                session.answerenterextendedtime(yes);
                candiestaken += before - profile->getProperty(Userproperty::candies);
            },
            [&] { session.notecountdowntoextendedtimeended(); },
            [&] { session.noteafterextendedtimeFinished(); },
            [&] { session.notelastbonusended(); },
        };

        int steps = between(0, 250);
        // A played-out game gets 2000 further steps to reach the end; the others stop after at
        // most 250 and usually count as abandoned.
        int limit = playout ? steps + 2000 : steps;
        for (int step = 0; step < limit && session.state() != S::State::State_ended; ++step) {
            if (step < steps) {
                actions[rng() % actions.size()]();
            } else {
                // Then the stage plays the game out.
                actions[rng() % 2]();
                // All six notices follow every tick, so the one the current state waits for is
                // among them. Those that do not fit the state must leave it alone.
                for (size_t trigger = 13; trigger < actions.size(); ++trigger) actions[trigger]();
            }
            const Resultofgame& r = session.result();
            ASSERT_GE(r.figure(F::score), 0);
            ASSERT_GE(r.figure(F::lastbonusscore), 0);
            ASSERT_GE(r.figure(F::splitpenalty), 0);
            ASSERT_GE(r.figure(F::shuffles), 0);
            ASSERT_GE(session.reverseconversionsremaining(), 0);
            ASSERT_GE(session.timepassedincurrentstate(), 0.0f);
            S::State state = session.state();
            if (state == S::State::State_started || state == S::State::State_extendedtime ||
                state == S::State::State_endedextendedtime) {
                // Strictly above zero: a tick that uses up the time must already have moved the
                // play on to another state.
                ASSERT_GT(session.currentremainingseconds(), 0.0f) << S::stringFromState(state);
            }
            ASSERT_GE(session.currentremainingsecondsvisual(), 0.0f);
        }
        // A play without play-out may still reach the end through random actions; it is then
        // checked as an ended one below.
        if (session.state() != S::State::State_ended) {
            // An abandoned play pays nothing.
            ASSERT_FALSE(playout);
            ASSERT_EQ(profile->getProperty(Userproperty::coins), coinsbefore);
            ASSERT_EQ(profile->getProperty(Userproperty::totalscore), totalscorebefore);
            ASSERT_EQ(profile->getProperty(Userproperty::gamesplayed), gamesbefore);
            ++abandoned;
            continue;
        }
        ++ended;

        // States only ever move along the table.
        std::vector<int> path = {1};
        // No notice is sent for the starting state, so 1 is put in front to check the first move,
        // 1 to 2, as well.
        path.insert(path.end(), trail.states.begin(), trail.states.end());
        for (size_t i = 1; i < path.size(); ++i) {
            ASSERT_TRUE(edges.count({path[i - 1], path[i]})) << path[i - 1] << " -> " << path[i];
        }
        bool wasextended =
            std::find(path.begin(), path.end(), static_cast<int>(S::State::State_extendedtime)) != path.end();
        extended += wasextended;
        if (tournament) {
            ASSERT_EQ(std::find(path.begin(), path.end(), static_cast<int>(S::State::State_askingforextendedtime)),
                      path.end());
        }

        const Resultofgame& r = session.result();
        ASSERT_LE(r.figure(F::shufflepenalty), 0);
        // A final score below zero (split deductions above the score) earns negative coins.
        ASSERT_GE(r.figure(F::coinsbonus) * (r.figure(F::coinsearned) < 0 ? -1 : 1), 0);
        // With negative experience an item's percentage makes the figure smaller still, so the
        // comparison holds only from zero up.
        if (r.figure(F::xpgained) >= 0) {
            ASSERT_GE(r.figure(F::xpgainedwithitems), r.figure(F::xpgained));
        }
        ASSERT_GE(r.figure(F::xpafter), r.figure(F::xpbefore));
        ASSERT_LE(r.mycoinlevelbefore, r.mycoinlevelafter);
        ASSERT_EQ(r.extendedtimepurchases, wasextended ? 1 : 0);
        // The receipt adds up.
        int bonused = S::applyitemstovalue(Sessionitems::itemsthatincreasescore(), items,
                                           r.figure(F::score) + r.figure(F::lastbonusscore));
        // shufflepenalty is stored as zero or less and added, splitpenalty as zero or more and
        // subtracted. For 10,000 points with items 1 and 3, one shuffle and 100 of split
        // deductions: 11,200 - 56 - 100 = 11,044.
        ASSERT_EQ(r.figure(F::finalscore), bonused + r.figure(F::shufflepenalty) - r.figure(F::splitpenalty));
        // The profile got exactly what the record says was paid.
        ASSERT_EQ(profile->getProperty(Userproperty::coins) - coinsbefore, std::max(0, r.figure(F::coinstotal)));
        // A negative amount in the record must leave the profile as it is, hence the floor at
        // zero.
        ASSERT_EQ(profile->getProperty(Userproperty::totalscore) - totalscorebefore,
                  std::max(0, r.figure(F::totalscoreadded)));
        ASSERT_EQ(r.figure(F::totalscorebefore), totalscorebefore);
        ASSERT_EQ(profile->getProperty(Userproperty::gamesplayed), gamesbefore + 1);
        ASSERT_EQ(candiestaken, S::priceofextendedtime() * r.extendedtimepurchases);

        // Nothing moves a finished play.
        atend = snapshot(session, trail);
        // The snapshot leaves candies out, because the answer action tops them up itself when they
        // run low.
        for (int step = 0; step < 30; ++step) actions[rng() % actions.size()]();
        ASSERT_EQ(snapshot(session, trail), *atend);
        ASSERT_EQ(session.state(), S::State::State_ended);
        session.removeListener(&trail);
    }
    // The walk must have seen the interesting roads.
    EXPECT_GT(ended, plays / 20);
    // Of 2000 plays about 200 are played out; the limits of 100 ended and 1000 abandoned would
    // catch a walk that no longer reaches the checks above.
    EXPECT_GT(abandoned, plays / 2);
    EXPECT_GT(extended, 0);
    EXPECT_GT(tournaments, 0);
}

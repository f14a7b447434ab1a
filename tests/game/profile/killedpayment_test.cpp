// Every paying action killed at random moments: a child process pays in a loop (on the real
// sealed store of the desktop, with and without the writer thread) and is killed with SIGKILL;
// the game that starts again on what it left must hold exactly what its records say was paid.
#include "Profilefixture.h"

#include <chrono>
#include <random>

#include "game/collection/SceneGacha.h"
#include "game/platform/desktop/Nkosplugindesktop.h"
#include "game/profile/Paidrecord.h"
#include "game/session/Tinksession.h"
#include "game/shop/Purchaseledger.h"
#include "kivo/io/DocumentWriter.h"
#include "tests/kivo/io/Killedchild.h"

namespace {

struct Killedaction {
    const char* name;
    // Once, before the child starts.
    std::function<void()> prepare;
    // One payment of the loop (n counts from 1).
    std::function<void(int n)> payonce;
    // After the restart: what the player holds and what the records say was paid for it.
    std::function<std::pair<long long, long long>(User&)> heldandrecorded;
};

long long marks(const Paidrecord& record) { return static_cast<long long>(record.marks().size()); }

// Gacha draws recorded in the profile: a new my-coin each (beyond the three starters), or
// 30,000 experience on one already owned; nothing else gives experience here.
long long drawsrecorded(User& u) {
    long long xp = 0;
    for (int index : User::allmycoinindexes()) xp += u.xpForMycoin(index);
    return static_cast<long long>(u.ownedmycoinindexes().size()) - 3 + xp / 30000;
}

constexpr int startcoins = 99999999;

class Killedpayment : public Profiletest {
protected:
    void SetUp() override {
        Profiletest::SetUp();
        Nkosplugin::setinstancefortesting(std::make_unique<Nkosplugindesktop>());
    }
    void freshstart() {
        Nksaves::resetfortesting();
        restart();
        Nkosplugin::setinstancefortesting(std::make_unique<Nkosplugindesktop>());
        knowservertime();
    }

    // A play in normal time that scores `score` and runs to its end, paying out once.
    void playonegame(int score) {
        Tinksession session(Tinksession::Mode::Mode_normal, false, false);
        session.start();
        session.notepreparationsbeforestartended();
        session.addScore(score);
        session.tick(session.currentremainingseconds());
        // No extended time on offer.
        draws.push_front(0xFFFFFFFFu);
        session.tick(2.0f);
        session.noteafterextendedtimeFinished();
        session.notelastbonusended();
    }

    std::vector<Killedaction> killedactions() {
        const std::string product = Appconfig::shared().productprefix + "_candy_1";
        return {
            {"stamp rally 2 rewards",
             [] {
                 for (int mission = 1; mission <= 30; ++mission)
                     Nkosplugin::sharedInstance()->notecompletedachievement(
                         User::achievementidentifierforrally2mission(mission));
             },
             [](int) { Engine::sharedInstance()->user()->trytogetrewardsforstamprally2mission(); },
             [](User& u) {
                 long long held = u.getProperty(Userproperty::coins) +
                                  1000LL * (u.getProperty(Userproperty::candies) - 10) +
                                  1000000LL * u.getProperty(Userproperty::livespaid);
                 long long recorded = 0;
                 for (int mission : u.rewardhistoryforstamprally2()) {
                     Prizes prizes = User::prizesforstamprally2mission(mission);
                     recorded += prizes[Userproperty::coins] + 1000LL * prizes[Userproperty::candies] +
                                 1000000LL * prizes[Userproperty::livespaid];
                 }
                 return std::make_pair(held, recorded);
             }},
            {"login bonus", [] {},
             [this](int) {
                 // A new day each time; without scripted draws the bonus is the table's first, 1000 coins.
                 clock.advance(86400);
                 Engine::sharedInstance()->checkIfWeShouldReceiveLoginBonus();
             },
             [](User& u) {
                 return std::make_pair<long long, long long>(u.getProperty(Userproperty::coins),
                                                             1000 * marks(Paidrecord::dailyearnings()));
             }},
            {"purchase", [] {},
             [product](int n) { Purchaseledger::creditpurchase(product, "order-" + std::to_string(n)); },
             [](User& u) {
                 return std::make_pair<long long, long long>(u.getProperty(Userproperty::candies) - 10,
                                                             24 * marks(Paidrecord::creditedtokens()));
             }},
            {"video", [] {}, [](int n) { Purchaseledger::creditvideoreward(1000, "video-" + std::to_string(n)); },
             [](User& u) {
                 return std::make_pair<long long, long long>(u.getProperty(Userproperty::coins),
                                                             1000 * marks(Paidrecord::creditedtokens()));
             }},
            {"gacha, single draws",
             [] { Engine::sharedInstance()->user()->setProperty(Userproperty::coins, startcoins); },
             [](int) { SceneGacha::drawpaid(1); },
             [](User& u) {
                 return std::make_pair<long long, long long>(startcoins - u.getProperty(Userproperty::coins),
                                                             SceneGacha::cost() * drawsrecorded(u));
             }},
            {"gacha, ten draws", [] { Engine::sharedInstance()->user()->setProperty(Userproperty::coins, startcoins); },
             [](int) { SceneGacha::drawpaid(10); },
             [](User& u) {
                 return std::make_pair<long long, long long>(startcoins - u.getProperty(Userproperty::coins),
                                                             SceneGacha::cost() * drawsrecorded(u));
             }},
            // 35,000 yen pays 1,000 coins, 3,500 total score and 3,500 experience; every part of
            // the pay-out must match the games played.
            {"pay-out", [] {}, [this](int) { playonegame(35000); },
             [](User& u) {
                 long long games = u.getProperty(Userproperty::gamesplayed);
                 long long held = u.getProperty(Userproperty::coins) + u.getProperty(Userproperty::totalscore) +
                                  u.xpForMycoin(u.mycoin());
                 return std::make_pair(held, games * (1000 + 3500 + 3500));
             }},
        };
    }
};

}  // namespace

TEST_F(Killedpayment, WhatIsHeldEqualsWhatWasRecordedAfterEveryKill) {
    std::mt19937 moments(2027);
    for (const Killedaction& action : killedactions()) {
        int roundswithpayments = 0;
        for (int round = 0; round < 12; ++round) {
            const bool writerthread = round % 2 == 1;
            SCOPED_TRACE(std::string(action.name) + ", round " + std::to_string(round) +
                         (writerthread ? ", writer thread" : ""));
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            std::filesystem::create_directories(dir);
            freshstart();
            action.prepare();
            Nksaves::resetfortesting();

            Killedchild killed = forkandkill(
                [&] {
                    freshstart();
                    if (writerthread) kivo::DocumentWriter::shared().start();
                    return char(1);
                },
                [&] {
                    // A few hundred payments at most, then idle until the kill.
                    for (int n = 1; n < 300; ++n) action.payonce(n);
                },
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(moments)));
            ASSERT_TRUE(killed.gotbyte && killed.killedbysignal);

            freshstart();
            auto [held, recorded] = action.heldandrecorded(*user());
            EXPECT_EQ(held, recorded);
            if (recorded > 0) ++roundswithpayments;
        }
        // The kills fell while payments were going on, not only before the first.
        EXPECT_GE(roundswithpayments, 3) << action.name;
    }
}

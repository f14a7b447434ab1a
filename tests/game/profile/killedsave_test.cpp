// A game killed while it saves never leaves a damaged document: a child process saves the
// profile and the engine flags in a loop and is killed at varying moments; the documents it
// leaves must always load whole.
#include "Profilefixture.h"

#include <chrono>
#include <set>

#include "tests/kivo/io/Killedchild.h"

namespace {

void saveonce(int i) {
    User* u = Engine::sharedInstance()->user();
    u->setProperty(Userproperty::coins, i);
    u->addxptomycoin(5, 1, true);
    Engine::sharedInstance()->addToInterstitialCounter();
}

}  // namespace

TEST_F(Profiletest, AKilledSaveNeverLeavesADamagedDocument) {
    const std::set<std::string> profilekeys{"le2", "mx1", "ml2", "p", "c", "co", "v", "v2", "mycoin", "n", "pm"};
    // A profile of realistic size: every collector coin and many book entries.
    for (int index = 1; index <= 147; ++index) user()->addcollectcoinindex(index, index);
    for (int index = 1; index <= 94; ++index) user()->setViewedMycoinInZukan(index);
    restart();
    int lastcoins = 0;
    for (int round = 0; round < 12; ++round) {
        // Once "e" and "u" are on disk, killed at a different moment each round.
        Killedchild killed = forkandkill(
            [] {
                saveonce(1);
                return char(1);
            },
            [] {
                for (int i = 2;; ++i) saveonce(i);
            },
            std::chrono::microseconds(1500 + 2700 * round));
        ASSERT_TRUE(killed.gotbyte && killed.killedbysignal) << "round " << round;

        kivo::ValueMap doc = readdocument("u");
        std::set<std::string> keys;
        for (const auto& entry : doc) keys.insert(entry.first);
        ASSERT_EQ(keys, profilekeys) << "round " << round;
        EXPECT_EQ(doc["c"].asValueMap().size(), 147u) << "round " << round;
        int coins = doc["p"].asValueMap().at("1").asInt();
        EXPECT_GE(coins, 1) << "round " << round;
        ASSERT_FALSE(readdocument("e").empty()) << "round " << round;

        // The game starts again on what the killed one left.
        restart();
        EXPECT_EQ(user()->getProperty(Userproperty::coins), coins);
        EXPECT_EQ(user()->collectedcollectcoincount(), 147);
        lastcoins = coins;
        restart();
        std::error_code ec;
        std::filesystem::remove(dir + "e", ec);
    }
    EXPECT_GE(lastcoins, 1);
}

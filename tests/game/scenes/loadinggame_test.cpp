/*
 * Checks that creating the loading scene is itself the payment: createScene takes the life and the
 * chosen items' coins from the shared user's profile, and returns null when no life can pay. The
 * first test never runs the scene, so the balances it reads come from creation alone; the second
 * runs a paid scene on to the stage.
 */
#include "game/scenes/SceneLoadinggame.h"

#include "../Gametestsupport.h"
#include "game/profile/User.h"
#include "game/session/Sessionitems.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

User* user() { return Engine::sharedInstance()->user(); }

}  // namespace

using Loadinggame = Gameworld;

TEST_F(Loadinggame, PaysWithALifeFreeFirstAndTheItemsCoins) {
    struct Case {
        int free, paid, coins;
        std::map<int, bool> items;
        bool tournament;
        bool starts;
        int freeafter, paidafter, coinsafter;
    };
    // Items 1 and 2 together cost `both` coins.
    const int both = Sessionitems::costofitem(1) + Sessionitems::costofitem(2);
    // At a cost of 0 the coin rows would prove nothing, and both - 1 would start the player at -1
    // coins.
    ASSERT_GT(both, 0);
    // An item mapped to false is not charged: both + 5 coins with item 3 off leaves 5.
    const Case cases[] = {
        {1, 0, 0, {}, false, true, 0, 0, 0},
        {0, 2, 0, {}, false, true, 0, 1, 0},
        {2, 2, 0, {}, false, true, 1, 2, 0},
        {0, 0, 50, {}, false, false, 0, 0, 50},  // refused, nothing spent
        {0, 0, both, {{1, true}, {2, true}}, false, false, 0, 0, both},
        {0, 0, 0, {}, true, true, 0, 0, 0},  // a tournament takes no life
        {1, 0, both + 5, {{1, true}, {2, true}, {3, false}}, false, true, 0, 0, 5},
        {1, 0, both - 1, {{1, true}, {2, true}}, false, true, 0, 0, 0},  // never below 0
    };
    // The same user serves every row, so all three balances are set anew before each creation.
    for (const Case& c : cases) {
        user()->setProperty(Userproperty::livesfree, c.free);
        user()->setProperty(Userproperty::livespaid, c.paid);
        user()->setProperty(Userproperty::coins, c.coins);
        RefPtr<Scene> scene =
            SceneLoadinggame::createScene(Tinksession::Mode::Mode_normal, c.items, false, c.tournament);
        EXPECT_EQ(scene != nullptr, c.starts) << c.free << "/" << c.paid << " tournament " << c.tournament;
        EXPECT_EQ(user()->getProperty(Userproperty::livesfree), c.freeafter);
        EXPECT_EQ(user()->getProperty(Userproperty::livespaid), c.paidafter);
        EXPECT_EQ(user()->getProperty(Userproperty::coins), c.coinsafter);
    }
}

TEST_F(Loadinggame, ShowsItsPictureThenFadesToTheStageWithTheSession) {
    // A tournament flag of false means createScene needs a life to return a scene.
    user()->setProperty(Userproperty::livesfree, 3);
    RefPtr<Scene> scene = SceneLoadinggame::createScene(Tinksession::Mode::Mode_normal, {{4, true}}, false, false);
    ASSERT_NE(scene, nullptr);
    Director::getInstance()->runWithScene(scene);
    run(1.0f / 60);
    EXPECT_EQ(Director::getInstance()->getRunningScene()->getName(), "SceneLoadinggame");
    // The picture must have given way to the stage within this second.
    run(1.0f);
    ASSERT_EQ(Director::getInstance()->getRunningScene()->getName(), "SceneGame");
}

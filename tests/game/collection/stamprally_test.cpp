// Both stamp rallies: the walker's path and times from one stage to the next, a new map entered
// without a walk, the whole rally cleared, the facing on each row; the mission table, its
// scrolling and its stamps once the platform's achievements arrive; and rewards that are paid
// once however often the scenes are entered.
#include "Collectionworld.h"
#include "game/collection/SceneStamprally1.h"
#include "game/collection/SceneStamprally2.h"
#include "game/platform/desktop/Nkosplugindesktop.h"

using namespace kivo;

namespace {

// Drives both rallies from stored progress and checks what the scenes draw and write back. The
// first rally compares the stage reached with the stage last shown, walks the character between
// them when they differ on the same map, and then stores the new shown stage. The second draws its
// stamps from the platform's achievements and redraws them when the engine reports that these have
// loaded. Walks are checked by running the clock to known points of the path, so the times in the
// tests depend on the walking speed.
class Stamprally : public Collectionworld {
protected:
    // Both properties have to be set before the scene is created, as the difference between them
    // decides whether it opens with a walk.
    SceneStamprally1* openmap(int stage, int shown) {
        user()->setProperty(Userproperty::stamprally1stage, stage);
        user()->setProperty(Userproperty::stamprally1shownstage, shown);
        return show<SceneStamprally1>(SceneStamprally1::createScene(), "SceneStamprally1");
    }
    static int countnamed(Node* root, const std::string& name) {
        int count = 0;
        collect(root, [&](Node* node) { count += node->getName() == name; });
        return count;
    }
    // Half a point of slack absorbs the clock's steps, which need not end exactly where the walker
    // reaches a point.
    static void expectnear(const Vec2& actual, const Vec2& expected, const std::string& what) {
        EXPECT_NEAR(actual.x, expected.x, 0.5f) << what;
        EXPECT_NEAR(actual.y, expected.y, 0.5f) << what;
    }
};

}  // namespace

TEST_F(Stamprally, StageFiveReachedFromFourWalksRoundTheCornerInItsTime) {
    std::vector<Waypoint> path = SceneStamprally1::getallwaypointsfromstagetostage(4, 5);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0].position, Vec2(230, 315));
    EXPECT_EQ(path[1].position, Vec2(305, 315));
    EXPECT_EQ(path[2].position, Vec2(305, 246));

    SceneStamprally1* map = openmap(5, 4);
    Character* walker = map->character();
    ASSERT_NE(walker, nullptr);
    Button* totitle = find<Button>(map, "title");
    // The way out stays hidden and disabled while the walker moves and comes back on arrival.
    EXPECT_FALSE(totitle->isVisible());
    EXPECT_FALSE(totitle->isEnabled());
    expectnear(walker->getPosition(), Vec2(230, 315), "start");
    // 75 points at 25 per second, facing right.
    run(1.5f);
    EXPECT_EQ(walker->getScaleX(), 1);
    expectnear(walker->getPosition(), Vec2(267.5f, 315), "half of the first segment");
    run(1.5f);
    expectnear(walker->getPosition(), Vec2(305, 315), "the corner");
    // 69 points down, facing left as stage 5's row runs right to left: 2.76 s.
    run(1.38f);
    EXPECT_EQ(walker->getScaleX(), -1);
    expectnear(walker->getPosition(), Vec2(305, 280.5f), "half of the second segment");
    // The shown stage is still 4 in mid-walk; it moves to 5 when the walker gets there.
    EXPECT_EQ(user()->getProperty(Userproperty::stamprally1shownstage), 4);
    // The two segments take 3 + 2.76 = 5.76 s, and the runs so far make 4.38 s. This one ends at
    // 5.83 s, just after the arrival.
    run(1.45f);
    expectnear(walker->getPosition(), Vec2(305, 246), "stage 5");
    EXPECT_EQ(user()->getProperty(Userproperty::stamprally1shownstage), 5);
    EXPECT_TRUE(totitle->isVisible());
    EXPECT_TRUE(totitle->isEnabled());
    run(1);
    EXPECT_EQ(totitle->getScale(), 1);

    // Entered again, the walker stands at stage 5 and nothing moves.
    map = openmap(5, 5);
    expectnear(map->character()->getPosition(), Vec2(305, 246), "again");
    EXPECT_TRUE(find<Button>(map, "title")->isEnabled());
}

TEST_F(Stamprally, ANewMapStartsAtItsFirstStageWithoutAWalk) {
    // A map holds 20 stages, so 21 is the first of map 2. A walk from 20 would cross maps; the
    // shown stage is moved to 21 at once instead.
    SceneStamprally1* map = openmap(21, 20);
    EXPECT_EQ(user()->getProperty(Userproperty::stamprally1shownstage), 21);
    expectnear(map->character()->getPosition(), Vec2(9, 315), "stage 1 of map 2");
    EXPECT_TRUE(find<Button>(map, "title")->isVisible());
    // All 20 stages of the map but the current one are locked.
    EXPECT_EQ(countnamed(map, "lock"), 19);
    EXPECT_EQ(countnamed(map, "stamp"), 0);
    EXPECT_EQ(Engine::sharedInstance()->laststamprally(), 1);
}

TEST_F(Stamprally, TheClearedRallyShowsTheThirdMapStampedWithConfettiAndNoWalker) {
    // 61 is one past the last of the 60 stages and stands for a finished rally, so there is no
    // stage left for a walker to stand on.
    SceneStamprally1* map = openmap(61, 60);
    EXPECT_EQ(map->character(), nullptr);
    EXPECT_EQ(countnamed(map, "stamp"), 20);
    EXPECT_EQ(countnamed(map, "lock"), 0);
    EXPECT_NE(find(map, "complete"), nullptr);
    EXPECT_NE(map->getChildByName("confetti"), nullptr);
}

TEST_F(Stamprally, TheWalkerFacesAlongItsRow) {
    struct Case {
        int stage;
        float facing;
    };
    // The cases fit rows of four stages that alternate in direction and start afresh on each map
    // of 20. Stage 33 is the 13th of map 2, in the fourth row, so it faces left; 57 is the 17th of
    // map 3, in the fifth row, and faces right.
    for (const Case& c : {Case{1, 1}, Case{5, -1}, Case{13, -1}, Case{17, 1}, Case{33, -1}, Case{57, 1}}) {
        SceneStamprally1* map = openmap(c.stage, c.stage);
        EXPECT_EQ(map->character()->getScaleX(), c.facing) << c.stage;
    }
}

TEST_F(Stamprally, TheMissionTableScrollsAndStampsFollowTheAchievements) {
    auto* rally = show<SceneStamprally2>(SceneStamprally2::createScene(), "SceneStamprally2");
    ASSERT_NE(rally, nullptr);
    TableView* table = rally->table();
    EXPECT_EQ(table->numberOfCells(), 30u);
    // 30 rows of 36 points make 1080. With 377 points in view, the scroll can go no further than
    // 703.
    EXPECT_EQ(table->getContainer()->getContentSize().height, 1080);
    EXPECT_EQ(table->maxScroll(), 1080 - 377);
    EXPECT_EQ(countnamed(table, "stamp"), 0);
    EXPECT_EQ(Engine::sharedInstance()->laststamprally(), 2);
    EXPECT_EQ(find<Label>(table->cellAtIndex(0), "title")->getString(), User::titleforstamprally2missionindex(1));

    // 2 marks an achieved mission. The table is already open, so the stamps have to appear through
    // the notification and not through a new scene.
    platform->achievements[User::achievementidentifierforrally2mission(5)] = 2;
    platform->achievements[User::achievementidentifierforrally2mission(30)] = 2;
    Engine::sharedInstance()->noteachievementsloaded();
    EXPECT_EQ(countnamed(table, "stamp"), 2);
    // Missions count from 1 and cells from 0, so mission 5 is in cell 4.
    EXPECT_NE(find(table->cellAtIndex(4), "stamp"), nullptr);

    // A finger dragged up by 200 points brings later rows in; the content stops at its end.
    Director* director = Director::getInstance();
    Vec2 start = table->convertToWorldSpace(Vec2(160, 100));
    director->injectTouchBegan(1, start);
    director->injectTouchMoved(1, start + Vec2(0, 200));
    director->injectTouchEnded(1, start + Vec2(0, 200));
    EXPECT_EQ(table->getScroll(), 200);
    // The table is already at 200, so 300 more is still in range, while 900 would make 1100 and is
    // held at 703.
    director->injectTouchBegan(1, start);
    director->injectTouchMoved(1, start + Vec2(0, 300));
    director->injectTouchMoved(1, start + Vec2(0, 900));
    director->injectTouchEnded(1, start + Vec2(0, 900));
    EXPECT_EQ(table->getScroll(), 703);
}

TEST_F(Stamprally, AMissionMetOnTheDesktopIsAchievedAndRewardedOnce) {
    // The desktop plugin replaces the test platform, so that the mission goes through the real
    // desktop handling of achievements.
    Nkosplugin::setinstancefortesting(std::make_unique<Nkosplugindesktop>());
    user()->noteCompletedStamprally2mission(5);
    // 2 is a mission met and 1 one that is not yet met.
    EXPECT_EQ(user()->getCompletedStamprally2mission(5), 2);
    EXPECT_EQ(user()->getCompletedStamprally2mission(6), 1);
    auto* rally = show<SceneStamprally2>(SceneStamprally2::createScene(), "SceneStamprally2");
    EXPECT_EQ(countnamed(rally->table(), "stamp"), 1);

    int paid = user()->getProperty(Userproperty::livespaid);
    int thens = 0;
    for (int visit = 0; visit < 3; ++visit) {
        auto* map = show<SceneStamprally1>(SceneStamprally1::createScene(), "SceneStamprally1");
        // The callback has to run on each visit, even when there is nothing left to pay: three
        // calls, but a single life paid.
        map->getstamprally2rewards([&thens] { ++thens; });
        answerall(map);
    }
    EXPECT_EQ(user()->getProperty(Userproperty::livespaid), paid + 1);
    EXPECT_EQ(thens, 3);
    // The history of paid rewards has to outlive the engine, otherwise the next start would pay
    // mission 5 again.
    Engine::resetfortesting();
    EXPECT_EQ(user()->rewardhistoryforstamprally2(), std::vector<int>{5});
}

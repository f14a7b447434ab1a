// The stage mascot on its own front layer: its looping animations, the eight actions with their
// geometry and bubbles, the periodic refresh and the triggers, and its absence on short screens.
#include "game/stage/Tobbguy.h"

#include <vector>

#include "../Gametestsupport.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

// A fixture that builds the smallest scene a mascot band needs: a scene with one front layer, the
// sprite sheet for its frames and a random source fixed at 0. Tests create the band through band()
// and then drive it directly with its actions, refreshes and notes, while run() lets the
// animations play. Positions in the tests are in the front layer's coordinates.
class Mascot : public Gameworld {
protected:
    void SetUp() override {
        Gameworld::SetUp();
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/game/game.plist");
        // Every draw 0: walks always happen, random x and waits take their smallest value.
        Nkrandom::setsourcefortesting([] { return 0u; });
        scene = Scene::create();
        frontlayer = Node::create();
        frontlayer->setContentSize(Size(320, 480));
        // The layer starts 44 points up, so the bottom of the scene is at y = -44 inside it. That
        // is why the expected heights below subtract kBand.
        frontlayer->setPosition(0, kBand);
        scene->addChild(frontlayer);
        Director::getInstance()->runWithScene(scene);
        // A frame of zero length lets the director take up the scene without using any animation
        // time.
        Director::getInstance()->step(0);
    }
    // The callback only counts. On its own it never picks a new action, so a test sees the action
    // the band itself chose.
    std::unique_ptr<Tobbguyband> band(bool withmascot = true) {
        return std::make_unique<Tobbguyband>(frontlayer, withmascot, [this] { ++refreshes; });
    }

    static constexpr float kBand = 44;
    RefPtr<Scene> scene;
    RefPtr<Node> frontlayer;
    int refreshes = 0;
};

TEST_F(Mascot, StatesLoopTheirAnimationsAndHaveNames) {
    RefPtr<Tobbguy> mascot = Tobbguy::create();
    ASSERT_TRUE(mascot);
    scene->addChild(mascot);
    EXPECT_EQ(mascot->state(), Tobbguy::State::State_idle);
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    EXPECT_TRUE(mascot->isFrameDisplayed(frames->getSpriteFrameByName("game_tobbguy-01_a_1.png")));
    // Five frames of 0.35 s end at 1.75 s, and the extra 0.05 s lands clearly inside the sixth
    // instead of on the boundary.
    run(5 * 0.35f + 0.05f);  // the idle loop's sixth frame
    EXPECT_TRUE(mascot->isFrameDisplayed(frames->getSpriteFrameByName("game_tobbguy-01_a_2.png")));

    mascot->goState(Tobbguy::State::State_finalfight);
    run(0.05f);
    EXPECT_TRUE(mascot->isFrameDisplayed(frames->getSpriteFrameByName("game_tobbguy-04_a.png")));
    run(0.3f);
    EXPECT_TRUE(mascot->isFrameDisplayed(frames->getSpriteFrameByName("game_tobbguy-04_b.png")));
    // The action's address is kept because a restarted loop would be a new action under the same
    // tag.
    Action* loop = mascot->getActionByTag(Tobbguy::tagstateanimation());
    mascot->goState(Tobbguy::State::State_finalfight);
    EXPECT_EQ(mascot->getActionByTag(Tobbguy::tagstateanimation()), loop) << "the same state restarts nothing";

    // The values -2 and 6 lie just outside the enum on either side and must give "?" instead of
    // reading past the names. -1 is a real state with a name.
    const struct {
        int state;
        const char* name;
    } names[] = {{-1, "State_none"},      {0, "State_idle"},  {1, "State_excited"},
                 {2, "State_worried"},    {3, "State_happy"}, {4, "State_giggling"},
                 {5, "State_finalfight"}, {6, "?"},           {-2, "?"}};
    for (const auto& n : names) {
        EXPECT_STREQ(Tobbguy::stringFromState(static_cast<Tobbguy::State>(n.state)), n.name) << n.state;
    }
}

TEST_F(Mascot, TheRefreshWantsFinalFightThenExcitementThenWandering) {
    // The rows sit on the thresholds. Exactly 7 s left still wanders and 6.9 s fights; two 500s
    // wander and three excite. With 6.9 s and five 500s both reasons hold, and the final fight
    // wins.
    const struct {
        bool endedextendedtime;
        float remaining;
        int fivehundreds;
        Tobbguyaction wanted;
    } cases[] = {
        {false, 30, 2, Tobbguyaction::Tobbguyaction_wander},
        {false, 30, 3, Tobbguyaction::Tobbguyaction_excited},
        {false, 7.0f, 0, Tobbguyaction::Tobbguyaction_wander},
        {false, 6.9f, 0, Tobbguyaction::Tobbguyaction_finalfight},
        {false, 6.9f, 5, Tobbguyaction::Tobbguyaction_finalfight},
        {true, 0, 0, Tobbguyaction::Tobbguyaction_finalfight},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tobbguyband::wantedaction(c.endedextendedtime, c.remaining, c.fivehundreds), c.wanted)
            << c.remaining << " s, " << c.fivehundreds << " coins";
    }
}

TEST_F(Mascot, WalksInFromTheLeftThenWanders) {
    auto mascot = band();
    Tobbguy* guy = mascot->mascot();
    ASSERT_TRUE(guy);
    Size size = guy->getContentSize();
    // Building the band already starts the walk-in, from one full width left of the layer's edge.
    EXPECT_EQ(guy->getPosition(), Vec2(-size.width, -size.height / 2));
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_enter);
    EXPECT_EQ(guy->getScaleX(), 1) << "faces right, where it walks";
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(mascot->bubble(i)->isVisible());
    // The walk: from x = -w to w/2 at 100 points per second.
    run(1.5f * size.width / Tobbguyband::walkspeed + 0.05f);
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_wander);
    EXPECT_NEAR(guy->getPosition().x, size.width / 2, 0.01);
    // The refresh leaves the walk-in alone but would start what it wants afterwards.
    mascot->refreshtobbguyaction(false, 30, 3);
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_excited);
}

TEST_F(Mascot, ThreeFiveHundredsOnTheStageExciteIt) {
    auto mascot = band();
    // Setting an action directly cuts the walk-in short; a refresh would leave it running and the
    // checks below would still see it entering.
    mascot->dotobbguyaction(Tobbguyaction::Tobbguyaction_wander);
    mascot->refreshtobbguyaction(false, 30, 2);
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_wander) << "exactly two: it wanders";
    mascot->refreshtobbguyaction(false, 30, 3);
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_excited);
    Tobbguy* guy = mascot->mascot();
    EXPECT_EQ(guy->state(), Tobbguy::State::State_excited);
    // The bubble waits for the pop-up to finish: it is still hidden at 0.2 s and shown at 0.3 s,
    // when the mascot has reached its place.
    run(0.2f);
    EXPECT_FALSE(mascot->bubble(2)->isVisible());
    run(0.1f);
    Size size = guy->getContentSize();
    EXPECT_NEAR(guy->getPosition().x, 0.4f * size.width, 0.01) << "popped up";
    EXPECT_NEAR(guy->getPosition().y, size.height / 2 - kBand, 0.01);
    EXPECT_EQ(guy->getScaleX(), 1);
    EXPECT_TRUE(mascot->bubble(2)->isVisible());
    EXPECT_FALSE(mascot->bubble(1)->isVisible());
    // The bubble opened between 0.2 and 0.3 s, so 5.3 s after the start its 5 s are over. The
    // excitement itself has no such end and goes on.
    run(5);
    EXPECT_FALSE(mascot->bubble(2)->isVisible()) << "the bubble shows for 5 s";
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_excited);
}

TEST_F(Mascot, ThreeSecondsWithoutRemovalWorryItUntilACoinGoes) {
    auto mascot = band();
    mascot->dotobbguyaction(Tobbguyaction::Tobbguyaction_wander);
    // The limit includes its own value: 2.99 s changes nothing and exactly 3 s starts the urging.
    mascot->notetimesincecoinremoval(2.99f);
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_wander);
    mascot->notetimesincecoinremoval(3);
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_urge);
    EXPECT_EQ(mascot->mascot()->state(), Tobbguy::State::State_worried);
    // The time is reported again and again while no coin goes. If each report began a new
    // sequence, the walk would never get past its start, so the same action object must still be
    // there.
    Action* urging = mascot->mascot()->getActionByTag(Tobbguyband::tagsequence());
    mascot->notetimesincecoinremoval(3.5f);
    EXPECT_EQ(mascot->mascot()->getActionByTag(Tobbguyband::tagsequence()), urging) << "not restarted every frame";
    // The refresh may switch it to wandering; the next frame worries it again.
    mascot->refreshtobbguyaction(false, 30, 0);
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_wander);
    // Nothing remembers that it was already worried: any report of 3 s or more starts the urging
    // again once another action has taken over.
    mascot->notetimesincecoinremoval(3.52f);
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_urge);
    // The urging walk goes along the high line at double speed.
    Size size = mascot->mascot()->getContentSize();
    run(3);
    EXPECT_NEAR(mascot->mascot()->getPosition().y, size.height / 2 - kBand, 0.01);
}

TEST_F(Mascot, TheFinalFightHoldsThroughRefreshesUntilItLeaves) {
    auto mascot = band();
    mascot->dotobbguyaction(Tobbguyaction::Tobbguyaction_wander);
    mascot->refreshtobbguyaction(false, 6.9f, 0);
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_finalfight);
    Tobbguy* guy = mascot->mascot();
    EXPECT_EQ(guy->state(), Tobbguy::State::State_finalfight);
    EXPECT_EQ(guy->getScaleX(), -1) << "faces left";
    // The x is saved because the final fight and the leaving both move it only up or down from
    // wherever it stood.
    float x = guy->getPosition().x;
    run(2);
    Size size = guy->getContentSize();
    EXPECT_EQ(guy->getPosition(), Vec2(x, size.height / 2 - kBand)) << "rose in place to the high line";
    // With 30 s left and five 500s a refresh would want excitement, and 10 s without a removal
    // would bring worry. The final fight gives way to neither.
    mascot->refreshtobbguyaction(false, 30, 5);
    mascot->notetimesincecoinremoval(10);
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_finalfight);
    // A direct call does replace the final fight; only the refresh and the triggers are held back.
    mascot->dotobbguyaction(Tobbguyaction::Tobbguyaction_leave);
    EXPECT_EQ(guy->state(), Tobbguy::State::State_idle);
    run(3);
    // The bottom of the scene is at -44 here, so the mascot ends one full height below it.
    EXPECT_EQ(guy->getPosition(), Vec2(x, -kBand - size.height)) << "out of sight below";
    mascot->refreshtobbguyaction(false, 30, 5);
    EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_leave) << "held until replaced";
}

TEST_F(Mascot, HappyAndGigglingReturnToWanderingThenRefresh) {
    const struct {
        Tobbguyaction action;
        Tobbguy::State state;
        int bubble;
    } cases[] = {{Tobbguyaction::Tobbguyaction_happy, Tobbguy::State::State_happy, 3},
                 {Tobbguyaction::Tobbguyaction_giggling, Tobbguy::State::State_giggling, 1}};
    for (const auto& c : cases) {
        auto mascot = band();
        // The count belongs to the fixture and would carry over from the first case.
        refreshes = 0;
        if (c.action == Tobbguyaction::Tobbguyaction_happy) {
            // Unlike a refresh, a cash-in of three 500s may interrupt the walk-in. Two leave it
            // entering.
            mascot->notecashin(2);
            EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_enter)
                << "two 500s cashed in are not enough";
            mascot->notecashin(3);
        } else {
            // The order matters: giggling starts first, so the cash-in of three that follows would
            // turn it happy if it were allowed to interrupt.
            mascot->notenewcollectcoin();
            mascot->notecashin(3);  // giggling is not interrupted by a happy cash-in
        }
        EXPECT_EQ(mascot->currentaction(), c.action);
        EXPECT_EQ(mascot->mascot()->state(), c.state);
        run(0.3f);
        EXPECT_TRUE(mascot->bubble(c.bubble)->isVisible()) << c.bubble;
        mascot->refreshtobbguyaction(false, 30, 5);
        EXPECT_EQ(mascot->currentaction(), c.action) << "not interrupted by the refresh";
        // By 2.8 s in all, the bubble has closed and the mascot has gone back to wandering, asking
        // for one refresh on the way. The stage can then choose an action that was held off
        // meanwhile.
        run(2.5f);
        EXPECT_FALSE(mascot->bubble(c.bubble)->isVisible());
        EXPECT_EQ(mascot->currentaction(), Tobbguyaction::Tobbguyaction_wander);
        EXPECT_EQ(refreshes, 1);
        // The next case builds a new band on the same layer, so this one's mascot and bubbles have
        // to go first.
        frontlayer->removeAllChildren();
    }
}

TEST_F(Mascot, AShortScreenBuildsNothingAndEveryCallDoesNothing) {
    // Without a mascot the band still exists but mascot() is null, so callers need no check of
    // their own before using it.
    auto mascot = band(false);
    EXPECT_FALSE(mascot->mascot());
    EXPECT_TRUE(frontlayer->getChildren().empty());
    mascot->dotobbguyaction(Tobbguyaction::Tobbguyaction_excited);
    mascot->refreshtobbguyaction(false, 3, 5);
    mascot->notetimesincecoinremoval(10);
    mascot->notecashin(5);
    mascot->notenewcollectcoin();
    // Time passes as well, to show that none of the calls left something behind that would act or
    // ask for a refresh later.
    run(3);
    EXPECT_TRUE(frontlayer->getChildren().empty());
    EXPECT_EQ(refreshes, 0);
}

}  // namespace

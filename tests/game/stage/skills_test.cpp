// The my-coin skills: their level-scaled numbers, and each skill used on a real stage.
#include <gtest/gtest.h>

#include "game/stage/Skillrules.h"

// Pins the ends of the level scales: extra time runs from 1 second at level 0 to 3 at level 30,
// and the blast radius from 75 at level 1 to 155 at level 30.
TEST(Skillrules, LevelScaledNumbers) {
    struct Case {
        const char* what;
        float got, expected;
    } cases[] = {
        {"time at level 30", Skillrules::extratime(30), 3.0f},
        {"time at level 0", Skillrules::extratime(0), 1.0f},
        {"multiplier at level 30", Skillrules::extrascoremultiplier(30), 0.07f},
        {"blast radius at level 1", Skillrules::blastradius(1), 75.0f},
        {"blast radius at level 30", Skillrules::blastradius(30), 155.0f},
        {"centre radius at level 30", Skillrules::centreradius(30), 155.0f},
        {"pellet speed at level 30", Skillrules::pelletspeed(30), 2400.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.expected, 1e-4f) << c.what;
}

// Two rules run through these rows: a fraction such as 2.46 comes down to 2, and a skill takes at
// least one coin unless there are none to take. For 9 coins of a value at level 2 the reduction is
// 5, leaving 4; for 2 coins at level 7 the reduction of 3 would go below zero, so the result is
// raised to 1.
TEST(Skillrules, HowManyCoinsASkillTakes) {
    struct Case {
        const char* what;
        int got, expected;
    } cases[] = {
        {"40 splittable at level 30", Skillrules::splitcount(40, 30), 10},
        {"40 splittable at level 1 (2.46)", Skillrules::splitcount(40, 1), 2},
        {"1 splittable at level 1: still one", Skillrules::splitcount(1, 1), 1},
        {"9 of a value at level 1", Skillrules::keptcount(9, 1), 1},
        {"9 of a value at level 2", Skillrules::keptcount(9, 2), 4},
        {"9 of a value at level 30", Skillrules::keptcount(9, 30), 9},
        {"2 of a value at level 7: still one", Skillrules::keptcount(2, 7), 1},
        {"none of a value", Skillrules::keptcount(0, 30), 0},
        {"31 coins at random, level 30", Skillrules::randomremovecount(31, 30), 31},
        {"31 coins at random, level 0", Skillrules::randomremovecount(31, 0), 1},
        {"no coins at random", Skillrules::randomremovecount(0, 30), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // The reduction table's edges.
    int expected[31] = {0, 0, 5, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    // The zeros at levels 0 and 1 do not mean that everything is taken: nine coins at level 1
    // still give 1 above. Only at level 30 does a reduction of zero stand for the whole lot.
    for (int level = 0; level <= 30; ++level)
        EXPECT_EQ(Skillrules::removecountforskill5to10and19forlevelabove1(level), expected[level]) << level;
}

// Looking up 0 or 20, just outside the skills, must still give a row, and it is an empty one like
// those of 16 and 17. The big mark has its own numbering: skill 7 shows mark 5 and skill 18 shows
// mark 11.
TEST(Skillrules, EveryNumberHasARow) {
    for (int skill = 0; skill <= 20; ++skill) {
        const Skillrules::Skill_row& row = Skillrules::row(skill);
        bool carried = skill >= 1 && skill <= 19 && skill != 16 && skill != 17;
        EXPECT_EQ(row.intro != Skillrules::Intro::Intro_none, carried) << skill;
        EXPECT_EQ(row.bigmark != 0, carried) << skill;
    }
    EXPECT_EQ(Skillrules::row(7).bigmark, 5);
    EXPECT_EQ(Skillrules::row(18).bigmark, 11);
    EXPECT_FALSE(Skillrules::row(13).immediate);
    EXPECT_TRUE(Skillrules::row(18).immediate);
    EXPECT_EQ(Skillrules::valueremovedbyskill(Skill::Skill_remove50), 50);
    // Zero is the answer for a skill that is not tied to one coin value.
    EXPECT_EQ(Skillrules::valueremovedbyskill(Skill::Skill_gather), 0);
    EXPECT_TRUE(Skillrules::cutinisrightformycoin(86));
    EXPECT_FALSE(Skillrules::cutinisrightformycoin(2));
}

// ---- each skill on a real stage ----

#include <cstdio>

#include "Stagefixture.h"
#include "game/stage/Collectcoin.h"
#include "game/stage/Mycoin.h"
#include "game/stage/Stageskills.h"
#include "kivo/render/CountingRenderer.h"
#include "kivo/scene/ParticleSystem.h"

using namespace kivo;

// The usual course of a test is skillstage, then coins laid by hand, then laymycoin and usemycoin,
// and after that the checks. When usemycoin returns the intro is over but the effect may still be
// running, so tests of slower skills run further frames first.
class Skillstage : public Stagefixture {
protected:
    void TearDown() override {
        SceneGame::setstandinskill(0);
        Stagefixture::TearDown();
    }

    // A stage whose my-coin has `skill`, started and cleared: no feed, no coins, no physics.
    void skillstage(int skill) {
        // The skill is chosen before the stage starts, and the stage is cleared last, because
        // starting it is what brings the feed and physics that clearing takes away.
        SceneGame::setstandinskill(skill);
        startstage();
        clearstage();
    }

    // A my-coin of `level` lying at `at`; the stage uses it when it is tapped.
    Mycoin* laymycoin(int level, Vec2 at = Vec2(60, 60)) {
        // The tag is what mycoinonstage searches for later. Once the local reference is gone, the
        // stage's own hold on the coin keeps the returned pointer usable.
        RefPtr<Mycoin> mycoin =
            Mycoin::create(Engine::sharedInstance()->user()->mycoin(), level, stage->lights(), true);
        mycoin->setTag(SceneGame::Stagetype::Stagetype_mycoin);
        stage->addcointostage(mycoin, at, 1,
                              SceneGame::defaultlocalzorderforstagetype(SceneGame::Stagetype::Stagetype_mycoin));
        return mycoin;
    }

    // Taps the my-coin, then lets the intro play: the cut-in when the my-coin has one, and the
    // big mark (none for 16 and 17).
    void usemycoin(Mycoin* mycoin) {
        // The skill takes the my-coin off the stage, so this reference keeps it alive until the
        // helper is done.
        RefPtr<Mycoin> keep = mycoin;
        tapcoin(mycoin);
        // A failed ASSERT here leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(stage->ishalfpaused()) << "the intro holds the stage";
        const Skillpictures& pictures = stage->skillpictures();
        // The wait is built from what this use really shows: nothing for a skill without an intro,
        // introseconds otherwise, and cutinseconds more if a cut-in picture exists. The extra 0.05
        // seconds carries the stage past the end of the intro.
        float intro =
            Skillrules::row(pictures.skill).intro == Skillrules::Intro::Intro_none ? 0 : Skillrules::introseconds;
        if (pictures.cutin1) intro += Skillrules::cutinseconds;
        run(intro + 0.05f);
    }

    int ordinary() const { return stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_tinkcoin); }
    bool mycoinonstage() const {
        return stage->stagenode()->getChildByTag(SceneGame::Stagetype::Stagetype_mycoin) != nullptr;
    }
    // A value with no entry makes `at` throw, so a mistyped value cannot pass for zero coins
    // removed.
    int removedcount(int value) const { return stage->session().result().coinsremovedbyvalue.at(value); }

    // A value with no coins left may be absent from the map, so it is looked for first and counted
    // as 0.
    int coinsof(int value) const {
        std::map<int, int> counts = coinsbyvalue();
        return counts.count(value) ? counts.at(value) : 0;
    }

    // The stage is playable again. The mark stays on while a lasting effect (extra score,
    // gathering) still works.
    void expectplayable(const std::string& what) {
        EXPECT_FALSE(stage->ishalfpaused()) << what;
        EXPECT_TRUE(stage->isgameinterfaceon()) << what;
        EXPECT_TRUE(stage->isphysicsrunning()) << what;
        int skill = stage->skillpictures().skill;
        if (skill != Skill::Skill_extrascore && skill != Skill::Skill_gather) {
            EXPECT_EQ(stage->skillpictures().mark->getOpacity(), 0) << what << ": the mark is off";
        }
        // The stick carries the my-coin's tag too, but lies on the effects layer, while
        // mycoinonstage looks in the stage node.
        EXPECT_EQ(stage->effectslayer()->getChildByTag(SceneGame::Stagetype::Stagetype_mycoin), nullptr)
            << what << ": no stick";
    }
};

TEST_F(Skillstage, ExtraTimeAtLevels30And0) {
    // Each level gets a newly started stage, so the time gained by the first use cannot add to the
    // second.
    for (int level : {30, 0}) {
        skillstage(Skill::Skill_extratime);
        usemycoin(laymycoin(level));
        EXPECT_NEAR(stage->session().extratimefromskill(), level == 30 ? 3.0f : 1.0f, 1e-4f) << level;
        run(0.2f);
        EXPECT_FALSE(mycoinonstage()) << "given back at once";
        // Clearing the stage switched physics off, and expectplayable wants it running.
        stage->togglephysics(true);
        expectplayable("time");
    }
}

TEST_F(Skillstage, ExtraScoreAtLevel30) {
    skillstage(Skill::Skill_extrascore);
    usemycoin(laymycoin(30));
    EXPECT_NEAR(stage->session().extrascoremultiplier(), 0.07f, 1e-5f);
    // The tolerance covers the short stretch usemycoin runs after the intro, in which the five
    // seconds have already begun to count down.
    EXPECT_NEAR(stage->session().extrascoretimeremaining(), 5.0f, 0.1f);
    EXPECT_EQ(stage->skillpictures().mark->getOpacity(), 255) << "the mark stays on while the score is up";
    run(5.2f);
    EXPECT_EQ(stage->skillpictures().mark->getOpacity(), 0);
}

TEST_F(Skillstage, SplitsAQuarterOfTheCoinsAtLevel30AndTwoAtLevel1) {
    for (auto [level, split] : {std::pair{30, 10}, std::pair{1, 2}}) {
        skillstage(Skill::Skill_convert);
        layrow(10, 40, 1.0f);
        int scorebefore = stage->session().score();
        usemycoin(laymycoin(level));
        // Each split ten becomes two fives, so the total value stays the same. At level 30, 10 of
        // 40 split, leaving 30 tens and 20 fives; at level 1, 2 split, leaving 38 tens and 4
        // fives.
        EXPECT_EQ(coinsbyvalue(), (std::map<int, int>{{5, 2 * split}, {10, 40 - split}})) << level;
        EXPECT_EQ(stage->session().result().figure(Resultfigure::splitpenalty), 0) << "no deduction";
        EXPECT_GE(stage->session().score(), scorebefore);
    }
}

// Of five ones, level 1 takes one and leaves 4, while level 30 leaves none. The three tens are
// there to show that other values are spared.
TEST_F(Skillstage, CoinHunterTakesOneAtLevel1AllAtLevel30) {
    for (auto [level, left] : {std::pair{1, 4}, std::pair{30, 0}}) {
        skillstage(Skill::Skill_remove1);
        layrow(1, 5);
        layrow(10, 3);
        usemycoin(laymycoin(level));
        // The intro is over by now, so what still holds the stage is the effect itself. The coins
        // are counted after the particles have had time to land, and the my-coin leaves a little
        // later still.
        EXPECT_TRUE(stage->ishalfpaused()) << "the particles fly";
        EXPECT_TRUE(mycoinonstage());
        run(0.8f);
        EXPECT_EQ(coinsof(1), left) << level;
        EXPECT_EQ(coinsof(10), 3) << level;
        EXPECT_EQ(removedcount(1), 5 - left);
        EXPECT_FALSE(stage->ishalfpaused());
        run(0.2f);
        EXPECT_FALSE(mycoinonstage());
    }
}

// With no ones to hunt, the skill must end without waiting for particles that would never arrive.
// The tens stay as they were.
TEST_F(Skillstage, CoinHunterWithoutItsValueGivesTheMycoinBackAtOnce) {
    skillstage(Skill::Skill_remove1);
    layrow(10, 3);
    usemycoin(laymycoin(30));
    EXPECT_FALSE(stage->ishalfpaused());
    for (const RefPtr<Node>& child : stage->effectslayer()->getChildren())
        EXPECT_EQ(dynamic_cast<ParticleSystem*>(child.get()), nullptr) << "no particles fly";
    run(0.2f);
    EXPECT_FALSE(mycoinonstage());
    EXPECT_EQ(ordinary(), 3);
}

TEST_F(Skillstage, RandomRemovalOf31CoinsAtLevels30And0) {
    for (auto [level, taken] : {std::pair{30, 31}, std::pair{0, 1}}) {
        skillstage(Skill::Skill_removerandom);
        layrow(10, 31, 1.0f);
        usemycoin(laymycoin(level));
        // Checked straight after the intro, with no further frames: this removal has no flight to
        // wait for. Level 30 leaves 0 of the 31 coins, level 0 leaves 30.
        EXPECT_EQ(ordinary(), 31 - taken) << level;
        EXPECT_EQ(removedcount(10), taken);
    }
}

TEST_F(Skillstage, SideStickAtLevel15ReachesHalfTheStageAndComesBack) {
    skillstage(Skill::Skill_sweepfromside);
    usemycoin(laymycoin(15));
    Node* stick = stage->effectslayer()->getChildByTag(SceneGame::Stagetype::Stagetype_mycoin);
    ASSERT_NE(stick, nullptr);
    EXPECT_FALSE(stage->isgameinterfaceon()) << "nothing to touch while it passes";
    EXPECT_FALSE(stage->isphysicsrunning()) << "coins stand still";
    // Held so that its parent can still be asked for after the stick has been taken off the layer.
    RefPtr<Node> keep = stick;
    float width = stage->stagenode()->getContentSize().width, startx = stick->getPositionX(), farthest = startx;
    // Eighty frames are about 1.33 seconds, just over the stick's time. Its right edge, the
    // position plus half the width, is followed frame by frame because the stick comes back and
    // its last position would not show how far it reached.
    for (int frame = 0; frame < 80 && stick->getParent(); ++frame) {
        run(1.0f / 60);
        farthest = std::max(farthest, stick->getPositionX() + stick->getBoundingBox().size.width / 2);
    }
    EXPECT_NEAR(farthest, width / 2, 0.1f * width);
    EXPECT_EQ(stick->getParent(), nullptr) << "the stick is gone after 1.3 s";
    run(0.2f);
    stage->togglephysics(true);
    expectplayable("side stick");
}

TEST_F(Skillstage, StickSweepsOnlyWhatItTouchesCollectorCoinsToo) {
    skillstage(Skill::Skill_sweepfrombelow);
    // Low coins in the middle are in the stick's way at level 1, high ones are not.
    float middle = stage->stagenode()->getContentSize().width / 2;
    Streakcoin* low = stage->addonecoinofvalue(10, Vec2(middle - 25, 50));
    // Asking for the value -1 gives a collector coin, whose real value is read from the coin
    // below.
    Streakcoin* lowcollector = stage->addonecoinofvalue(-1, Vec2(middle + 25, 50));
    Streakcoin* high = stage->addonecoinofvalue(10, Vec2(middle, 400));
    // Swept coins leave the stage, and these references keep them alive for the checks at the end.
    RefPtr<Streakcoin> keeplow = low, keepcollector = lowcollector, keephigh = high;
    int collectorvalue = lowcollector->value();
    usemycoin(laymycoin(1));
    run(1.5f);
    EXPECT_TRUE(low->abouttodisappear());
    EXPECT_TRUE(lowcollector->abouttodisappear());
    EXPECT_FALSE(high->abouttodisappear());
    // The collector coin may itself be worth 10, in which case two tens are counted and not one. A
    // higher count would mean a coin was cashed in twice.
    EXPECT_EQ(removedcount(10), collectorvalue == 10 ? 2 : 1) << "each cashed in once";
}

TEST_F(Skillstage, TheClockStandsStillWhileTheStickSweeps) {
    skillstage(Skill::Skill_sweepfromside);
    Mycoin* mycoin = laymycoin(30);
    // Used in the play's last frames: the sweep (some 2 s at level 30) does not eat them.
    while (stage->session().currentremainingseconds() > 0.1f) run(1.0f / 60);
    usemycoin(mycoin);
    // Taken after the intro, so the comparison covers the sweep alone.
    float before = stage->session().currentremainingseconds();
    ASSERT_NE(stage->skillpictures().stick, nullptr);
    // The limit of 300 frames, five seconds, keeps a stick that never leaves from hanging the
    // test. The loop breaks before the clock is compared, because once the stick is gone the clock
    // may move again.
    for (int frame = 0; frame < 300; ++frame) {
        run(1.0f / 60);
        if (!stage->skillpictures().stick) break;
        ASSERT_EQ(stage->session().state(), Tinksession::State::State_started);
        ASSERT_FLOAT_EQ(stage->session().currentremainingseconds(), before);
    }
    EXPECT_FALSE(stage->ishalfpaused());
    EXPECT_TRUE(stage->isgameinterfaceon()) << "the play goes on for its last frames";
    run(0.2f);
    EXPECT_NE(stage->session().state(), Tinksession::State::State_started) << "then the clock runs out";
    EXPECT_FALSE(stage->isgameinterfaceon());
}

// The only coin lies in a corner, out of the blast's reach, and the my-coin is laid away from it.
// A skill with nothing to take must release the stage at once and still give the my-coin back.
TEST_F(Skillstage, CentreBlastWithNothingNearTheCentreDoesNotHoldTheStage) {
    skillstage(Skill::Skill_removecentre);
    stage->addonecoinofvalue(50, Vec2(30, 30));
    usemycoin(laymycoin(30, Vec2(200, 60)));
    EXPECT_FALSE(stage->ishalfpaused());
    run(0.2f);
    EXPECT_FALSE(mycoinonstage());
    EXPECT_EQ(ordinary(), 1);
}

TEST_F(Skillstage, BlastPelletsGoWithinTheirTime) {
    skillstage(Skill::Skill_blast);
    stage->togglephysics(true);
    // Six coins around the my-coin, one far away.
    Vec2 centre(200, 300);
    // Steps of 1.047 radians, about 60 degrees, make a ring of six coins 60 points from the
    // my-coin, well inside the radius of 155 at level 30. The seventh coin is some 305 points away
    // and survives.
    for (int k = 0; k < 6; ++k) {
        float angle = static_cast<float>(k) * 1.047f;
        stage->addonecoinofvalue(100, centre + Vec2(std::cos(angle), std::sin(angle)) * 60);
    }
    stage->addonecoinofvalue(100, Vec2(40, 40));
    usemycoin(laymycoin(30, centre));
    EXPECT_EQ(ordinary(), 1) << "the explosion took the coins around the my-coin";
    EXPECT_EQ(removedcount(100), 6);
    run(1.6f);
    EXPECT_EQ(stage->stagenode()->getChildByTag(SceneGame::Stagetype::Stagetype_blastpellet), nullptr);
}

TEST_F(Skillstage, ACoinTakenMeanwhileIsNotCashedInAgainBySequence) {
    skillstage(Skill::Skill_crossupright);
    std::vector<Streakcoin*> row = layrow(5, 3);
    std::vector<Tinkcoin*> coins;
    // The cast is unchecked, so it holds only as long as layrow lays ordinary coins.
    for (Streakcoin* coin : row) coins.push_back(static_cast<Tinkcoin*>(coin));
    bool done = false;
    // The sequence is started first, and its last coin is then cashed in by another route before
    // any frame runs. The sequence must pass over that coin and still call its ending: a total of
    // 4 would mean it was paid twice, and an unset flag that the sequence got stuck.
    stage->skills()->removecoinsthroughskillinsequenceandthen(coins, 0, [&] { done = true; });
    stage->cashinonspecifictinkcoinsandremovethemfromstageandresetstreak({coins[2]});
    run(0.5f);
    EXPECT_TRUE(done);
    EXPECT_EQ(removedcount(5), 3);
}

// Two lots of 15 coins reach 30, which turns into one pending my-coin and sets the meter back to
// 0. The ten coins cashed in afterwards must not count towards the next one.
TEST_F(Skillstage, TheMeterDropsAMycoinEvery30CoinsAndRestsWhileOneIsOut) {
    skillstage(Skill::Skill_extratime);
    stage->cashinoncoinvalues_normal(std::vector<int>(15, 1), 0);
    EXPECT_EQ(stage->mycoinmeter(), 15);
    stage->cashinoncoinvalues_normal(std::vector<int>(15, 1), 0);
    EXPECT_EQ(stage->pendingmycoins(), 1);
    EXPECT_EQ(stage->mycoinmeter(), 0);
    laymycoin(5);
    stage->cashinoncoinvalues_normal(std::vector<int>(10, 1), 0);
    EXPECT_EQ(stage->mycoinmeter(), 0) << "no filling while one is pending or out";
}

// Every skill, at three levels, on a full stage with the feed and physics running, leaves the
// stage playable, with at most one my-coin and no score lost.
TEST_F(Skillstage, EverySkillEndsWithThePlayGoingOn) {
    for (int skill = 1; skill <= 19; ++skill) {
        for (int level : {1, 15, 30}) {
            std::string what = "skill " + std::to_string(skill) + " at level " + std::to_string(level);
            // The stage is started directly and not through skillstage, which would clear away the
            // feed and physics this test needs.
            SceneGame::setstandinskill(skill);
            startstage();
            run(2.0f);  // the feed fills the basket
            // Read once the basket has filled and before the skill is used, so a skill that took
            // points away would show.
            int score = stage->session().score();
            Mycoin* mycoin = laymycoin(level, Vec2(stage->stagenode()->getContentSize().width / 2, 80));
            run(0.3f);
            usemycoin(mycoin);
            // The longest effects: a band of some 30 coins, 0.15 s apart; the stick at level 30.
            for (int frame = 0; frame < 600 && (stage->ishalfpaused() || !stage->isgameinterfaceon()); ++frame)
                run(1.0f / 60);
            // A short run after the stage is released gives the my-coin and the mark time to go.
            run(0.2f);
            expectplayable(what);
            // One is allowed because the coins a skill cashes in can fill the meter and bring out
            // a new my-coin.
            EXPECT_LE(stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_mycoin), 1) << what;
            EXPECT_GE(stage->session().score(), score) << what;
            EXPECT_EQ(stage->session().result().mycoinuses, 1) << what;
            // Stops at the first failing pair of skill and level, so the output is not buried
            // under failures from the rest. It also catches an ASSERT that failed inside
            // usemycoin.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// The stage's draw-call budget holds while any skill plays, with every coin lit: the intro's
// pictures and the effect's particles, stick and pop-ups keep the frame at 20 calls or fewer
// (the figures are printed).
TEST_F(Skillstage, EverySkillKeepsTheStageWithinTwentyDrawCalls) {
    for (int skill = 1; skill <= 19; ++skill) {
        SceneGame::setstandinskill(skill);
        // The renderer lives for one round of the loop, so the director has to let go of it at the
        // end of the round, before it is destroyed.
        CountingRenderer counting;
        Director::getInstance()->setRenderer(&counting);
        startstage();
        run(2.0f);
        for (const RefPtr<Node>& child : stage->stagenode()->getChildren()) {
            if (auto* coin = dynamic_cast<Tinkcoin*>(child.get())) coin->setEffectSprite();
            if (auto* coin = dynamic_cast<Collectcoin*>(child.get())) coin->toggleLighting(true);
        }
        Mycoin* mycoin = laymycoin(30, Vec2(stage->stagenode()->getContentSize().width / 2, 80));
        // Lit on its own, since it is laid after the loop over the stage's children.
        mycoin->toggleLighting(true);
        run(0.3f);
        unsigned before = counting.getDrawCallsLastFrame();
        // Only tapped, without usemycoin, so that the frames of the intro are measured as well.
        tapcoin(mycoin);
        unsigned most = 0;
        // The counter holds just the last frame's figure, so the stage is run one frame at a time
        // for five seconds and the highest figure is kept.
        for (int frame = 0; frame < 300; ++frame) {
            run(1.0f / 60);
            most = std::max(most, counting.getDrawCallsLastFrame());
        }
        std::printf("skill %d: %u draw calls a frame before, at most %u while it plays\n", skill, before, most);
        EXPECT_LE(most, 20u) << "skill " << skill;
        Director::getInstance()->setRenderer(nullptr);
    }
}

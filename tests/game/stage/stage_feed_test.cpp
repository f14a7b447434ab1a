// Building the stage, the coin feed and the physics step.
#include <cmath>

#include "Stagefixture.h"
#include "game/util/Nkrandom.h"

using namespace kivo;

namespace {

// Every coin on the stage lies inside the basket's walls, at a finite place.
void expectinsidebasket(SceneGame* stage) {
    const Size& size = stage->stagenode()->getContentSize();
    for (const RefPtr<Node>& child : stage->stagenode()->getChildren()) {
        // The stage node may hold children that are not coins; the cast gives null for them.
        if (!dynamic_cast<Streakcoin*>(child.get())) continue;
        Vec2 p = child->getPosition();
        // An infinite coordinate would pass one of the comparisons below, so it is ruled out
        // first. A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_GT(p.x, 0) << p.y;
        EXPECT_LT(p.x, size.width) << p.y;
        EXPECT_GT(p.y, 0) << p.x;
        EXPECT_LT(p.y, size.height) << p.x;
    }
}

}  // namespace

TEST_F(Stagefixture, TheFeedFillsTheBasketWithThirtyOrdinaryCoins) {
    startstage();
    // Four seconds must cover both the feeding and the fall: a coin still above the basket would
    // fail the height check.
    run(4);
    EXPECT_EQ(stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_tinkcoin), 30);
    expectinsidebasket(stage);
}

TEST_F(Stagefixture, CollectorCoinsDoNotCountTowardsTheThirty) {
    startstage();
    clearstage();
    layrow(10, 29);
    // Together with the 29 tens this makes 30 coins. If the collector coin counted, the next call
    // would add nothing and the total would stay at 29.
    stage->addonecoinofvalue(-1, Vec2(150, 300));
    stage->addcoinsifneeded();
    EXPECT_EQ(stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_tinkcoin), 30);
    stage->addcoinsifneeded();
    EXPECT_EQ(stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_tinkcoin), 30);
    EXPECT_EQ(stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_collectcoin), 1);
}

TEST_F(Stagefixture, ANewCollectorCoinShowsTheOneAlreadyOnTheStage) {
    startstage();
    auto* first = stage->addonecoinofvalue(-1, Vec2(100, 300));
    // Five tries, because a freshly drawn index could match the first one by chance.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(stage->addonecoinofvalue(-1, Vec2(200, 300))->index(), first->index());
}

TEST_F(Stagefixture, AFrameTimeOfZeroHoldsTheWorldAndSmoothingRestartsFromZero) {
    startstage();
    run(3);
    std::vector<Vec2> before;
    for (const RefPtr<Node>& child : stage->stagenode()->getChildren()) before.push_back(child->getPosition());
    Director::getInstance()->step(0);
    EXPECT_EQ(stage->physicsstep(), 0.0f);
    size_t k = 0;
    // k walks the saved positions in child order, which works because a frame of zero length adds
    // and removes no coin.
    for (const RefPtr<Node>& child : stage->stagenode()->getChildren()) EXPECT_EQ(child->getPosition(), before[k++]);
    Director::getInstance()->step(1.0f / 60);
    // The step moves 15% of the way from its last value to a third of the frame time. From 0
    // towards 1/180 s that gives about 0.00083 s.
    EXPECT_FLOAT_EQ(stage->physicsstep(), 0.15f * (1.0f / 180));
}

TEST_F(Stagefixture, FrameTimeSpikesKeepEveryCoinInsideTheBasket) {
    startstage();
    run(3);
    for (int k = 0; k < 40; ++k) {
        // The pattern is one second, zero, then two normal frames. Shuffles fall on k = 0 and 20,
        // right after a long frame, and on k = 10 and 30, after a normal one.
        Director::getInstance()->step(k % 4 == 0 ? 1.0f : (k % 4 == 1 ? 0.0f : 1.0f / 60));
        if (k % 10 == 0) stage->shufflefree(1);
    }
    run(2);
    expectinsidebasket(stage);
}

TEST_F(Stagefixture, WithoutAnyPictureSheetFontOrSoundTheStageStillPlays) {
    // An empty resource folder: every picture, sheet, font and sound is missing.
    namespace fs = std::filesystem;
    fs::path bare = datadir / "nothing";
    for (const char* density : {"1x", "2x"}) fs::create_directories(bare / density);
    // This replaces the whole search path and has to come before the stage is built, or the stage
    // would find its pictures.
    FileUtils::getInstance()->setSearchPaths({bare.string()});
    startstage();
    run(4);
    EXPECT_EQ(stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_tinkcoin), 30);
    expectinsidebasket(stage);
    clearstage();
    int before = stage->session().score();
    drag(layrow(10, 3));
    EXPECT_EQ(stage->session().score() - before, 60);
}

// The value is drawn before the hopper: a seeded play feeds the same coins whatever order a
// compiler gives to the arguments of one call.
TEST_F(Stagefixture, ARandomCoinDrawsItsValueFirstAndThenItsSide) {
    startstage();
    clearstage();
    // The highest draw picks the last value of the weights; a draw of 0 the left hopper.
    Nkrandom::setsourcefortesting([] { return 0xFFFFFFFFu; });
    // A separate session given the same highest draw supplies the expected value, so the test need
    // not repeat the weights.
    int expected = Tinksession(Tinksession::Mode::Mode_normal, false, false).getnextcoinvalue();
    ASSERT_NE(expected, -1) << "the last value is an ordinary coin";
    // The two draws are opposites, so a swapped order shows: the side would take the highest draw
    // and the value the 0.
    std::vector<uint32_t> draws = {0xFFFFFFFFu, 0};
    Nkrandom::setsourcefortesting([&draws] {
        uint32_t next = draws.empty() ? 0 : draws.front();
        if (!draws.empty()) draws.erase(draws.begin());
        return next;
    });
    stage->addonecoinofrandomvalue();
    // The source holds a reference to draws, so it must be taken out before that vector goes out
    // of scope.
    Nkrandom::setsourcefortesting({});
    std::vector<Streakcoin*> coins;
    for (const RefPtr<Node>& child : stage->stagenode()->getChildren()) {
        if (auto* coin = dynamic_cast<Streakcoin*>(child.get())) coins.push_back(coin);
    }
    ASSERT_EQ(coins.size(), 1u);
    Streakcoin* coin = coins.front();
    EXPECT_EQ(coin->value(), expected);
    EXPECT_FLOAT_EQ(coin->getPositionX(), -225) << "the left hopper";
}

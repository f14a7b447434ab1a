// The bot playing the stage, and the physics regression: a long run of feeding, shuffling and
// bot play at a fixed seed, checked for coins leaving the basket and against a stored hash of
// where every coin ended up.
#include <cstdint>
#include <cstdio>

#include "Stagefixture.h"
#include "game/bot/Playerbot.h"
#include "game/bot/Stagebot.h"
#include "game/stage/Stagehash.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

TEST_F(Stagefixture, TheBotChainsConvertsAndShufflesThroughTouches) {
    startstage();
    Playerbot bot;
    int shufflesbefore = stage->session().result().figure(Resultfigure::shuffles);
    run(20);
    const Resultofgame& result = stage->session().result();
    int chains = 0;
    for (const auto& [length, count] : result.streakcounts) {
        if (length >= 3) chains += count;
    }
    EXPECT_GT(chains, 5);
    EXPECT_GT(stage->session().score(), 1000);
    EXPECT_GE(result.figure(Resultfigure::shuffles), shufflesbefore);
    EXPECT_EQ(stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_tinkcoin), 30);
}

TEST_F(Stagefixture, TheBotFindsTheLongestChainLedByAConvertibleCoin) {
    startstage();
    clearstage();
    layrow(10, 4);
    // Five 1-yen coins far from the 10s: shorter, but they convert.
    std::vector<Streakcoin*> ones;
    for (int k = 0; k < 5; ++k) ones.push_back(stage->addonecoinofvalue(1, Vec2(50 + 36.0f * k, 300)));
    std::vector<Streakcoin*> chain = Stagebot::bestchain(stage);
    ASSERT_EQ(chain.size(), 5u);
    EXPECT_EQ(chain.front()->value(), 1);
}

// To regenerate after a deliberate change to the stage's physics, feed, shuffle or bot: run
//   build/dev/tests/test_game_stage --gtest_filter='*PhysicsRegression*'
// and copy the hash it prints into `expected`. Two plays, each until its clock runs out (about
// 4,960 frames plus the time the my-coin's uses hold it: the bot uses every my-coin), and then a
// new play starts, as a player's retry would.
TEST_F(Stagefixture, PhysicsRegressionTwoFullPlaysKeepEveryCoinInTheBasket) {
    Playerbot bot;
    uint64_t hash = 0;
    int outside = 0;
    for (int play = 0; play < 2; ++play) {
        Tinksession session(Tinksession::Mode::Mode_normal, false, false);
        Director::getInstance()->replaceScene(SceneGame::createScene(session));
        run(1.0f / 60);
        stage = SceneGame::running();
        ASSERT_NE(stage, nullptr);
        const Size& size = stage->stagenode()->getContentSize();
        // Until the clock runs out (the stage hands over to the result soon after).
        for (int frame = 1; frame < 7500 && stage->session().state() <= Tinksession::State::State_started; ++frame) {
            if (frame % 600 == 300) stage->shufflefree(1);
            run(1.0f / 60);
            if (frame % 20 != 0) continue;
            for (const RefPtr<Node>& child : stage->stagenode()->getChildren()) {
                if (!dynamic_cast<Streakcoin*>(child.get())) continue;
                Vec2 p = child->getPosition();
                // New coins enter through the hoppers; once in the basket nothing may leave it.
                bool inhopper = p.y > size.height;
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.y < 0 ||
                    (!inhopper && (p.x < 0 || p.x > size.width))) {
                    ++outside;
                }
            }
        }
        EXPECT_NE(stage->session().state(), Tinksession::State::State_started) << "the play should be over";
        hash = hash * 31 + Stagehash::coins(stage);
    }
    EXPECT_EQ(outside, 0);
    const uint64_t expected = 1381245501351265044ull;
    std::printf("stage state hash after two plays: %llu\n", static_cast<unsigned long long>(hash));
    EXPECT_EQ(hash, expected);
}

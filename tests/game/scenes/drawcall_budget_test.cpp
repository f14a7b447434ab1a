// The draw-call budget of the screens a player spends the most time on: 20 calls a frame at
// most, counted headless with the renderer that batches as the GL one does, over every frame of
// the first seconds (the openings and count-ups included).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../Gametestsupport.h"
#include "game/scenes/ScenePrepare.h"
#include "game/scenes/SceneResultofgame.h"
#include "game/scenes/SceneTitle.h"
#include "game/stage/Collectcoin.h"
#include "game/stage/Mycoin.h"
#include "game/stage/SceneGame.h"
#include "game/stage/Tinkcoin.h"
#include "kivo/render/CountingRenderer.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

constexpr unsigned kBudget = 20;

// Every coin on the stage lit, as the last bonus and the lighting skills show it.
void lightthestage() {
    SceneGame* stage = SceneGame::running();
    if (!stage) return;
    for (const RefPtr<Node>& child : stage->stagenode()->getChildren()) {
        if (auto* coin = dynamic_cast<Tinkcoin*>(child.get())) coin->setEffectSprite();
        if (auto* coin = dynamic_cast<Collectcoin*>(child.get())) coin->toggleLighting(true);
        if (auto* coin = dynamic_cast<Mycoin*>(child.get())) coin->toggleLighting(true);
    }
}

class Drawcallbudget : public Gameworld {};

TEST_F(Drawcallbudget, TheStageTitlePrepareAndReceiptDrawInTwentyCallsOrFewer) {
    struct Case {
        const char* scene;
        std::function<RefPtr<Scene>()> create;
        float seconds;
        // Called every frame: what the scene shows at its fullest.
        std::function<void()> fill = [] {};
    } cases[] = {
        {"title", [] { return SceneTitle::createScene(false, true); }, 8},
        {"prepare", [] { return ScenePrepare::createScene(Tinksession::Mode::Mode_normal, false); }, 4},
        {"receipt", [] { return SceneResultofgame::createScene(SceneResultofgame::sampleresult()); }, 10},
        // Countdown, the basket filling, and play with every coin lit.
        {"stage", [] { return SceneGame::createScene(Tinksession(Tinksession::Mode::Mode_normal, false, false)); }, 8,
         lightthestage},
    };
    for (const Case& c : cases) {
        CountingRenderer counting;
        Director* director = Director::getInstance();
        director->setRenderer(&counting);
        if (director->getRunningScene()) {
            director->replaceScene(c.create());
        } else {
            director->runWithScene(c.create());
        }
        unsigned most = 0, frames = 0;
        for (float t = 0; t < c.seconds; t += 1.0f / 60) {
            c.fill();
            run(1.0f / 60);
            most = std::max(most, counting.getDrawCallsLastFrame());
            ++frames;
        }
        EXPECT_GT(most, 0u) << c.scene << " drew nothing";
        EXPECT_LE(most, kBudget) << c.scene << ", the most in one of " << frames << " frames";
        director->setRenderer(nullptr);
    }
}

}  // namespace

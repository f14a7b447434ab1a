#include "game/bot/Playerbot.h"

#include "game/bot/Frontbot.h"
#include "game/bot/Stagebot.h"
#include "game/scenes/ScenePrepare.h"
#include "game/scenes/SceneTitle.h"
#include "game/stage/SceneGame.h"
#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"
#include "kivo/scene/Scene.h"

Playerbot::Playerbot() : _stage(std::make_unique<Stagebot>()), _front(std::make_unique<Frontbot>()) {
    kivo::Director::getInstance()->getScheduler()->scheduleUpdate([this](float dt) { step(dt); }, this, 0, false);
}

Playerbot::~Playerbot() {
    if (kivo::Director* director = kivo::Director::peekInstance()) director->getScheduler()->unscheduleUpdate(this);
}

void Playerbot::step(float dt) {
    // Scenes without a strategy of their own are watched, not touched.
    kivo::Scene* running = kivo::Director::getInstance()->getRunningScene();
    if (auto* prepare = running ? dynamic_cast<ScenePrepare*>(running->getChildByName("ScenePrepare")) : nullptr) {
        _front->stepprepare(prepare, dt);
        return;
    }
    _front->elsewhere();
    if (SceneGame* stage = SceneGame::running()) {
        _stage->step(stage, dt);
    } else if (auto* title = running ? dynamic_cast<SceneTitle*>(running->getChildByName("SceneTitle")) : nullptr) {
        _front->steptitle(title, dt);
    }
}

#include "game/bot/Playerbot.h"

#include "game/bot/Stagebot.h"
#include "game/stage/SceneGame.h"
#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"

Playerbot::Playerbot() : _stage(std::make_unique<Stagebot>()) {
    kivo::Director::getInstance()->getScheduler()->scheduleUpdate([this](float dt) { step(dt); }, this, 0, false);
}

Playerbot::~Playerbot() {
    if (kivo::Director* director = kivo::Director::peekInstance()) director->getScheduler()->unscheduleUpdate(this);
}

void Playerbot::step(float dt) {
    // Scenes without a strategy of their own are watched, not touched.
    if (SceneGame* stage = SceneGame::running()) _stage->step(stage, dt);
}

/*
 * Runs once per scheduler update and hands the frame to one branch, tested in this order: prepare
 * scene, stage, result, title. The front and menu strategies keep state between frames, so each
 * branch decides which of them hears about the frame. On any other scene only the front strategy
 * is told that the prepare scene is gone.
 */
#include "game/bot/Playerbot.h"

#include "game/bot/Frontbot.h"
#include "game/bot/Menubot.h"
#include "game/bot/Stagebot.h"
#include "game/scenes/ScenePrepare.h"
#include "game/scenes/SceneResultofgame.h"
#include "game/scenes/SceneTitle.h"
#include "game/stage/SceneGame.h"
#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"
#include "kivo/scene/Scene.h"

Playerbot::Playerbot()
    : _stage(std::make_unique<Stagebot>()), _front(std::make_unique<Frontbot>()), _menu(std::make_unique<Menubot>()) {
    kivo::Director::getInstance()->getScheduler()->scheduleUpdate([this](float dt) { step(dt); }, this, 0, false);
}

Playerbot::~Playerbot() {
    // Unscheduling needs the same key, this, as the constructor; peekInstance may give null, and
    // then there is no scheduler to leave.
    if (kivo::Director* director = kivo::Director::peekInstance()) director->getScheduler()->unscheduleUpdate(this);
}

void Playerbot::setgames(int games, std::function<void()> done) {
    _games = games;
    _results = 0;
    _done = std::move(done);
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
        // The stage's alerts (extended time, the way to the title) come before any move.
        if (!_menu->answeralert(stage) && !_menu->buycandies(stage)) _stage->step(stage, dt);
    } else if (SceneResultofgame* result = SceneResultofgame::running()) {
        if (_menu->answeralert(result) || _games <= 0 || _results >= _games) return;
        // With 2 games, the first result retries (1 < 2); the second does not (2 < 2 fails), and
        // _done runs once.
        if (_menu->leaveresult(result, _results + 1 < _games) && ++_results == _games && _done) _done();
    } else if (auto* title = running ? dynamic_cast<SceneTitle*>(running->getChildByName("SceneTitle")) : nullptr) {
        _front->steptitle(title, dt);
    }
}

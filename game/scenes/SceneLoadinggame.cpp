/*
 * Charges for a play, then leads over to the stage. The factory builds the session, has it charged
 * and only then creates the layer, which keeps its own copy of the session. When the entering
 * transition is over, a short action sequence ends in gotostage, which drops cached graphics and
 * hands that copy to the stage.
 */
#include "game/scenes/SceneLoadinggame.h"

#include <algorithm>

#include "game/platform/Nkosplugin.h"
#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/session/Sessionitems.h"
#include "game/stage/SceneGame.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

RefPtr<Scene> SceneLoadinggame::createScene(Tinksession::Mode mode, const std::map<int, bool>& items, bool recording,
                                            bool tournament) {
    Tinksession session(mode, recording, items, tournament);
    if (!payforsession(session)) return nullptr;
    RefPtr<SceneLoadinggame> layer(new SceneLoadinggame());
    layer->init();
    // Copied only after payment, so anything that paying changes in the session reaches the stage
    // too.
    layer->setTinksession(session);
    return scenewithlayer(layer, "SceneLoadinggame");
}

bool SceneLoadinggame::payforsession(Tinksession& session) {
    // The life and the items' price in one save.
    Profilechange change(*Engine::sharedInstance()->user());
    // The tournament test comes first, so such a play never reaches the life step. A refusal
    // returns here, before any coin is counted.
    if (!session.isTournament() && !session.payForSessionWithLife()) return false;
    int total = 0;
    for (const auto& [item, chosen] : session.selecteditems()) {
        if (chosen) total += Sessionitems::costofitem(item);
    }
    if (total > 0) {
        User* user = Engine::sharedInstance()->user();
        // The balance stops at zero: 100 coins against a total of 150 leave 0, not -50.
        user->setProperty(Userproperty::coins, std::max(0, user->getProperty(Userproperty::coins) - total));
    }
    return true;
}

bool SceneLoadinggame::init() {
    initWithColorback(Color4B(0, 0, 0, 255), {}, {});
    if (RefPtr<Sprite> picture = Sprite::create("standaloneimages/loadinggame_game_loading.png")) {
        picture->setPosition(163, 285);
        canvas()->addChild(picture);
    }
    return true;
}

void SceneLoadinggame::onEnterTransitionDidFinish() {
    Masterscene::onEnterTransitionDidFinish();
    // A frame for the picture to show, then the stage.
    runAction(
        Sequence::create(DelayTime::create(0), DelayTime::create(0.01f), CallFunc::create([this] { gotostage(); })));
}

void SceneLoadinggame::gotostage() {
    SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    TextureCache::getInstance()->removeUnusedTextures();
    Nkosplugin::sharedInstance()->purgeimobileviewcache();
    // Without a stage the player stays on the loading picture.
    if (RefPtr<Scene> stage = SceneGame::createScene(_session)) transitiondefault(stage);
}

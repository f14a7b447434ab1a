// Each scene's list of pictures names every file the scene loads as it is built and entered, so
// decoding them ahead leaves nothing to decode at the change.
#include "game/app/Scenepictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../Gametestsupport.h"
#include "game/collection/SceneGacha.h"
#include "game/collection/SceneZukancollector.h"
#include "game/collection/SceneZukanmycoin.h"
#include "game/scenes/SceneLoadinggame.h"
#include "game/scenes/ScenePrepare.h"
#include "game/scenes/SceneResultofgame.h"
#include "game/scenes/SceneTitle.h"
#include "game/scenes/SceneVersioncheck.h"
#include "game/stage/SceneGame.h"
#include "kivo/render/BMFont.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

class Scenepicturestest : public Gameworld {};

// A play's collector coins are drawn at random as the stage is built.
bool drawnatrandom(const std::string& file) { return file.find("/game_collectorcoin-") != std::string::npos; }

TEST_F(Scenepicturestest, EverySceneLoadsOnlyPicturesOnItsList) {
    const std::pair<Scenepictures::Scene, std::function<RefPtr<Scene>()>> scenes[] = {
        {Scenepictures::versioncheck, [] { return SceneVersioncheck::createScene(); }},
        {Scenepictures::title, [] { return SceneTitle::createScene(false, true); }},
        {Scenepictures::prepare, [] { return ScenePrepare::createScene(Tinksession::Mode_normal, false); }},
        {Scenepictures::loadinggame,
         [] { return SceneLoadinggame::createScene(Tinksession::Mode_normal, {}, false, false); }},
        {Scenepictures::stage, [] { return SceneGame::createScene(Tinksession(Tinksession::Mode_normal, false, false)); }},
        {Scenepictures::receipt, [] { return SceneResultofgame::createScene(SceneResultofgame::sampleresult()); }},
        {Scenepictures::mycoinbook, [] { return SceneZukanmycoin::createScene({Masterscene::title}); }},
        {Scenepictures::collectorbook, [] { return SceneZukancollector::createScene(); }},
        {Scenepictures::gacha, [] { return SceneGacha::createScene({Masterscene::title}); }},
    };
    for (const auto& [which, create] : scenes) {
        SCOPED_TRACE(which);
        Director::destroyInstance();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        BMFont::purgeCache();
        TextureCache::getInstance()->removeAllTextures();
        Gameapplication::setupresolution();
        Director::getInstance()->setFrameSize(640, 1136);
        Director::getInstance()->runWithScene(create());
        Director::getInstance()->step(0);

        std::vector<std::string> listed;
        for (const std::string& name : Scenepictures::of(which))
            listed.push_back(FileUtils::getInstance()->fullPathForFilename(name));
        std::vector<std::string> unlisted;
        for (const std::string& loaded : TextureCache::getInstance()->getTextureKeys()) {
            // Pictures made in memory (particles, labels) have keys that are no file.
            if (!FileUtils::getInstance()->isAbsolutePath(loaded) || drawnatrandom(loaded)) continue;
            if (std::find(listed.begin(), listed.end(), loaded) == listed.end()) unlisted.push_back(loaded);
        }
        EXPECT_EQ(unlisted, std::vector<std::string>{});
    }
}

}  // namespace

// The scene registry: every row builds the scene it names, each scene's list of pictures names
// every file the scene loads as it is built and entered (so decoding them ahead leaves nothing
// to decode at the change), and the scenes a row decodes ahead are rows too.
#include "game/app/Sceneregistry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../Gametestsupport.h"
#include "game/frame/Masterscene.h"
#include "kivo/render/BMFont.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

class Sceneregistrytest : public Gameworld {
protected:
    // Builds the row's scene from empty caches and runs its first frame.
    static Masterscene* buildfromempty(const Scenerow& row) {
        Director::destroyInstance();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        BMFont::purgeCache();
        TextureCache::getInstance()->removeAllTextures();
        Gameapplication::setupresolution();
        Director::getInstance()->setFrameSize(640, 1136);
        RefPtr<Scene> scene = row.create();
        if (!scene) return nullptr;
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->step(0);
        for (const RefPtr<Node>& child : scene->getChildren()) {
            if (auto* layer = dynamic_cast<Masterscene*>(child.get())) return layer;
        }
        return nullptr;
    }
};

// A play's collector coins are drawn at random as the stage is built.
bool drawnatrandom(const std::string& file) { return file.find("/game_collectorcoin-") != std::string::npos; }

TEST_F(Sceneregistrytest, EveryRowBuildsTheSceneOfItsName) {
    for (const Scenerow& row : Sceneregistry::rows()) {
        SCOPED_TRACE(row.name);
        Masterscene* layer = buildfromempty(row);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->scenenamefortracking(), row.name);
        EXPECT_EQ(Sceneregistry::find(row.name), &row);
        if (row.next) {
            for (const std::string& next : row.next()) EXPECT_NE(Sceneregistry::find(next), nullptr) << next;
        }
    }
    EXPECT_EQ(Sceneregistry::find("Title"), nullptr);
}

TEST_F(Sceneregistrytest, EverySceneLoadsOnlyPicturesOnItsList) {
    for (const Scenerow& row : Sceneregistry::rows()) {
        if (!row.pictures) continue;
        SCOPED_TRACE(row.name);
        ASSERT_NE(buildfromempty(row), nullptr);
        std::vector<std::string> listed;
        for (const std::string& name : row.pictures())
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

// The title decodes ahead for a play, the book and the gacha; the player chose the play, so as
// the prepare scene is built the book's and the gacha's sheets go, while its own were taken.
TEST_F(Sceneregistrytest, TheChosenSceneLetsThePicturesOfTheOthersGo) {
    ASSERT_NE(buildfromempty(*Sceneregistry::find("title")), nullptr);
    TextureCache* cache = TextureCache::getInstance();
    Sceneregistry::decodeahead({"Prepare", "zukanmycoin", "gacha"}, DecodePace::urgent);
    cache->waitForPrefetch();
    ASSERT_GT(cache->getPrefetchPendingCount(), 0u);
    ASSERT_NE(Sceneregistry::find("Prepare")->create(), nullptr);
    EXPECT_EQ(cache->getPrefetchPendingCount(), 0u);
}

}  // namespace

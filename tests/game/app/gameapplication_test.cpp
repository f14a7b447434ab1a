#include "game/app/Gameapplication.h"

#include <set>
#include <string>

#include "../Gametestsupport.h"
#include "game/app/Sceneregistry.h"
#include "game/util/Appsettings.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

class GameapplicationTest : public Gameworld {};

TEST_F(GameapplicationTest, DensityChoosesFolderFactorAndDesignSize) {
    struct Case {
        int dpi;
        float factor;
        Size design;
        const char* folder;
    };
    const Case cases[] = {
        {480, 2, {320, 568}, "2x"},
        {320, 2, {320, 568}, "2x"},
        // Low density keeps the design size: layouts are in points, only the pictures change.
        {319, 1, {320, 568}, "1x"},
        {160, 1, {320, 568}, "1x"},
    };
    for (const Case& c : cases) {
        Device::setDPI(c.dpi);
        Appsettings::tallscreen = false;
        EXPECT_EQ(Gameapplication::setupresolution(), c.factor) << c.dpi;
        EXPECT_EQ(Director::getInstance()->getDesignResolutionSize(), c.design);
        EXPECT_FLOAT_EQ(Director::getInstance()->getContentScaleFactor(), c.factor);
        EXPECT_TRUE(Appsettings::tallscreen);
        // The folder decides where a picture is found first.
        std::string found = FileUtils::getInstance()->fullPathForFilename("res/alert/alert.plist");
        EXPECT_NE(found.find(std::string("/") + c.folder + "/"), std::string::npos) << found;
    }
}

TEST_F(GameapplicationTest, LaunchRunsTheVersionCheckAndLoopsStopInTheBackground) {
    Gameapplication game;
    EXPECT_TRUE(game.applicationDidFinishLaunching());
    EXPECT_TRUE(game.launched());
    EXPECT_DOUBLE_EQ(Director::getInstance()->getAnimationInterval(), 1.0 / 60);
    run(0.05f);
    ASSERT_NE(Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_EQ(Director::getInstance()->getRunningScene()->getName(), "SceneVersioncheck");
    // The stored volumes (90 by default) are applied.
    EXPECT_FLOAT_EQ(AudioEngine::getInstance()->getEffectsVolume(), 0.9f);
    EXPECT_FLOAT_EQ(AudioEngine::getInstance()->getBackgroundMusicVolume(), 0.9f);

    Nkourtime::sharedInstance()->setTheOffset(12);
    game.applicationDidEnterBackground();
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    EXPECT_FALSE(Nkourtime::sharedInstance()->hasoffset());
    uint64_t frames = Director::getInstance()->getTotalFrames();
    run(0.1f);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), frames);
    game.applicationWillEnterForeground();
    EXPECT_TRUE(Director::getInstance()->isAnimating());
    run(0.1f);
    EXPECT_GT(Director::getInstance()->getTotalFrames(), frames);
}

// Each picture of the first scene and of the title is loaded (the version check's own) or
// decoded ahead and waiting for the title's build.
TEST_F(GameapplicationTest, LaunchDecodesTheFirstScenesPicturesAhead) {
    Gameapplication game;
    game.applicationDidFinishLaunching();
    TextureCache* cache = TextureCache::getInstance();
    cache->waitForPrefetch();
    std::set<std::string> files;
    for (const char* scene : {"Versioncheck", "title"}) {
        for (const std::string& name : Sceneregistry::picturesof(scene))
            files.insert(FileUtils::getInstance()->fullPathForFilename(name));
    }
    size_t loaded = 0;
    for (const std::string& key : cache->getTextureKeys()) loaded += files.count(key);
    EXPECT_GT(loaded, 0u);
    EXPECT_EQ(loaded + cache->getPrefetchPendingCount(), files.size());
}

TEST_F(GameapplicationTest, ResizeRedoesTheResolutionOnlyForANewSizeAfterLaunch) {
    Gameapplication game;
    Director* director = Director::getInstance();
    Device::setDPI(160);
    // The density only shows in the content scale factor, so that is what tells whether the
    // resolution set-up ran.
    director->setContentScaleFactor(3);
    // Before launch: the frame size changes, the resolution set-up does not run.
    game.applicationScreenSizeChanged(720, 1280);
    EXPECT_EQ(director->getFrameSize(), Size(720, 1280));
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 3);

    Device::setDPI(320);
    game.applicationDidFinishLaunching();
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 2);
    Device::setDPI(160);
    // The size already in force changes nothing.
    game.applicationScreenSizeChanged(720, 1280);
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 2);
    game.applicationScreenSizeChanged(1080, 1920);
    EXPECT_EQ(director->getFrameSize(), Size(1080, 1920));
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 1);
    EXPECT_EQ(director->getDesignResolutionSize(), Size(320, 568));
}

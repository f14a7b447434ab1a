// The pause popup on its own: the mission it shows, the volume sliders and what they store,
// the two buttons reported to the listener, and the quartered volumes of a paused game.
#include "game/stage/Gamepausepopup.h"

#include "../Gametestsupport.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"
#include "kivo/ui/Button.h"
#include "kivo/ui/Slider.h"

using namespace kivo;

namespace {

// Keeps the callbacks in the order they came, so a test can compare both which buttons were
// reported and their sequence.
struct Listener : Protocol_sessiongamepausepopup {
    void closinggamepausepopup() override { heard.push_back("closing"); }
    void pausewantstogototitle() override { heard.push_back("title"); }
    std::vector<std::string> heard;
};

class Pausepopup : public Gameworld {
protected:
    // The sprite frames are loaded before any popup is made. The step of zero seconds takes the
    // scene through a frame before a popup joins it, without moving the clock.
    void SetUp() override {
        Gameworld::SetUp();
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/game/game.plist");
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->step(0);
    }
    // The local reference ends with the call, so the scene, which has the popup as a child, is
    // what keeps the returned pointer usable.
    Gamepausepopup* open() {
        RefPtr<Gamepausepopup> popup = Gamepausepopup::create(Director::getInstance()->getWinSize());
        EXPECT_TRUE(popup);
        popup->setListener(&listener);
        scene->addChild(popup);
        return popup;
    }
    // The centre is worked out in the node's own space and then converted, because touches are
    // given in world coordinates.
    static Vec2 middle(Node* node) {
        Size size = node->getContentSize();
        return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    }
    // Drags a slider's thumb to `percent` of its track and lets go.
    void slide(Slider* slider, int percent) {
        // The touch starts on the thumb wherever it now stands. On a track 200 wide, 80 percent
        // ends at x = 160. All three events carry touch id 1, so they make up one drag.
        Size size = slider->getContentSize();
        Vec2 from = middle(static_cast<Node*>(slider->thumb()));
        Vec2 to = slider->convertToWorldSpace(Vec2(size.width * static_cast<float>(percent) / 100, size.height / 2));
        Director::getInstance()->injectTouchBegan(1, from);
        Director::getInstance()->injectTouchMoved(1, to);
        Director::getInstance()->injectTouchEnded(1, to);
    }
    // Later calls overwrite earlier ones, so the newest volume of that kind wins. With none
    // recorded the result is -1, which matches no expected volume.
    static float lastvolume(AudioCall::Kind kind) {
        float volume = -1;
        for (const AudioCall& call : AudioEngine::getInstance()->getRecordedCalls()) {
            if (call.kind == kind) volume = call.volume;
        }
        return volume;
    }

    RefPtr<Scene> scene;
    Listener listener;
};

TEST_F(Pausepopup, ShowsTheMissionOfTheStageToClearAndNothingOnceTheRallyIsDone) {
    User* user = Engine::sharedInstance()->user();
    user->setProperty(Userproperty::stamprally1stage, 7);
    Gamepausepopup* popup = open();
    EXPECT_EQ(popup->stagelabel()->getString(), "7");
    EXPECT_EQ(popup->missionlabel()->getString(), Engine::textForStage(7));
    // Without this, two empty strings would satisfy the comparison above.
    EXPECT_FALSE(popup->missionlabel()->getString().empty());

    // A value of 61 leaves no mission to show. The popup is already open, so it has to be told to
    // read the property again.
    user->setProperty(Userproperty::stamprally1stage, 61);
    popup->refreshdetails();
    EXPECT_EQ(popup->stagelabel()->getString(), "");
    EXPECT_EQ(popup->missionlabel()->getString(), "");
}

TEST_F(Pausepopup, SlidersStartAtTheStoredVolumesAndStoreTheReleasedOnes) {
    {
        // Saved before the popup opens, since the sliders are expected to start from the stored
        // values.
        Nksettings stored;
        stored.setvolume(40);
        stored.setbgmvolume(70);
        stored.save();
    }
    Gamepausepopup* popup = open();
    EXPECT_EQ(popup->effectsslider()->getPercent(), 40);
    EXPECT_EQ(popup->musicslider()->getPercent(), 70);

    AudioEngine::getInstance()->clearRecordedCalls();
    slide(popup->effectsslider(), 80);
    // A fresh settings object reads what was really stored, not a value held by the popup.
    EXPECT_EQ(Nksettings().getvolume(), 80);
    EXPECT_FLOAT_EQ(lastvolume(AudioCall::Kind::EffectsVolume), 0.8f);
    EXPECT_EQ(playedeffects(), std::vector<std::string>{"btn.ogg"}) << "the effects slider lets the player hear it";

    AudioEngine::getInstance()->clearRecordedCalls();
    slide(popup->musicslider(), 25);
    Nksettings after;
    EXPECT_EQ(after.getbgmvolume(), 25);
    // Moving the music slider must leave the effects volume from the first drag alone.
    EXPECT_EQ(after.getvolume(), 80);
    EXPECT_FLOAT_EQ(lastvolume(AudioCall::Kind::MusicVolume), 0.25f);
    EXPECT_TRUE(playedeffects().empty());
}

TEST_F(Pausepopup, TheButtonsAreReportedWithTheButtonSound) {
    Gamepausepopup* popup = open();
    AudioEngine::getInstance()->clearRecordedCalls();
    tap(middle(popup->gamebutton()));
    tap(middle(popup->titlebutton()));
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"closing", "title"}));
    EXPECT_EQ(playedeffects(), (std::vector<std::string>{"btn.ogg", "btn.ogg"}));
    // Hidden, the popup hears nothing.
    popup->setVisible(false);
    // The count stays at the two earlier reports, so this third tap added nothing.
    tap(middle(popup->gamebutton()));
    EXPECT_EQ(listener.heard.size(), 2u);
}

// Stored 80 becomes 0.8 and a quarter of that is 0.2; stored 60 becomes 0.6 and then 0.15. Leaving
// the paused state brings back the full volumes. The call is static, so no popup is opened.
TEST_F(Pausepopup, APausedGameQuartersBothStoredVolumes) {
    Nksettings stored;
    stored.setvolume(80);
    stored.setbgmvolume(60);
    stored.save();
    Gamepausepopup::refreshvolumeforpausedstate(true);
    EXPECT_FLOAT_EQ(lastvolume(AudioCall::Kind::EffectsVolume), 0.2f);
    EXPECT_FLOAT_EQ(lastvolume(AudioCall::Kind::MusicVolume), 0.15f);
    Gamepausepopup::refreshvolumeforpausedstate(false);
    EXPECT_FLOAT_EQ(lastvolume(AudioCall::Kind::EffectsVolume), 0.8f);
    EXPECT_FLOAT_EQ(lastvolume(AudioCall::Kind::MusicVolume), 0.6f);
}

}  // namespace

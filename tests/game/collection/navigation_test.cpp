// Every collection scene is reached from the title's buttons (the book and rally last opened)
// and leads back to the title, and the rallies and books switch to each other.
#include "Collectionworld.h"
#include "game/collection/SceneStamprally1.h"
#include "game/collection/SceneZukancollector.h"
#include "game/scenes/SceneTitle.h"

using namespace kivo;

namespace {

// Presses real buttons to move between scenes and checks which scene is running afterwards. Each
// move has two steps: press starts the change, then arrive waits for the named scene and its fade
// and hands back its layer for the next press. The title is opened anew for each trip, so one
// trip's scene does not carry over into the next.
class Navigation : public Collectionworld {
protected:
    // The title with its notices answered.
    SceneTitle* title() {
        Engine::sharedInstance()->setVisitedTitle();
        withservertime();
        SceneTitle* scene = show<SceneTitle>(SceneTitle::createScene(false, false), "SceneTitle");
        answerall(scene);
        return scene;
    }
    // The running scene's layer, once `name` runs and its fade has finished.
    Masterscene* arrive(const std::string& name) {
        // Null tells the caller that the scene never came, so callers check the result before
        // looking for buttons in it.
        if (!reaches(name)) return nullptr;
        run(0.6f);
        return dynamic_cast<Masterscene*>(Director::getInstance()->getRunningScene()->getChildByName(name));
    }
};

}  // namespace

TEST_F(Navigation, TheTitleLeadsToEachSceneAndEachLeadsBack) {
    struct Trip {
        const char* button;
        std::function<void()> before;
        const char* scene;
        const char* back;
    };
    // The collection and stamprally buttons appear twice because their target depends on the book
    // or rally last opened. The before function sets that number ahead of the press. The name of
    // the button that leads back differs too: back, close or title.
    const Trip trips[] = {
        {"gacha", [] {}, "SceneGacha", "back"},
        {"collection", [] { Engine::sharedInstance()->setLastzukan(1); }, "SceneZukanmycoin", "close"},
        {"collection", [] { Engine::sharedInstance()->setLastzukan(2); }, "SceneZukancollector", "close"},
        {"stamprally", [] { Engine::sharedInstance()->setLaststamprally(1); }, "SceneStamprally1", "title"},
        {"stamprally", [] { Engine::sharedInstance()->setLaststamprally(2); }, "SceneStamprally2", "title"},
        {"stats", [] {}, "SceneStats", "back"},
    };
    for (const Trip& trip : trips) {
        trip.before();
        press(find(title(), trip.button));
        Masterscene* scene = arrive(trip.scene);
        ASSERT_NE(scene, nullptr) << trip.scene;
        press(find(scene, trip.back));
        EXPECT_NE(arrive("SceneTitle"), nullptr) << "back from " << trip.scene;
    }
}

TEST_F(Navigation, TheRalliesAndTheBooksSwitchToEachOther) {
    const std::pair<const char*, const char*> switches[] = {
        {"stamprally2", "SceneStamprally2"},
        {"stamprally1", "SceneStamprally1"},
    };
    Masterscene* scene = show<Masterscene>(SceneStamprally1::createScene(), "SceneStamprally1");
    // Each press needs a button of the scene just reached, so scene is replaced on every round:
    // rally 1 leads to 2, and 2 back to 1.
    for (const auto& [button, next] : switches) {
        press(find(scene, button));
        scene = arrive(next);
        ASSERT_NE(scene, nullptr) << next;
    }
    scene = show<Masterscene>(SceneZukancollector::createScene(), "SceneZukancollector");
    press(find(scene, "mycoinbook"));
    scene = arrive("SceneZukanmycoin");
    ASSERT_NE(scene, nullptr);
    press(find(scene, "collectorbook"));
    EXPECT_NE(arrive("SceneZukancollector"), nullptr);
}

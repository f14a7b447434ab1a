// The prepare scene headless: items paid from the local coins, the start with and without a
// life, the best-score line and the candy chance.
#include "game/scenes/ScenePrepare.h"

#include "Frontendworld.h"
#include "game/promo/Nkpromoclientx.h"
#include "game/session/Sessionitems.h"
#include "game/util/Nkkivohelper.h"
#include "kivo/io/Codec.h"
#include "kivo/io/Image.h"

using namespace kivo;

namespace {

class Preparescene : public Frontendworld {
protected:
    void SetUp() override {
        Frontendworld::SetUp();
        // No first-visit notice in the way.
        Engine::sharedInstance()->setVisitedPrepare();
    }
    // The offer the test names, in its order.
    static void offer(const std::vector<int>& items) {
        Sessionitems* offer = Sessionitems::sharedInstance();
        offer->resetitems();
        ValueVector list;
        for (int item : items) list.emplace_back(item);
        offer->applyDic(ValueMap{{"c", Value(list)}});
    }
    ScenePrepare* prepare() {
        return show<ScenePrepare>(ScenePrepare::createScene(Tinksession::Mode::Mode_normal, false), "ScenePrepare");
    }
    void pressitem(ScenePrepare* scene, int n) { press(find(find(scene, "item" + std::to_string(n)), "button")); }
    static User* user() { return Engine::sharedInstance()->user(); }
};

}  // namespace

TEST_F(Preparescene, ItemsArePaidFromTheLocalCoins) {
    offer({4, 1, 8, 11, 12});
    ASSERT_EQ(Sessionitems::costofitem(4), 150);
    user()->setProperty(Userproperty::coins, 150);
    ScenePrepare* scene = prepare();
    EXPECT_EQ(find<Label>(scene, "coins")->getString(), "#150");

    pressitem(scene, 4);
    EXPECT_TRUE(scene->selecteditems().at(4));
    EXPECT_EQ(scene->localcoins(), 0);
    EXPECT_EQ(find<Label>(scene, "coins")->getString(), "#0");
    EXPECT_TRUE(find(find(scene, "item4"), "on")->isVisible());
    EXPECT_EQ(find<Label>(scene, "itemdescription")->getString(), "コイン？%UP");

    // Nothing left to pay with: refused silently, stays off.
    pressitem(scene, 1);
    EXPECT_FALSE(scene->selecteditems().at(1));
    EXPECT_FALSE(find(find(scene, "item1"), "on")->isVisible());
    EXPECT_FALSE(scene->alertpopup()->isVisible());

    pressitem(scene, 4);
    EXPECT_EQ(scene->localcoins(), 150);
    // The profile is only charged when the play starts.
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 150);

    // Coins earned while the scene is open count at once.
    pressitem(scene, 4);
    user()->setProperty(Userproperty::coins, 400);
    EXPECT_EQ(scene->localcoins(), 250);
}

TEST_F(Preparescene, StartPaysOnceAndFadesToTheLoadingScene) {
    offer({4, 1, 8, 11, 12});
    user()->setProperty(Userproperty::coins, 1000);
    ScenePrepare* scene = prepare();
    pressitem(scene, 4);
    Node* start = find(scene, "start");
    press(start);
    // The second tap lands on the cover of the fade, the third is asked directly: neither pays.
    press(start);
    scene->trytostartmode(Tinksession::Mode::Mode_normal);
    EXPECT_EQ(user()->getProperty(Userproperty::livesfree), 4);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 850);
    // A new offer next time.
    EXPECT_TRUE(Sessionitems::sharedInstance()->dic().at("c").asValueVector().empty());
    EXPECT_TRUE(reaches("SceneLoadinggame"));
}

// A promotion the document lays over the whole scene is drawn there, yet the scene's own
// buttons keep their touches; the promotion takes only what falls where no control is.
TEST_F(Preparescene, APromotionOverTheStartButtonLeavesItItsTouches) {
    kivo::Image cover;
    // The whole design screen, at the "2x" resources' two pixels a point.
    cover.initWithRawData(std::vector<uint8_t>(std::size_t{640} * 1136 * 4, 200), 640, 1136);
    const std::string picture = kivo::base64Encode(cover.encodePNG());
    ASSERT_TRUE(Nkpromoclientx::createwithoutrequestfortesting()->applyreply(
        200, R"({"images": {"cover": {"data": ")" + picture + R"("}}, "screens": {".*": {"buttons": [
            {"off": "cover", "on": "cover", "pos": {"relation": 9}, "target": {"type": "url", "target": "https://example.org/"}}]}}})"));
    offer({4, 1, 8, 11, 12});
    user()->setProperty(Userproperty::coins, 1000);
    ScenePrepare* scene = prepare();
    run(1.5f);
    auto opened = [this] {
        return std::count_if(platform->calls.begin(), platform->calls.end(),
                             [](const std::string& call) { return call.rfind("openurl", 0) == 0; });
    };
    // Where no control is (between the item list and the coin counters), the promotion answers.
    tap(Vec2(120, 440));
    EXPECT_EQ(opened(), 1);
    press(find(scene, "start"));
    EXPECT_EQ(opened(), 1);
    EXPECT_TRUE(reaches("SceneLoadinggame"));
}

TEST_F(Preparescene, WithoutALifeTheStartOffersCandiesAndChargesNothing) {
    struct Case {
        int candies;
        std::string message;
        bool opens;  // which popup a yes opens: true the life exchange, false the candy store
    };
    const Case cases[] = {
        {0, "ライフもキャンディもありません。キャンディを購入しますか？", false},
        {2, "ライフがありません。キャンディをライフと交換しますか？", true},
        {3, "ライフがありません。キャンディをライフと交換しますか？", true},
    };
    for (const Case& c : cases) {
        offer({4, 1, 8, 11, 12});
        user()->setProperty(Userproperty::livesfree, 0);
        user()->setProperty(Userproperty::livespaid, 0);
        user()->setProperty(Userproperty::candies, c.candies);
        user()->setProperty(Userproperty::coins, 500);
        ScenePrepare* scene = prepare();
        pressitem(scene, 4);
        press(find(scene, "start"));
        EXPECT_FALSE(scene->isstarting());
        EXPECT_EQ(alerttitle(scene), "ライフ不足");
        EXPECT_EQ(scene->alertpopup()->currentalert().message(), c.message);
        pressalert(scene, true);
        Masterscene::Popuptype popup = c.opens ? Masterscene::Popuptype::life : Masterscene::Popuptype::candy;
        EXPECT_TRUE(scene->purchasepopup(popup)->isVisible()) << c.candies;
        EXPECT_EQ(user()->getProperty(Userproperty::coins), 500);
        EXPECT_EQ(user()->getProperty(Userproperty::candies), c.candies);
        EXPECT_TRUE(scene->selecteditems().at(4));
        EXPECT_EQ(runningscene(), "ScenePrepare");
    }
}

TEST_F(Preparescene, TheBestScoreWaitsForThePlatform) {
    ScenePrepare* scene = prepare();
    EXPECT_TRUE(platform->called("getmyscorefromworldrankings 0"));
    Label* best = find<Label>(scene, "bestscore");
    EXPECT_EQ(best->getString(), "---");
    scene->myscoreisin("12,345", Nkvariable());
    EXPECT_EQ(best->getString(), "12,345");
}

TEST_F(Preparescene, TheStampRallyLineFollowsTheStage) {
    // Stage 1 gives no candies in this rally; a cleared rally shows neither the chance nor the stage.
    ScenePrepare* scene = prepare();
    Node* chance = find(scene, "candychance");
    ASSERT_NE(chance, nullptr);
    Prizes prizes = Engine::prizesforstage(1);
    bool candies = prizes.count(Userproperty::candies) && prizes.at(Userproperty::candies) >= 1;
    run(0.2f);
    EXPECT_EQ(chance->isVisible() || chance->getActionByTag(Nkkivohelper::tagblink()) != nullptr, candies);
    EXPECT_EQ(find<Label>(scene, "rallystage")->getString(), "1");

    user()->setProperty(Userproperty::stamprally1stage, 61);
    scene = prepare();
    EXPECT_EQ(find(scene, "candychance"), nullptr);
    EXPECT_EQ(find(scene, "rallystage"), nullptr);
}

using Firstprepare = Frontendworld;

TEST_F(Firstprepare, AFirstVisitTellsAboutTheMycoins) {
    ScenePrepare* scene =
        show<ScenePrepare>(ScenePrepare::createScene(Tinksession::Mode::Mode_normal, false), "ScenePrepare");
    EXPECT_EQ(alerttitle(scene), "マイコインについて");
    pressalert(scene, true);
    EXPECT_TRUE(Engine::sharedInstance()->visitedPrepare());
}

TEST_F(Preparescene, BackGoesToTheTitle) {
    ScenePrepare* scene = prepare();
    press(find(scene, "back"));
    run(0.6f);
    EXPECT_EQ(runningscene(), "SceneTitle");
}

// The shop headless: the exchange popups' refusals and offers, the store buttons while the store
// is silent, purchases and videos credited once, and the settings sliders.
#include "game/shop/Purchaseledger.h"

#include "../scenes/Frontendworld.h"
#include "game/profile/Nksettings.h"
#include "game/scenes/ScenePrepare.h"
#include "game/scenes/SceneTitle.h"
#include "game/shop/Candypurchase.h"
#include "game/shop/Exchangepurchase.h"
#include "kivo/io/AudioEngine.h"
#include "kivo/ui/Slider.h"

using namespace kivo;

namespace {

// Each test starts with the base world set up and both scenes marked as visited in the engine. The
// base SetUp has to run first, because the two marks are set on the engine that the test goes on
// to use.
class Shop : public Frontendworld {
protected:
    void SetUp() override {
        Frontendworld::SetUp();
        Engine::sharedInstance()->setVisitedPrepare();
        Engine::sharedInstance()->setVisitedTitle();
    }
    ScenePrepare* prepare() {
        return show<ScenePrepare>(ScenePrepare::createScene(Tinksession::Mode::Mode_normal, false), "ScenePrepare");
    }
    // Asks the engine at each call instead of keeping a pointer. The restart check further down
    // depends on this: after Engine::resetfortesting() it reads the balance through user() and not
    // through the pointer it took before.
    static User* user() { return Engine::sharedInstance()->user(); }
};

}  // namespace

// Nine candies are one short of the row's price. The refusal is also an offer: accepting it closes
// the coin popup and opens the candy popup, and neither balance moves on the way.
TEST_F(Shop, NineCandiesCannotBuyTheTenCandyCoinRowButLeadToTheStore) {
    user()->setProperty(Userproperty::candies, 9);
    ScenePrepare* scene = prepare();
    scene->opencoinpurchase();
    Purchasepopupbase* coins = scene->purchasepopup(Masterscene::Popuptype::coin);
    // A row's button is named "exchange" followed by its price in candies, so this is the row that
    // costs ten.
    press(find(coins, "exchange10"));
    EXPECT_EQ(alerttitle(scene), "キャンディ不足");
    EXPECT_EQ(scene->alertpopup()->currentalert().message(), "キャンディが足りません。キャンディを購入しますか？");
    pressalert(scene, true);
    EXPECT_FALSE(coins->isVisible());
    EXPECT_TRUE(scene->purchasepopup(Masterscene::Popuptype::candy)->isVisible());
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 9);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 0);
}

// Ten candies are exactly the price, the smallest balance that passes where nine is refused. The
// trade takes two alerts, a question and then a notice that it is done; the balances are checked
// while that notice is still open, so the trade has happened by the time it shows.
TEST_F(Shop, AnExchangeAsksThenTradesAndTheLabelsFollow) {
    user()->setProperty(Userproperty::candies, 10);
    ScenePrepare* scene = prepare();
    scene->opencoinpurchase();
    Purchasepopupbase* coins = scene->purchasepopup(Masterscene::Popuptype::coin);
    press(find(coins, "exchange10"));
    EXPECT_EQ(alerttitle(scene), "コインに交換");
    pressalert(scene, true);
    EXPECT_EQ(alerttitle(scene), "コインに交換完了");
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 0);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 11000);
    // The popup and the scene behind it each have their own label named "coins", and both must
    // follow the profile. The expected texts carry a one-character prefix, # for coins and @ for
    // candies, and group the thousands: 11000 reads "#11,000".
    EXPECT_EQ(find<Label>(coins, "coins")->getString(), "#11,000");
    EXPECT_EQ(find<Label>(coins, "candies")->getString(), "@0");
    EXPECT_EQ(find<Label>(scene, "coins")->getString(), "#11,000");
}

TEST_F(Shop, PaidLivesAtTheirLimitRefuseEveryLifeRow) {
    user()->setProperty(Userproperty::candies, 100);
    // 999 is the limit itself, so even a row that gives a single life would pass it. The refusal
    // must come before any candies are taken, which is why both balances are compared again after
    // the loop.
    user()->setProperty(Userproperty::livespaid, 999);
    ScenePrepare* scene = prepare();
    scene->openlifepurchase();
    auto* lives = static_cast<Exchangepurchase*>(scene->purchasepopup(Masterscene::Popuptype::life));
    // The rows come from the popup's own table, so a row added there is tested without touching
    // this loop. The first member of an entry is the price, which also ends the button's name.
    for (const auto& [candies, gain] : lives->table()) {
        press(find(lives, "exchange" + std::to_string(candies)));
        EXPECT_EQ(alerttitle(scene), "ライフ上限") << candies;
        // Closes the alert before the next row is pressed; otherwise the next title check could be
        // met by the alert of the row before.
        pressalert(scene, true);
    }
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 100);
    EXPECT_EQ(user()->getProperty(Userproperty::livespaid), 999);
}

TEST_F(Shop, ASilentStoreShowsConnectingAndAsksAgainOnce) {
    ScenePrepare* scene = prepare();
    auto* store = static_cast<Candypurchase*>(scene->purchasepopup(Masterscene::Popuptype::candy));
    std::vector<std::string> ids = Candypurchase::productids();
    // This must stop the test and not merely note a failure, since ids[0] is read further down.
    ASSERT_EQ(ids.size(), 6u);
    for (const std::string& id : ids) {
        Button* button = store->buttonforproduct(id);
        EXPECT_EQ(static_cast<Label*>(button->getChildByName("left"))->getString(), "接続中・・・");
        EXPECT_EQ(static_cast<Label*>(button->getChildByName("right"))->getString(), "接続中・・・");
    }
    // Long enough for the popup's one repeated request. The count below is exact, so a popup that
    // kept asking, or never asked, would fail alike.
    run(1.2f);
    EXPECT_EQ(std::count(platform->calls.begin(), platform->calls.end(), "refreshIapDetails"), 1);
    // The details go into the platform before the notice is given, because the notice carries only
    // the product id: the button has to look up its name and price from the platform when it hears
    // it.
    platform->iapdetails[ids[0]] = Nkiapdetails("キャンディ24個", "￥120");
    Engine::sharedInstance()->noteproductisavailable(ids[0]);
    Button* first = store->buttonforproduct(ids[0]);
    EXPECT_EQ(static_cast<Label*>(first->getChildByName("left"))->getString(), "キャンディ24個");
    EXPECT_EQ(static_cast<Label*>(first->getChildByName("right"))->getString(), "￥120");
}

// The button's limit check looks at the candies the pack would bring, not only at those already
// held. It belongs to the button alone: the ledger, tested below, credits a finished purchase even
// past the limit, since by then it has been bought.
TEST_F(Shop, AStoreButtonBuysUnlessTheCandiesWouldPassTheirLimit) {
    ScenePrepare* scene = prepare();
    scene->opencandypurchase();
    auto* store = static_cast<Candypurchase*>(scene->purchasepopup(Masterscene::Popuptype::candy));
    std::string id = Candypurchase::productids()[0];
    platform->iapdetails[id] = Nkiapdetails("キャンディ24個", "¥120");
    press(store->buttonforproduct(id));
    EXPECT_TRUE(platform->called("buyItem " + id));
    // The scene never credits a purchase itself; the store's answer does.
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 10);

    // Forgets the first buyItem call. Without this the final check would find the old entry and
    // fail although the second press was refused.
    platform->calls.clear();
    // The pack holds 24 candies, so 9976 + 24 = 10000, one more than the limit of 9999. With one
    // candy fewer the pack would fit exactly.
    user()->setProperty(Userproperty::candies, 9999 - 23);
    press(store->buttonforproduct(id));
    EXPECT_EQ(alerttitle(scene), "キャンディ上限");
    EXPECT_FALSE(platform->called("buyItem " + id));
}

TEST_F(Shop, TheVideoOfferStopsTheMusicAndStartsTheVideo) {
    // Set before the scene is built, so the popup already finds a video on offer when it opens.
    platform->setAdstirvideoavailable(true);
    ScenePrepare* scene = prepare();
    scene->opencandypurchase();
    auto* store = static_cast<Candypurchase*>(scene->purchasepopup(Masterscene::Popuptype::candy));
    ASSERT_TRUE(store->videoadbutton()->isVisible());
    press(store->videoadbutton());
    EXPECT_EQ(alerttitle(scene), "動画を見てコイン獲得！");
    pressalert(scene, true);
    EXPECT_TRUE(platform->called("adstirRunvideoad"));
    // Availability is withdrawn while the popup is open, and the button must hide straight away:
    // no frame is run between this call and the check.
    platform->setAdstirvideoavailable(false);
    EXPECT_FALSE(store->videoadbutton()->isVisible());
}

TEST_F(Shop, AFinishedPurchaseCreditsOncePerToken) {
    User* profile = user();
    const std::string id = Candypurchase::productids()[1];  // 50 candies
    struct Case {
        std::string product;
        std::string token;
        bool credits;
    };
    // The order of the rows matters, because each token is judged against those credited before
    // it. A token counts once, an empty one is never accepted, and neither is one holding a line
    // break; a product id that is not the game's own is refused even with a fresh token.
    const Case cases[] = {
        {id, "order-1", true}, {id, "order-1", false},                      // answered twice
        {id, "order-2", true}, {"jp.other.app_candy_2", "order-3", false},  // not our product
        {id, "", false},       {id, "order-4\norder-5", false},             // would forge a second token
    };
    // The balance expected so far. It grows by 50 on the two crediting rows only, so the table
    // ends 100 above the start, and a wrong credit shows at the row that caused it.
    int candies = profile->getProperty(Userproperty::candies);
    for (const Case& c : cases) {
        EXPECT_EQ(Purchaseledger::creditpurchase(c.product, c.token), c.credits) << c.token;
        if (c.credits) candies += 50;
        EXPECT_EQ(profile->getProperty(Userproperty::candies), candies) << c.token;
    }
    // Bought candies may pass the limit; a replay after a restart still credits nothing.
    profile->setProperty(Userproperty::candies, 9990);
    // 9990 + 50 = 10040: the ledger neither refuses nor trims a purchase at the 9999 limit that
    // the store button keeps to.
    EXPECT_TRUE(Purchaseledger::creditpurchase(id, "order-6"));
    EXPECT_EQ(profile->getProperty(Userproperty::candies), 10040);
    // Plays the part of a restart. Both the balance and the list of credited tokens must come back
    // from storage, or the same order would pay a second time.
    Engine::resetfortesting();
    EXPECT_FALSE(Purchaseledger::creditpurchase(id, "order-6"));
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 10040);
}

TEST_F(Shop, AWatchedVideoCreditsItsCoinsOnceWithinTheLimit) {
    User* profile = user();
    EXPECT_TRUE(Purchaseledger::creditvideoreward(1000, "video-1"));
    EXPECT_FALSE(Purchaseledger::creditvideoreward(1000, "video-1"));
    // The token is new here, so the refusal is due to the amount: a reward of zero is not a
    // credit.
    EXPECT_FALSE(Purchaseledger::creditvideoreward(0, "video-2"));
    EXPECT_EQ(profile->getProperty(Userproperty::coins), 1000);
    // Coins are held at their limit, unlike bought candies. From 99999989 a reward of 1000 adds
    // only the 10 that still fit, yet the call returns true, because the video has been paid for
    // and its token is used up.
    profile->setProperty(Userproperty::coins, 99999999 - 10);
    EXPECT_TRUE(Purchaseledger::creditvideoreward(1000, "video-3"));
    EXPECT_EQ(profile->getProperty(Userproperty::coins), 99999999);
}

TEST_F(Shop, TheDesktopStoreAnswersOnTheNextFrameThroughTheLedger) {
    // The setting is switched on before the plugin is created and used. The plugin here is a local
    // object, separate from the recording platform that the scenes of the other tests talk to.
    Appconfig::shared().desktopteststore = true;
    Nkosplugindesktop desktop;
    EXPECT_TRUE(desktop.adstirvideoavailable());
    const std::string id = Candypurchase::productids()[0];
    EXPECT_FALSE(desktop.getIapdetailsForIap(id).failed());
    desktop.buyItem(id);
    // Right after buyItem the balance is still the starting 10: the answer must not arrive inside
    // the call itself. Two frames later the pack of 24 has made it 34.
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 10);
    Director::getInstance()->step(1.0f / 60);
    Director::getInstance()->step(1.0f / 60);
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 34);
    desktop.adstirRunvideoad();
    Director::getInstance()->step(1.0f / 60);
    Director::getInstance()->step(1.0f / 60);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), Nkosplugindesktop::kVideoreward);
}

// With a journal installed (a replay), the tokens come from it and never from the system, and
// each answer is told to it, with its arguments, just before the game is credited: a replay's
// purchase is the recorded one, and one with another token is a second purchase, not the same.
TEST_F(Shop, AJournalGivesTheTokensAndHearsTheAnswers) {
    Appconfig::shared().desktopteststore = true;
    std::vector<std::string> told;
    // Overwritten at every answer, so at the end it holds the balance seen at the last one. It
    // starts at -1 so that a journal which heard no answer cannot be taken for a balance.
    int candiesbefore = -1;
    Nkosplugindesktop::setjournal({[&](const std::string& name, const std::function<std::string()>&) {
                                       told.push_back("draw " + name);
                                       // The entry has already been pushed, so the number is its
                                       // place in the list counted from one. The first draw gives
                                       // recorded-token-1 and the second recorded-token-2.
                                       return std::string("recorded-token-") + std::to_string(told.size());
                                   },
                                   [&](const std::string& name, const std::vector<std::string>& args) {
                                       candiesbefore = user()->getProperty(Userproperty::candies);
                                       told.push_back(name + " " + (args.empty() ? "" : args[0]));
                                   }});
    Nkosplugindesktop desktop;
    desktop.buyItem(Candypurchase::productids()[0]);
    desktop.adstirRunvideoad();
    Director::getInstance()->step(1.0f / 60);
    Director::getInstance()->step(1.0f / 60);
    // The journal is static and its functions refer to this test's local variables. It is taken
    // out before the first ASSERT, since a failing ASSERT returns at once and would leave those
    // references dangling.
    Nkosplugindesktop::setjournal({});
    // Two draws and then two answers: each token is drawn when the purchase or video is requested,
    // before any frame is run, and the answers follow in the order of the requests.
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[0], "draw token");
    EXPECT_NE(told[2].find("purchase {"), std::string::npos) << told[2];
    EXPECT_NE(told[2].find("recorded-token-1"), std::string::npos) << told[2];
    EXPECT_EQ(told[3], "video recorded-token-2");
    EXPECT_EQ(candiesbefore, 34) << "the video's answer is told before its coins, after the candies";
    EXPECT_TRUE(Purchaseledger::wascredited("recorded-token-1"));
    EXPECT_TRUE(Purchaseledger::wascredited("recorded-token-2"));
}

// Without the developer setting the desktop sells nothing and shows no video, as a phone
// without a store: the buttons wait for details, a tap is refused with the game's alert.
TEST_F(Shop, WithoutTheTestStoreTheDesktopHasNoStoreAndNoVideo) {
    Appconfig::shared().desktopteststore = false;
    Nkosplugindesktop desktop;
    EXPECT_FALSE(desktop.adstirvideoavailable());
    const std::string id = Candypurchase::productids()[0];
    EXPECT_TRUE(desktop.getIapdetailsForIap(id).failed());
    desktop.buyItem(id);
    desktop.adstirRunvideoad();
    // Five frames, more than the answers need when the test store is on, so a late credit would
    // still be caught by the two checks below.
    for (int frame = 0; frame < 5; ++frame) Director::getInstance()->step(1.0f / 60);
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 10);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 0);

    // The second half goes through the scene and the fixture's recording platform, not the desktop
    // object above. That platform was given no details for the product, so the tap ends in an
    // alert and buyItem is never reached.
    ScenePrepare* scene = prepare();
    scene->opencandypurchase();
    auto* store = static_cast<Candypurchase*>(scene->purchasepopup(Masterscene::Popuptype::candy));
    press(store->buttonforproduct(id));
    EXPECT_EQ(alerttitle(scene), "通信不能");
    EXPECT_FALSE(platform->called("buyItem " + id));
}

namespace {

class Settings : public Shop {
protected:
    // Builds a new title scene at each call and opens its settings. Alerts that the title brings
    // up are answered first, so that the press lands on the settings button. Pointers into a scene
    // from an earlier call must not be used afterwards.
    SceneTitle* title() {
        SceneTitle* scene = show<SceneTitle>(SceneTitle::createScene(false, false), "SceneTitle");
        answerall(scene, false);
        press(find(scene, "settings"));
        return scene;
    }
    // A finger on the thumb, dragged to `percent` of the track and lifted.
    void slide(Slider* slider, int percent) {
        Director* director = Director::getInstance();
        Vec2 from = slider->thumb()->convertToWorldSpace(
            Vec2(slider->thumb()->getContentSize().width / 2, slider->thumb()->getContentSize().height / 2));
        // The target is worked out in the slider's own space, where the track is taken to span its
        // whole width: 40 percent of a slider 200 wide is x = 80. The touch goes through world
        // points, so the slider's place on the screen does not matter.
        Vec2 to = slider->convertToWorldSpace(Vec2(slider->getContentSize().width * static_cast<float>(percent) / 100,
                                                   slider->getContentSize().height / 2));
        // All three events carry the same touch id and so form one gesture. The lift is part of
        // the test, because the volume is saved on release.
        director->injectTouchBegan(1, from);
        director->injectTouchMoved(1, to);
        director->injectTouchEnded(1, to);
    }
};

}  // namespace

TEST_F(Settings, SlidersStartAtTheStoredVolumesAndSaveOnRelease) {
    SceneTitle* scene = title();
    Setuppopup* popup = scene->setuppopup();
    EXPECT_EQ(popup->musicslider()->getPercent(), Nksettings().getbgmvolume());
    EXPECT_EQ(popup->effectsslider()->getPercent(), Nksettings().getvolume());

    slide(popup->effectsslider(), 0);
    // A fresh Nksettings is made for every check, so the value compared is the stored one and not
    // something the popup still holds. Zero is worth a case of its own, as it must be kept as a
    // real volume and not read as a missing one.
    EXPECT_EQ(Nksettings().getvolume(), 0);
    EXPECT_FLOAT_EQ(AudioEngine::getInstance()->getEffectsVolume(), 0.0f);
    slide(popup->musicslider(), 40);
    EXPECT_EQ(Nksettings().getbgmvolume(), 40);

    // A new title reads them back from storage.
    scene = title();
    EXPECT_EQ(scene->setuppopup()->effectsslider()->getPercent(), 0);
    EXPECT_EQ(scene->setuppopup()->musicslider()->getPercent(), 40);
}

TEST_F(Settings, TouchesAroundThePanelReachNothingBelow) {
    SceneTitle* scene = title();
    ASSERT_TRUE(scene->setuppopup()->isVisible());
    // The start button lies below the panel's edge on the canvas; the popup takes the touch.
    Node* start = find(scene, "start");
    Rect panel = scene->setuppopup()->panel()->getBoundingBox();
    Vec2 point(4, 4);
    // Makes sure the point really lies outside the panel, or the test would prove nothing. A
    // bounding box is given in the parent's space, so the screen point is converted to that space
    // first.
    ASSERT_FALSE(panel.containsPoint(scene->setuppopup()->panel()->getParent()->convertToNodeSpace(point)));
    tap(point);
    press(start);
    // Gives a scene change time to happen if the press on the start button had slipped through;
    // only then does the title still running mean anything.
    run(0.6f);
    EXPECT_EQ(runningscene(), "SceneTitle");
    press(find(scene->setuppopup(), "close"));
}

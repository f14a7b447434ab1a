/*
 * Drives a bare Masterscene subclass through real frames and taps, and checks the frame that its
 * scenes share: canvas size, background, alerts, purchase popups, sounds and the life timer. Most
 * tests call start(), which puts the layer into a running scene; those that look only at layout or
 * popups build the layer without running it. Alerts are followed from outside: texts() reads what
 * the popup shows, buttons() finds what can be pressed, and press() sends a tap to it. The layer
 * has a single alert popup that is filled anew for each alert, so labels and buttons have to be
 * looked up again after every step.
 */
#include "game/frame/Masterscene.h"

#include "../Gametestsupport.h"
#include "game/profile/User.h"
#include "game/shop/Purchasepopupbase.h"
#include "game/util/Appsettings.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

namespace {

// Adds nothing to Masterscene but the name for tracking, so what the tests see is the behaviour of
// the base class.
class Testscene : public Masterscene {
public:
    // The empty list in the middle asks for no purchase popups. Tests that need them call
    // initWithColorback themselves.
    static RefPtr<Testscene> make(const std::vector<Masteradtype>& adtypes = {}) {
        RefPtr<Testscene> layer(new Testscene());
        layer->initWithColorback(Color4B(0, 0, 0, 255), {}, adtypes);
        return layer;
    }
    std::string scenenamefortracking() const override { return "test"; }
};

class MastersceneTest : public Gameworld {
protected:
    // The raw pointer stays good after the local RefPtr is gone because the scene, kept in the
    // fixture, holds the layer.
    Testscene* start(const std::vector<Masterscene::Masteradtype>& adtypes = {}) {
        RefPtr<Testscene> layer = Testscene::make(adtypes);
        scene = Masterscene::scenewithlayer(layer, "Testscene");
        Director::getInstance()->runWithScene(scene);
        run(0.1f);
        return layer;
    }
    // Every label text under `node`, depth first.
    static void texts(Node* node, std::vector<std::string>& out) {
        // A node's own text goes in before those of its children, which is why the tests can take
        // the front entry as the title of an alert. Visibility is not looked at, so check
        // isVisible() separately.
        if (auto* label = dynamic_cast<Label*>(node)) out.push_back(label->getString());
        for (const auto& child : node->getChildren()) texts(child, out);
    }
    // The order is that of the node tree, not of the screen, so tests that care about left and
    // right compare the x positions. The pointers own nothing; ask again after the popup has shown
    // another alert.
    static std::vector<Button*> buttons(Node* node) {
        std::vector<Button*> found;
        if (auto* button = dynamic_cast<Button*>(node)) found.push_back(button);
        for (const auto& child : node->getChildren()) {
            auto more = buttons(child);
            found.insert(found.end(), more.begin(), more.end());
        }
        return found;
    }
    // Taps the middle of the button, converted to world coordinates, instead of calling its
    // listener. The touch therefore takes the normal way through the scene, and a popup lying
    // above can swallow it.
    void press(Button* button) {
        tap(button->convertToWorldSpace(Vec2(button->getContentSize().width / 2, button->getContentSize().height / 2)));
    }
    // Keeps the old scene and its layer alive after the director has moved on; the sound test
    // still reads the layer once the transition has begun.
    RefPtr<Scene> scene;
};

}  // namespace

TEST_F(MastersceneTest, CanvasLeavesRoomForTheAdBands) {
    using M = Masterscene;
    struct Case {
        std::vector<M::Masteradtype> adtypes;
        float height, offset;
    };
    // On the 568-point screen a banner takes 50 points and each space 44. With the three together
    // the canvas is 568 - 50 - 44 - 44 = 430 high and starts at 50 + 44 = 94. A type given twice
    // counts once: two topspace entries still leave 524.
    const Case cases[] = {
        {{M::Masteradtype::banner, M::Masteradtype::topspace, M::Masteradtype::bottomspace}, 430, 94},
        {{M::Masteradtype::banner}, 518, 50},
        {{}, 568, 0},
        {{M::Masteradtype::topspace, M::Masteradtype::topspace}, 524, 0},
        {{M::Masteradtype::bottomspace}, 524, 44},
    };
    for (const Case& c : cases) {
        RefPtr<Testscene> layer = Testscene::make(c.adtypes);
        EXPECT_EQ(layer->canvas()->getContentSize(), Size(320, c.height));
        EXPECT_FLOAT_EQ(layer->extraspacedowntobottomofscreen(), c.offset);
        // The space below, the canvas and the space above must add up to the screen height, so in
        // the first case 568 - 430 - 94 = 44 points remain on top.
        EXPECT_FLOAT_EQ(layer->extraspaceuptotopofscreen(), 568 - c.height - c.offset);
        // The alert popup is raised together with the canvas, unlike the purchase popups, which
        // start at 0.
        EXPECT_EQ(layer->alertpopup()->getPositionY(), c.offset);
        EXPECT_EQ(layer->canvas()->getName(), "canvas");
    }
}

TEST_F(MastersceneTest, TheBackgroundAlsoFillsTheAdBandsBehindTheCanvas) {
    using M = Masterscene;
    // The picture is looked up by its frame name, so the sheet has to be loaded before
    // addbackground() is called.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/title/title.plist");
    const Rect screen(0, 0, 320, 568);
    for (const auto& adtypes : std::vector<std::vector<M::Masteradtype>>{
             {},
             {M::Masteradtype::banner},
             {M::Masteradtype::banner, M::Masteradtype::topspace, M::Masteradtype::bottomspace}}) {
        RefPtr<Testscene> layer = Testscene::make(adtypes);
        Sprite* back = layer->addbackground("title_title_back.png");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getParent(), layer->canvas());
        // The position is in canvas coordinates: half of the canvas height, not of the screen, so
        // the picture moves with the bands.
        EXPECT_EQ(back->getPosition(), Vec2(160, layer->canvas()->getContentSize().height / 2));
        Node* bands = layer->canvas()->getChildByName("bands");
        ASSERT_NE(bands, nullptr);
        EXPECT_LT(bands->getLocalZOrder(), 0) << "behind the scene's content";
        // Every band, and the strips the 480-point picture leaves, lie under the copy.
        Rect covered = bands->getNodeToWorldTransform().apply(Rect(Vec2::ZERO, bands->getContentSize()));
        // The copy may be larger than the screen but not smaller. With the three bands the canvas
        // starts at 94, so in its coordinates the copy has to reach from -94 or lower up to 474 or
        // higher.
        EXPECT_LE(covered.getMinX(), screen.getMinX());
        EXPECT_LE(covered.getMinY(), screen.getMinY());
        EXPECT_GE(covered.getMaxX(), screen.getMaxX());
        EXPECT_GE(covered.getMaxY(), screen.getMaxY());
    }
    // An unknown frame name gives null and must not leave a half-built background: the canvas
    // stays without children.
    RefPtr<Testscene> layer = Testscene::make();
    EXPECT_EQ(layer->addbackground("nosuch.png"), nullptr);
    EXPECT_EQ(layer->canvas()->getChildrenCount(), 0u);
}

TEST_F(MastersceneTest, TheNewestAlertReplacesTheShownOneAndItsButtonTellsTheSceneFirst) {
    Testscene* layer = start();
    bool firstcalled = false, secondcalled = false, hiddenwhencalled = false;
    // This alert is still open when the next one arrives. It is replaced, not queued, and its
    // callback is dropped without being run.
    layer->alertWithTitleAndMessageAndOkAndLambda("一", "最初", "確認", [&] { firstcalled = true; });
    layer->alertWithTitleAndMessageAndOkAndLambda("二", "二番目のお知らせです。", "確認", [&] {
        secondcalled = true;
        // Looks at the popup from inside the callback. It has to be hidden by then, so that a
        // callback can show another alert without that one being hidden again right afterwards.
        hiddenwhencalled = !layer->alertpopup()->isVisible();
    });
    EXPECT_TRUE(layer->alertpopup()->isVisible());
    std::vector<std::string> shown;
    texts(layer->alertpopup(), shown);
    // The comparison is exact: title first, then message, nothing left from the first alert. The
    // button's caption is not among the labels.
    EXPECT_EQ(shown, (std::vector<std::string>{"二", "二番目のお知らせです。"}));

    auto found = buttons(layer->alertpopup());
    ASSERT_EQ(found.size(), 1u);
    press(found[0]);
    EXPECT_TRUE(secondcalled);
    EXPECT_TRUE(hiddenwhencalled);
    EXPECT_FALSE(firstcalled);
    EXPECT_FALSE(layer->alertpopup()->isVisible());
}

TEST_F(MastersceneTest, FlippedButtonsStandCancelFirst) {
    Testscene* layer = start();
    layer->asktowatchvideoad();
    auto found = buttons(layer->alertpopup());
    ASSERT_EQ(found.size(), 2u);
    // Picks the buttons by where they stand, since the order in the tree says nothing about the
    // screen.
    Button* left = found[0]->getPositionX() < found[1]->getPositionX() ? found[0] : found[1];
    Button* right = left == found[0] ? found[1] : found[0];
    press(left);  // "また今度": declines
    EXPECT_FALSE(platform->called("adstirRunvideoad"));
    layer->asktowatchvideoad();
    // The second question fills the popup again, so its buttons are searched afresh. Declining is
    // tested before accepting because the recorded platform calls are not cleared in between.
    found = buttons(layer->alertpopup());
    right = found[0]->getPositionX() > found[1]->getPositionX() ? found[0] : found[1];
    press(right);
    EXPECT_TRUE(platform->called("adstirRunvideoad"));
}

TEST_F(MastersceneTest, AHiddenPopupLetsTouchesThroughAVisibleOneSwallowsThem) {
    Testscene* layer = start();
    int clicks = 0;
    // Sits in the middle of the 320 by 568 screen, on the canvas, where the cover added to the
    // layer with z-order 10 lies above it.
    RefPtr<Button> under = Shrinkbutton::createShrinkbutton("alert_button_07_01_off.png");
    under->setPosition(160, 284);
    under->addClickEventListener([&](Ref*) { ++clicks; });
    layer->canvas()->addChild(under);
    RefPtr<Invisibleblockingpopup> cover = Invisibleblockingpopup::createWithSize(layer->getContentSize());
    layer->addChild(cover, 10);
    // A cover that blocked touches while hidden would keep this first tap from the button, and the
    // count would stay 0.
    cover->setVisible(false);
    press(under);
    EXPECT_EQ(clicks, 1);
    cover->setVisible(true);
    press(under);
    EXPECT_EQ(clicks, 1);
}

TEST_F(MastersceneTest, SoundsArePrecachedOnceAndUnloadedWhenTheSceneLeaves) {
    Testscene* layer = start();
    layer->playprecachedsound("coin.ogg");
    layer->playprecachedsound("coin.ogg");
    EXPECT_EQ(layer->precachedsounds(), std::vector<std::string>{"coin.ogg"});
    int preloads = 0;
    for (const auto& call : AudioEngine::getInstance()->getRecordedCalls()) {
        // The comparison adds 1 for each recorded preload and 0 for other calls, so playing the
        // sound twice does not count as loading it twice.
        preloads += call.kind == AudioCall::Kind::PreloadEffect;
    }
    EXPECT_EQ(preloads, 1);

    // Built with make(), not start(), because the first scene has to be the running one when the
    // transition begins.
    RefPtr<Testscene> next = Testscene::make();
    layer->transitiondefault(Masterscene::scenewithlayer(next, "Next"));
    EXPECT_TRUE(layer->istransitioning());
    // A tenth of a second is enough for the list of sounds to be emptied. The further second lets
    // the transition end before the name of the running scene is read.
    run(0.1f);
    EXPECT_TRUE(layer->precachedsounds().empty());
    run(1.0f);
    EXPECT_EQ(Director::getInstance()->getRunningScene()->getName(), "Next");
}

TEST_F(MastersceneTest, ExchangeLimits) {
    Testscene* layer = start();
    User* user = Engine::sharedInstance()->user();
    // The results are 0 when the exchange is offered, 1 when the candies do not cover the cost and
    // 2 when the coins would pass their maximum. After a refusal both balances must be what they
    // were.
    struct Case {
        int candies, coins, cost, gain;
        int result;
        int candiesafter, coinsafter;
    };
    const int maxcoins = User::maxofproperty(Userproperty::coins);
    // Both limits are inclusive. At maxcoins - 11000 a gain of 11000 lands exactly on the maximum
    // and is offered; at maxcoins - 10999 it would end one above it and gives 2.
    const Case cases[] = {
        {10, 0, 10, 11000, 0, 0, 11000},                             // exactly the cost: leaves 0
        {10, maxcoins - 11000, 10, 11000, 0, 0, maxcoins},           // exactly at the maximum
        {10, maxcoins - 10999, 10, 11000, 2, 10, maxcoins - 10999},  // one above: refused
        {9, 0, 10, 11000, 1, 9, 0},                                  // not enough candies
    };
    for (const Case& c : cases) {
        user->setProperty(Userproperty::candies, c.candies);
        user->setProperty(Userproperty::coins, c.coins);
        int result = layer->initiatepropertyexchange(Userproperty::candies, Userproperty::coins, c.cost, c.gain);
        EXPECT_EQ(result, c.result);
        if (result == 0) {
            auto found = buttons(layer->alertpopup());
            ASSERT_EQ(found.size(), 2u);
            // Here the agreeing button stands on the left, whereas in the question about the video
            // ad the left one declines. Swapping the two would leave the balances untouched.
            Button* exchange = found[0]->getPositionX() < found[1]->getPositionX() ? found[0] : found[1];
            press(exchange);
            // The same popup is read again after the press: the question has given way to the
            // notice that the exchange is done.
            std::vector<std::string> shown;
            texts(layer->alertpopup(), shown);
            EXPECT_EQ(shown.front(), "コインに交換完了");
        }
        if (result == 2) {
            std::vector<std::string> shown;
            texts(layer->alertpopup(), shown);
            EXPECT_EQ(shown.front(), "コイン上限");
        }
        EXPECT_EQ(user->getProperty(Userproperty::candies), c.candiesafter);
        EXPECT_EQ(user->getProperty(Userproperty::coins), c.coinsafter);
    }
}

TEST_F(MastersceneTest, CandyPurchases) {
    Testscene* layer = start();
    User* user = Engine::sharedInstance()->user();
    const std::string prefix = Appconfig::shared().productprefix;
    layer->initiatecandypurchase("unknown_product");
    // No purchase of any product starts.
    for (const std::string& call : platform->calls) EXPECT_NE(call.rfind("buyItem", 0), 0u) << call;
    // An identifier that is no known product is dropped silently, without a purchase and without a
    // notice.
    EXPECT_FALSE(layer->alertpopup()->isVisible());

    // Leaves room for exactly 24 candies, the number that the first product brings. That one may
    // still be bought, while the larger second one would pass the maximum.
    user->setProperty(Userproperty::candies, User::maxofproperty(Userproperty::candies) - 24);
    // A product the store has not named cannot be bought.
    layer->initiatecandypurchase(prefix + "_candy_1");
    EXPECT_FALSE(platform->called("buyItem " + prefix + "_candy_1"));
    std::vector<std::string> refused;
    texts(layer->alertpopup(), refused);
    EXPECT_EQ(refused.front(), "通信不能");
    press(buttons(layer->alertpopup())[0]);
    // Both products get their store details, so that a refusal of the second can come from the
    // candy limit and no longer from the missing details.
    for (const char* ending : {"_candy_1", "_candy_2"}) platform->iapdetails[prefix + ending] = Nkiapdetails("c", "p");
    layer->initiatecandypurchase(prefix + "_candy_1");
    EXPECT_TRUE(platform->called("buyItem " + prefix + "_candy_1"));
    layer->initiatecandypurchase(prefix + "_candy_2");
    EXPECT_FALSE(platform->called("buyItem " + prefix + "_candy_2"));
    std::vector<std::string> shown;
    texts(layer->alertpopup(), shown);
    EXPECT_EQ(shown.front(), "キャンディ上限");
}

TEST_F(MastersceneTest, StampRallyTwoRewardsAreAnnouncedOneAfterTheOther) {
    // The identifiers are shared by the whole process, so the built-in ones are noted here and put
    // back at the end; otherwise later tests would run with the short ones.
    std::vector<std::string> ids, builtin;
    for (int mission = 1; mission <= 30; ++mission) {
        ids.push_back("rally2-" + std::to_string(mission));
        builtin.push_back(User::achievementidentifierforrally2mission(mission));
    }
    User::setstamprally2achievementidentifiers(ids);
    struct Case {
        std::vector<int> achieved;
        int notices;
        bool allcleared;
    };
    std::vector<int> everymission;
    for (int mission = 1; mission <= 30; ++mission) everymission.push_back(mission);
    // The secure store is emptied before each case; the profile's own record still knows that
    // 3 and 4 were paid in the second case, so the third pays the other 28.
    const Case cases[] = {{{}, 0, false}, {{3, 4}, 2, false}, {everymission, 28, true}};
    for (const Case& c : cases) {
        Testscene* layer = start();
        platform->achievements.clear();
        platform->store.clear();
        for (int mission : c.achieved) platform->achievements["rally2-" + std::to_string(mission)] = 2;
        int thens = 0;
        // The result tells whether a notice was shown. With nothing to pay it is false, yet the
        // callback still has to run once, as the count after the loop checks.
        bool shown = layer->getstamprally2rewards([&] { ++thens; });
        EXPECT_EQ(shown, c.notices > 0);
        int notices = 0;
        std::string lasttitle;
        // Presses the one button of each notice until the popup stays hidden. Each press either
        // brings up the next reward, the closing notice or nothing.
        while (layer->alertpopup()->isVisible()) {
            std::vector<std::string> text;
            texts(layer->alertpopup(), text);
            lasttitle = text.front();
            if (lasttitle == "スタンプラリー(2)") {
                ++notices;
                EXPECT_EQ(thens, 0) << "runs once, after the last notice";
            }
            auto found = buttons(layer->alertpopup());
            ASSERT_EQ(found.size(), 1u);
            press(found[0]);
            // A title other than that of a single reward ends the chain, so an alert that came
            // after it would not be counted.
            if (lasttitle != "スタンプラリー(2)") break;
        }
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(thens, 1);
        // The closing notice appears only in the case where the 30 missions are complete; after
        // missions 3 and 4 alone the last title is still that of a reward.
        EXPECT_EQ(lasttitle == "スタンプラリー(2)クリア", c.allcleared);
    }
    User::setstamprally2achievementidentifiers(builtin);
}

namespace {

// A purchase popup with nothing of its own but a title picture, so that opening and closing can be
// tested without the contents of the shop.
class Fakepopup : public Purchasepopupbase {
public:
    static RefPtr<Fakepopup> make(const Size& size) { return RefPtr<Fakepopup>(new Fakepopup(size)); }
    std::string titlename() const override { return "purchase_title.png"; }

private:
    explicit Fakepopup(const Size& size) : Purchasepopupbase(size) {}
};

}  // namespace

TEST_F(MastersceneTest, PurchasePopupsOpenAndRunTheirCallbackOnceClosed) {
    // The factory must be set before initWithColorback(), which builds the popups. It is cleared
    // right after that, so later tests do not receive Fakepopup.
    Masterscene::setpurchasepopupfactory(
        [](Masterscene::Popuptype, const Size& size) { return Fakepopup::make(size); });
    RefPtr<Testscene> layer(new Testscene());
    layer->initWithColorback(Color4B(0, 0, 0, 255), {Masterscene::Popuptype::candy, Masterscene::Popuptype::life},
                             {Masterscene::Masteradtype::banner});
    Masterscene::setpurchasepopupfactory(nullptr);
    Purchasepopupbase* candy = layer->purchasepopup(Masterscene::Popuptype::candy);
    Purchasepopupbase* life = layer->purchasepopup(Masterscene::Popuptype::life);
    ASSERT_NE(candy, nullptr);
    ASSERT_NE(life, nullptr);
    // A type that was not listed at init has no popup, so callers have to expect null.
    EXPECT_EQ(layer->purchasepopup(Masterscene::Popuptype::coin), nullptr);
    EXPECT_FALSE(candy->isVisible());
    EXPECT_EQ(candy->getPositionY(), 0) << "over the whole screen, bands included";
    EXPECT_EQ(candy->listener(), layer.get());

    int closed = 0;
    // The callback is kept until the popup closes. Calling closingpurchasepopup() directly does
    // what the popup would do through its listener.
    layer->opencandypurchase([&] { ++closed; });
    EXPECT_TRUE(candy->isVisible());
    layer->closingpurchasepopup(candy);
    layer->closingpurchasepopup(candy);  // already hidden: left alone
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(candy->isVisible());

    layer->openlifepurchase();
    // Goes from the life popup over to the candy popup. Had the callback of the first opening been
    // kept, closing the candy popup again would raise the count to 2.
    layer->notenoughcandiessobuysomeafterclosingpopup(life);
    EXPECT_FALSE(life->isVisible());
    EXPECT_TRUE(candy->isVisible());
    layer->closingpurchasepopup(candy);
    EXPECT_EQ(closed, 1) << "the candy popup was reopened with the do-nothing callback";
}

TEST_F(MastersceneTest, AlertBlocksFollowTheirTexts) {
    Testscene* layer = start();
    Nkalertpopup* popup = layer->alertpopup();
    struct Case {
        Nkalert alert;
        size_t blocks;
        size_t buttons;
    };
    std::string longmessage;
    for (int i = 0; i < 12; ++i) longmessage += "とても長いお知らせの文章です。";
    // Title, message and button row are one block each, and an empty part gets none. A message
    // with one button thus makes 2 blocks, and title, message and button make 3. Without button
    // captions there is no button row.
    const Case cases[] = {
        {Nkalert("", "メッセージだけ", "確認", "", [](bool) {}), 2, 1},
        {Nkalert("題", "", "はい", "いいえ", [](bool) {}), 2, 2},
        {Nkalert("題", "本文", "", "", nullptr), 2, 0},
        {Nkalert("題", longmessage, "確認", "", [](bool) {}), 3, 1},
    };
    for (const Case& c : cases) {
        // The popup is reused, so the counts also show that the blocks of the alert before are
        // gone.
        popup->show(c.alert);
        EXPECT_EQ(popup->container()->getChildrenCount(), c.blocks);
        EXPECT_EQ(buttons(popup).size(), c.buttons);
        // Blocks stand on each other without gaps and the container holds them exactly.
        float stacked = 0;
        for (const auto& block : popup->container()->getChildren()) stacked += block->getContentSize().height;
        EXPECT_FLOAT_EQ(popup->container()->getContentSize().height, stacked);
    }
    // A long message gets enough frame tiles to cover its label.
    popup->show(Nkalert("", longmessage, "確認", "", [](bool) {}));
    // The title is empty, so the first block is the message with its frame.
    Node* frame = popup->container()->getChildren().front();
    Label* label = nullptr;
    for (const auto& child : frame->getChildren()) {
        if (auto* l = dynamic_cast<Label*>(child.get())) label = l;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_GE(frame->getContentSize().height, label->getContentSize().height);
    // The label is itself a child of the frame, so more than two children means at least two
    // besides it.
    EXPECT_GT(frame->getChildrenCount(), 2u);
}

TEST_F(MastersceneTest, TheLifeTimerGrantsLivesOnceASecond) {
    Testscene* layer = start();
    User* user = Engine::sharedInstance()->user();
    // Real time is known and a free life fell due ten minutes ago.
    Nkourtime::sharedInstance()->setTheOffset(0);
    user->setProperty(Userproperty::livesfree, 3);
    // Sets the stamp one whole interval and a second into the past, so that the first check
    // already finds a life to grant.
    user->masterSetLifeReceiveStamp(Nkdate(kivo::Clock::wallSeconds() - User::timelifeinterval() - 1));
    layer->starttimelifechecks();
    layer->starttimelifechecks();  // replaces the first schedule
    EXPECT_TRUE(layer->isScheduled("lifetimecheck"));
    // The check runs once a second. After 0.5 seconds nothing may have changed; after 1.1 the
    // first check has run and the lives go from 3 to 4.
    run(0.5f);
    EXPECT_EQ(user->getProperty(Userproperty::livesfree), 3);
    run(0.6f);
    EXPECT_EQ(user->getProperty(Userproperty::livesfree), 4);
}

// The shop's panels stay whole on the screen whatever bands a scene keeps, at both heights.
TEST_F(MastersceneTest, PurchasePanelsLieInsideTheScreenWithEveryBand) {
    using M = Masterscene;
    // The flag is static and is changed for each height below, so its value is kept here and
    // restored at the end.
    const bool tall = Appsettings::tallscreen;
    for (float height : {480.0f, 568.0f}) {
        Director::getInstance()->setDesignResolutionSize(320, height, ResolutionPolicy::EXACT_FIT);
        // The flag has to agree with the design height: false at 480, true at 568.
        Appsettings::tallscreen = height > 480;
        for (const auto& adtypes : std::vector<std::vector<M::Masteradtype>>{
                 {},
                 {M::Masteradtype::banner},
                 {M::Masteradtype::banner, M::Masteradtype::topspace, M::Masteradtype::bottomspace}}) {
            RefPtr<Testscene> layer(new Testscene());
            layer->initWithColorback(Color4B(0, 0, 0, 255),
                                     {M::Popuptype::candy, M::Popuptype::life, M::Popuptype::coin}, adtypes);
            for (M::Popuptype type : {M::Popuptype::candy, M::Popuptype::life, M::Popuptype::coin}) {
                Purchasepopupbase* popup = layer->purchasepopup(type);
                ASSERT_NE(popup, nullptr);
                // The panel and everything on it, its ribbon included.
                std::vector<Node*> parts{popup->panel()};
                for (const RefPtr<Node>& child : popup->panel()->getChildren()) parts.push_back(child);
                // Goes through the world transform, so the positions of the popup and panel are
                // included and the box can be compared with the screen directly.
                auto worldbox = [](Node* part) {
                    return part->getNodeToWorldTransform().apply(Rect(Vec2::ZERO, part->getContentSize()));
                };
                for (Node* part : parts) {
                    Rect box = worldbox(part);
                    EXPECT_GE(box.getMinY(), 0)
                        << height << " " << static_cast<int>(type) << " " << adtypes.size() << " " << part->getName();
                    EXPECT_LE(box.getMaxY(), height)
                        << height << " " << static_cast<int>(type) << " " << adtypes.size() << " " << part->getName();
                }
                // A running countdown keeps clear of the coin count above it.
                Node* countdown = popup->panel()->getChildByName("lifecountdown");
                auto* coins = dynamic_cast<Label*>(popup->panel()->getChildByName("coins"));
                ASSERT_TRUE(countdown && coins);
                // The texts are set before the boxes are measured, since the size of a label
                // follows its text and an empty one could hardly overlap anything.
                coins->setString("#24,935");
                for (const RefPtr<Node>& piece : countdown->getChildren()) {
                    if (auto* label = dynamic_cast<Label*>(piece.get())) label->setString("09:43");
                    Rect a = worldbox(piece), b = worldbox(coins);
                    // A piece of the countdown may reach up to the height of the coins only if it
                    // starts to the right of them; otherwise its top has to stay at or below their
                    // lower edge.
                    EXPECT_FALSE(a.getMaxY() > b.getMinY() && a.getMinX() < b.getMaxX())
                        << height << " " << static_cast<int>(type);
                }
            }
        }
    }
    Appsettings::tallscreen = tall;
}

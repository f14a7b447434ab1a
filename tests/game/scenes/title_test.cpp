// The title headless: the notice chain on a first and a later launch, the life countdown, the
// tournament buttons, the review request and the buttons' ways out.
#include "game/scenes/SceneTitle.h"

#include "Frontendworld.h"
#include "game/bot/Playerbot.h"
#include "game/scenes/ScenePrepare.h"
#include "game/shop/Lifecountdown.h"

using namespace kivo;

namespace {

// Without the intro the opening counts as finished at once and the notices can be answered
// straight away. With it, a test has to run some seconds before the buttons and alerts appear.
class Titlescene : public Frontendworld {
protected:
    SceneTitle* title(bool fromgame = false, bool withintro = false) {
        return show<SceneTitle>(SceneTitle::createScene(fromgame, withintro), "SceneTitle");
    }
};

}  // namespace

// Fractions of a second are dropped, not rounded: 299.7 becomes 299, which is 4 minutes and 59
// seconds. Anything below zero gives an empty text, even -0.01, while zero itself still reads
// "00:00". Minutes are not capped and there are no hours, so 6000 seconds read "100:00".
TEST(Lifecountdown, MinutesAndSecondsUntilTheNextLife) {
    const std::pair<double, std::string> cases[] = {
        {299.7, "04:59"}, {0, "00:00"}, {59.99, "00:59"}, {600, "10:00"}, {-0.01, ""}, {6000, "100:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(Lifecountdown::textforseconds(seconds), text) << seconds;
}

TEST_F(Titlescene, AFirstLaunchAsksAboutHelpBeforeTheLoginBonus) {
    withservertime();
    SceneTitle* scene = title();
    ASSERT_TRUE(scene->openingfinished());
    EXPECT_EQ(alerttitle(scene), "「遊び方」について");
    pressalert(scene, true);
    EXPECT_TRUE(platform->called("openwebview " + Engine::helpurl()));
    EXPECT_TRUE(Engine::sharedInstance()->visitedTitle());
    // The candies are read while the bonus alert is already up, after the help question has been
    // answered. Reading them any earlier could mix the bonus into the comparison that follows.
    int candies = Engine::sharedInstance()->user()->getProperty(Userproperty::candies);
    EXPECT_EQ(alerttitle(scene), "ログインボーナス！");
    pressalert(scene, true);
    // The bonus was paid when it was announced; with server time and no rewards the chain ends.
    EXPECT_EQ(Engine::sharedInstance()->user()->getProperty(Userproperty::candies), candies);
    EXPECT_FALSE(scene->alertpopup()->isVisible());
}

TEST_F(Titlescene, ALaterLaunchGoesStraightToTheLoginBonusOncePerDay) {
    withservertime();
    Engine::sharedInstance()->setVisitedTitle();
    SceneTitle* scene = title();
    EXPECT_EQ(answerall(scene), std::vector<std::string>{"ログインボーナス！"});
    // The second title is built on the same engine and user. What stops another bonus is therefore
    // kept there and not in the scene.
    scene = title();
    EXPECT_TRUE(answerall(scene).empty());
}

TEST_F(Titlescene, WithoutServerTimeTheChainWarnsThatLivesWillNotComeBack) {
    // Server time is left out on purpose. The chain then holds the warning alone: no login bonus
    // is announced either.
    Engine::sharedInstance()->setVisitedTitle();
    SceneTitle* scene = title();
    EXPECT_EQ(answerall(scene), std::vector<std::string>{"通信不能"});
}

TEST_F(Titlescene, PendingStampRallyRewardsFollowTheLoginBonus) {
    withservertime();
    Engine::sharedInstance()->setVisitedTitle();
    User* user = Engine::sharedInstance()->user();
    // Each mission noted as complete gets an alert of its own, so two of them give the same title
    // twice, after the bonus.
    user->noteCompletedStamprally2mission(3);
    user->noteCompletedStamprally2mission(4);
    SceneTitle* scene = title();
    EXPECT_EQ(answerall(scene),
              (std::vector<std::string>{"ログインボーナス！", "スタンプラリー(2)", "スタンプラリー(2)"}));
}

TEST_F(Titlescene, TheReviewRequestComesOnlyAfterAFinishedGame) {
    withservertime();
    Engine* engine = Engine::sharedInstance();
    engine->setVisitedTitle();
    // This uses up the day's login bonus beforehand, so that the lists of alerts below contain
    // nothing but the review request.
    engine->checkIfWeShouldReceiveLoginBonus();
    // The 31st tick asks; the title's own tick is the 31st, and only after a game does it tick.
    for (int i = 0; i < 30; ++i) engine->increaseReviewTickCountWithVersion(platform->appversion);
    // The title opened without a game must leave the count at 30. If it ticked, the request would
    // already show up here and the first expectation would fail.
    SceneTitle* scene = title(false);
    EXPECT_TRUE(answerall(scene).empty());
    scene = title(true);
    EXPECT_EQ(answerall(scene), std::vector<std::string>{"レビューに感想を！"});
    EXPECT_TRUE(platform->called("openurl " + platform->linkofthisapp()));
}

TEST_F(Titlescene, WithTheIntroEverythingWaitsForTheOpening) {
    withservertime();
    SceneTitle* scene = title(false, true);
    Node* start = find(scene, "start");
    EXPECT_FALSE(shown(start));
    EXPECT_FALSE(scene->alertpopup()->isVisible());
    // The two runs enclose the end of the opening: it is still going after 1 second and over after
    // 5. The start button and the first notice both have to wait for it.
    run(1.0f);
    EXPECT_FALSE(scene->openingfinished());
    run(4.0f);
    EXPECT_TRUE(scene->openingfinished());
    EXPECT_TRUE(shown(start));
    EXPECT_EQ(alerttitle(scene), "「遊び方」について");
}

TEST_F(Titlescene, TheCharacterWalksToRandomPlacesFacingItsWayAndRestsBetween) {
    withservertime();
    SceneTitle* scene = title(false, true);
    Node* character = find(scene, "character");
    ASSERT_NE(character, nullptr);
    EXPECT_FALSE(shown(character)) << "it waits for the opening";
    run(5.0f);
    ASSERT_TRUE(scene->openingfinished());
    EXPECT_TRUE(shown(character));
    // Over some two minutes it goes both ways along one line, always inside the background,
    // facing where it goes, and stands still between walks.
    float y = character->getPositionY(), width = character->getParent()->getContentSize().width;
    bool wentright = false, wentleft = false, rested = false;
    float x = character->getPositionX();
    // 7200 frames of a sixtieth make the two minutes. The checks inside are assertions that end
    // the test, so a character gone astray is reported once and not on every remaining frame.
    for (int frame = 0; frame < 60 * 120; ++frame) {
        run(1.0f / 60);
        float now = character->getPositionX();
        ASSERT_FLOAT_EQ(character->getPositionY(), y);
        ASSERT_GE(now, 0);
        ASSERT_LE(now, width);
        // The direction is read from the change since the previous frame, and the scale must
        // already match it in that same frame: 1 when going right, -1, which mirrors the picture,
        // when going left. An unchanged position counts as a rest.
        if (now > x) {
            wentright = true;
            ASSERT_EQ(character->getScaleX(), 1.0f);
        } else if (now < x) {
            wentleft = true;
            ASSERT_EQ(character->getScaleX(), -1.0f);
        } else {
            rested = true;
        }
        x = now;
    }
    EXPECT_TRUE(wentright);
    EXPECT_TRUE(wentleft);
    EXPECT_TRUE(rested);
}

TEST_F(Titlescene, ATournamentShowsBothTournamentButtonsInsteadOfStart) {
    SceneTitle* scene = title(false, true);
    // The news arrives while the opening is still running, and the start button has to give way at
    // once. The tournament button can be found under the closing time passed in here, which also
    // turns up in the alert's message.
    platform->notecompetitionavailable("2026/12/31 23:59:59");
    EXPECT_FALSE(find(scene, "start")->isVisible());
    Node* on = find(scene, "2026/12/31 23:59:59");
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->isVisible());
    run(5.0f);
    // The launch notices are declined first, since an open alert would stand between the press and
    // the button.
    answerall(scene, false);
    press(on);
    EXPECT_EQ(alerttitle(scene), "大会開催中！");
    EXPECT_NE(scene->alertpopup()->currentalert().message().find("2026/12/31 23:59:59まで。\u3000※"),
              std::string::npos);
    pressalert(scene, true);
    EXPECT_TRUE(platform->called("rankersshowcompetition"));
    // The tournament starts without a life.
    Engine::sharedInstance()->user()->setProperty(Userproperty::livesfree, 0);
    platform->notestartcompetitiongame();
    EXPECT_TRUE(reaches("SceneLoadinggame"));
    EXPECT_EQ(Engine::sharedInstance()->user()->getProperty(Userproperty::livesfree), 0);
}

TEST_F(Titlescene, TheCountdownShowsTheTimeToTheNextFreeLife) {
    withservertime();
    Engine::sharedInstance()->setVisitedTitle();
    User* user = Engine::sharedInstance()->user();
    user->setProperty(Userproperty::livesfree, 2);
    // A life came 300.3 s ago: the next one is due in 299.7 s.
    user->masterSetLifeReceiveStamp(Nkdate(Nkourtime::sharedInstance()->dateReal().seconds() - 300.3));
    SceneTitle* scene = title();
    answerall(scene);
    run(1.1f);
    // The countdown is reached through the parent of the "livesfree" label, and all labels below
    // it are gathered because the one with the time is not looked up by name.
    Node* countdown = find<Label>(scene, "livesfree")->getParent();
    std::vector<std::string> texts;
    collect(countdown, [&texts](Node* node) {
        if (auto* label = dynamic_cast<Label*>(node)) texts.push_back(label->getString());
    });
    bool found = false;
    // After the 1.1 seconds 298.6 remain, which reads "04:58". The text from before the change is
    // accepted too, so the test does not hang on the exact moment of the update.
    for (const std::string& text : texts) found = found || text == "04:58" || text == "04:59";
    EXPECT_TRUE(found);
}

TEST_F(Titlescene, ButtonsLeadToTheirScenesOnce) {
    struct Case {
        const char* button;
        const char* scene;
    };
    const Case cases[] = {
        {"start", "ScenePrepare"}, {"gacha", "SceneGacha"},   {"collection", "SceneZukanmycoin"},
        {"stats", "SceneStats"},   {"credits", "SceneStaff"}, {"stamprally", "SceneStamprally1"},
    };
    for (const Case& c : cases) {
        // Each round builds a new title. The flag keeps the help question away, and the notices
        // that are left are declined so that the button can be pressed.
        Engine::sharedInstance()->setVisitedTitle();
        SceneTitle* scene = title();
        answerall(scene, false);
        press(find(scene, c.button));
        // A second tap while the fade runs starts nothing more.
        press(find(scene, c.button));
        run(0.6f);
        EXPECT_EQ(runningscene(), c.scene) << c.button;
    }
}

TEST_F(Titlescene, SettingsOpenAndCloseAndShopOpensTheCandyStore) {
    Engine::sharedInstance()->setVisitedTitle();
    SceneTitle* scene = title();
    answerall(scene, false);
    press(find(scene, "settings"));
    EXPECT_TRUE(scene->setuppopup()->isVisible());
    // The settings are closed by calling the scene directly, while the candy store below is closed
    // through its own button.
    scene->closingsetuppopup();
    EXPECT_FALSE(scene->setuppopup()->isVisible());
    press(find(scene, "shop"));
    EXPECT_TRUE(scene->purchasepopup(Masterscene::Popuptype::candy)->isVisible());
    press(find(scene->purchasepopup(Masterscene::Popuptype::candy), "close"));
    EXPECT_FALSE(scene->purchasepopup(Masterscene::Popuptype::candy)->isVisible());
    // Candies and lives have separate popups, chosen by Popuptype. The candy store is closed
    // before this press so that the button underneath can be reached.
    press(find(scene, "buylives"));
    EXPECT_TRUE(scene->purchasepopup(Masterscene::Popuptype::life)->isVisible());
}

TEST_F(Titlescene, TheBotAnswersTheNoticesAndStartsAPlayWithItemsItCanPay) {
    withservertime();
    User* user = Engine::sharedInstance()->user();
    user->setProperty(Userproperty::coins, 3000);
    // Nothing calls the bot after this: it acts on its own while frames run inside reaches. It has
    // to exist before the title is shown and to live until the end of the test.
    Playerbot bot;
    title(false, true);
    EXPECT_TRUE(reaches("ScenePrepare", 15));
    EXPECT_TRUE(Engine::sharedInstance()->visitedTitle());
    // The login bonus may have brought coins of its own.
    int coins = user->getProperty(Userproperty::coins);
    EXPECT_TRUE(reaches("SceneLoadinggame", 10));
    EXPECT_EQ(user->getProperty(Userproperty::livesfree), 4);
    // It paid for what it picked, and never more than it had.
    EXPECT_LT(user->getProperty(Userproperty::coins), coins);
    EXPECT_GE(user->getProperty(Userproperty::coins), 0);
}

TEST_F(Titlescene, WithoutALifeTheBotTradesACandyForOne) {
    Engine::sharedInstance()->setVisitedTitle();
    Engine::sharedInstance()->setVisitedPrepare();
    User* user = Engine::sharedInstance()->user();
    // With no free life the bot must get one before it can start. The candy turns into a paid life
    // and the start uses that life up, which is why the paid lives are back at 0 while the candies
    // are down to 9.
    user->setProperty(Userproperty::livesfree, 0);
    Playerbot bot;
    show<ScenePrepare>(ScenePrepare::createScene(Tinksession::Mode::Mode_normal, false), "ScenePrepare");
    EXPECT_TRUE(reaches("SceneLoadinggame", 20));
    EXPECT_EQ(user->getProperty(Userproperty::candies), 9);
    EXPECT_EQ(user->getProperty(Userproperty::livespaid), 0);
}

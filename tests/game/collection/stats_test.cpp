// The record sheet: world scores asked for whether signed in or not and filled when they
// arrive, the counts of coins and rallies, and the share of the sheet's top.
#include "game/collection/SceneStats.h"

#include <filesystem>

#include "Collectionworld.h"

using namespace kivo;

namespace {

// Opens the record sheet and reads its labels as text. Counts come from the user's record when the
// sheet is built, so tests set them up before open. World scores, the sign-in state and
// achievements can change later, and the notifications sent through the user or the engine have to
// update the sheet that is already open. Requests and shares are checked by the calls the test
// platform recorded.
class Stats : public Collectionworld {
protected:
    SceneStats* open() { return show<SceneStats>(SceneStats::createScene(), "SceneStats"); }
    static std::string text(Node* root, const std::string& name) {
        Label* label = find<Label>(root, name);
        // A missing label gives a text that matches no expected value, so the test reports a
        // mismatch instead of reading through a null pointer.
        return label ? label->getString() : "(none)";
    }
};

}  // namespace

TEST_F(Stats, NotSignedInTheWorldScoresWaitButAreAskedForAndFilledWhenTheyCome) {
    SceneStats* sheet = open();
    for (const char* name : {"myscore", "myrank", "topscore"}) EXPECT_EQ(text(sheet, name), "---") << name;
    EXPECT_FALSE(find(sheet, "ranking")->isVisible());
    EXPECT_TRUE(platform->called("getmyscorefromworldrankings 0"));
    EXPECT_TRUE(platform->called("gettopscorefromworldrankings 0"));

    user()->notetopworldscore("¥123,456");
    EXPECT_EQ(text(sheet, "topscore"), "¥123,456");
    // A score without a rank leaves the rank as it was, but shows it.
    find(sheet, "myrank")->setVisible(false);
    user()->noteuserworldscore(Leaderboardx_bestscore, "¥5,000", 5000, Nkvariable::none());
    EXPECT_EQ(text(sheet, "myscore"), "¥5,000");
    EXPECT_EQ(text(sheet, "myrank"), "---");
    EXPECT_TRUE(find(sheet, "myrank")->isVisible());
    // The score arrives already formatted and is shown as it is, while the rank arrives as plain
    // digits and the sheet adds the separator.
    user()->noteuserworldscore(Leaderboardx_bestscore, "¥6,000", 6000, Nkvariable::oftext("12345"));
    EXPECT_EQ(text(sheet, "myrank"), "12,345");

    // The flag alone changes nothing on the open sheet; the notification after it brings up the
    // ranking button.
    platform->authed = true;
    Engine::sharedInstance()->noteworldrankingauthenticationstateupdated();
    EXPECT_TRUE(find(sheet, "ranking")->isVisible());
    press(find(sheet, "ranking"));
    EXPECT_TRUE(platform->called("openworldrankings 0"));
}

TEST_F(Stats, TheCountsOfTheSheet) {
    // Stage 61 means that 60 stages are cleared, so the sheet must show 60/60 and not 61.
    user()->setProperty(Userproperty::stamprally1stage, 61);
    user()->setProperty(Userproperty::gamesplayed, 1234);
    user()->setProperty(Userproperty::totalscore, 9876543);
    user()->addcollectcoinindex(7, 2);
    // The pairs are a coin value and a count. The sheet adds the counts, 1000 + 500 = 1,500, and
    // not the worth of the coins.
    user()->addcoinclearcountsbyvalue({{1, 1000}, {500, 500}});
    platform->achievements[User::achievementidentifierforrally2mission(1)] = 2;
    SceneStats* sheet = open();
    EXPECT_EQ(text(sheet, "stamprally1"), "60/60");
    EXPECT_EQ(text(sheet, "stamprally2"), "1/30");
    EXPECT_EQ(text(sheet, "mycoins"), "3/94");
    EXPECT_EQ(text(sheet, "collectcoins"), "1/147");
    EXPECT_EQ(text(sheet, "gamesplayed"), "1,234");
    EXPECT_EQ(text(sheet, "coinscleared"), "1,500");
    EXPECT_EQ(text(sheet, "totalscore"), "9,876,543");
    // The sheet stays open here: the rally count goes from 1 to 2 through the notification alone.
    platform->achievements[User::achievementidentifierforrally2mission(2)] = 2;
    Engine::sharedInstance()->noteachievementsloaded();
    EXPECT_EQ(text(sheet, "stamprally2"), "2/30");
}

TEST_F(Stats, SharingWritesThePictureSharesItAndMeetsItsMission) {
    SceneStats* sheet = open();
    press(find(sheet, "share"));
    ASSERT_EQ(alerttitle(sheet), "シェアしますか？");
    pressalert(sheet, false);
    EXPECT_FALSE(sheet->alertpopup()->isVisible());
    // Declining must leave the mission unmet, at 1; it turns to 2 only after the share below.
    EXPECT_EQ(user()->getCompletedStamprally2mission(29), 1);

    press(find(sheet, "share"));
    pressalert(sheet, true);
    std::string path = kivo::FileUtils::getInstance()->getWritablePath() + "tempshare.png";
    EXPECT_TRUE(std::filesystem::exists(path));
    // The whole call is compared: the message, the picture's path and the app's link, with a space
    // between them.
    EXPECT_TRUE(platform->called(
        "share ワタシの\"ティンクティンク\"成績表！ もっと良い成績の人はいるかな？ #トッベルティンクティンク " + path +
        " " + platform->linkofthisapp()));
    EXPECT_EQ(user()->getCompletedStamprally2mission(29), 2);
    EXPECT_TRUE(find(sheet, "back")->isVisible()) << "the hidden button is back after the picture";
}

// The result scene headless: the receipt's sections and figures, the best-score stamp and the
// follow-up chain of alerts, the share image, the printing and dragging, and the ways out.
#include "game/scenes/SceneResultofgame.h"

#include <fstream>
#include <functional>

#include "../Gametestsupport.h"
#include "game/promo/NkpromoLayer.h"
#include "game/util/Nkkivohelper.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Scene.h"
#include "kivo/ui/Button.h"

using namespace kivo;

namespace {

// Score and final score are the same number, and the coins are a hundredth of it in whole numbers:
// 1200 gives 12 coins. Both coin levels are 1, so no level-up presentation comes between a test
// and the alert it looks for. Figures not set here keep the defaults of Resultofgame.
Resultofgame resultwith(int finalscore, int reportstatus) {
    Resultofgame result;
    result.setfigure(Resultfigure::score, finalscore);
    result.setfigure(Resultfigure::finalscore, finalscore);
    result.setfigure(Resultfigure::coinsearned, finalscore / 100);
    result.setfigure(Resultfigure::coinstotal, finalscore / 100);
    result.reportstatus = reportstatus;
    result.mycoinlevelbefore = 1;
    result.mycoinlevelafter = 1;
    return result;
}

// A node is visited before its children, and children in list order, so the order of anything
// gathered here is the order in the tree; pressalert depends on that. The loop walks the live
// child list, so the visitor must not add or remove nodes.
void collect(Node* node, const std::function<void(Node*)>& visit) {
    visit(node);
    for (const RefPtr<Node>& child : node->getChildren()) collect(child, visit);
}

// Visibility is not looked at: the text of a hidden label is listed too.
std::vector<std::string> texts(Node* root) {
    std::vector<std::string> found;
    collect(root, [&found](Node* node) {
        if (auto* label = dynamic_cast<Label*>(node)) found.push_back(label->getString());
    });
    return found;
}

// The whole string must match, so "77" is not found inside a longer figure such as "1,770".
bool has(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

class Resultscene : public Gameworld {
protected:
    // The first call in a test starts the director and later calls replace the running scene. The
    // step of zero length lets the director take up the new scene without any time passing, so a
    // test sees the receipt before the printing has moved it. The scene is then fetched through
    // running(), since createScene only hands back the outer Scene.
    SceneResultofgame* show(const Resultofgame& result) {
        RefPtr<Scene> scene = SceneResultofgame::createScene(result);
        EXPECT_TRUE(scene);
        Director* director = Director::getInstance();
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        director->step(0);
        return SceneResultofgame::running();
    }
    // Half the content size is a point in the node's own coordinates, (40, 20) for a node of 80 by
    // 40. It has to be converted because taps are given in world coordinates.
    static Vec2 middle(Node* node) {
        Size size = node->getContentSize();
        return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    }
    // Presses the shown alert's ok (first) or cancel button as a finger would.
    void pressalert(SceneResultofgame* scene, bool ok) {
        // With a single button, front and back are the same, so either answer presses it. The
        // assertion below returns from this helper alone; the calling test carries on.
        std::vector<Button*> buttons;
        collect(scene->alertpopup()->container(), [&buttons](Node* node) {
            if (auto* button = dynamic_cast<Button*>(node)) buttons.push_back(button);
        });
        ASSERT_FALSE(buttons.empty());
        tap(middle(ok ? buttons.front() : buttons.back()));
    }
    // A hidden popup gives an empty title, so comparing with "" checks that no alert is up, even
    // if an answered alert is still stored in the popup.
    static std::string alerttitle(SceneResultofgame* scene) {
        return scene->alertpopup()->isVisible() ? scene->alertpopup()->currentalert().title() : "";
    }
};

// The stage's sheets stay loaded behind the receipt until the stage has gone; then they go, the
// receipt's own stay, and the stage loads them again for the next game.
TEST_F(Resultscene, TheStagesPicturesGoOnceTheReceiptIsShown) {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    ASSERT_TRUE(frames->addSpriteFramesWithFile("res/game/game.plist"));
    ASSERT_TRUE(frames->addSpriteFramesWithFile("res/coin/coin.plist"));
    // This only looks the picture up under its key and does not load it, so the question itself
    // cannot bring a released picture back.
    auto loaded = [](const std::string& file) {
        return TextureCache::getInstance()->getTextureForKey(file) != nullptr;
    };
    ASSERT_TRUE(loaded("res/game/game.png"));
    SceneResultofgame* scene = show(resultwith(1200, 0));
    ASSERT_TRUE(scene);
    // Ten frames are about 0.17 s. The sheets need not be gone at the moment the receipt appears,
    // only shortly after.
    for (int i = 0; i < 10; ++i) Director::getInstance()->step(1.0f / 60);
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("res/game/game.plist"));
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("res/coin/coin.plist"));
    EXPECT_FALSE(loaded("res/game/game.png"));
    EXPECT_FALSE(loaded("res/coin/coin.png"));
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded("res/resultofgame/resultofgame.plist"));
    EXPECT_TRUE(loaded("res/resultofgame/resultofgame.png"));
}

TEST_F(Resultscene, ANewBestGetsTheStampTheSoundAndFromThirtyFiveThousandTheSharePrompt) {
    // The three rows separate the two conditions. Status 4 brings the stamp at either score, while
    // status 3 withholds it even at 40000; the prompt needs both the status and the score, so
    // 30000 with status 4 has a stamp but no prompt.
    const struct {
        int finalscore;
        int reportstatus;
        bool stamp, prompt;
    } cases[] = {{40000, 4, true, true}, {30000, 4, true, false}, {40000, 3, false, false}};
    for (const auto& c : cases) {
        // The reset comes first in each round because it discards the user's state: the rally
        // property has to be set again after it, on a freshly fetched user.
        Engine::resetfortesting();
        // Stage 1's mission is not judged here: the rally is finished.
        Engine::sharedInstance()->user()->setProperty(Userproperty::stamprally1stage, 61);
        // Recorded sounds pile up over the rounds. Without clearing them, the "hiscore1.ogg" of
        // the first rounds would still be found in the third, which expects none. It is done
        // before show so that sounds started by the scene's own set-up count.
        AudioEngine::getInstance()->clearRecordedCalls();
        SceneResultofgame* scene = show(resultwith(c.finalscore, c.reportstatus));
        EXPECT_EQ(scene->highscorestamp() != nullptr, c.stamp) << c.finalscore;
        EXPECT_EQ(alerttitle(scene), c.prompt ? "シェアしますか？" : "") << c.finalscore;
        // The time allows half a second of waiting, the way to the bottom position at 350 units a
        // second, the way back at 525, and one second to spare. A bottom of 1050 would give 0.5 +
        // 3 + 2 + 1 = 6.5 s. In the first round the share prompt stays open meanwhile, so the
        // printing must not wait for an answer.
        run(0.5f + scene->bottomyforreceipt() * (1 / 350.0f + 1 / 525.0f) + 1);
        EXPECT_TRUE(played("paper.ogg"));
        EXPECT_EQ(played("hiscore1.ogg"), c.stamp) << c.finalscore;
        EXPECT_FLOAT_EQ(scene->receipt()->getPosition().y, SceneResultofgame::topyforreceipt());
    }
}

TEST_F(Resultscene, SharingWritesTheScoreBlockAsAPngAndHandsItToThePlatform) {
    Engine::sharedInstance()->user()->setProperty(Userproperty::stamprally1stage, 61);
    SceneResultofgame* scene = show(resultwith(50000, 4));
    ASSERT_EQ(alerttitle(scene), "シェアしますか？");
    pressalert(scene, true);
    std::string path = (datadir / "tempshare.png").string();
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "written in the writable directory";
    char signature[8] = {};
    file.read(signature, 8);
    // A PNG file begins with a byte that is not a letter, followed by "PNG", so the comparison
    // starts at the second byte.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    std::string expected =
        "share \"ティンクティンク\"自己ベスト更新！ 私に勝てる人探しています！ #トッベルティンクティンク " + path;
    bool shared = false;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test: whatever the platform call carries after the path is ignored.
    for (const std::string& call : platform->calls) shared = shared || call.rfind(expected, 0) == 0;
    EXPECT_TRUE(shared);
    for (const auto& entry : std::filesystem::directory_iterator(datadir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << "no temporary left";
    }
}

TEST_F(Resultscene, TheReceiptShowsEveryFigureOfItsSections) {
    Resultofgame result = resultwith(0, 0);
    // The figures add up: 12345 + 2500 - 300 - 1000 = 13545. Note the signs: the split penalty is
    // stored as a positive number and the shuffle penalty as a negative one, yet both are expected
    // on the receipt with a minus.
    const std::pair<Resultfigure, int> figures[] = {
        {Resultfigure::score, 12345}, {Resultfigure::lastbonusscore, 2500},  {Resultfigure::splitpenalty, 300},
        {Resultfigure::shuffles, 2},  {Resultfigure::shufflepenalty, -1000}, {Resultfigure::finalscore, 13545},
        {Resultfigure::xpgained, 77}, {Resultfigure::xpgainedwithitems, 77}, {Resultfigure::totalscoreadded, 1354},
    };
    for (const auto& [key, value] : figures) result.setfigure(key, value);
    result.reverseconversionsused = 3;
    SceneResultofgame* scene = show(result);
    std::vector<std::string> shown = texts(scene->receipt());
    // "3回" comes from the reverse conversions and "2回" from the shuffles. Thousands are separated
    // by commas, and only the final score carries the yen sign here.
    for (const char* text : {"12,345", "2,500", "3回", "-300", "2回", "-1,000", "¥13,545", "77", "1,354", "Lv.1"}) {
        EXPECT_TRUE(has(shown, text)) << text;
    }
    EXPECT_FALSE(scene->highscorestamp());
    // Without items there is no item section; without a last bonus no last-bonus row.
    Resultofgame plain = resultwith(5000, 0);
    scene = show(plain);
    run(1);
    // The scene is asked for again after the second has run, so that the receipt being read
    // belongs to the scene then on show.
    scene = SceneResultofgame::running();
    EXPECT_FALSE(has(texts(scene->receipt()), "0回"));
}

TEST_F(Resultscene, ALevelUpShowsItsPresentationFirstThenTheStageAlert) {
    User* user = Engine::sharedInstance()->user();
    user->setProperty(Userproperty::stamprally1stage, 1);
    Resultofgame result = resultwith(100000, 0);
    result.mycoinlevelbefore = 4;
    result.mycoinlevelafter = 6;
    // The expectation is taken from the engine's own rule and not written down, so the test holds
    // whether or not this result passes mission 1. It is worked out before the scene exists, so
    // the scene cannot influence it.
    bool clears = Engine::wouldcompletecurrentstamprallymissionwithresultofgame(result, 1);
    SceneResultofgame* scene = show(result);
    EXPECT_EQ(alerttitle(scene), "レベルアップ！");
    std::vector<std::string> shown = texts(scene->receipt());
    EXPECT_TRUE(has(shown, "Lv.4"));
    EXPECT_TRUE(has(shown, "Lv.6"));
    ASSERT_TRUE(scene->levelbadge());
    EXPECT_TRUE(scene->levelbadge()->getActionByTag(Nkkivohelper::tagblink())) << "the level-up badge blinks";
    // Answering the level-up is what brings the next alert of the chain; the stage alert appears
    // only if the mission was completed.
    pressalert(scene, true);
    EXPECT_EQ(alerttitle(scene), clears ? "スタンプラリー(1)" : "");
    EXPECT_EQ(scene->stagemission().status, clears ? 1 : 0);
}

TEST_F(Resultscene, ATopLevelMycoinShowsTheMaxBadgeAndEmptyBars) {
    User* user = Engine::sharedInstance()->user();
    int top = User::maxlevelformycoin(user->mycoin());
    // The user and the result must agree on the top level. Equal levels before and after also mean
    // there was no level-up, which is why the badge is there but does not blink.
    user->setmycoinlevel(user->mycoin(), top);
    Resultofgame result = resultwith(1000, 0);
    result.mycoinlevelbefore = result.mycoinlevelafter = top;
    result.setfigure(Resultfigure::xpgained, 50);
    result.setfigure(Resultfigure::xpcurrentlevel, 9000);
    result.setfigure(Resultfigure::xpafter, 9050);
    SceneResultofgame* scene = show(result);
    ASSERT_TRUE(scene->levelbadge());
    EXPECT_FALSE(scene->levelbadge()->getActionByTag(Nkkivohelper::tagblink()));
    EXPECT_EQ(scene->xpbarscales(), (std::pair<float, float>{0, 0}));

    // Below the top the bars show each share of the level.
    result = resultwith(1000, 0);
    // The level runs from 100 to 300, so its span is 200. The first bar shows the state after the
    // game, (250 - 100) / 200 = 0.75, and the second the state before it, (150 - 100) / 200 =
    // 0.25.
    result.setfigure(Resultfigure::xpcurrentlevel, 100);
    result.setfigure(Resultfigure::xpnextlevel, 300);
    result.setfigure(Resultfigure::xpbefore, 150);
    result.setfigure(Resultfigure::xpafter, 250);
    // The user is taken down from the top level as well, to match the level 1 in the new result.
    user->setmycoinlevel(user->mycoin(), 1);
    scene = show(result);
    run(1);
    scene = SceneResultofgame::running();
    EXPECT_FLOAT_EQ(scene->xpbarscales().first, 0.75f);
    EXPECT_FLOAT_EQ(scene->xpbarscales().second, 0.25f);
}

TEST_F(Resultscene, DraggingDuringThePrintingStopsThePaperAndTheRest) {
    SceneResultofgame* scene = show(resultwith(40000, 4));
    // A score of 40000 with status 4 raises the share prompt, which is declined first so that the
    // drag reaches the receipt.
    if (scene->alertpopup()->isVisible()) pressalert(scene, false);
    run(0.6f);
    ASSERT_NE(scene->papersound(), 0u) << "printing";
    Vec2 at(160, 300);
    // The three touches share the id 5 so that they form one finger's drag, 30 units upwards. No
    // frame runs between them and the check of the paper sound, so the sound has to stop at once.
    Director::getInstance()->injectTouchBegan(5, at);
    Director::getInstance()->injectTouchMoved(5, at + Vec2(0, 30));
    Director::getInstance()->injectTouchEnded(5, at + Vec2(0, 30));
    EXPECT_EQ(scene->papersound(), 0u);
    float y = scene->receipt()->getPosition().y;
    EXPECT_GE(y, SceneResultofgame::topyforreceipt()) << "a drag keeps the top between its limits";
    AudioEngine::getInstance()->clearRecordedCalls();
    // Fifteen seconds leave ample time for the printing to finish had it gone on. The sounds were
    // cleared after the drag, so any stamp sound found now would have come later.
    run(15);
    EXPECT_FLOAT_EQ(scene->receipt()->getPosition().y, y) << "the printing stopped";
    EXPECT_FALSE(played("hiscore1.ogg"));
    EXPECT_FALSE(scene->swipehint()->getActionByTag(Nkkivohelper::tagblink()));
}

TEST_F(Resultscene, TheReceiptMovesOnlyBetweenItsLimits) {
    SceneResultofgame* scene = show(resultwith(1000, 0));
    // The printing moves the receipt by itself, so it has to be over before single moves can be
    // measured.
    run(15);
    float bottom = scene->bottomyforreceipt();
    // The moves build on each other: -50 is held at the upper limit of 400, +100 leads from there
    // to 500, and the two huge ones end at the limits. For a receipt whose bottom position is
    // below an expected value, the bottom position is what counts.
    const struct { float dy, expected; } moves[] = {{-50, 400}, {100, 500}, {1e6f, bottom}, {-1e6f, 400}};
    for (const auto& m : moves) {
        scene->movereceipt(m.dy, false);
        EXPECT_FLOAT_EQ(scene->receipt()->getPosition().y, std::min(m.expected, bottom)) << m.dy;
    }
}

TEST_F(Resultscene, ATournamentGameHasNoRetryAndCentresTheTitleButton) {
    Resultofgame result = resultwith(1000, 0);
    result.tournament = true;
    SceneResultofgame* scene = show(result);
    EXPECT_FALSE(scene->retrybutton()->isVisible());
    // 160 is the middle of a screen 320 wide. With the retry button present the two stand side by
    // side at 79 and 239.
    EXPECT_FLOAT_EQ(scene->titlebutton()->getPosition().x, 160);
    EXPECT_FALSE(scene->previewbutton()->isVisible());
    result.tournament = false;
    scene = show(result);
    run(1);
    scene = SceneResultofgame::running();
    EXPECT_FLOAT_EQ(scene->titlebutton()->getPosition().x, 79);
    EXPECT_FLOAT_EQ(scene->retrybutton()->getPosition().x, 239);
}

TEST_F(Resultscene, EveryThirdTitlePressShowsAnInterstitialWhenThePromotionSaysThree) {
    Nkpromoclientx::createwithoutrequestfortesting()->applyreply(200, R"({"variables": {"showinterstitial": "3"}})");
    int interstitials = 0;
    for (int game = 1; game <= 4; ++game) {
        show(resultwith(1000, 0));
        run(1);
        SceneResultofgame* scene = SceneResultofgame::running();
        ASSERT_TRUE(scene);
        tap(middle(scene->titlebutton()));
        run(1);
        // The platform's list of calls is never cleared here, so the total is counted afresh each
        // round. It becomes 1 in the third game and must still be 1 in the fourth. The counter
        // goes 1, 2, 3, starts over with the advertisement, and stands at 1 after the fourth game.
        interstitials = 0;
        for (const std::string& call : platform->calls) interstitials += call == "showInterstitialAd 2";
        EXPECT_EQ(interstitials, game >= 3 ? 1 : 0) << "game " << game;
        EXPECT_EQ(Director::getInstance()->getRunningScene()->getName(), "SceneTitle");
    }
    EXPECT_EQ(Engine::sharedInstance()->interstitialcounter(), 1) << "the count restarted";
}

}  // namespace

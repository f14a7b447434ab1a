// The play's flow on a real stage, headless: the clock's red last seconds, score milestones, the
// last bonus, the pause and the way to the title, the extended-time offer, the mascot's absence
// on short screens, and whole plays from the loading scene to one receipt.
#include <functional>

#include "Stagefixture.h"
#include "game/bot/Playerbot.h"
#include "game/scenes/SceneLoadinggame.h"
#include "game/scenes/SceneResultofgame.h"
#include "game/shop/Purchasepopupbase.h"
#include "game/stage/Chainrules.h"
#include "game/stage/LightEffect.h"
#include "game/stage/Mycoin.h"
#include "game/util/Appsettings.h"
#include "kivo/scene/ClippingNode.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Scene.h"
#include "kivo/ui/Button.h"

using namespace kivo;

namespace {

// Visits a node before its children, and the children in their stored order, so the results come
// in tree order; pressalert() relies on this to tell the first button from the second. The visitor
// must not add or remove children during the walk.
void collect(Node* node, const std::function<void(Node*)>& visit) {
    visit(node);
    for (const RefPtr<Node>& child : node->getChildren()) collect(child, visit);
}

class Flow : public Stagefixture {
protected:
    Tinksession::State state() const { return stage->session().state(); }
    float remaining() const { return stage->session().currentremainingsecondsvisual(); }
    // One frame long enough to leave `seconds` on the clock.
    void runclockto(float seconds) { Director::getInstance()->step(remaining() - seconds); }
    static Vec2 middle(Node* node) {
        Size size = node->getContentSize();
        return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    }
    // Empty while the popup is hidden, so the title of an alert that was already answered is not
    // taken for a current one.
    std::string alerttitle() const {
        return stage->alertpopup()->isVisible() ? stage->alertpopup()->currentalert().title() : "";
    }
    // Presses the shown alert's ok (first) or cancel button as a finger would.
    void pressalert(bool ok) {
        std::vector<Button*> buttons;
        collect(stage->alertpopup()->container(), [&buttons](Node* node) {
            if (auto* button = dynamic_cast<Button*>(node)) buttons.push_back(button);
        });
        // Only alerts with two buttons can be answered this way. Which answer `true` stands for
        // depends on the alert: it picks the first button, and in the question about leaving for
        // the title that one is the cancel.
        ASSERT_EQ(buttons.size(), 2u);
        tap(middle(ok ? buttons.front() : buttons.back()));
    }
    // Runs frames until the session is in `wanted` (at most `seconds`).
    void rununtil(Tinksession::State wanted, float seconds) {
        // SceneGame::running() is tested before state(), which reads through `stage` and must not
        // be called once the stage is gone. Running out of time is not reported, so a caller has
        // to check the state for itself.
        for (float t = 0; t < seconds && SceneGame::running() && state() != wanted; t += 1.0f / 60) run(1.0f / 60);
    }
    // Gives the latest volume of the kind among the recorded calls, or -1 if there was none. Minus
    // one is no real volume, so a call that never came cannot pass for silence.
    static float lastvolume(AudioCall::Kind kind) {
        float volume = -1;
        for (const AudioCall& call : AudioEngine::getInstance()->getRecordedCalls()) {
            if (call.kind == kind) volume = call.volume;
        }
        return volume;
    }
};

TEST_F(Flow, TheClockTurnsRedAtFourSecondsAndCountsAloudFromThree) {
    startstage();
    // The cases run from more time to less, as the clock only goes down. They pin both edges: at
    // exactly 4.00 the digits are red and the big 4 shows without a sound, while at 3.99 the big
    // figure is already 3, rounded down, and the voice begins.
    const struct {
        float left;
        const char* shown;
        const char* font;
        const char* big;  // "" when the big countdown is hidden
        const char* sound;
    } cases[] = {
        {4.5f, "4.50", "fonts/time.fnt", "", nullptr},
        {4.0f, "4.00", "fonts/timered.fnt", "4", nullptr},
        {3.99f, "3.99", "fonts/timered.fnt", "3", "count3.ogg"},
    };
    for (const auto& c : cases) {
        // Drops the sounds of the case before, so that played() speaks only of this step.
        AudioEngine::getInstance()->clearRecordedCalls();
        runclockto(c.left);
        EXPECT_EQ(stage->clocklabel()->getString(), c.shown);
        EXPECT_EQ(stage->clocklabel()->getFontFile(), c.font) << c.shown;
        Label* big = stage->bigcountdownlabel();
        EXPECT_EQ(big->isVisible() ? big->getString() : "", c.big) << c.shown;
        for (const char* count : {"count3.ogg", "count2.ogg", "count1.ogg"}) {
            // All three counts are checked in each case, so a wrong or additional voice fails too.
            // The null test comes first because a std::string must not be built from a null
            // pointer.
            EXPECT_EQ(played(count), c.sound && std::string(c.sound) == count) << c.shown << " " << count;
        }
    }
}

TEST_F(Flow, AScoreJumpVoicesOneMilestonePerScoreChange) {
    startstage();
    clearstage();
    // The session is the stage's own; its score grows only through the stage's cash-ins.
    auto addscore = [this](int amount) {
        AudioEngine::getInstance()->clearRecordedCalls();
        // The stage hands out its session as const, and the cast lets the test raise the score
        // without playing chains. The stage still reacts as it does in play, which is what the
        // sounds and the score label show.
        const_cast<Tinksession&>(stage->session()).addScore(amount);
        return playedeffects();
    };
    EXPECT_TRUE(addscore(15000).empty());
    // The jump from 15,000 to 45,000 passes three milestones but voices only the first. The other
    // two wait for later score changes, however small: 45,001 brings the second and 45,002 the
    // third, while 45,003 finds nothing left to voice.
    EXPECT_EQ(addscore(30000), std::vector<std::string>{"score-tob_happy0.ogg"});
    EXPECT_EQ(stage->scorelabel()->getString(), "¥45,000");
    EXPECT_EQ(addscore(1), std::vector<std::string>{"score-yattane1.ogg"});
    EXPECT_EQ(addscore(1), std::vector<std::string>{"score-tob_happy0.ogg"});
    EXPECT_TRUE(addscore(1).empty()) << "50,000 is not reached";
}

TEST_F(Flow, ALastBonusOnASingleFiveHundredAddsTwoThousandFiveHundredAndIsLucky) {
    startstage();
    clearstage();
    Size size = stage->stagenode()->getContentSize();
    // One 500 is the coin to be cashed in and the 10 is there to be left alone. The other two are
    // special coins, which should light up during the tour without being cashed in by it.
    stage->addonecoinofvalue(500, Vec2(size.width / 2, 80));
    stage->addonecoinofvalue(10, Vec2(size.width / 2 - 60, 160));
    Streakcoin* collector = stage->addonecoinofvalue(-1, Vec2(size.width / 2 + 60, 160));
    // Held by a reference of the test's own, so it can still be asked about its picture after the
    // tour, whatever the stage has done with it.
    RefPtr<Mycoin> mycoin = Mycoin::create(Engine::sharedInstance()->user()->mycoin(), 1, stage->lights(), false);
    mycoin->setTag(SceneGame::Stagetype::Stagetype_mycoin);
    stage->addcointostage(mycoin, Vec2(size.width / 2 + 60, 240), 1, 1);
    // Out of time in one frame; no extended time is bought.
    Director::getInstance()->step(80);
    // Whether extended time is offered depends on a draw, so the loop declines the offer if it
    // comes and simply runs on if it does not. The comparison relies on the states being declared
    // in the order of play.
    for (int frame = 0; frame < 600 && state() < Tinksession::State::State_lastbonus; ++frame) {
        if (alerttitle() == "延長戦") pressalert(false);
        run(1.0f / 60);
    }
    ASSERT_EQ(state(), Tinksession::State::State_lastbonus);
    EXPECT_TRUE(played("omake0.ogg"));
    EXPECT_TRUE(stage->lastbonuspicture()->isVisible());
    // The tour's light: small, bright, held low over the coins; the special coins lit too.
    ASSERT_FALSE(stage->lights().empty());
    run(1.0f / 60);
    // The light sits at height 10 during the tour and at 100 afterwards; the later check shows
    // that it was put back.
    EXPECT_FLOAT_EQ(stage->lights().front()->getLightPos().z, 10);
    EXPECT_TRUE(stage->lightfollower()->isVisible());
    EXPECT_TRUE(collector->showslitpicture());
    EXPECT_TRUE(mycoin->showslitpicture());
    AudioEngine::getInstance()->clearRecordedCalls();
    int scorebefore = stage->session().score();
    // Twenty stops of a quarter second make 5 seconds; with 0.5, 1.9 and a margin of 0.1 that is
    // 7.5 seconds in all. If one of the stage's timings changes, this sum has to change with it.
    run(20 * 0.25f + 0.5f + 1.9f + 0.1f);  // the tour, the picture's way back and the wait
    EXPECT_TRUE(played("doon.ogg"));
    EXPECT_FLOAT_EQ(stage->lights().front()->getLightPos().z, 100) << "back at the default place";
    EXPECT_FALSE(collector->showslitpicture());
    EXPECT_FALSE(mycoin->showslitpicture());
    EXPECT_EQ(coinsbyvalue()[500], 0) << "every coin of the value is cashed in";
    EXPECT_EQ(coinsbyvalue()[10], 1);
    // The bonus is five times the coin's value, 5 x 500 = 2500. It is kept as a figure of its own
    // in the result, and the session's running score stays as it was before the tour.
    EXPECT_EQ(stage->session().result().figure(Resultfigure::lastbonusscore), 2500);
    EXPECT_EQ(stage->session().score(), scorebefore);
    run(1.05f);
    EXPECT_TRUE(played("lucky.ogg"));
    // The wait ends as soon as the session has ended; the further second lets the result scene
    // take over. That scene must show the same bonus, so the figure has survived the change of
    // scenes.
    rununtil(Tinksession::State::State_ended, 4);
    run(1);
    ASSERT_TRUE(SceneResultofgame::running());
    EXPECT_EQ(SceneResultofgame::running()->result().figure(Resultfigure::lastbonusscore), 2500);
}

TEST_F(Flow, PausingStopsThePlayInPlayAndDoesNothingInTimeUp) {
    {
        // Saved before the stage is built, so that the stage starts with these volumes. The two
        // differ so that a mix-up of music and effects would show.
        Nksettings stored;
        stored.setvolume(80);
        stored.setbgmvolume(40);
        stored.save();
    }
    startstage();
    AudioEngine::getInstance()->clearRecordedCalls();
    tap(middle(stage->pausebutton()));
    EXPECT_TRUE(stage->istinkpaused());
    EXPECT_TRUE(stage->pausepopup()->isVisible());
    EXPECT_FALSE(stage->isgameinterfaceon());
    EXPECT_FALSE(stage->isphysicsrunning());
    // Pausing takes both volumes down to a quarter: 0.8 becomes 0.2 for the effects and 0.4
    // becomes 0.1 for the music. Going on restores the stored volume and not the lowered one.
    EXPECT_FLOAT_EQ(lastvolume(AudioCall::Kind::EffectsVolume), 0.2f);
    EXPECT_FLOAT_EQ(lastvolume(AudioCall::Kind::MusicVolume), 0.1f);
    float left = remaining();
    // Two seconds of frames during the pause; the clock must not lose any of them.
    run(2);
    EXPECT_FLOAT_EQ(remaining(), left) << "the clock stands still";
    tap(middle(stage->pausepopup()->gamebutton()));
    EXPECT_FALSE(stage->istinkpaused());
    EXPECT_FALSE(stage->pausepopup()->isVisible());
    EXPECT_FLOAT_EQ(lastvolume(AudioCall::Kind::EffectsVolume), 0.8f);

    Director::getInstance()->step(80);
    ASSERT_EQ(state(), Tinksession::State::State_timesup);
    // Calls the toggle directly instead of tapping the button, so it is the toggle itself that
    // must refuse once time is up. The time-up picture stays as the sign that the ending was not
    // disturbed.
    stage->toggletinkpause();
    EXPECT_FALSE(stage->istinkpaused());
    EXPECT_FALSE(stage->pausepopup()->isVisible());
    EXPECT_TRUE(stage->timeuppicture()->isVisible());
}

TEST_F(Flow, TheWayToTheTitleAsksFirstAndPaysNothing) {
    User* user = Engine::sharedInstance()->user();
    // Taken before the stage exists, so the comparison at the end covers the whole play, including
    // its start.
    int coins = user->getProperty(Userproperty::coins), games = user->getProperty(Userproperty::gamesplayed);
    startstage();
    tap(middle(stage->pausebutton()));
    tap(middle(stage->pausepopup()->titlebutton()));
    EXPECT_EQ(alerttitle(), "タイトルに戻りますか？");
    pressalert(true);  // "取り消し"
    // Cancelling closes the question only. The play stays paused with the pause popup open, and it
    // is still the same stage.
    EXPECT_EQ(alerttitle(), "");
    EXPECT_TRUE(stage->istinkpaused());
    EXPECT_TRUE(stage->pausepopup()->isVisible());
    EXPECT_EQ(SceneGame::running(), stage);

    tap(middle(stage->pausepopup()->titlebutton()));
    pressalert(false);  // "タイトルに戻る"
    EXPECT_TRUE(played("gotitle.ogg"));
    // Leaves time for the change of scenes. After it there is no running stage, and neither the
    // coins nor the count of games has moved: a play given up is not settled like a finished one.
    run(1.5f);
    EXPECT_EQ(SceneGame::running(), nullptr);
    EXPECT_EQ(Director::getInstance()->getRunningScene()->getName(), "SceneTitle");
    EXPECT_EQ(user->getProperty(Userproperty::coins), coins);
    EXPECT_EQ(user->getProperty(Userproperty::gamesplayed), games);
}

// The display listens to the profile and a listener of the scene's to the platform side's
// advert answers: both leave with the stage, or the next change would reach a freed object
// (the sanitizer build catches it).
TEST_F(Flow, AStageThatIsGoneHearsNeitherTheProfileNorTheAdvertAnswer) {
    startstage();
    // This reference keeps the popup alive after its stage, so its parent can still be asked for.
    // A null parent then proves that the tree above it was really torn down and is not just out of
    // sight.
    RefPtr<Gamepausepopup> popup = stage->pausepopup();
    ASSERT_NE(popup, nullptr);
    Director::getInstance()->replaceScene(Scene::create());
    run(1.0f / 60);
    run(1.0f / 60);
    ASSERT_EQ(SceneGame::running(), nullptr);
    ASSERT_EQ(popup->getParent(), nullptr) << "the stage and its canvas are gone";
    User* user = Engine::sharedInstance()->user();
    // Each of these changes would call a listener that had stayed behind. The proof is that
    // nothing is reached after the stage is gone; the final check only confirms that the profile
    // itself still took the values.
    user->setProperty(Userproperty::coins, user->getProperty(Userproperty::coins) + 1);
    user->setProperty(Userproperty::candies, 3);
    user->setProperty(Userproperty::livesfree, 2);
    Adnativeresult answer;
    answer.tag = 1;
    Nkosplugin::sharedInstance()->noteadnativeresult(answer);
    EXPECT_EQ(user->getProperty(Userproperty::candies), 3);
}

TEST_F(Flow, WithTooFewCandiesTheOfferAsksToBuyAndAgainUntilDeclined) {
    User* user = Engine::sharedInstance()->user();
    // The offer costs three candies, so two is the largest balance that still falls short.
    user->setProperty(Userproperty::candies, 2);
    startstage();
    // Every draw 0: the offer is made.
    Nkrandom::setsourcefortesting([] { return 0u; });
    Director::getInstance()->step(80);
    rununtil(Tinksession::State::State_askingforextendedtime, 3);
    // Must stop the test on failure, since the presses that follow only make sense with this alert
    // open.
    ASSERT_EQ(alerttitle(), "延長戦");
    EXPECT_EQ(stage->alertpopup()->currentalert().message(),
              "3キャンディで10秒間の延長戦に突入することができます。延長戦に突入しますか？");
    pressalert(true);
    ASSERT_EQ(alerttitle(), "キャンディ不足");
    EXPECT_EQ(stage->alertpopup()->currentalert().message(),
              "キャンディがないので延長戦に入れません。キャンディを購入しますか？");
    pressalert(true);  // "購入する"
    Purchasepopupbase* shop = stage->purchasepopup(Masterscene::Popuptype::candy);
    ASSERT_TRUE(shop);
    EXPECT_TRUE(shop->isVisible());
    // Closes the shop through the stage's own handler, which is where it decides what to ask next.
    // The candies are still too few, so the player is back at the shortage alert and not dropped
    // out of the offer.
    stage->closingpurchasepopup(shop);  // closed without buying: asked to buy again
    EXPECT_EQ(alerttitle(), "キャンディ不足");
    pressalert(false);  // "購入しない": the offer again
    EXPECT_EQ(alerttitle(), "延長戦");
    EXPECT_EQ(state(), Tinksession::State::State_askingforextendedtime);
    pressalert(false);  // "いいえ"
    run(0.3f);
    // Compared with "at least" because the play may already have moved past the last bonus within
    // the 0.3 seconds. It relies on the order in which the states are declared.
    EXPECT_GE(state(), Tinksession::State::State_lastbonus) << "declined: on to the last bonus";
    EXPECT_EQ(user->getProperty(Userproperty::candies), 2);
}

TEST_F(Flow, CandiesBoughtWhileTheOfferWaitsPayForItOnce) {
    User* user = Engine::sharedInstance()->user();
    user->setProperty(Userproperty::candies, 0);
    startstage();
    Nkrandom::setsourcefortesting([] { return 0u; });
    Director::getInstance()->step(80);
    rununtil(Tinksession::State::State_askingforextendedtime, 3);
    // The first press accepts the offer, which with no candies leads to the shortage alert; the
    // second accepts buying and opens the shop.
    pressalert(true);
    pressalert(true);  // "購入する"
    Purchasepopupbase* shop = stage->purchasepopup(Masterscene::Popuptype::candy);
    ASSERT_TRUE(shop);
    user->setProperty(Userproperty::candies, 24);  // the store's answer: a pack of 24
    // With 24 candies in the profile, closing the shop pays for the offer at once, without asking
    // again: 24 - 3 = 21. The second close must change nothing; paying twice would leave 18
    // candies and count two purchases.
    stage->closingpurchasepopup(shop);
    stage->closingpurchasepopup(shop);  // a second close finds it closed
    EXPECT_EQ(state(), Tinksession::State::State_countdowntoextendedtime);
    EXPECT_EQ(user->getProperty(Userproperty::candies), 21);
    EXPECT_EQ(stage->session().result().extendedtimepurchases, 1);
}

TEST_F(Flow, TheLastBonusTourNeverStaysAndEndsOnTheDrawnCoin) {
    const struct {
        // Two candidates leave no choice but to alternate, and a single one leaves nowhere to
        // move. The constant source is the hard case: a tour that drew again until the stop
        // differed would never come to an end with it.
        int candidates, last;
        bool constantsource;
    } cases[] = {{30, 7, false}, {2, 0, false}, {30, 0, true}, {1, 0, false}};
    for (const auto& c : cases) {
        if (c.constantsource) Nkrandom::setsourcefortesting([] { return 0u; });
        std::vector<int> tour = Chainrules::lastbonustour(c.candidates, 20, c.last);
        ASSERT_EQ(tour.size(), 20u) << c.candidates;
        EXPECT_EQ(tour.back(), c.last);
        // Compares each stop with the one before it, leaving out the final pair, because the last
        // stop is fixed by the draw. A single candidate is exempt, since its tour can only repeat
        // it.
        for (size_t k = 1; k + 1 < tour.size() && c.candidates > 1; ++k) EXPECT_NE(tour[k], tour[k - 1]) << k;
        for (int stop : tour) EXPECT_TRUE(stop >= 0 && stop < c.candidates);
    }
}

TEST_F(Flow, AShortScreenHasNoMascot) {
    // The flag is static and shared by all tests in the process. It only matters while the stage
    // is built, so it is put back right after startstage() and before the first ASSERT, which
    // could otherwise return with the changed value left in place.
    bool tall = Appsettings::tallscreen;
    Appsettings::tallscreen = false;
    startstage();
    Appsettings::tallscreen = tall;
    // The object that runs the mascot exists on short screens too, only without a figure. Callers
    // may use it there, and five seconds of play must leave it without an action.
    ASSERT_TRUE(stage->tobbguy());
    EXPECT_FALSE(stage->tobbguy()->mascot());
    run(5);
    EXPECT_EQ(stage->tobbguy()->currentaction(), Tobbguyaction::Tobbguyaction_none);
}

// The display's figures (score, coins, candies, lives, my-coin level) are never covered: the
// mascot's bubbles speak from the band below them, and what moves behind the display (coins in
// the hoppers or flung away, falling snacks, the stick) shows only between its strips.
TEST_F(Flow, NothingThatMovesCoversTheFiguresOfTheDisplay) {
    startstage();
    ASSERT_TRUE(stage->tobbguy()->mascot());
    // A bounding box is in the parent's space, so two opposite corners are converted to world
    // points and a box is built from them. That makes nodes from different layers comparable, as
    // long as no parent is rotated.
    auto worldbox = [](Node* node) {
        Rect box = node->getBoundingBox();
        Vec2 low = node->getParent()->convertToWorldSpace(box.origin);
        Vec2 high = node->getParent()->convertToWorldSpace(Vec2(box.getMaxX(), box.getMaxY()));
        return Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    };
    Node* front = stage->tobbguy()->mascot()->getParent();
    std::vector<Label*> figures;
    collect(front, [&](Node* node) {
        auto* label = dynamic_cast<Label*>(node);
        // The clock and the big countdown are left out: the rule concerns the standing figures of
        // the display.
        if (label && label != stage->clocklabel() && label != stage->bigcountdownlabel()) figures.push_back(label);
    });
    // Guards against an empty or shortened search, with which the loop below would pass without
    // checking anything.
    ASSERT_GE(figures.size(), 6u);
    // The clipping layer is the stage node's grandparent. Putting another node between them would
    // make this cast fail, which the next line reports.
    auto* back = dynamic_cast<ScissorNode*>(stage->stagenode()->getParent()->getParent());
    ASSERT_NE(back, nullptr) << "the back layer clips what moves";
    Rect region = back->getClippingRegion();
    Vec2 low = back->convertToWorldSpace(region.origin);
    Vec2 high = back->convertToWorldSpace(Vec2(region.getMaxX(), region.getMaxY()));
    Rect shown(low.x, low.y, high.x - low.x, high.y - low.y);
    for (Label* figure : figures) {
        // A label without text has no area to cover, so it could never be found overlapped. A
        // single digit gives it a real box.
        if (figure->getString().empty()) figure->setString("0");
        for (int i = 1; i <= 3; ++i) {
            EXPECT_FALSE(worldbox(stage->tobbguy()->bubble(i)).intersectsRect(worldbox(figure)))
                << "bubble " << i << " over " << figure->getString();
        }
        // What lies behind is drawn only inside the clipping region, so it is enough that the
        // region itself misses each figure; the moving things need not be followed one by one.
        EXPECT_FALSE(shown.intersectsRect(worldbox(figure))) << figure->getString();
    }
}

TEST_F(Flow, TheMascotTakesItsFightingPoseInTheLastSevenSeconds) {
    startstage();
    ASSERT_TRUE(stage->tobbguy()->mascot());
    // Just under the seven seconds, with 0.6 more for the pose to be taken; 6.3 seconds are then
    // left. The step of 10 below is longer than that, so it ends the time in one frame.
    runclockto(6.9f);
    run(0.6f);
    EXPECT_EQ(stage->tobbguy()->currentaction(), Tobbguyaction::Tobbguyaction_finalfight);
    Director::getInstance()->step(10);
    EXPECT_EQ(stage->tobbguy()->currentaction(), Tobbguyaction::Tobbguyaction_leave) << "time up sends it away";
}

// Whole plays through the bot, from the loading scene to one receipt.
class Wholeplay : public Gameworld {
protected:
    // Plays one game with the repeatable seed; true when the receipt came.
    bool play(uint32_t seed) {
        Nkrandom::seedforrepeatablerun(seed);
        // Nothing here calls the bot after this line. It plays for as long as it exists, so it
        // must live until the frame loop is over.
        Playerbot bot;
        // The states are copied when the stage reports its end, because the stage is already gone
        // when the receipt is read. The observer refers to this test object, so it is taken out
        // again after the loop.
        SceneGame::setendedobserver([this](const SceneGame& stage) {
            states = stage.statesentered();
            ++endings;
        });
        RefPtr<Scene> loading = SceneLoadinggame::createScene(Tinksession::Mode::Mode_normal, {}, false, false);
        if (!loading) return false;
        Director::getInstance()->runWithScene(loading);
        int results = 0;
        SceneResultofgame* seen = nullptr;
        // A play lasts under two minutes; a few seconds more show a second receipt if one came.
        for (int frame = 0, after = 0; frame < 60 * 150 && after < 60 * 3; ++frame) {
            run(1.0f / 60);
            if (seen) ++after;
            SceneResultofgame* result = SceneResultofgame::running();
            // Counts a receipt only when the running result scene is another one than before,
            // since the same scene is found again on each later frame.
            if (result && result != seen) {
                seen = result;
                ++results;
                final = result->result().figure(Resultfigure::finalscore);
                coins = result->result().figure(Resultfigure::coinstotal);
                // What the scene itself adds: the stage mission's prizes.
                Prizes prizes = result->stagemission().prizes;
                User* user = Engine::sharedInstance()->user();
                // By now the profile already holds the mission's prizes as well. Taking them off
                // leaves the balance that the play alone accounts for, which the test compares
                // with the play's coins.
                coinsonreceipt = user->getProperty(Userproperty::coins) - prizes[Userproperty::coins];
                candiesonreceipt = user->getProperty(Userproperty::candies) - prizes[Userproperty::candies];
            }
        }
        SceneGame::setendedobserver(nullptr);
        return results == 1 && endings == 1;
    }
    bool extended() const {
        return std::find(states.begin(), states.end(), Tinksession::State::State_extendedtime) != states.end();
    }
    std::vector<Tinksession::State> states;
    // play() adds to `endings` without resetting it, so it has to be zero before each call.
    int final = 0, coins = 0, endings = 0, coinsonreceipt = 0, candiesonreceipt = 0;
};

TEST_F(Wholeplay, FromTheLoadingSceneToOneReceiptWithAndWithoutExtendedTime) {
    // The offer comes with probability 2/5: repeatable seeds in turn until one play has bought
    // extended time and one has not (the seeds that do follow the stage's every draw).
    bool seen[2] = {false, false};
    // Stops as soon as both kinds of play have been seen, and after twelve seeds at the latest;
    // the check after the loop fails if one kind never came.
    for (uint32_t seed = 1; seed <= 12 && !(seen[0] && seen[1]); ++seed) {
        SCOPED_TRACE(seed);
        User* user = Engine::sharedInstance()->user();
        std::map<Userproperty, int> before;
        // Read anew in each round, because the profile lives on from play to play and only the
        // director is replaced.
        for (Userproperty p : {Userproperty::candies, Userproperty::coins, Userproperty::livesfree,
                               Userproperty::gamesplayed, Userproperty::totalscore}) {
            before[p] = user->getProperty(p);
        }
        // A life for every play.
        user->setProperty(Userproperty::livesfree, 5);
        before[Userproperty::livesfree] = 5;
        endings = 0;
        ASSERT_TRUE(play(seed)) << "one play, one receipt";
        // The bool serves as the index: 0 for a play without extended time, 1 for one with it.
        seen[extended()] = true;
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back(), Tinksession::State::State_ended);
        EXPECT_GT(final, 0);
        EXPECT_EQ(user->getProperty(Userproperty::gamesplayed), before[Userproperty::gamesplayed] + 1);
        EXPECT_EQ(user->getProperty(Userproperty::livesfree), before[Userproperty::livesfree] - 1) << "one life paid";
        EXPECT_EQ(coinsonreceipt, before[Userproperty::coins] + coins) << "the play's coins, paid once";
        // Extended time costs three candies and nothing else in a play takes any. Thus 10 candies
        // become 7 with it and stay 10 without.
        EXPECT_EQ(candiesonreceipt, before[Userproperty::candies] - (extended() ? 3 : 0));
        // The total grows by a tenth of the final score in whole numbers, so 45,000 adds 4,500 and
        // a remainder is dropped.
        EXPECT_EQ(user->getProperty(Userproperty::totalscore), before[Userproperty::totalscore] + final / 10);
        // Each play needs a new director, as play() starts its loading scene as the first one. The
        // resolution and the frame size belong to the director that was destroyed, so both are set
        // again on the new one.
        Director::destroyInstance();
        Gameapplication::setupresolution();
        Director::getInstance()->setFrameSize(640, 1136);
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "a play with and one without extended time";
}

}  // namespace

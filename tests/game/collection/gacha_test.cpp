// The gacha: which draws the buttons offer for the coins held, what a draw costs and gives, the
// single and ten-draw shows, duplicates with and without a level-up, and that a draw is paid
// and saved before its capsule shows, so that a game killed during the show loses nothing.
#include "game/collection/SceneGacha.h"

#include "Collectionworld.h"
#include "game/widget/Nksound.h"
#include "kivo/render/SpriteFrameCache.h"
#include "tests/kivo/io/Killedchild.h"

using namespace kivo;

namespace {

// Plays the gacha scene with a fixed balance and scripted draws, then compares the user's record
// with the nodes on screen. A test goes through open, which sets the coins before the scene is
// built, then drawnext, a button press, the confirmation and run, which moves the game clock
// through the handle, the capsules and the notices. The price is paid near the start of that
// sequence, so the coins are checked well before the results. Where saving matters, the engine is
// reset so that the checks read what was stored and not what was still in memory.
class Gacha : public Collectionworld {
protected:
    SceneGacha* open(int coins) {
        user()->setProperty(Userproperty::coins, coins);
        return show<SceneGacha>(SceneGacha::createScene({Masterscene::Namedscene::title}), "SceneGacha");
    }
    // Taps the button, answers the confirmation with "回す" and lets the handle turn.
    void pullwith(SceneGacha* gacha, Button* button) {
        press(button);
        // A failed ASSERT leaves this helper but not the test that called it, so the calling test
        // carries on.
        ASSERT_EQ(alerttitle(gacha), "マイコインガチャ");
        pressalert(gacha, true);
    }
    static std::vector<Node*> named(Node* root, const std::string& name) {
        std::vector<Node*> nodes;
        // The nodes keep the order in which collect visits them. The ten-draw test relies on this
        // when it matches each result's position to its place in the list.
        collect(root, [&](Node* node) {
            if (node->getName() == name) nodes.push_back(node);
        });
        return nodes;
    }
    static bool multipictureis(SceneGacha* gacha, const std::string& frame) {
        SpriteFrame* expected = SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
        // An unknown frame name fails the check here, before a null frame can be compared.
        if (!expected) return false;
        for (const RefPtr<Node>& child : gacha->multibutton()->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child.get());
            // The sprite has to be visible as well as match, so a picture that is present but
            // hidden does not count as the one on offer.
            if (sprite && sprite->isVisible() && sprite->isFrameDisplayed(expected)) return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(Gacha, TheButtonsOfferWhatTheCoinsPayFor) {
    struct Case {
        int coins;
        bool single, multi;
        const char* picture;
        int draws;
    };
    // The balances sit on each side of the 20,000 price: 39,999 pays for one draw and 40,000 for
    // two. A million would pay for fifty, but the offer stops at ten.
    const Case cases[] = {
        {19999, false, false, "gacha_gacha_xx_off2.png", 0},
        {39999, true, false, "gacha_gacha_xx_off2.png", 1},
        {40000, true, true, "gacha_gacha_xx_off.png_2", 2},
        {1000000, true, true, "gacha_gacha_xx_off.png_10", 10},
    };
    for (const Case& c : cases) {
        SceneGacha* gacha = open(c.coins);
        ASSERT_NE(gacha, nullptr);
        EXPECT_EQ(gacha->singlebutton()->isEnabled(), c.single) << c.coins;
        EXPECT_EQ(gacha->singlebutton()->getOpacity(), c.single ? 255 : 128) << c.coins;
        // What is drawn is the button's pictures: they fade with it.
        for (const RefPtr<Node>& picture : gacha->singlebutton()->getChildren()) {
            EXPECT_EQ(picture->getDisplayedOpacity(), c.single ? 255 : 128) << c.coins;
        }
        EXPECT_EQ(gacha->multibutton()->isEnabled(), c.multi) << c.coins;
        EXPECT_TRUE(multipictureis(gacha, c.picture)) << c.coins;
        EXPECT_EQ(SceneGacha::drawsaffordable(c.coins), c.draws) << c.coins;
    }
}

TEST_F(Gacha, ADrawThatCannotBePaidIsNotMadeAndChargesNothing) {
    SceneGacha* gacha = open(39999);
    // Two draws cost 40,000, one coin more than is held, so not even the confirmation opens.
    gacha->pull(2);
    EXPECT_FALSE(gacha->alertpopup()->isVisible());
    // Three draws asked for where two are paid for: two are made, the coins end at 0, not below.
    user()->setProperty(Userproperty::coins, 40000);
    // This skips the confirmation and goes straight to paying: 40,000 less two draws at 20,000
    // leaves 0, and the third draw is dropped.
    gacha->performpullmany(3);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 0);
    EXPECT_EQ(gacha->display()->getChildrenCount(), 0u) << "the results show once the capsules have landed";
    run(3);
    EXPECT_EQ(named(gacha->display(), "result").size(), 2u);
    // With nothing left to pay, a draw gives the buttons back and changes nothing.
    size_t owned = user()->ownedmycoinindexes().size();
    gacha->trytopull(1, false);
    EXPECT_EQ(user()->ownedmycoinindexes().size(), owned);
    EXPECT_TRUE(gacha->isenabled());
}

TEST_F(Gacha, ASingleDrawIsPaidAndSavedBeforeItsShowAndEndsWithATap) {
    // 25,000 pays for one draw and leaves 5,000, so the same balance also shows the button going
    // off after the show.
    SceneGacha* gacha = open(25000);
    drawnext(1);
    // The coin has to be new here. A duplicate would open the bonus notice and the scene would not
    // yet be waiting for a tap.
    ASSERT_FALSE(user()->ownsmycoin(1));
    press(gacha->singlebutton());
    EXPECT_EQ(gacha->alertpopup()->currentalert().message(), "20,000コインでガチャを回して良いですか？");
    pressalert(gacha, true);
    // From the confirmation until the closing tap the scene is locked: the back button is hidden
    // and no second draw can be started.
    EXPECT_FALSE(gacha->isenabled());
    EXPECT_FALSE(find(gacha, "back")->isVisible());
    EXPECT_FALSE(gacha->singlebutton()->isEnabled());
    EXPECT_TRUE(played("gachapon1.ogg"));
    run(0.7f);  // the handle has turned: the draw is made and on disk
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 5000);
    // user() asks the engine afresh on each call, so after the reset these checks see the reloaded
    // record and not the object the scene changed.
    Engine::resetfortesting();
    EXPECT_TRUE(user()->ownsmycoin(1));
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 5000);

    // Long enough for the capsule to open and the coin to be shown; the show then stops until the
    // player taps.
    run(4);
    EXPECT_TRUE(gacha->iswaitingfortap());
    EXPECT_FALSE(gacha->alertpopup()->isVisible()) << "a new coin has no bonus notice";
    ASSERT_NE(find(gacha->display(), "rarity"), nullptr);
    EXPECT_EQ(find<Label>(gacha, "name")->getString(), SceneGacha::nameofmycoin(1, " "));
    EXPECT_TRUE(played("mycoin.ogg"));
    tap(Vec2(160, 300));
    run(1);
    EXPECT_FALSE(gacha->iswaitingfortap());
    EXPECT_EQ(gacha->display()->getChildrenCount(), 0u);
    EXPECT_TRUE(gacha->isenabled());
    EXPECT_TRUE(find(gacha, "back")->isVisible());
    EXPECT_FALSE(gacha->singlebutton()->isEnabled()) << "5,000 coins pay for no draw";
}

TEST_F(Gacha, ADuplicateShowsItsBonusAndALevelUpOnlyWhenTheLevelRose) {
    struct Case {
        int level;
        bool levelup;
    };
    // Starter coin 5 tops out at level 15; at level 1, 30,000 experience makes level 6.
    for (const Case& c : {Case{1, true}, Case{15, false}}) {
        // The level is set again on each round because the first round raises it, and open gives
        // back the 20,000 coins that round spent.
        user()->setmycoinlevel(5, c.level);
        user()->save();
        SceneGacha* gacha = open(20000);
        drawnext(5);
        pullwith(gacha, gacha->singlebutton());
        run(5);
        ASSERT_EQ(alerttitle(gacha), "ダブりボーナス！") << c.level;
        // The notices come before the wait for a tap, so the scene must not accept the closing tap
        // while one is still open.
        EXPECT_FALSE(gacha->iswaitingfortap());
        pressalert(gacha, true);
        // The level-up notice follows the bonus notice and is skipped at level 15, where the bonus
        // cannot raise the coin further.
        if (c.levelup) {
            ASSERT_EQ(alerttitle(gacha), "レベルアップ！");
            EXPECT_EQ(gacha->alertpopup()->currentalert().message(), "マイコインのレベルが上がりました！(Lv.1 → Lv.6)");
            pressalert(gacha, true);
        }
        EXPECT_FALSE(gacha->alertpopup()->isVisible()) << c.level;
        EXPECT_TRUE(gacha->iswaitingfortap()) << c.level;
        EXPECT_EQ(user()->levelForMycoin(5), c.levelup ? 6 : 15);
    }
}

TEST_F(Gacha, TenDrawsArePaidAtOnceAndShowInTwoColumnsFromTheTopLeft) {
    SceneGacha* gacha = open(1000000);
    // Starter coin 5 is left out and 12 takes its place, so 12 is the one duplicate among the ten
    // and there is exactly one level-up to find.
    for (int mycoin : {1, 2, 3, 4, 12, 6, 7, 8, 9, 10}) drawnext(mycoin);
    press(gacha->multibutton());
    EXPECT_EQ(gacha->alertpopup()->currentalert().message(), "200,000コインでガチャを回して良いですか？");
    pressalert(gacha, true);
    run(0.7f);
    // Ten draws at 20,000 are taken together: 1,000,000 becomes 800,000 once the handle has
    // turned, before the results are looked for.
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 800000);
    run(3);
    std::vector<Node*> results = named(gacha->display(), "result");
    ASSERT_EQ(results.size(), 10u);
    for (size_t j = 0; j < results.size(); ++j) {
        // Even places go left and odd ones right, with a new row 65 points lower after each pair.
        // Result 5 is at x 263 in row 2, so y is 342 - 130 = 212; result 9 is in row 4 at y 82.
        Vec2 expected(j % 2 == 0 ? 103 : 263, 342 - 65 * static_cast<float>(j / 2));
        EXPECT_EQ(results[j]->getPosition(), expected) << j;
    }
    EXPECT_EQ(named(gacha->display(), "levelup").size(), 1u) << "coin 12 rose from level 1";
    ASSERT_EQ(alerttitle(gacha), "ダブりボーナス！");
    pressalert(gacha, true);
    // The ten-draw notice names no levels, unlike the single draw's, which gives the old and the
    // new one.
    EXPECT_EQ(gacha->alertpopup()->currentalert().message(), "マイコインのレベルが上がりました！");
    pressalert(gacha, true);
    EXPECT_TRUE(gacha->iswaitingfortap());
    tap(Vec2(160, 300));
    run(1);
    EXPECT_EQ(gacha->display()->getChildrenCount(), 0u);
    EXPECT_TRUE(gacha->multibutton()->isEnabled());
}

TEST_F(Gacha, AGameKilledDuringTheShowKeepsTheCoinsPaidAndTheCoinDrawn) {
    // The first function plays up to the middle of the show and its return value reaches the
    // parent as a byte; the second keeps the game running until the kill comes.
    Killedchild killed = forkandkill(
        [&] {
            SceneGacha* gacha = open(50000);
            drawnext(1);
            gacha->pull(1);
            pressalert(gacha, true);
            // The capsule is on its way out of the machine.
            run(1.5f);
            // 'n' means the show had already reached its wait for a tap, so the kill would no
            // longer have fallen in the middle of it.
            return gacha->iswaitingfortap() ? 'n' : 'y';
        },
        [&] {
            // The loop never returns, so the child cannot end normally and save on its way out.
            for (;;) run(1);
        });
    ASSERT_TRUE(killed.gotbyte && killed.killedbysignal);
    EXPECT_EQ(killed.byte, 'y') << "killed during the show";
    // The child's changes never reach the parent's memory. The reset makes the parent load what
    // the child left on disk: 50,000 less one draw at 20,000 is 30,000.
    Engine::resetfortesting();
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 30000);
    EXPECT_TRUE(user()->ownsmycoin(1));
}

TEST_F(Gacha, BackReturnsAlongTheStack) {
    // The last entry of the stack is where back leads; the title below it is left for the next
    // step back.
    SceneGacha* gacha = show<SceneGacha>(
        SceneGacha::createScene({Masterscene::Namedscene::title, Masterscene::Namedscene::zukanmycoin}), "SceneGacha");
    press(find(gacha, "back"));
    EXPECT_TRUE(reaches("SceneZukanmycoin"));
}

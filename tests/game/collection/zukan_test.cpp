// Both collection books: pages of 42 and 24 that never run out of range, the page buttons at the
// ends, the "new" badges, the my-coin book opening on the page of the coin in use with that
// coin highlighted, setting another coin, and the ways back (prepare, the back stack).
#include "Collectionworld.h"
#include "game/collection/SceneGacha.h"
#include "game/collection/SceneZukancollector.h"
#include "game/collection/SceneZukanmycoin.h"

using namespace kivo;

namespace {

// Exercises the two books through the paging they share, then through what each does with its
// coins. A page change starts with a press and ends when the slide is over, so turn runs the clock
// before anything is checked. What a book shows at first comes from the user's record and the
// engine, which tests therefore set before the scene is created. Pointers to a book or its cells
// belong to one scene, and tests fetch them again after a scene change.
class Zukan : public Collectionworld {
protected:
    static std::vector<size_t> pagesizes(const Zukanbook* book) {
        std::vector<size_t> sizes;
        for (const std::vector<int>& page : book->pages()) sizes.push_back(page.size());
        return sizes;
    }
    static int shownbuttons(const Zukanbook* book) {
        int count = 0;
        // Only visible buttons count: the last page has fewer coins than a full one, and cells it
        // does not need may be hidden.
        for (const RefPtr<Button>& cell : book->cells()) count += cell->isVisible();
        return count;
    }
    // Turns a page with the next button and lets it slide in.
    void turn(Zukanbook* book, bool forward) {
        press(forward ? book->pagenextbutton() : book->pagebackbutton());
        run(0.3f);
    }
};

}  // namespace

TEST_F(Zukan, CollectorCoinsComeInFourPagesAndThePageButtonsStopAtTheEnds) {
    auto* book = show<SceneZukancollector>(SceneZukancollector::createScene(), "SceneZukancollector");
    ASSERT_NE(book, nullptr);
    // Three full pages of 42 and one of 21 make the 147 collector coins.
    EXPECT_EQ(pagesizes(book), (std::vector<size_t>{42, 42, 42, 21}));
    EXPECT_EQ(Engine::sharedInstance()->lastzukan(), 2);
    struct Expect {
        int page, cells;
        bool back, next;
    };
    const Expect walk[] = {{0, 42, false, true}, {1, 42, true, true}, {2, 42, true, true}, {3, 21, true, false}};
    for (const Expect& e : walk) {
        // The book opens on page 0, so the first entry is checked without turning.
        if (e.page > 0) turn(book, true);
        EXPECT_EQ(book->page(), e.page);
        EXPECT_EQ(shownbuttons(book), e.cells) << e.page;
        EXPECT_EQ(book->pagebackbutton()->isVisible(), e.back) << e.page;
        EXPECT_EQ(book->pagenextbutton()->isVisible(), e.next) << e.page;
        // After a slide the container has to be back at 0, or the new page would sit beside the
        // screen.
        EXPECT_EQ(book->container()->getPositionX(), 0) << e.page;
    }
    // Asked past the ends, the book stays on a page it has.
    book->pageNext();
    book->setPage(9);
    EXPECT_EQ(book->page(), 3);
    book->setPage(-1);
    EXPECT_EQ(book->page(), 0);
}

TEST_F(Zukan, APageSlideDisablesThePageButtonsUntilTheNewPageIsIn) {
    auto* book = show<SceneZukancollector>(SceneZukancollector::createScene(), "SceneZukancollector");
    // Pressed directly and not through turn, which would run the slide to its end before the
    // buttons could be checked.
    press(book->pagenextbutton());
    EXPECT_TRUE(played("page.ogg"));
    EXPECT_FALSE(book->pagenextbutton()->isEnabled());
    // A second tap during the slide does not skip a page.
    press(book->pagenextbutton());
    run(0.3f);
    EXPECT_EQ(book->page(), 1);
    EXPECT_TRUE(book->pagenextbutton()->isEnabled());
    EXPECT_TRUE(book->pagebackbutton()->isEnabled());
}

TEST_F(Zukan, OnlyCollectedCoinsOpenAndTheirNewBadgeShowsOnce) {
    user()->addcollectcoinindex(2, 1);
    auto* book = show<SceneZukancollector>(SceneZukancollector::createScene(), "SceneZukancollector");
    EXPECT_EQ(find<Label>(book, "count")->getString(), "1/147");
    // Coin indexes start at 1 and cells at 0, so coin 2, the one collected, is in cells()[1].
    Button* first = book->cells()[0];
    Button* second = book->cells()[1];
    EXPECT_FALSE(first->isEnabled());
    EXPECT_TRUE(second->isEnabled());
    EXPECT_EQ(first->getChildByName("new"), nullptr);
    EXPECT_NE(second->getChildByName("new"), nullptr);
    // Opening the book on the coin's page already marks it as viewed. The badge stays for this
    // visit and is gone when the book is opened again.
    EXPECT_TRUE(user()->hasViewedCollectcoinInZukan(2));

    press(second);
    EXPECT_TRUE(book->detail()->isVisible());
    EXPECT_NE(find(book->detail(), "coin"), nullptr);
    tap(Vec2(160, 300));
    run(0.1f);
    EXPECT_FALSE(book->detail()->isVisible());

    book = show<SceneZukancollector>(SceneZukancollector::createScene(), "SceneZukancollector");
    EXPECT_EQ(book->cells()[1]->getChildByName("new"), nullptr);
}

TEST_F(Zukan, MyCoinsOpenOnThePageOfTheCoinInUseWithItHighlighted) {
    user()->setCurrentMycoin(64);
    auto* book =
        show<SceneZukanmycoin>(SceneZukanmycoin::createScene({Masterscene::Namedscene::title}), "SceneZukanmycoin");
    ASSERT_NE(book, nullptr);
    // 24 + 24 + 24 + 22 make the 94 my-coins. Pages count from 0, so page 2 is the third.
    EXPECT_EQ(pagesizes(book), (std::vector<size_t>{24, 24, 24, 22}));
    EXPECT_EQ(book->page(), 2);
    EXPECT_EQ(book->highlighted(), 64);
    EXPECT_TRUE(book->namelabel()->isVisible());
    EXPECT_EQ(book->namelabel()->getString(), User::titleOfMycoin(64));
    EXPECT_FALSE(book->setbutton()->isVisible()) << "the coin in use cannot be set again";
    EXPECT_EQ(find<Label>(book, "count")->getString(), "3/94");
    EXPECT_EQ(Engine::sharedInstance()->lastzukan(), 1);
    // Unowned coins cannot be tapped; owned ones carry their level.
    Button* cell = book->cellformycoin(64);
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell->getChildByName("level"), nullptr);
    // Coin 65 is on the same page as 64 but not owned, so its cell is there and disabled.
    EXPECT_FALSE(book->cellformycoin(65)->isEnabled());
}

TEST_F(Zukan, AnotherOwnedCoinCanBeSetAndPagingDropsTheHighlight) {
    auto* book =
        show<SceneZukanmycoin>(SceneZukanmycoin::createScene({Masterscene::Namedscene::title}), "SceneZukanmycoin");
    ASSERT_EQ(book->page(), 0);
    // Coin 5 is the one in use at the start, so the highlight begins on it and has to move to 12.
    ASSERT_EQ(book->highlighted(), 5);
    Button* twelve = book->cellformycoin(12);
    ASSERT_NE(twelve, nullptr);
    EXPECT_NE(twelve->getChildByName("new"), nullptr);
    press(twelve);
    EXPECT_EQ(book->highlighted(), 12);
    // In this book the badge goes when the coin is tapped, on the same button and without opening
    // the book again.
    EXPECT_EQ(twelve->getChildByName("new"), nullptr);
    // The set button shows for a highlighted coin that is not in use. Setting 12 makes it the coin
    // in use, so the button goes away again.
    EXPECT_TRUE(book->setbutton()->isVisible());
    press(book->setbutton());
    EXPECT_EQ(user()->mycoin(), 12);
    EXPECT_FALSE(book->setbutton()->isVisible());

    turn(book, true);
    // 0 stands for no highlight; the name and the set button depend on one and disappear with it.
    EXPECT_EQ(book->highlighted(), 0);
    EXPECT_FALSE(book->namelabel()->isVisible());
    EXPECT_FALSE(book->setbutton()->isVisible());
}

TEST_F(Zukan, FromPrepareTheBookHasNoWayToTheCollectorsAndGoesBackToPrepare) {
    // Opened from the title, this book stores 1 as the last book. Starting from 2 shows that a
    // visit from prepare leaves the stored value alone.
    Engine::sharedInstance()->setLastzukan(2);
    auto* book =
        show<SceneZukanmycoin>(SceneZukanmycoin::createScene({Masterscene::Namedscene::prepare}), "SceneZukanmycoin");
    EXPECT_EQ(find(book, "collectorbook"), nullptr);
    EXPECT_EQ(Engine::sharedInstance()->lastzukan(), 2);
    press(find(book, "close"));
    EXPECT_TRUE(reaches("ScenePrepare"));
}

TEST_F(Zukan, TheBackStackLeadsThroughTheGachaAndHome) {
    auto* book =
        show<SceneZukanmycoin>(SceneZukanmycoin::createScene({Masterscene::Namedscene::title}), "SceneZukanmycoin");
    press(find(book, "gacha"));
    ASSERT_TRUE(reaches("SceneGacha"));
    // Lets the fade end before the next press, since reaches tells only that the scene is running.
    run(0.6f);
    auto* gacha =
        dynamic_cast<SceneGacha*>(kivo::Director::getInstance()->getRunningScene()->getChildByName("SceneGacha"));
    ASSERT_NE(gacha, nullptr);
    press(find(gacha, "back"));
    ASSERT_TRUE(reaches("SceneZukanmycoin"));
    run(0.6f);
    // Going back builds the book again, so the pointer from before the gacha must not be used and
    // is replaced here.
    book = dynamic_cast<SceneZukanmycoin*>(
        kivo::Director::getInstance()->getRunningScene()->getChildByName("SceneZukanmycoin"));
    ASSERT_NE(book, nullptr);
    // The gacha has taken its own step off the stack: only the title is left, so close leads home
    // and not back into the gacha.
    EXPECT_EQ(book->backstack(), (std::vector<Masterscene::Namedscene>{Masterscene::Namedscene::title}));
    press(find(book, "close"));
    EXPECT_TRUE(reaches("SceneTitle"));
}

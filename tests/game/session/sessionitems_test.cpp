// The item catalogue, the offer draw and the offer's document.

#include "game/session/Sessionitems.h"
#include "game/profile/Nksavable.h"
#include "kivo/io/FileUtils.h"
#include "sessionworld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace {

// Adds savedoffer, which reads document se2 straight from disk and not through the Sessionitems
// singleton. Tests can so tell what was written from what the instance merely holds in memory.
class SessionitemsTest : public Sessionworld {
protected:
    std::vector<int> savedoffer() const {
        kivo::ValueMap doc = kivo::FileUtils::getInstance()->getValueMapFromFile(Nksavable::pathfordocument("se2"));
        return Nksavable::intlist(doc["c"]);
    }
};

}  // namespace

TEST_F(SessionitemsTest, Catalogue) {
    struct Case {
        int item;
        const char* label;
        int cost, group;
    };
    // Items run from 1 to 13, so 0, 14 and -1 probe both sides of the range and must give an empty
    // label, cost 0 and group 0. Items 12 and 13 form group 1, the pair an offer may hold only one
    // of.
    const Case cases[] = {
        {1, "スコア2%UP", 100, 0},
        {4, "コイン？%UP", 150, 0},
        {10, "制限時間10秒延長", 2000, 0},
        {11, "いきなりマイコイン降下", 500, 0},
        {12, "両替使用回数＋1回", 1500, 1},
        {13, "両替使用回数＋2回", 3000, 1},
        {0, "", 0, 0},
        {14, "", 0, 0},
        {-1, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(Sessionitems::labelforitem(c.item), c.label);
        EXPECT_EQ(Sessionitems::costofitem(c.item), c.cost);
        EXPECT_EQ(Sessionitems::groupofitem(c.item), c.group);
    }
    EXPECT_EQ(Sessionitems::itemthatincreasecoins(), 4);
    EXPECT_EQ(Sessionitems::itemthatspawnsmycoininstantly(), 11);
    // The coin item's weights make a whole of 100.
    int total = 0;
    for (const auto& [percent, weight] : Sessionitems::probsforcoins()) total += weight;
    EXPECT_EQ(total, 100);
}

TEST_F(SessionitemsTest, OffersHoldFiveDistinctItemsAndNeverBothOfGroupOne) {
    Sessionitems* items = Sessionitems::sharedInstance();
    std::set<int> seen;
    // Nothing is queued here, so the draws come from the fixture's seeded engine and the 400
    // offers are the same on every run.
    for (int offer = 0; offer < 400; ++offer) {
        items->resetandpopulateitems();
        const std::vector<int>& drawn = items->availableitems();
        ASSERT_EQ(drawn.size(), 5u);
        std::set<int> distinct(drawn.begin(), drawn.end());
        ASSERT_EQ(distinct.size(), 5u);
        ASSERT_FALSE(distinct.count(12) && distinct.count(13));
        for (int item : drawn) {
            ASSERT_GE(item, 1);
            ASSERT_LE(item, 13);
        }
        seen.insert(drawn.begin(), drawn.end());
    }
    EXPECT_EQ(seen.size(), 13u);
}

TEST_F(SessionitemsTest, DrawingTwelveTakesThirteenOutOfThePool) {
    // A pool of 13 items of weight 1: the draw at 11/13 of the range is item 12. Afterwards the
    // pool holds 11 items, and the last draw of each step takes the highest item left.
    random.queued = {drawat(11.5 / 13), drawlast, drawlast, drawlast, drawlast};
    // With weights of 1, item 12 owns the window from 11/13 to 12/13, and 11.5/13 lands in its
    // middle, clear of rounding at the edges. Taking 12 drops 13 as well, so the next drawlast
    // finds 11 on top, then 10, 9 and 8.
    Sessionitems* items = Sessionitems::sharedInstance();
    items->resetandpopulateitems();
    EXPECT_EQ(items->availableitems(), (std::vector<int>{12, 11, 10, 9, 8}));

    // Drawing 13 first removes 12 the same way.
    random.queued = {drawlast, drawlast, drawlast, drawlast, drawlast};
    // Each populate starts from the full pool again: 13 can be drawn here although the offer
    // before had shut it out.
    items->resetandpopulateitems();
    EXPECT_EQ(items->availableitems(), (std::vector<int>{13, 11, 10, 9, 8}));
}

TEST_F(SessionitemsTest, TheOfferIsKeptUntilAGameStarts) {
    Sessionitems* items = Sessionitems::sharedInstance();
    // A copy, not a reference, so the offer can still be compared after the instance that gave it
    // has been reset.
    std::vector<int> first = items->availableitems();
    EXPECT_EQ(first.size(), 5u);
    EXPECT_EQ(items->availableitems(), first);
    EXPECT_EQ(savedoffer(), first);

    // A new launch reads the same offer.
    Sessionitems::resetsharedinstancefortesting();
    EXPECT_EQ(Sessionitems::sharedInstance()->availableitems(), first);

    // A game starts: the offer is emptied and saved so; the next visit draws and saves anew.
    items = Sessionitems::sharedInstance();
    random.queued = {drawfirst, drawfirst, drawfirst, drawfirst, drawfirst};
    items->resetitems();
    EXPECT_TRUE(savedoffer().empty());
    // The five queued zeros are spent here: each takes the lowest item left, giving 1 to 5 in
    // order.
    const std::vector<int>& next = items->availableitems();
    EXPECT_EQ(next, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(savedoffer(), next);
}

TEST_F(SessionitemsTest, MissingOrDamagedDocumentGivesANewOffer) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
    };
    const Case cases[] = {
        {"no file", nullptr},
        {"not a property list", "\x01garbage<<"},
        {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>c</key><array><integer>3"},
        {"no offer key",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>x</key><integer>1</integer>"
         "</dict></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Nksavable::pathfordocument("se2");
        // Removing the file makes the null case a true absence whatever its place in the table.
        std::remove(path.c_str());
        if (c.content) std::ofstream(path) << c.content;
        // The reset must come after the file is in place, because the next instance takes its
        // offer from the document.
        Sessionitems::resetsharedinstancefortesting();
        EXPECT_EQ(Sessionitems::sharedInstance()->availableitems().size(), 5u);
        EXPECT_EQ(savedoffer().size(), 5u);
    }
}

TEST_F(SessionitemsTest, DocumentRoundTrip) {
    Sessionitems* items = Sessionitems::sharedInstance();
    kivo::ValueMap doc;
    doc["c"] = kivo::Value(Nksavable::intlistdic({9, 2, 13, 1, 7}));
    items->applyDic(doc);
    EXPECT_EQ(items->availableitems(), (std::vector<int>{9, 2, 13, 1, 7}));
    // The saved order 9, 2, 13, 1, 7 must survive unsorted in both directions.
    EXPECT_EQ(items->dic(), doc);
    // Without "c" nothing changes.
    items->applyDic({});
    EXPECT_EQ(items->availableitems(), (std::vector<int>{9, 2, 13, 1, 7}));
}

TEST_F(SessionitemsTest, AnOfferNoDrawCanGiveIsDrawnAnew) {
    struct Case {
        const char* name;
        std::vector<int> saved;
    };
    // Each list breaks one rule of a drawable offer: exactly five items, all from 1 to 13, none
    // twice, and not both 12 and 13.
    const Case cases[] = {
        {"an unknown item", {1, 2, 3, 4, 14}}, {"item 0", {0, 2, 3, 4, 5}},
        {"a repeat", {1, 2, 3, 4, 4}},         {"both extra-conversion items", {12, 13, 1, 2, 3}},
        {"four items", {1, 2, 3, 4}},          {"six items", {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kivo::FileUtils::getInstance()->writeValueMapToFile({{"c", kivo::Value(Nksavable::intlistdic(c.saved))}},
                                                            Nksavable::pathfordocument("se2"));
        Sessionitems::resetsharedinstancefortesting();
        const std::vector<int> offer = Sessionitems::sharedInstance()->availableitems();
        EXPECT_NE(offer, c.saved);
        EXPECT_TRUE(Sessionitems::isoffer(offer));
        // The replacement is written back, so the bad list does not return at the next launch.
        EXPECT_EQ(savedoffer(), offer);
    }
    EXPECT_FALSE(Sessionitems::isoffer({}));
    EXPECT_TRUE(Sessionitems::isoffer({13, 1, 2, 3, 4}));
}

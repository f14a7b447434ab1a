// The save documents "u", "e" and "s1": keys, restarts, damage.
#include "Profilefixture.h"

#include <set>

#include "game/profile/Nksettings.h"

namespace {

// Compares names only, so a test can pin down a document's layout without fixing its values.
std::set<std::string> keysof(const kivo::ValueMap& doc) {
    std::set<std::string> keys;
    for (const auto& entry : doc) keys.insert(entry.first);
    return keys;
}

}  // namespace

// Changing one property writes the whole document, untouched fields included. A new key in "u",
// "e" or "s1" has to be added to these sets, and a missing one fails here.
TEST_F(Profiletest, FirstChangeWritesEveryKey) {
    user()->setProperty(Userproperty::coins, 1);
    EXPECT_EQ(keysof(readdocument("u")),
              (std::set<std::string>{"le2", "mx1", "ml2", "p", "c", "co", "v", "v2", "mycoin", "n", "pm"}));
    engine()->setVisitedPrepare();
    EXPECT_EQ(keysof(readdocument("e")), (std::set<std::string>{"u", "r", "l", "l2", "i", "r2", "l3", "v", "v2"}));
    Nksettings settings;
    settings.save();
    EXPECT_EQ(keysof(readdocument("s1")), (std::set<std::string>{"v", "b", "vi", "a", "as"}));
}

TEST_F(Profiletest, TheDocumentsAreXmlPropertyLists) {
    user()->setProperty(Userproperty::coins, 1);
    std::string text = kivo::FileUtils::getInstance()->getStringFromFile(dir + "u");
    // rfind with start 0 can match only at the very beginning, so this also fails when anything
    // stands before the XML declaration.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("<!DOCTYPE plist"), std::string::npos);
    EXPECT_NE(text.find("<key>nkdate_v</key>"), std::string::npos);
    EXPECT_NE(text.find("<key>mycoin</key>"), std::string::npos);
}

// Fills the profile and engine with values unlike their defaults, restarts, and compares both
// whole documents before looking at single fields. A field that is saved but not loaded again
// shows up in the comparison even if it has no check of its own.
TEST_F(Profiletest, ProfileSurvivesARestartWithEveryField) {
    knowservertime();
    User* u = user();
    u->setProperty(Userproperty::coins, 12345);
    u->setProperty(Userproperty::candies, 15000, true);
    u->setProperty(Userproperty::livespaid, 3);
    u->setProperty(Userproperty::totalscore, 777);
    u->setProperty(Userproperty::stamprally1stage, 17);
    u->setProperty(Userproperty::stamprally1shownstage, 16);
    u->setProperty(Userproperty::gamesplayed, 42);
    // Going below the full five free lives is what gives nextfreelife() a date further down; with
    // all five it is not valid.
    u->setProperty(Userproperty::livesfree, 2);
    u->setLocalScore(Leaderboardx_bestscore, 99000);
    u->addxptomycoin(64, 100000, true);
    u->setmycoinlevel(3, 7);
    u->setCurrentMycoin(64);
    u->addcollectcoinindex(7, 2);
    u->addcollectcoinindex(140, 1);
    // 10 + 3 gives the total of 13 expected after the restart. The collected coins added above do
    // not count towards it.
    u->addcoinclearcountsbyvalue({{1, 10}, {500, 3}});
    u->setViewedMycoinInZukan(12);
    u->setViewedMycoinInZukan(5);
    u->setViewedCollectcoinInZukan(140);
    Nkdate due = u->nextfreelife();
    ASSERT_TRUE(due.isvalid());
    // The fraction shows whether dates survive to the millisecond: whole seconds would miss by
    // 0.123 against a tolerance of 0.001. The next life comes 600 s after the stamp, so a stamp of
    // due - 600 puts it exactly at `due`.
    due = Nkdate(due.seconds() + 0.123);
    u->masterSetLifeReceiveStamp(Nkdate(due.seconds() - 600));

    Engine* e = engine();
    e->setIsNotFirstLaunch();
    e->setVisitedPrepare();
    e->setVisitedTitle();
    e->setLaststamprally(2);
    e->setLastzukan(2);
    e->addToInterstitialCounter();
    e->addToInterstitialCounter();
    for (int i = 0; i < 31 + 5; ++i) e->increaseReviewTickCountWithVersion("1.0");

    // Must be taken before restart(), which throws away the objects that `u` and `e` point to.
    // Both pointers are fetched again afterwards.
    kivo::ValueMap before = u->dic();
    kivo::ValueMap enginebefore = e->dic();
    restart();

    u = user();
    EXPECT_EQ(u->dic(), before);
    EXPECT_EQ(u->getProperty(Userproperty::candies), 15000);
    EXPECT_EQ(u->getProperty(Userproperty::livesfree), 2);
    EXPECT_EQ(u->levelForMycoin(64), 10);
    EXPECT_EQ(u->levelForMycoin(3), 7);
    EXPECT_EQ(u->xpForMycoin(64), 100000);
    EXPECT_EQ(u->mycoin(), 64);
    EXPECT_EQ(u->collectcoincount(7), 2);
    EXPECT_EQ(u->coinclearcountforvalue(500), 3);
    EXPECT_EQ(u->totalcoincount(), 13);
    EXPECT_TRUE(u->hasViewedMycoinInZukan(5));
    EXPECT_TRUE(u->hasViewedCollectcoinInZukan(140));
    EXPECT_FALSE(u->hasViewedCollectcoinInZukan(7));
    EXPECT_EQ(u->getScoreOfLeaderboard(Leaderboardx_bestscore), 99000);
    // The total score was set as a property, yet it is also answered as a leaderboard score.
    EXPECT_EQ(u->getScoreOfLeaderboard(Leaderboardx_totalscore), 777);
    EXPECT_NEAR(u->nextfreelife().seconds(), due.seconds(), 1e-3);

    e = engine();
    EXPECT_EQ(e->dic(), enginebefore);
    EXPECT_FALSE(e->isFirstLaunch());
    EXPECT_TRUE(e->visitedPrepare());
    EXPECT_TRUE(e->visitedTitle());
    EXPECT_EQ(e->laststamprally(), 2);
    EXPECT_EQ(e->lastzukan(), 2);
    EXPECT_EQ(e->interstitialcounter(), 2);
}

// The upper limit depends on the coin: coin 5 comes down from 40 to 15, while coin 3 keeps its 30.
// Below the range, -3 becomes 1. Loading by itself reports the mission, with no level change made
// by the test.
TEST_F(Profiletest, LoadedLevelsAreClampedAndReportTheirMissions) {
    writedocument("u", {{"ml2", kivo::ValueMap{{"5", 40}, {"3", 30}, {"12", -3}}}});
    EXPECT_EQ(user()->levelForMycoin(5), 15);
    EXPECT_EQ(user()->levelForMycoin(12), 1);
    EXPECT_EQ(user()->levelForMycoin(3), 30);
    EXPECT_TRUE(platform->called("notecompletedachievement " + User::achievementidentifierforrally2mission(28)));
    // The starter coin 64 stays at its starting level.
    EXPECT_EQ(user()->levelForMycoin(64), 1);
}

// Whatever is wrong with the file, loading falls back to the new-install values field by field and
// the profile stays usable. In the last row "x1" must not be read as key 1, or coins would be 99
// instead of 0.
TEST_F(Profiletest, DamagedProfileDocumentsKeepTheDefaults) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"not XML", "garbage \x01\x02"},
        {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>p</key><dict><key>1</key><integ"},
        {"root is an array",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>"},
        {"wrong types everywhere",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
         "<key>p</key><string>lots</string><key>ml2</key><integer>3</integer>"
         "<key>mycoin</key><dict/><key>n</key><array/><key>v</key><string>1</string>"
         "<key>le2</key><true/><key>c</key><real>1.5</real></dict></plist>"},
        {"damaged number keys",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
         "<key>p</key><dict><key>x1</key><integer>99</integer><key>1e3</key><integer>5</integer>"
         "<key>0</key><integer>5</integer><key>9</key><integer>5</integer></dict></dict></plist>"},
    };
    for (const Case& c : cases) {
        // The profile is read on first use after a restart, so the order is restart, write the
        // file, then ask for user(). Otherwise the profile of the previous row, with its 7 coins,
        // would still be in memory.
        restart();
        writetext("u", c.text);
        User* u = user();
        EXPECT_EQ(u->getProperty(Userproperty::coins), 0) << c.what;
        EXPECT_EQ(u->getProperty(Userproperty::candies), 10) << c.what;
        EXPECT_EQ(u->getProperty(Userproperty::livesfree), 5) << c.what;
        EXPECT_EQ(u->mycoin(), 5) << c.what;
        EXPECT_EQ(u->ownedmycoinindexes(), (std::vector<int>{5, 12, 64})) << c.what;
        EXPECT_FALSE(u->nextfreelife().isvalid()) << c.what;
        EXPECT_FALSE(u->hasScoreOfLeaderboard(Leaderboardx_bestscore)) << c.what;
        // The next change writes a sound document again.
        u->setProperty(Userproperty::coins, 7);
        EXPECT_EQ(readdocument("u")["p"].asValueMap().at("1").asInt(), 7) << c.what;
        // Key 9 is well formed but not a known property, so it is dropped on loading and must not
        // return with the next save.
        EXPECT_EQ(readdocument("u")["p"].asValueMap().count("9"), 0u) << c.what;
    }
}

// Text "250" becomes 250, 3.9 is cut to 3 and true counts as 1. The date's flag and seconds are
// read from text as well, and the half second is kept.
TEST_F(Profiletest, ValuesOfOtherTypesConvertAsTheVariantDoes) {
    writedocument("u", {{"p", kivo::ValueMap{{"1", "250"}, {"2", 3.9}, {"4", true}}},
                        {"mycoin", "12"},
                        {"n", kivo::ValueMap{{"nkdate_v", "true"}, {"nkdate_i", "1462180000.5"}}}});
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 250);
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 3);
    EXPECT_EQ(user()->getProperty(Userproperty::livespaid), 1);
    EXPECT_EQ(user()->mycoin(), 12);
    EXPECT_TRUE(user()->nextfreelife().isvalid());
    EXPECT_DOUBLE_EQ(user()->nextfreelife().seconds(), 1462180000.5);
}

// The documents' table would give my-coin 0 to a profile without one, but coin 0 has no
// picture, level or skill, and the stage would start without a my-coin: the starter coin
// stays, as it does for any index outside the catalogue.
TEST_F(Profiletest, ProfileWithoutACurrentMycoinKeepsTheStarterCoin) {
    writedocument("u", {{"p", kivo::ValueMap{{"1", 5}}}});
    EXPECT_EQ(user()->mycoin(), 5);
    restart();
    writedocument("u", {{"mycoin", 0}});
    EXPECT_EQ(user()->mycoin(), 5);
    restart();
    // An index inside the catalogue is taken as it is, even though this document gives no level
    // for coin 40.
    writedocument("u", {{"mycoin", 40}});
    EXPECT_EQ(user()->mycoin(), 40);
}

// Coin 3 is already listed and is not added twice; coin 1 goes to the end. So 9, 3 becomes 9, 3,
// 1: neither sorted nor rebuilt.
TEST_F(Profiletest, ViewedListsAreAppendedInOrder) {
    writedocument(
        "u", {{"v", kivo::ValueVector{kivo::Value(9), kivo::Value(3)}}, {"v2", kivo::ValueVector{kivo::Value(100)}}});
    user()->setViewedMycoinInZukan(3);
    user()->setViewedMycoinInZukan(1);
    EXPECT_EQ(readdocument("u")["v"], kivo::Value(kivo::ValueVector{kivo::Value(9), kivo::Value(3), kivo::Value(1)}));
}

// An "e" without "l" or "l2" keeps the new-install 1 rather than the table's 0: screen 0 is
// neither stamp rally nor book, and the title's buttons would lead nowhere. Values read are
// brought into 1..2 for the same reason.
TEST_F(Profiletest, EngineDocumentFlags) {
    // visitedTitle() follows "v2" alone, so "l3" does not set it. For "l", 0 is raised to 1, 7 is
    // lowered to 2, and a map in place of a number leaves the default 1. No row has "l2", so
    // lastzukan() is 1 throughout.
    struct Case {
        const char* what;
        kivo::ValueMap doc;
        bool visitedtitle;
        int laststamprally;
    };
    const Case cases[] = {
        {"no v2", {{"l3", true}}, false, 1},     {"v2 true", {{"v2", true}, {"l", 2}}, true, 2},
        {"v2 false", {{"v2", false}}, false, 1}, {"wrong type for l", {{"l", kivo::ValueMap{}}}, false, 1},
        {"l 0", {{"l", 0}}, false, 1},           {"l 7", {{"l", 7}}, false, 2},
    };
    for (const Case& c : cases) {
        restart();
        writedocument("e", c.doc);
        EXPECT_EQ(engine()->visitedTitle(), c.visitedtitle) << c.what;
        EXPECT_EQ(engine()->laststamprally(), c.laststamprally) << c.what;
        EXPECT_EQ(engine()->lastzukan(), 1) << c.what;
    }
}

TEST_F(Profiletest, DamagedEngineDocumentKeepsNewInstallValues) {
    // The text breaks off after a key, before its value and the closing tags.
    writetext("e", "<plist><dict><key>l</key>");
    EXPECT_TRUE(engine()->isFirstLaunch());
    EXPECT_EQ(engine()->laststamprally(), 1);
    EXPECT_EQ(engine()->lastzukan(), 1);
    EXPECT_EQ(engine()->interstitialcounter(), 0);
}

TEST_F(Profiletest, SoundSettings) {
    {
        Nksettings fresh;
        EXPECT_EQ(fresh.getvolume(), 90);
        EXPECT_EQ(fresh.getbgmvolume(), 90);
        EXPECT_EQ(fresh.getvi(), 1);
        EXPECT_TRUE(fresh.geta());
        EXPECT_TRUE(fresh.getas());
        // Reading the defaults must not create the file; only save() writes it.
        EXPECT_FALSE(fileexists("s1"));
    }
    // Keys missing from the file keep their defaults, so volume is 90 next to a loaded 40. The
    // later save has to carry that 40 along instead of writing the default back.
    writedocument("s1", {{"b", 40}, {"as", false}});
    Nksettings partial;
    EXPECT_EQ(partial.getvolume(), 90);
    EXPECT_EQ(partial.getbgmvolume(), 40);
    EXPECT_FALSE(partial.getas());
    partial.setvolume(10);
    partial.save();
    Nksettings again;
    EXPECT_EQ(again.getvolume(), 10);
    EXPECT_EQ(again.getbgmvolume(), 40);
}

// A failed save loses neither side: the file keeps 100, memory keeps 200, and the next change that
// can be written brings the file up to date.
TEST_F(Profiletest, AFailedSaveKeepsTheOldFileAndIsWrittenAgainLater) {
    user()->setProperty(Userproperty::coins, 100);
    // The writable folder becomes unwritable.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    user()->setProperty(Userproperty::coins, 200);
    // Given back before any check, so the later save can succeed and TearDown can delete the
    // folder.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    // Root is not held back by permission bits, so under root the second save goes through and the
    // file would already hold 200.
    if (::geteuid() != 0) {
        EXPECT_EQ(readdocument("u")["p"].asValueMap().at("1").asInt(), 100);
    }
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 200);
    // Changes candies, not coins: the save writes the full document, and that is how the missed
    // 200 reaches the file.
    user()->setProperty(Userproperty::candies, 11);
    EXPECT_EQ(readdocument("u")["p"].asValueMap().at("1").asInt(), 200);
}

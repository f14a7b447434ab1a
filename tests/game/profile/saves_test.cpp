// Saves that never lose progress: the last good generation of each document, values brought
// into range when read, a due time too far ahead, and saves that fail.
#include "Profilefixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include "game/app/Gameapplication.h"
#include "game/profile/Nksettings.h"
#include "game/session/Sessionitems.h"
#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"

namespace {

class Savestest : public Profiletest {
protected:
    void TearDown() override {
        kivo::Director::destroyInstance();
        Profiletest::TearDown();
    }
    // Cuts a document down to half its bytes, as a crash on a careless file system might.
    void truncatehalf(const std::string& name) {
        std::string text = kivo::FileUtils::getInstance()->getStringFromFile(dir + name);
        std::filesystem::resize_file(dir + name, text.size() / 2);
    }
    int savedcoins() { return readdocument("u")["p"].asValueMap()["1"].asInt(); }
    // Frames of the director for `seconds`, as the game runs them.
    static void run(float seconds) {
        for (float t = 0; t < seconds; t += 0.25f) kivo::Director::getInstance()->step(0.25f);
    }
};

}  // namespace

TEST_F(Savestest, ADamagedProfileLosesAtMostTheLastChange) {
    user()->setProperty(Userproperty::coins, 12345);
    user()->setProperty(Userproperty::candies, 20);
    truncatehalf("u");
    restart();
    // The generation before the damaged one: all but the last change.
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 12345);
    EXPECT_EQ(user()->getProperty(Userproperty::candies), 10);

    // The next save must not push the good generation out with the damaged one.
    user()->setProperty(Userproperty::gamesplayed, 1);
    truncatehalf("u");
    restart();
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 12345);

    // A missing main file (someone deleted it) reads the same way.
    std::filesystem::remove(dir + "u");
    restart();
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 12345);
}

TEST_F(Savestest, EveryDocumentKeepsItsLastGoodGeneration) {
    struct Case {
        const char* name;
        std::function<void(int)> change;
        std::function<int()> read;
    };
    const Case cases[] = {
        {"u", [this](int n) { user()->setProperty(Userproperty::coins, n); },
         [this] { return user()->getProperty(Userproperty::coins); }},
        {"e", [this](int n) { engine()->setLaststamprally(n); }, [this] { return engine()->laststamprally(); }},
        {"s1",
         [](int n) {
             Nksettings settings;
             settings.setvolume(n * 10);
             settings.save();
         },
         [] { return Nksettings().getvolume() / 10; }},
        {"se2",
         [](int n) {
             kivo::ValueMap offer{{"c", kivo::Value(Nksavable::intlistdic({n, 3, 4, 5, 6}))}};
             Sessionitems::sharedInstance()->applyDic(offer);
             Sessionitems::sharedInstance()->save();
         },
         [] { return Sessionitems::sharedInstance()->availableitems().front(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(1);
        Sessionitems::resetsharedinstancefortesting();
        c.change(2);
        writetext(c.name, "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>");
        restart();
        Nksaves::resetfortesting();
        Sessionitems::resetsharedinstancefortesting();
        EXPECT_EQ(c.read(), 1);
        Sessionitems::resetsharedinstancefortesting();
    }
}

TEST_F(Savestest, ValuesOutsideTheirRangesAreBroughtIntoThemWhenRead) {
    writedocument(
        "u",
        {{"p",
          kivo::ValueMap{{"1", -500}, {"2", 20000}, {"3", 9}, {"4", 5000}, {"5", -1}, {"6", 0}, {"7", 99}, {"8", -3}}},
         {"le2", kivo::ValueMap{{"0", -10}}},
         {"mx1", kivo::ValueMap{{"5", -100}}},
         {"c", kivo::ValueMap{{"7", -4}}},
         {"co", kivo::ValueMap{{"500", -2}}}});
    User* u = user();
    struct Case {
        Userproperty property;
        int expected;
    };
    const Case cases[] = {
        {Userproperty::coins, 0},
        // Bought candies may lie above 9,999 (only their floor holds).
        {Userproperty::candies, 20000},
        {Userproperty::livesfree, 5},
        {Userproperty::livespaid, 999},
        {Userproperty::totalscore, 0},
        {Userproperty::stamprally1stage, 1},
        {Userproperty::stamprally1shownstage, 60},
        {Userproperty::gamesplayed, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(u->getProperty(c.property), c.expected) << c.property;
    EXPECT_EQ(u->getScoreOfLeaderboard(Leaderboardx_bestscore), 0);
    EXPECT_EQ(u->xpForMycoin(5), 0);
    EXPECT_EQ(u->collectcoincount(7), 0);
    EXPECT_EQ(u->coinclearcountforvalue(500), 0);
    // What is saved next is the value in range.
    u->setViewedMycoinInZukan(5);
    EXPECT_EQ(savedcoins(), 0);

    writedocument("e", {{"r2", 99}, {"i", -5}, {"r", kivo::ValueMap{{"1.0", 7}}}});
    EXPECT_EQ(engine()->interstitialcounter(), 0);
    writedocument("s1", {{"v", 250}, {"b", -20}});
    Nksettings settings;
    EXPECT_EQ(settings.getvolume(), 100);
    EXPECT_EQ(settings.getbgmvolume(), 0);
}

TEST_F(Savestest, ADueTimeFurtherAheadThanOneIntervalCountsAsDamaged) {
    struct Case {
        const char* what;
        double ahead;  // seconds after now
        double expectedahead;
    };
    const Case cases[] = {
        {"the year 10^9", 3.15e16, 600},
        {"one second more than an interval", 601, 600},
        {"exactly one interval", 600, 600},
        {"due soon", 10, 10},
    };
    for (const Case& c : cases) {
        restart();
        writedocument("u", {{"p", kivo::ValueMap{{"3", 2}}}, {"n", Nkdate(clock.wall() + c.ahead).dic()}});
        knowservertime();
        engine()->checkIfWeShouldReceiveTimelives();
        ASSERT_TRUE(user()->nextfreelife().isvalid()) << c.what;
        EXPECT_NEAR(user()->nextfreelife().seconds() - clock.wall(), c.expectedahead, 1e-3) << c.what;
        // So the lives come again.
        clock.advance(c.expectedahead);
        engine()->checkIfWeShouldReceiveTimelives();
        EXPECT_EQ(user()->getProperty(Userproperty::livesfree), 3) << c.what;
    }
}

TEST_F(Savestest, AFailedSaveIsRetriedAndThePlayerIsToldOnce) {
    int told = 0, askedaftertelling = 0;
    bool canshow = false;
    Nksaves::shared().setfailurenotice([&] {
        if (told > 0) ++askedaftertelling;
        if (canshow) ++told;
        return canshow;
    });
    user()->setProperty(Userproperty::coins, 100);
    // A folder where the document belongs: no write can succeed.
    std::filesystem::remove(dir + "u");
    std::filesystem::create_directory(dir + "u");

    testing::internal::CaptureStderr();
    user()->setProperty(Userproperty::coins, 200);
    user()->setProperty(Userproperty::coins, 300);
    // No scene could show the notice yet: it is asked again at the next retry.
    run(Nksaves::retryinterval);
    canshow = true;
    run(Nksaves::retryinterval);
    run(Nksaves::retryinterval * 3);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(askedaftertelling, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("cannot be saved"), std::string::npos) << log;
    EXPECT_TRUE(Nksaves::shared().haspending());

    // The way is clear again: the next retry writes the newest state, and nothing is pending.
    std::filesystem::remove(dir + "u");
    run(Nksaves::retryinterval);
    EXPECT_FALSE(Nksaves::shared().haspending());
    EXPECT_EQ(savedcoins(), 300);
    EXPECT_FALSE(kivo::Director::getInstance()->getScheduler()->isScheduled("tinktink.saveretry", &Nksaves::shared()));

    // A new run of failures is told again.
    std::filesystem::remove(dir + "u");
    std::filesystem::create_directory(dir + "u");
    testing::internal::CaptureStderr();
    user()->setProperty(Userproperty::coins, 400);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, 2);
}

TEST_F(Savestest, TheMoveToTheBackgroundRetriesAFailedSave) {
    std::filesystem::create_directory(dir + "u");
    testing::internal::CaptureStderr();
    user()->setProperty(Userproperty::coins, 250);
    testing::internal::GetCapturedStderr();
    std::filesystem::remove(dir + "u");
    Gameapplication().applicationDidEnterBackground();
    EXPECT_FALSE(Nksaves::shared().haspending());
    EXPECT_EQ(savedcoins(), 250);
}

TEST_F(Savestest, TheExitRetriesAFailedSave) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(30);
        std::filesystem::create_directory(dir + "u");
        user()->setProperty(Userproperty::coins, 777);
        std::filesystem::remove(dir + "u");
        // A normal exit, with nothing else done: the last try happens on the way out.
        std::exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(savedcoins(), 777);
}

TEST_F(Savestest, ADocumentThatCouldNotBeWrittenReadsAsItsNewestState) {
    std::filesystem::create_directory(dir + "s1");
    testing::internal::CaptureStderr();
    Nksettings settings;
    settings.setvolume(30);
    settings.save();
    testing::internal::GetCapturedStderr();
    // The pause popup makes its own settings: they must be the ones just chosen.
    EXPECT_EQ(Nksettings().getvolume(), 30);
    std::filesystem::remove(dir + "s1");
}

TEST_F(Savestest, DamageIsSetAsideUnderItsTimeNeverOverwrittenAndToldOnce) {
    int told = 0;
    Nksaves::shared().setdamagenotice([&] {
        ++told;
        return true;
    });
    user()->setProperty(Userproperty::coins, 100);
    user()->setProperty(Userproperty::coins, 200);
    const std::string damaged = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>p";
    writetext("u", damaged);
    writetext("u.lastgood", damaged + "x");
    restart();
    testing::internal::CaptureStderr();
    // Neither holds a profile: a new one starts, and both damaged files are kept aside.
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("set aside"), std::string::npos) << log;
    EXPECT_EQ(told, 1);
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.find(".damaged-") != std::string::npos)
            aside.push_back(kivo::FileUtils::getInstance()->getStringFromFile(entry.path().string()));
    }
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(aside, (std::vector<std::string>{damaged, damaged + "x"}));
    // The next save writes a new profile beside them.
    user()->setProperty(Userproperty::coins, 5);
    EXPECT_EQ(savedcoins(), 5);
}

/*
 * Checks the platform side from three angles: the shared plugin logic over a recorder, the desktop
 * answers on real files, and the configuration they read. The fixture installs a recorder as the
 * shared instance, so a test calls the plugin through sharedInstance() and then reads what reached
 * the platform in `calls`. The shared instance, the random source, the engine and the file
 * utilities are global state, so a test that changes them puts them back before the next one runs.
 * The desktop tests build their own Nkosplugindesktop and do not use the recorder.
 */
#include "game/platform/Nkosplugin.h"
#include "game/platform/desktop/Nkospluginrecorder.h"
#include "game/profile/Engine.h"
#include "game/util/Appconfig.h"
#include "game/util/Nkrandom.h"
#include "kivo/io/FileUtils.h"
#include "tests/kivo/io/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The raw pointer is taken before the move, because ownership passes to Nkosplugin. It
        // stays usable only while this recorder is installed.
        auto recorder = std::make_unique<Nkospluginrecorder>();
        platform = recorder.get();
        Nkosplugin::setinstancefortesting(std::move(recorder));
    }
    void TearDown() override {
        Nkosplugin::setinstancefortesting(nullptr);
        Nkrandom::setsourcefortesting(nullptr);
    }
    Nkospluginrecorder* platform = nullptr;
};

// A listener that counts what it hears and can remove another one from inside a callback, which is
// when a list being walked is easiest to upset.
struct Counter : Protocol_nkosplugin {
    int videoupdates = 0;
    std::vector<std::string> endtimes;
    // On the first video note, this listener removes `removeonvideo` and keeps what that one had
    // heard by then (listeners are told in no fixed order, so 0 or 1).
    Counter* removeonvideo = nullptr;
    // -1 means nothing has been removed yet. It also keeps the removal to the first note, since
    // any count stored here is 0 or more.
    int removedhadheard = -1;
    void adstirvideoUpdated() override {
        ++videoupdates;
        if (removeonvideo && removedhadheard < 0) {
            removedhadheard = removeonvideo->videoupdates;
            Nkosplugin::sharedInstance()->removeListener(removeonvideo);
        }
    }
    void rankerscompetitionavailable(const std::string& endtime) override { endtimes.push_back(endtime); }
};

}  // namespace

// A row lists ad sets as type and weight pairs. A banner with weight 1 shows it, even when an
// earlier set gives an interstitial; weight 0 can never be drawn, so that row hides the banner
// just as an empty list does.
TEST_F(PlatformTest, RefreshadsShowsTheBannerExactlyWhenADrawGaveIt) {
    struct Case {
        std::vector<Nkadset> sets;
        const char* expected;
    };
    const Case cases[] = {
        {{{{NKAdtype_banner, 1}}}, "toggleAd 1 on"},
        {{{{NKAdtype_interstitial, 1}}}, "toggleAd 1 off"},
        {{}, "toggleAd 1 off"},
        {{{{NKAdtype_interstitial, 1}}, {{NKAdtype_banner, 1}}}, "toggleAd 1 on"},
        {{{{NKAdtype_banner, 0}, {NKAdtype_interstitial, 0}}}, "toggleAd 1 off"},
    };
    // The lowest and highest 32-bit draws: with one weighted entry per set, both ends of the range
    // must pick the same entry.
    for (uint32_t draw : {0u, 0xFFFFFFFFu}) {
        Nkrandom::setsourcefortesting([draw] { return draw; });
        for (const Case& c : cases) {
            // Without this, back() could read the call left by the previous row and pass by
            // accident.
            platform->calls.clear();
            Nkosplugin::sharedInstance()->refreshads(c.sets, false);
            EXPECT_EQ(platform->calls.back(), c.expected);
        }
    }
}

TEST_F(PlatformTest, ListenersHearEveryNoteAndMayLeaveWhileBeingTold) {
    Counter first, second;
    first.removeonvideo = &second;
    Nkosplugin* plugin = Nkosplugin::sharedInstance();
    plugin->addListener(&first);
    plugin->addListener(&second);
    plugin->addListener(&first);
    plugin->setAdstirvideoavailable(true);
    // Setting the same value again still sends a note, which is why `first` expects 2 and not 1.
    plugin->setAdstirvideoavailable(true);
    EXPECT_TRUE(plugin->adstirvideoavailable());
    // Added twice, told once per note.
    EXPECT_EQ(first.videoupdates, 2);
    // Has to hold before the next check means anything: -1 would say that `first` never removed
    // `second`.
    ASSERT_GE(first.removedhadheard, 0);
    EXPECT_EQ(second.videoupdates, first.removedhadheard) << "never told after it was removed";
    plugin->notecompetitionavailable("1970/01/01 0:00:00");
    EXPECT_EQ(first.endtimes, std::vector<std::string>{"1970/01/01 0:00:00"});
    EXPECT_TRUE(second.endtimes.empty());
    // `first` lives on this test's stack while the plugin outlives it until TearDown, so it must
    // leave the list before it is destroyed. `second` was removed during the first note.
    plugin->removeListener(&first);
}

// The interface cannot build its desktop answer (it lies above it): a run with nothing
// installed stops at the first use, saying why, instead of handing out a null platform side.
TEST(PlatformDeathTest, AFirstUseWithNothingInstalledStopsSayingWhy) {
    // The block runs in a child process, so the cleared factory and instance do not reach the
    // tests that follow.
    EXPECT_DEATH(
        {
            Nkosplugin::setfactory(nullptr);
            Nkosplugin::setinstancefortesting(nullptr);
            Nkosplugin::sharedInstance();
        },
        "no platform side installed");
}

TEST(Nkosplugindesktop, AnswersAsAMissingPlatformWouldButKeepsItsStore) {
    namespace fs = std::filesystem;
    const TempDir folder("tinktink-platform");
    const fs::path dir = fs::path(folder.path()).parent_path();
    kivo::FileUtils::getInstance()->setWritablePath(dir.string());

    Nkosplugindesktop platform;
    EXPECT_EQ(platform.safeRead("stamprally2"), "");
    platform.safeSave("stamprally2", "{\"a\":[1,2]}");
    platform.safeSave("dailyearnings", "<&>");
    // Read through a new object, so the values cannot have lived only in `platform`. Quotes,
    // braces and <&> would come back changed if the store did not escape them.
    EXPECT_EQ(Nkosplugindesktop().safeRead("stamprally2"), "{\"a\":[1,2]}");
    EXPECT_EQ(Nkosplugindesktop().safeRead("dailyearnings"), "<&>");
    platform.safeDelete("stamprally2");
    EXPECT_EQ(platform.safeRead("stamprally2"), "");

    // A ranking of the one player: with no best yet, any score is a new one (2 + submit code 2).
    EXPECT_EQ(platform.reporttoworldrankings(100, Leaderboardx_bestscore), 4);
    EXPECT_EQ(platform.reporttoworldrankings(100, static_cast<Leaderboardx>(2)), 0);
    // Achievements are kept here: one reported stays achieved, in later runs too.
    EXPECT_EQ(platform.getcompletedachievement("any"), 1);
    // Three answers are told apart: 0 for an empty id, 1 for one not achieved yet, 2 for an
    // achieved one. Noting the same id twice leaves it at 2, and noting the empty id changes
    // nothing.
    EXPECT_EQ(platform.getcompletedachievement(""), 0);
    platform.notecompletedachievement("any");
    platform.notecompletedachievement("any");
    platform.notecompletedachievement("");
    EXPECT_EQ(Nkosplugindesktop().getcompletedachievement("any"), 2);
    EXPECT_EQ(platform.getcompletedachievement("other"), 1);
    EXPECT_EQ(platform.getcompletedachievement(""), 0);
    EXPECT_TRUE(platform.getIapdetailsForIap("x").failed());
    EXPECT_EQ(platform.getappversion(), TINKTINK_VERSION);
    bool ran = false;
    // The callback has to run before firstlaunch returns, because `ran` is read on the next line.
    platform.firstlaunch([&] { ran = true; });
    EXPECT_TRUE(ran);

    // The ranking read the profile from this folder.
    Engine::resetfortesting();
    kivo::FileUtils::destroyInstance();
}

// Unknown ids give -1 and not 0 candies. The last three rows are a number missing between valid
// ones, a right ending behind a foreign prefix, and an empty id.
TEST(Nkosplugindesktop, CandiesOfTheSixProducts) {
    const std::string prefix = Appconfig::shared().productprefix;
    const std::pair<std::string, int> cases[] = {
        {prefix + "_candy_1", 24},  {prefix + "_candy_2", 50},  {prefix + "_candy_4", 105},
        {prefix + "_candy_5", 212}, {prefix + "_candy_6", 328}, {prefix + "_candy_8", 552},
        {prefix + "_candy_3", -1},  {"other_candy_1", -1},      {"", -1},
    };
    Nkosplugindesktop platform;
    for (const auto& [id, candies] : cases) EXPECT_EQ(platform.candiesForIap(id), candies) << id;
}

// "server" fills in the addresses that have no setting of their own, while "timeserver" keeps its
// own value. The base loses its trailing slash before paths are added, so the news page does not
// end up with a double slash. A key that is not a setting is reported through `unknown`.
TEST(Appconfig, ServerBaseThenSingleSettings) {
    Appconfig config;
    std::string unknown;
    config.apply({{"timeserver", kivo::Value("http://time.example")},
                  {"server", kivo::Value("http://10.0.0.2:9000/")},
                  {"leaderboardid1", kivo::Value("CgkIabcdefghijklmn")},
                  {"stamprally2achievementids", kivo::Value(kivo::ValueVector{kivo::Value("a"), kivo::Value("b")})},
                  {"colour", kivo::Value("pink")}},
                 &unknown);
    EXPECT_EQ(config.timeserver, "http://time.example");
    EXPECT_EQ(config.versionserver, "http://10.0.0.2:9000");
    EXPECT_EQ(config.newspageurl, "http://10.0.0.2:9000/pages/news.html");
    EXPECT_EQ(config.leaderboardids[1], "CgkIabcdefghijklmn");
    EXPECT_EQ(config.stamprally2achievementids, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(unknown, "colour");
}

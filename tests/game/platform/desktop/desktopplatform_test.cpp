// The desktop platform side's own services: the sealed key-value store, the opener and sharing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "game/platform/desktop/Desktopopener.h"
#include "game/platform/desktop/Desktopstore.h"
#include "game/platform/desktop/Nkosplugindesktop.h"
#include "game/platform/desktop/Securestore.h"
#include "game/profile/Engine.h"
#include "game/profile/Nksaves.h"
#include "game/util/Appconfig.h"
#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"
#include "tests/kivo/io/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a writable folder of its own and, afterwards, undoes what it changed in objects
// shared by the whole process.
class DesktopPlatform : public ::testing::Test {
protected:
    void SetUp() override {
        // For a path that ends in a slash, parent_path() is the same folder without the slash;
        // writable() puts it back.
        dir = fs::path(folder.path()).parent_path();
        kivo::FileUtils::getInstance()->setWritablePath(dir.string());
    }
    // Runs before the members are destroyed, so the shared objects let go of the folder while it
    // still belongs to the fixture.
    void TearDown() override {
        Desktopopener::setcommandfortesting("");
        Nkosplugin::setinstancefortesting(nullptr);
        Engine::resetfortesting();
        Appconfig::resetfortesting();
        kivo::FileUtils::destroyInstance();
    }
    std::string writable() const { return dir.string() + "/"; }
    // A file that cannot be opened gives an empty string, not an error.
    static std::string slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Rewrites the sealed text stored under `key`.
    void editsealed(const std::string& key, const std::function<void(std::string&)>& edit) {
        // Changes the stored text through the plist itself, going round Securestore::save(), which
        // would seal the value anew. The key must have been saved before.
        Securestore store(writable());
        auto* files = kivo::FileUtils::getInstance();
        kivo::ValueMap sealed = files->getValueMapFromFile(store.storepath());
        std::string text = sealed.at(key).asString();
        edit(text);
        sealed[key] = kivo::Value(text);
        files->writeValueMapToFile(sealed, store.storepath());
    }
    TempDir folder{"tinktink-desktop"};
    fs::path dir;
};

}  // namespace

TEST_F(DesktopPlatform, SealedValuesOpenOnlyUnderTheirKeyAndName) {
    Nkosplugindesktop platform;
    // A missing value reads as the empty string, the same as one saved empty further down, so
    // safeRead() cannot tell the two apart.
    EXPECT_EQ(platform.safeRead("stamprally2"), "");
    platform.safeSave("stamprally2", "{\"a\":[1,2]}");
    platform.safeSave("dailyearnings", "<&>");
    platform.safeSave("empty", "");
    // A second platform object opens the value as well, so it does not depend on the one that
    // saved it.
    EXPECT_EQ(Nkosplugindesktop().safeRead("stamprally2"), "{\"a\":[1,2]}");
    EXPECT_EQ(platform.safeRead("dailyearnings"), "<&>");
    EXPECT_EQ(platform.safeRead("empty"), "");

    Securestore store(writable());
    std::string file = slurp(store.storepath());
    EXPECT_NE(file.find("<key>stamprally2</key>"), std::string::npos) << "names stay readable";
    EXPECT_EQ(file.find("[1,2]"), std::string::npos) << "values do not";
    struct stat info {};
    ASSERT_EQ(::stat(store.keypath().c_str(), &info), 0);
    // The mask keeps the permission bits alone: the key file may be read and written by its owner
    // and by nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    platform.safeDelete("stamprally2");
    EXPECT_EQ(platform.safeRead("stamprally2"), "");
    // Deleting one name leaves the others readable.
    EXPECT_EQ(platform.safeRead("dailyearnings"), "<&>");
}

TEST_F(DesktopPlatform, EveryWriteTakesAFreshNonce) {
    Securestore store(writable());
    // Reads the file anew on each call, so it returns the text of the latest save.
    auto sealed = [&] {
        return kivo::FileUtils::getInstance()->getValueMapFromFile(store.storepath()).at("k").asString();
    };
    store.save("k", "same");
    std::string first = sealed();
    store.save("k", "same");
    // The same text under the same name must look different after each save. Otherwise the file
    // would show that a value had not changed.
    EXPECT_NE(sealed(), first);
    EXPECT_EQ(store.read("k"), "same");
}

TEST_F(DesktopPlatform, ATamperedDamagedOrMovedValueReadsAsAbsent) {
    struct Case {
        const char* what;
        // Changes the sealed text in place. The first case writes B over an A and A over anything
        // else, so the character at index 20 is certain to differ afterwards.
        std::function<void(std::string&)> edit;
    };
    const Case cases[] = {
        {"one character of the ciphertext changed", [](std::string& t) { t[20] = t[20] == 'A' ? 'B' : 'A'; }},
        {"cut short", [](std::string& t) { t.resize(t.size() / 2); }},
        {"not Base64", [](std::string& t) { t = "!!" + t; }},
        {"empty", [](std::string& t) { t.clear(); }},
        {"a value in the clear", [](std::string& t) { t = "100000"; }},
    };
    for (const Case& c : cases) {
        Securestore store(writable());
        // Saved again in each round, because the edit of the round before has spoiled the entry.
        // The text is long enough for index 20 to lie within its sealed form.
        store.save("dailyearnings", "a long enough value to edit in the middle");
        editsealed("dailyearnings", c.edit);
        EXPECT_EQ(store.read("dailyearnings"), "") << c.what;
    }

    // A sealed value copied under another name does not open there.
    Securestore store(writable());
    store.save("stamprally2", "rewards");
    auto* files = kivo::FileUtils::getInstance();
    kivo::ValueMap sealed = files->getValueMapFromFile(store.storepath());
    // The name is part of what the seal covers. The copied entry is undamaged, but it was sealed
    // as stamprally2 and opens under that name alone.
    sealed["dailyearnings"] = sealed.at("stamprally2");
    files->writeValueMapToFile(sealed, store.storepath());
    EXPECT_EQ(store.read("dailyearnings"), "");
    EXPECT_EQ(store.read("stamprally2"), "rewards");
}

TEST_F(DesktopPlatform, ALostOrDamagedKeyLosesTheValuesButNotTheStore) {
    for (const char* damage : {"remove", "short", "open to all"}) {
        Securestore store(writable());
        // Each round starts with a save, which also works on the key that the round before has
        // left behind.
        store.save("k", "v");
        std::string damaged = damage;
        if (damaged == "remove") fs::remove(store.keypath());
        // Leaves a key file that exists but holds just 8 bytes, as opposed to one that is gone.
        if (damaged == "short") fs::resize_file(store.keypath(), 8);
        if (damaged == "open to all") fs::permissions(store.keypath(), fs::perms::all);
        if (damaged == "open to all") {
            // Loose permissions do not cost the value: the read succeeds and sets the mode back to
            // 0600 on the way.
            EXPECT_EQ(store.read("k"), "v") << "a loose key still opens";
            struct stat info {};
            ::stat(store.keypath().c_str(), &info);
            EXPECT_EQ(info.st_mode & 0777, 0600u) << "and is tightened";
            continue;
        }
        // What was sealed with the lost key cannot be read any more and comes back empty. The next
        // save must still succeed, so the store goes on working with a usable key.
        EXPECT_EQ(store.read("k"), "") << damage;
        EXPECT_TRUE(store.save("k", "again")) << damage;
        EXPECT_EQ(store.read("k"), "again") << damage;
    }
    // Another installation's store does not open here.
    fs::path other = dir / "other";
    fs::create_directories(other);
    Securestore mine(writable());
    mine.save("k", "mine");
    // Copies the sealed values without the key file, so the other store has to open them with a
    // key of its own and gets nothing.
    fs::copy_file(mine.storepath(), other / "securestore.plist");
    Securestore theirs(other.string() + "/");
    EXPECT_EQ(theirs.read("k"), "");
}

TEST_F(DesktopPlatform, KeysAndStoresPlantedAsLinksAreNeverFollowedNorTheirModeChanged) {
    struct Case {
        const char* what;
        bool symbolic;  // else a hard link
        bool key;       // else the store
    };
    const Case cases[] = {
        {"key as a symbolic link", true, true},
        {"key as a hard link", false, true},
        {"store as a symbolic link", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Securestore store(writable());
        store.save("k", "v");
        // The path whose real file is swapped for a link to the file outside.
        const std::string planted = c.key ? store.keypath() : store.storepath();
        // The "outside" file: a copy of the real one, open to all, in a folder of its own.
        fs::path outside = dir / "outside";
        fs::create_directories(outside);
        fs::path target = outside / "file";
        // Left over from the round before; copy_file() would fail on an existing target.
        fs::remove(target);
        fs::copy_file(planted, target);
        // The mode is opened wide on purpose. If the store tightened the file behind the link, the
        // change from 0777 to 0600 would show below.
        fs::permissions(target, fs::perms::all);
        const std::string before = slurp(target.string());
        fs::remove(planted);
        if (c.symbolic) {
            fs::create_symlink(target, planted);
        } else {
            fs::create_hard_link(target, planted);
        }
        std::string value;
        // Whatever the store prints about the link is kept out of the test output; the text itself
        // is not checked.
        testing::internal::CaptureStderr();
        // readstate() tells an unreadable store or key from a value that is merely absent, which
        // the empty string from read() does not.
        EXPECT_EQ(store.readstate("k", value), Securestore::State::unreadable);
        // Saving has to hold back as well. Writing through the link would change the outside file,
        // which is compared with its earlier contents below.
        store.save("k", "again");
        testing::internal::GetCapturedStderr();
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0777u) << "the outside file's mode is left alone";
        EXPECT_EQ(slurp(target.string()), before) << "and so is what it holds";
        // Removes the link, not the file it leads to, so that the next round can start with a real
        // file in this place.
        fs::remove(planted);
        Nksaves::resetfortesting();
    }
}

TEST(Desktopopener, OnlyHttpAndHttpsAddressesWithoutSpacesOrControls) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8742/pages/help.html", true},
        {"https://example.com", true},
        {"HTTPS://Example.com/a?b=c&d=$(x)", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@b", false},
        {"-help", false},
        {"http://", false},
        {"http:///path", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--x", false},
        {"https://example.com/\t", false},
        {"", false},
    };
    for (const auto& [url, openable] : cases) EXPECT_EQ(Desktopopener::isopenable(url), openable) << url;
}

TEST_F(DesktopPlatform, TheOpenerGetsTheAddressAsOneArgumentNeverThroughAShell) {
    fs::path log = dir / "opened.txt";
    fs::path recorder = dir / "fake-opener";
    {
        std::ofstream script(recorder);
        // Writes the number of arguments and then each argument, every one followed by a bar. The
        // text goes to a second file that is renamed when complete, so the waiting loop below
        // cannot find a half-written log.
        script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << log.string() << ".new'\nmv '" << log.string()
               << ".new' '" << log.string() << "'\n";
    }
    fs::permissions(recorder, fs::perms::owner_all);
    Desktopopener::setcommandfortesting(recorder.string());

    Nkosplugindesktop platform;
    // Refused because of its scheme, so the log must hold just the address that follows.
    platform.openurl("file:///etc/passwd");
    // A shell would end the quotes, run the touch and create the file "pwned". ${IFS} takes the
    // place of a space, since an address with a space would be refused before any opener starts.
    const std::string address = "https://example.com/?q=';touch${IFS}" + (dir / "pwned").string() + "'&r=$(id)";
    platform.openwebview(address);
    // The opener runs as a process of its own, so the test waits for its log, for up to 500 times
    // 10 ms or 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(slurp(log), "1|" + address + "|");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    // A command that does not exist is noticed at once, and open() itself returns false.
    Desktopopener::setcommandfortesting((dir / "no-such-opener").string());
    EXPECT_FALSE(Desktopopener::open("https://example.com/"));
}

// An opener that fails (no browser on this desktop) or cannot be started is found out aside and
// handed to the main thread with the address and the opener's own words.
TEST_F(DesktopPlatform, AFailedOpenerIsToldWithTheAddressAndWhy) {
    // Failures are collected for the whole process. Taking them here throws away what an earlier
    // test may have left.
    Desktopopener::takefailures();
    fs::path failing = dir / "failing-opener";
    // The temporary stream closes at the end of the statement, so the script is complete before it
    // is run.
    std::ofstream(failing) << "#!/bin/sh\necho 'no method available for opening' >&2\nexit 4\n";
    fs::permissions(failing, fs::perms::owner_all);
    fs::path fine = dir / "fine-opener";
    std::ofstream(fine) << "#!/bin/sh\nexit 0\n";
    fs::permissions(fine, fs::perms::owner_all);

    // A failing opener still counts as started, because its exit status comes later. One that
    // cannot be started makes open() return false and leaves a failure as well.
    const struct {
        fs::path opener;
        bool started;
        const char* whyhas;  // "" = no failure
    } cases[] = {
        {failing, true, "ended with status 4: no method available for opening"},
        {dir / "no-such-opener", false, "No such file"},
        {fine, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener.string());
        Desktopopener::setcommandfortesting(c.opener.string());
        EXPECT_EQ(Desktopopener::open("https://example.com/help"), c.started);
        std::vector<Desktopopener::Failure> failures;
        // Waits up to 3 seconds for a failure to arrive. For the opener that succeeds there is
        // nothing to wait for, so the loop gives up after about 0.3 seconds without one.
        for (int i = 0; i < 300 && failures.empty(); ++i) {
            failures = Desktopopener::takefailures();
            if (failures.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (std::string(c.whyhas).empty() && i == 30) break;
        }
        if (std::string(c.whyhas).empty()) {
            EXPECT_TRUE(failures.empty());
            continue;
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].url, "https://example.com/help");
        // Looks for a part of the reason and prints the whole of it if that part is missing.
        EXPECT_NE(failures[0].why.find(c.whyhas), std::string::npos) << failures[0].why;
    }
}

TEST_F(DesktopPlatform, SharingLeavesTheMessageAndPictureInANewFolder) {
    fs::path picture = dir / "tempshare.png";
    std::ofstream(picture) << "png bytes";
    // The text file holds the message and, if there is one, the link, each ending in a newline.
    // The picture keeps its file name and is left out when its path is empty.
    struct Case {
        const char* message;
        std::string image;
        const char* link;
        const char* text;
        bool haspicture;
    };
    const Case cases[] = {
        {"スコア 1,234円", picture.string(), "https://example.com/app", "スコア 1,234円\nhttps://example.com/app\n",
         true},
        {"no link", picture.string(), "", "no link\n", true},
        {"no picture", "", "https://example.com/app", "no picture\nhttps://example.com/app\n", false},
    };
    Nkosplugindesktop platform;
    std::vector<std::string> folders;
    // The shares follow each other without a pause, and still each one must get a folder of its
    // own.
    for (const Case& c : cases) {
        platform.share(c.message, c.image, c.link);
        fs::path folder = platform.lastsharedfolder();
        ASSERT_EQ(folder.parent_path().string() + "/", Nkosplugindesktop::sharefolder()) << c.message;
        EXPECT_EQ(slurp(folder / "message.txt"), c.text);
        EXPECT_EQ(fs::exists(folder / "tempshare.png"), c.haspicture) << c.message;
        if (c.haspicture) {
            EXPECT_EQ(slurp(folder / "tempshare.png"), "png bytes");
        }
        folders.push_back(folder.string());
    }
    // unique() compares neighbours alone, so the names have to be sorted for a repeated folder to
    // be found.
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(std::unique(folders.begin(), folders.end()), folders.end()) << "every share has its own folder";
}

TEST_F(DesktopPlatform, OnlyAPurchaseThatVerifiesCreditsAndOnlyOnce) {
    // The shared one: the ledger keeps the credited tokens in its secure store.
    auto owned = std::make_unique<Nkosplugindesktop>();
    // The reference stays valid after the move below, since the move passes on the ownership and
    // leaves the object where it is.
    Nkosplugindesktop& platform = *owned;
    Nkosplugin::setinstancefortesting(std::move(owned));
    User* user = Engine::sharedInstance()->user();
    const std::string product = Appconfig::shared().productprefix + "_candy_1";
    const std::string dearer = Appconfig::shared().productprefix + "_candy_8";
    Desktopstore store = Nkosplugindesktop::desktopstore();
    EXPECT_EQ(store.publickey().size(), 392u);
    struct stat info {};
    ASSERT_EQ(::stat(store.keypath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    fs::create_directories(dir / "elsewhere");
    // A store in another folder has its own key pair, so its signatures are well formed but do not
    // match the key of the local store.
    Desktopstore forger((dir / "elsewhere").string() + "/");
    Signedpurchase good = store.sell(product, "token-1");
    Signedpurchase tampered = good;
    // Puts the dearer product into the signed text and keeps the signature made for the cheaper
    // one.
    tampered.data.replace(tampered.data.find(product), product.size(), dearer);
    Signedpurchase forged = forger.sell(dearer, "token-2");
    Signedpurchase nosignature = {store.sell(dearer, "token-3").data, ""};
    // Both halves come from the local store, but the signature belongs to other data. It has to
    // match this very text.
    Signedpurchase swapped = {store.sell(dearer, "token-4").data, good.signature};

    int candies = user->getProperty(Userproperty::candies);
    for (const Signedpurchase* refused : {&tampered, &forged, &nosignature, &swapped}) {
        // Each of these is refused and must leave the candies as they were, which is checked after
        // the loop.
        EXPECT_FALSE(platform.deliverpurchase(*refused)) << refused->data;
    }
    EXPECT_EQ(user->getProperty(Userproperty::candies), candies);
    EXPECT_TRUE(platform.deliverpurchase(good));
    // The signature is still valid here; the purchase is refused because its token has been
    // credited already.
    EXPECT_FALSE(platform.deliverpurchase(good)) << "a replayed purchase";
    EXPECT_EQ(user->getProperty(Userproperty::candies), candies + 24);

    // A configured key is the only one trusted: the local store's purchases no longer verify,
    // the configured store's do.
    Appconfig::shared().storepublickey = forger.publickey();
    // The token is new, so the refusal comes from the configured key and not from the check for
    // repeated tokens.
    EXPECT_FALSE(platform.deliverpurchase(store.sell(product, "token-5")));
    EXPECT_TRUE(platform.deliverpurchase(forger.sell(product, "token-6")));
    // A configured key that cannot be decoded lets nothing from this store through, although its
    // purchases verified a moment ago.
    Appconfig::shared().storepublickey = "not base64 at all!";
    EXPECT_FALSE(platform.deliverpurchase(forger.sell(product, "token-7")));
    // Two purchases went through, token-1 and token-6, with 24 candies each.
    EXPECT_EQ(user->getProperty(Userproperty::candies), candies + 48);
}

TEST_F(DesktopPlatform, TournamentsRunOnlyWhenTheSettingTurnsThemOn) {
    // Notes each call, so the tests can tell no answer from a late one.
    struct Heard : Protocol_nkosplugin {
        std::vector<std::string> endtimes;
        int starts = 0;
        void rankerscompetitionavailable(const std::string& endtime) override { endtimes.push_back(endtime); }
        void rankersstartcompetitiongame() override { ++starts; }
    } heard;
    Nkosplugindesktop platform;
    platform.addListener(&heard);
    // Answers are handed over through the director, so they arrive when frames are stepped and not
    // inside the call that asks for them.
    auto frames = [] {
        for (int i = 0; i < 2; ++i) kivo::Director::getInstance()->step(1.0f / 60);
    };
    // Without the setting both calls stay without an answer, even after frames have passed.
    platform.rankersupdatecompetition();
    platform.rankersshowcompetition();
    frames();
    EXPECT_TRUE(heard.endtimes.empty());
    EXPECT_EQ(heard.starts, 0);

    Appconfig::shared().apply({{"desktoptournaments", kivo::Value(true)}});
    platform.rankersupdatecompetition();
    EXPECT_TRUE(heard.endtimes.empty()) << "answered on a later frame, as the kit answers";
    frames();
    ASSERT_EQ(heard.endtimes.size(), 1u);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[16];
    std::strftime(today, sizeof today, "%Y/%m/%d", &local);
    // The tournament ends with the current day in local time, one second before midnight.
    EXPECT_EQ(heard.endtimes[0], std::string(today) + " 23:59:59");
    platform.rankersshowcompetition();
    frames();
    EXPECT_EQ(heard.starts, 1);
    // The listener is a local, so it has to be removed before it goes out of scope.
    platform.removeListener(&heard);
    kivo::Director::destroyInstance();
}

// The ranking stand-in is a ranking of the one player: a first score is a new best (status 4
// through the profile), a lower one is not, and score requests answer with the local best.
TEST_F(DesktopPlatform, TheRankingAnswersFromThePlayersOwnBest) {
    struct Heard : Protocol_user {
        std::vector<std::string> mine, top;
        void myscoreisin(const std::string& text, const Nkvariable&) override { mine.push_back(text); }
        void topworldscoreisin(const std::string& text) override { top.push_back(text); }
    } heard;
    auto platform = std::make_unique<Nkosplugindesktop>();
    // The ownership moves to the shared instance in the next line; this pointer stays usable until
    // that instance is reset at the end of the test.
    Nkosplugindesktop* desktop = platform.get();
    Nkosplugin::setinstancefortesting(std::move(platform));
    User* user = Engine::sharedInstance()->user();
    user->addListener(&heard);
    auto frames = [] {
        for (int i = 0; i < 2; ++i) kivo::Director::getInstance()->step(1.0f / 60);
    };

    desktop->getmyscorefromworldrankings(Leaderboardx_bestscore);
    desktop->gettopscorefromworldrankings(Leaderboardx_bestscore);
    frames();
    EXPECT_TRUE(heard.mine.empty()) << "no best before a first play";
    EXPECT_TRUE(heard.top.empty());

    // Status 4 stands for a new best and 3 for none. A score has to beat the best so far: 0 does
    // not, 12345 does, 9000 is lower, the second 12345 merely equals it, and 40000 beats it.
    const struct { int score, status; } plays[] = {{0, 3}, {12345, 4}, {9000, 3}, {12345, 3}, {40000, 4}};
    for (auto play : plays) EXPECT_EQ(user->reportscore(play.score, Leaderboardx_bestscore), play.status) << play.score;
    EXPECT_EQ(desktop->reporttoworldrankings(1, static_cast<Leaderboardx>(7)), 0) << "an unknown board";

    desktop->getmyscorefromworldrankings(Leaderboardx_bestscore);
    desktop->gettopscorefromworldrankings(Leaderboardx_bestscore);
    EXPECT_TRUE(heard.mine.empty()) << "answered on a later frame";
    frames();
    // One answer for each request, with the best of the five plays and not the last report as
    // such, formatted as an amount of yen.
    EXPECT_EQ(heard.mine, std::vector<std::string>{"¥40,000"});
    EXPECT_EQ(heard.top, std::vector<std::string>{"¥40,000"});
    user->removeListener(&heard);
    Nkosplugin::setinstancefortesting(nullptr);
    kivo::Director::destroyInstance();
}

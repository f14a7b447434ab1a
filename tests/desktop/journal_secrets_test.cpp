// A journal is sent to others: a recording of a data folder that holds the secure store's key
// and the test store's private key carries neither, and its replay still reads every secure
// record as the recorded run did (absent, read with its value, unreadable), sealed under a key
// the replay's folder makes. A journal of format 1, which copied the keys, is upgraded alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/GameHostApplication.h"
#include "desktop/Journaling.h"
#include "game/platform/desktop/Desktopstore.h"
#include "game/platform/desktop/Securestore.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Journal.h"
#include "tests/kivo/io/TempDir.h"

using tinktink::desktop::GameHostApplication;

namespace {

std::string contents(const std::string& path) {
    std::vector<uint8_t> bytes = kivo::FileUtils::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The names a test reads: each kind of record, and one that is not there.
const std::vector<std::string> kNames = {"paid", "tokens", "tampered", "missing"};

struct Read {
    Securestore::State state;
    std::string value;
    bool operator==(const Read&) const = default;
};

std::vector<Read> reads(const std::string& folder) {
    Securestore store(folder);
    std::vector<Read> out;
    for (const std::string& name : kNames) {
        Read read{};
        read.state = store.readstate(name, read.value);
        out.push_back(read);
    }
    return out;
}

enum class Start { whole, keyless, damaged, none };

// A data folder as a player's may be: progress, the secure store (two records that open and one
// that was tampered with), its key and a key's leftover temporary, and the test store's key.
void fill(const std::string& folder, Start start) {
    put(folder + "u", "progress");
    if (start != Start::none) {
        ASSERT_TRUE(Securestore(folder).restore({{"paid", Securestore::State::read, "3"},
                                                 {"tokens", Securestore::State::read, std::string("a\0b", 3)},
                                                 {"tampered", Securestore::State::unreadable, ""}},
                                                false));
        put(folder + "securestore.key.new", contents(folder + "securestore.key"));
    }
    if (start == Start::keyless) std::filesystem::remove(folder + "securestore.key");
    if (start == Start::damaged) put(folder + "securestore.plist", "<plist><dict><key>paid</key>");
    ASSERT_FALSE(Desktopstore(folder).publickey().empty());
}

// Every key file of the folder: none of their bytes may be in a journal.
std::vector<std::string> secrets(const std::string& folder) {
    std::vector<std::string> found;
    for (const char* name : {"securestore.key", "securestore.key.new", "storekey.pem"}) {
        if (std::filesystem::exists(folder + name)) found.push_back(contents(folder + name));
    }
    const std::string pem = contents(folder + "storekey.pem");
    // The PEM's Base64 lines each, should a journal hold the key in another wrapping.
    for (size_t at = pem.find('\n'); at != std::string::npos && at + 65 < pem.size(); at = pem.find('\n', at + 1)) {
        if (pem[at + 1] != '-') found.push_back(pem.substr(at + 1, 64));
    }
    return found;
}

// Everything a journal holds that came from the data folder, as one text to look for keys in.
std::string everything(const kivo::Journal& journal, const std::string& file) {
    std::string text = contents(file);
    for (const auto& [path, bytes] : journal.documents) text += path + bytes;
    for (const kivo::JournalSealed& record : journal.sealed) text += record.name + record.value;
    for (const auto& [key, value] : journal.meta) text += key + value;
    return text;
}

void expectNoKeyAndSameReads(const std::string& recorded, const std::string& journalPath,
                             const GameHostApplication& app) {
    tinktink::desktop::JournalPlayer player;
    std::string why, note;
    ASSERT_TRUE(player.load(journalPath, &why, &note)) << why;
    EXPECT_EQ(player.journal().version, kivo::kJournalVersion);
    const std::string text = everything(player.journal(), journalPath);
    for (const std::string& secret : secrets(recorded)) {
        EXPECT_EQ(text.find(secret), std::string::npos) << "a key's bytes are in the journal";
    }
    for (const auto& [path, bytes] : player.journal().documents) EXPECT_FALSE(app.journalLeavesOut(path)) << path;

    TempDir replayed("tinktink-replayed");
    ASSERT_TRUE(player.writeDocuments(replayed.path(), app, &why)) << why;
    EXPECT_EQ(reads(replayed.path()), reads(recorded));
    EXPECT_EQ(contents(replayed / "u"), "progress");
    // The replay's own key, if it needed one, and no test-store key: a purchase makes a pair.
    if (std::filesystem::exists(replayed / "securestore.key")) {
        EXPECT_NE(contents(replayed / "securestore.key"), contents(recorded + "securestore.key"));
    }
    EXPECT_FALSE(std::filesystem::exists(replayed / "storekey.pem"));
    // Settings that named the recorded store's public key name the replay's own pair, which
    // then signs what it sells; any other configured key stays, and fails as it did.
    const std::string recordedpublic = Desktopstore(recorded).existingpublickey();
    EXPECT_EQ(player.journal().metaValue("store_public_key"), recordedpublic);
    kivo::ValueMap settings = {{"storepublickey", kivo::Value(recordedpublic)}, {"other", kivo::Value(1)}};
    app.replayFolderReady(replayed.path(), player.journal(), settings);
    Desktopstore store(replayed.path());
    const std::string fresh = settings["storepublickey"].asString();
    EXPECT_NE(fresh, recordedpublic);
    std::string product, token;
    EXPECT_TRUE(Desktopstore::verify(store.sell("candy", "t1"), fresh, product, token));
    EXPECT_EQ(token, "t1");
    kivo::ValueMap elsewhere = {{"storepublickey", kivo::Value("MIIBIjAN")}};
    app.replayFolderReady(replayed.path(), player.journal(), elsewhere);
    EXPECT_EQ(elsewhere["storepublickey"].asString(), "MIIBIjAN");
}

const struct {
    const char* name;
    Start start;
} kStarts[] = {
    {"a whole store", Start::whole},
    {"a store whose key is gone", Start::keyless},
    {"a store that is no store", Start::damaged},
    {"no store", Start::none},
};

}  // namespace

TEST(JournalSecrets, ARecordingCarriesNoKeyAndItsReplayReadsTheSameSecureRecords) {
    GameHostApplication app;
    for (const auto& c : kStarts) {
        SCOPED_TRACE(c.name);
        TempDir folder("tinktink-recorded");
        fill(folder.path(), c.start);
        if (c.start == Start::whole) {
            const std::vector<Read> expected = {{Securestore::State::read, "3"},
                                                {Securestore::State::read, std::string("a\0b", 3)},
                                                {Securestore::State::unreadable, ""},
                                                {Securestore::State::absent, ""}};
            ASSERT_EQ(reads(folder.path()), expected);
        }
        TempDir out("tinktink-journal");
        std::string why;
        {
            tinktink::desktop::JournalRecorder recorder;
            ASSERT_TRUE(recorder.open(out / "run.journal", {{"seed", "1"}}, folder.path(), app, &why)) << why;
            ASSERT_TRUE(recorder.finish(0, "{}"));
        }
        // Recording reads the store only: it makes no key in the player's folder.
        EXPECT_EQ(std::filesystem::exists(folder / "securestore.key"),
                  c.start == Start::whole || c.start == Start::damaged);
        expectNoKeyAndSameReads(folder.path(), out / "run.journal", app);
    }
}

TEST(JournalSecrets, AFormerJournalThatCopiedTheKeysIsUpgradedWithoutThem) {
    GameHostApplication app;
    for (const auto& c : kStarts) {
        SCOPED_TRACE(c.name);
        TempDir folder("tinktink-recorded");
        fill(folder.path(), c.start);
        TempDir out("tinktink-journal");
        {
            // What a build of format 1 wrote: every file of the folder, by path.
            kivo::JournalWriter old;
            old.setVersionForTesting(1);
            std::string why;
            ASSERT_TRUE(old.open(out / "old.journal", &why)) << why;
            for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
                old.document(entry.path().filename().string(), contents(entry.path().string()));
            ASSERT_TRUE(old.finish(0, "{}"));
        }
        std::string why;
        ASSERT_TRUE(tinktink::desktop::upgradeJournal(out / "old.journal", out / "new.journal", app, &why)) << why;
        expectNoKeyAndSameReads(folder.path(), out / "new.journal", app);
    }
}

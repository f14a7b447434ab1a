// The input journal's file: every record kind reads back as written, a journal cut short reads
// as far as its whole frames go, and damage or a newer format is told apart and never misread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kivo/io/FileUtils.h"
#include "kivo/io/Journal.h"
#include "tests/kivo/io/TempDir.h"

using kivo::Journal;
using kivo::JournalEvent;
using kivo::JournalKind;
using kivo::JournalRead;

namespace {

// Sets just the fields a touch uses and leaves the rest at JournalEvent's defaults, so an event
// read back matches only if the reader leaves those other fields at their defaults too.
JournalEvent touch(int phase, uint32_t id, float x, float y) {
    JournalEvent e;
    e.kind = JournalKind::touch;
    e.phase = phase;
    e.id = id;
    e.x = x;
    e.y = y;
    return e;
}

// A request that never got a reply is shown by status 0, an empty body and the reason in error, as
// in the second call from allkinds(). A reply has a status and body and leaves error empty.
JournalEvent answer(uint32_t request, const std::string& url, int status, const std::string& body,
                    const std::string& error) {
    JournalEvent e;
    e.kind = JournalKind::http;
    e.id = request;
    e.name = url;
    e.status = status;
    e.text = body;
    e.error = error;
    return e;
}

// One of every record kind, over three frames and a tail.
std::vector<JournalEvent> allkinds() {
    JournalEvent focus;
    focus.kind = JournalKind::focus;
    focus.phase = 0;
    JournalEvent view;
    view.kind = JournalKind::view;
    view.x = 360;
    view.y = 640;
    JournalEvent clock;
    clock.kind = JournalKind::clock;
    clock.phase = 1;
    // The fraction needs a double all the way through: near 1.7e9 neighbouring floats are 128
    // apart, so a time stored as a float would not compare equal.
    clock.seconds = 1.7e9 + 0.123456;
    JournalEvent draw;
    draw.kind = JournalKind::draw;
    draw.name = "token";
    draw.text = "00ff00ff";
    JournalEvent callback;
    callback.kind = JournalKind::callback;
    callback.name = "purchase";
    // The empty argument in the middle must come back as an argument of its own, so the list has
    // to keep its count and each length, not just the text.
    callback.args = {"{\"productId\":\"x\"}", "", "third"};
    return {view,
            touch(0, 0, 12.5f, 300.25f),
            answer(1, "http://127.0.0.1:8742/gettime", 200, "{\"t\": 1}", ""),
            answer(2, "http://127.0.0.1:1/v?app=2", 0, "", "Couldn't connect to server"),
            clock,
            draw,
            callback,
            focus};
}

// One sealed record of each state.
std::vector<kivo::JournalSealed> sealedRecords() {
    // The explicit length 3 keeps the zero byte inside the value; built from the bare literal, the
    // string would stop after "3". The two states other than read carry no value, and the damaged
    // one has no name either, which is the shape the reader insists on.
    return {{"paid", kivo::JournalSealedState::read, std::string("3\0x", 3)},
            {"empty", kivo::JournalSealedState::read, ""},
            {"tampered", kivo::JournalSealedState::unreadable, ""},
            {"", kivo::JournalSealedState::damaged, ""}};
}

struct Written {
    // The whole file when the journal was finished; otherwise what had reached the disk while the
    // writer was still open.
    std::vector<uint8_t> bytes;
    // Stays 0 when fewer than kFlushFrames frames are written.
    uint64_t flushedAt = 0;  // bytes on disk after the first flush
};

// A journal of `frames` frames, each with the events of allkinds() in the first three.
Written write(int frames, bool finish = true) {
    TempDir dir("kivo-journal");
    const std::string path = dir.path() + "run.journal";
    Written written;
    {
        kivo::JournalWriter writer;
        std::string why;
        // The gtest ASSERT macros need a function returning void, so this helper, which returns a
        // value, can only use EXPECT.
        EXPECT_TRUE(writer.open(path, &why)) << why;
        writer.meta("seed", "42");
        // Settings and documents may hold zero bytes, hence the explicit lengths here and for the
        // key below.
        writer.meta("settings", std::string("a\0b", 3));
        writer.document("u", std::string(5000, 'x'));
        writer.document("sub/securestore.key", std::string("\x01\x02\0\xff", 4));
        for (const kivo::JournalSealed& record : sealedRecords()) writer.sealed(record);
        std::vector<JournalEvent> events = allkinds();
        for (int f = 0; f < frames; ++f) {
            if (f < 3) {
                // Steps through the list by three, so the eight events spread over three frames:
                // frame 0 gets indexes 0, 3 and 6, frame 1 gets 1, 4 and 7, frame 2 gets 2 and 5.
                // The reading test rebuilds its expected lists with the same stride, so the two
                // loops must change together.
                for (size_t k = static_cast<size_t>(f); k < events.size(); k += 3) writer.event(events[k]);
            }
            // The frame record closes the events written before it, so it has to come after them.
            // Frame 1 has a step of its own to show that steps are kept per frame. The hash is an
            // unsigned product that wraps at 32 bits: for frame 4 it is 10617743044 - 2 *
            // 4294967296 = 2027808452.
            writer.frame(f == 1 ? 0.25f : 1.0f / 60, static_cast<uint32_t>(f * 2654435761u));
            if (f + 1 == kivo::JournalWriter::kFlushFrames) {
                written.flushedAt = writer.bytesWritten();
            }
        }
        // No frame record follows this touch, so it belongs to no frame and must be read into the
        // journal's trailing list.
        writer.event(touch(2, 0, 1, 2));
        if (finish) {
            // The count given here has to match the frame records written, because the reader
            // refuses an end that names another number.
            EXPECT_TRUE(writer.finish(static_cast<uint64_t>(frames), "{\"profile\":1}"));
        }
        // Unfinished: the writer goes without its end, as a killed process's does.
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        // Mode 0600 lets the owner read and write and gives group and others nothing.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "a journal holds the player's progress";
        // Read while the writer is still alive, so that nothing its destructor may do can reach
        // these bytes. The finished journal is read after the writer's scope has closed.
        if (!finish) written.bytes = kivo::FileUtils::readFile(path);
    }
    if (finish) written.bytes = kivo::FileUtils::readFile(path);
    return written;
}

}  // namespace

TEST(Journal, EveryRecordKindReadsBackAsWritten) {
    // Five frames leave two without events after the three that carry them, so empty frames are
    // covered as well.
    Written written = write(5);
    Journal journal;
    std::string why;
    ASSERT_EQ(kivo::readJournal(written.bytes, &journal, &why), JournalRead::ok) << why;
    EXPECT_TRUE(journal.complete);
    EXPECT_EQ(journal.version, kivo::kJournalVersion);
    EXPECT_EQ(journal.metaValue("seed"), "42");
    EXPECT_EQ(journal.metaValue("settings"), std::string("a\0b", 3));
    EXPECT_FALSE(journal.hasMeta("nothing"));
    ASSERT_EQ(journal.documents.size(), 2u);
    EXPECT_EQ(journal.documents[1].first, "sub/securestore.key");
    EXPECT_EQ(journal.documents[1].second, std::string("\x01\x02\0\xff", 4));
    // Compares the order as well as the contents, including the nameless damaged record at the
    // end.
    EXPECT_EQ(journal.sealed, sealedRecords());
    ASSERT_EQ(journal.frames.size(), 5u);
    EXPECT_EQ(journal.frames[1].dt, 0.25f);
    EXPECT_EQ(journal.frames[4].hash, static_cast<uint32_t>(4 * 2654435761u));
    std::vector<JournalEvent> events = allkinds();
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        std::vector<JournalEvent> expected;
        // Same stride as in write(): frame 2, for example, expects events 2 and 5, the failed
        // request and the draw.
        for (size_t k = static_cast<size_t>(f); k < events.size(); k += 3) expected.push_back(events[k]);
        EXPECT_EQ(journal.frames[static_cast<size_t>(f)].events, expected);
    }
    EXPECT_TRUE(journal.frames[3].events.empty());
    ASSERT_EQ(journal.trailing.size(), 1u);
    EXPECT_EQ(journal.trailing[0], touch(2, 0, 1, 2));
    // The trailing touch adds no frame to the count.
    EXPECT_EQ(journal.endFrames, 5u);
    EXPECT_EQ(journal.finalState, "{\"profile\":1}");
}

TEST(Journal, AKilledRecordingReadsUpToItsLastFlushAsIncomplete) {
    // Ten frames past the flush make sure that the recording went on after the point where it is
    // cut.
    const int frames = kivo::JournalWriter::kFlushFrames + 10;
    Written written = write(frames, false);
    // flushedAt starts at 0, so this fails if the flush frame was never reached. It also keeps the
    // cuts below from wrapping, since the subtraction is unsigned.
    ASSERT_GT(written.flushedAt, 12u);
    // What a kill leaves: the bytes up to the last flush, and any cut after it.
    for (uint64_t cut : {written.flushedAt, written.flushedAt - 1, written.flushedAt - 7}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> prefix(written.bytes.begin(), written.bytes.begin() + static_cast<long>(cut));
        Journal journal;
        std::string why;
        // Incomplete is not a refusal: the frames and documents that were read are still filled
        // in, and the checks below use them.
        ASSERT_EQ(kivo::readJournal(prefix, &journal, &why), JournalRead::incomplete) << why;
        EXPECT_FALSE(journal.complete);
        EXPECT_NE(why.find("cut short"), std::string::npos) << why;
        EXPECT_LE(journal.frames.size(), static_cast<size_t>(kivo::JournalWriter::kFlushFrames));
        // A cut exactly at the flush loses no frame written before it. The shorter cuts may lose
        // some, so for them only the upper limit above is checked.
        if (cut == written.flushedAt) {
            EXPECT_EQ(journal.frames.size(), size_t(kivo::JournalWriter::kFlushFrames));
        }
        EXPECT_EQ(journal.documents.size(), 2u);
    }
}

TEST(Journal, DamageAndNewerFormatsAreRefusedWithAReason) {
    const std::vector<uint8_t> good = write(3).bytes;
    // Works on a copy, so each case differs from the good journal in a single byte.
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    // Byte 8 of the header holds the format version. One above the current version must be
    // reported as newer, although everything else in the file is still the current format, while 0
    // counts as damage.
    std::vector<uint8_t> newer = changed(8, static_cast<uint8_t>(kivo::kJournalVersion + 1));
    // The flipped bytes are made with XOR by a nonzero value, which changes the byte whatever it
    // was; a fixed value could happen to equal the old one. The header is 12 bytes long: with it
    // alone the journal counts as cut short, but with no bytes at all as damaged.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        JournalRead expected;
    } cases[] = {
        {"empty", {}, JournalRead::damaged},
        {"another file's header", changed(0, 'X'), JournalRead::damaged},
        {"format 0", changed(8, 0), JournalRead::damaged},
        {"a newer format", newer, JournalRead::newer},
        {"a flipped byte in the records", changed(good.size() / 2, good[good.size() / 2] ^ 0x55), JournalRead::damaged},
        {"a flipped byte in the checksum", changed(good.size() - 1, good.back() ^ 1), JournalRead::damaged},
        {"bytes after the end", trailing, JournalRead::damaged},
        {"the header alone", std::vector<uint8_t>(good.begin(), good.begin() + 12), JournalRead::incomplete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        std::string why;
        EXPECT_EQ(kivo::readJournal(c.bytes, &journal, &why), c.expected);
        EXPECT_FALSE(why.empty());
        if (c.expected == JournalRead::newer) {
            EXPECT_NE(why.find("newer"), std::string::npos) << why;
        }
    }
}

namespace {

// Gives the four bytes of a float, lowest first, as the records store it: 1.0f is 0x3f800000 and
// becomes 00 00 80 3f. memcpy copies the bits without breaking the aliasing rules, and the list of
// four chars keeps zero bytes that a C string would end at.
std::string le32(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return std::string{static_cast<char>(bits & 0xff), static_cast<char>((bits >> 8) & 0xff),
                       static_cast<char>((bits >> 16) & 0xff), static_cast<char>(bits >> 24)};
}

// A journal of exactly these records (kind, payload), its stream ended without an end record
// unless one is among them: records no run writes.
std::vector<uint8_t> handmade(const std::vector<std::pair<int, std::string>>& records,
                              uint32_t version = kivo::kJournalVersion) {
    TempDir dir("kivo-journal");
    const std::string path = dir.path() + "raw.journal";
    {
        kivo::JournalWriter writer;
        writer.setVersionForTesting(version);
        std::string why;
        EXPECT_TRUE(writer.open(path, &why));
        // Writes the payload as given, so a test can put in field values and record orders that
        // the ordinary writer calls would not produce.
        for (const auto& [kind, payload] : records) writer.rawRecordForTesting(static_cast<uint8_t>(kind), payload);
        EXPECT_TRUE(writer.closeForTesting());
    }
    return kivo::FileUtils::readFile(path);
}

}  // namespace

// Each record alone is well formed but for one field: the journal is damaged, never misread.
TEST(Journal, ARecordNoWriterMakesIsDamage) {
    // A frame's payload is eight bytes: the time step as a float, then the 32-bit hash.
    const std::string frame = le32(1.0f / 60) + std::string(4, '\0');
    const std::string nan = le32(std::numeric_limits<float>::quiet_NaN());
    // An end record for no frames: a frame count of 0, then a final state of length 0. Cases that
    // hold one valid frame and test something else use a count of 1 instead, so that the count is
    // not what fails.
    const std::string end0 = std::string(1, '\0') + std::string(1, '\0');
    const struct {
        const char* name;
        // Strings are a length byte followed by their bytes. In the draw case the length says 127
        // and three bytes follow; in the callback case an empty name is followed by a count of 80
        // arguments and nothing more. The draw payload is joined from two pieces because "\x7fabc"
        // would be read as one long hex escape.
        std::vector<std::pair<int, std::string>> records;
        // A word the reason must contain. Since all the cases return damaged, this is what shows
        // that the intended check refused the journal and not another one.
        const char* why;
    } cases[] = {
        {"no end record", {{3, frame}}, "no end record"},
        {"an unknown kind", {{99, ""}, {11, end0}}, "unknown kind"},
        {"a frame's time step not a number", {{3, nan + std::string(4, '\0')}, {11, end0}}, "frame"},
        {"a negative time step", {{3, le32(-1) + std::string(4, '\0')}, {11, end0}}, "frame"},
        {"a frame too short", {{3, "ab"}, {11, end0}}, "frame"},
        {"a touch of a fifth phase", {{4, std::string(1, '\4') + '\0' + le32(1) + le32(1)}, {11, end0}}, "touch"},
        {"a focus of 2", {{5, "\2"}, {11, end0}}, "focus"},
        {"a view of no width", {{6, std::string(1, '\0') + '\1'}, {11, end0}}, "view"},
        {"an answer to request 0", {{7, std::string(5, '\0')}, {11, end0}}, "HTTP"},
        {"a clock of infinity",
         {{8, std::string(1, '\0') + std::string("\0\0\0\0\0\0\xf0\x7f", 8)}, {11, end0}},
         "clock"},
        {"a string longer than its record", {{9, std::string(1, '\x7f') + "abc"}, {11, end0}}, "draw"},
        {"a callback counting more arguments than bytes", {{10, std::string("\0\x50", 2)}, {11, end0}}, "callback"},
        {"a setting after a frame", {{3, frame}, {1, std::string(2, '\0')}, {11, std::string("\1\0", 2)}}, "after"},
        {"an end naming another number of frames", {{3, frame}, {11, end0}}, "end"},
        {"a record after the end", {{11, end0}, {3, frame}}, "after the end"},
        {"a sealed record of no state", {{12, std::string("\1a\0\0", 4)}, {11, end0}}, "sealed"},
        {"a sealed record of a fourth state", {{12, std::string("\1a\4\0", 4)}, {11, end0}}, "sealed"},
        {"an unreadable sealed record with a value", {{12, std::string("\1a\2\1v", 5)}, {11, end0}}, "sealed"},
        {"a sealed record of no name", {{12, std::string("\0\1\0", 3)}, {11, end0}}, "sealed"},
        {"a damaged store with a name", {{12, std::string("\1a\3\0", 4)}, {11, end0}}, "sealed"},
        {"a sealed record after a frame",
         {{3, frame}, {12, std::string("\1a\1\0", 4)}, {11, std::string("\1\0", 2)}},
         "after"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        std::string why;
        EXPECT_EQ(kivo::readJournal(handmade(c.records), &journal, &why), JournalRead::damaged);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

// Format 1 copied the data folder whole and had no sealed records: it still reads as it was, and
// a sealed record in it is no journal that format's writer made.
TEST(Journal, AJournalOfFormat1StillReadsButHoldsNoSealedRecord) {
    const std::string end0 = std::string(1, '\0') + std::string(1, '\0');
    // The length byte 0x0f is 15, the length of "securestore.key", and 0x02 is that of "k1": 1 +
    // 15 + 1 + 2 = 19 bytes.
    const std::string document = std::string("\x0fsecurestore.key\x02k1", 19);
    Journal journal;
    std::string why;
    ASSERT_EQ(kivo::readJournal(handmade({{2, document}, {11, end0}}, 1), &journal, &why), JournalRead::ok) << why;
    EXPECT_EQ(journal.version, 1u);
    ASSERT_EQ(journal.documents.size(), 1u);
    EXPECT_EQ(journal.documents[0].second, "k1");
    // The record is well formed for the current format, with name "a", state 1 and an empty value,
    // so the version in the header is the reason it is refused.
    EXPECT_EQ(kivo::readJournal(handmade({{12, std::string("\1a\1\0", 4)}, {11, end0}}, 1), &journal, &why),
              JournalRead::damaged);
    EXPECT_NE(why.find("format 1"), std::string::npos) << why;
}

// The writer thread behind the saves: what it writes, in which order, what a reader sees
// meanwhile, and what it says about a write that fails.
#include "kivo/io/DocumentWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Plist.h"

using namespace kivo;

namespace {

class DocumentWriterTest : public ::testing::Test {
protected:
    void TearDown() override {
        DocumentWriter::shared().stop();
        DocumentWriter::shared().takeOutcomes();
    }
    std::string read(const std::string& name) { return FileUtils::getInstance()->getStringFromFile(dir / name); }
    TempDir dir;
};

}  // namespace

TEST_F(DocumentWriterTest, WithoutTheThreadEveryWriteHappensAtOnce) {
    DocumentWriter& writer = DocumentWriter::shared();
    uint64_t ticket = writer.write(dir / "a", std::make_shared<const Value>(ValueMap{{"n", 1}}));
    EXPECT_EQ(plist::parseMap(read("a")).at("n").asInt(), 1);
    auto outcomes = writer.takeOutcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].written);
    EXPECT_EQ(outcomes[0].ticket, ticket);
    EXPECT_TRUE(writer.idle());
}

TEST_F(DocumentWriterTest, TheNewestSnapshotOfEachFileReachesTheDiskAndReadersSeeItAtOnce) {
    DocumentWriter& writer = DocumentWriter::shared();
    writer.start();
    uint64_t last = 0;
    for (int n = 1; n <= 500; ++n) {
        last = writer.write(dir / "a", std::make_shared<const Value>(ValueMap{{"n", n}}));
        writer.writeText(dir / "b", std::to_string(n));
        // Whatever the thread has done so far, a reader sees what was handed over last.
        std::string text;
        if (!writer.pendingText(dir / "b", &text)) text = read("b");
        ASSERT_EQ(text, std::to_string(n));
    }
    writer.flush();
    EXPECT_TRUE(writer.idle());
    EXPECT_EQ(plist::parseMap(read("a")).at("n").asInt(), 500);
    EXPECT_EQ(read("b"), "500");
    EXPECT_FALSE(writer.pendingText(dir / "a", nullptr));
    // Snapshots replaced while queued were never written: fewer outcomes than writes, the
    // last one for the newest ticket.
    auto outcomes = writer.takeOutcomes();
    EXPECT_LE(outcomes.size(), 1000u);
    uint64_t newest = 0;
    for (const auto& outcome : outcomes) {
        EXPECT_TRUE(outcome.written) << outcome.why;
        if (outcome.path == dir / "a") newest = std::max(newest, outcome.ticket);
    }
    EXPECT_EQ(newest, last);
}

TEST_F(DocumentWriterTest, AFailedWriteIsReportedWithItsReasonAndKeepsTheOldFile) {
    DocumentWriter& writer = DocumentWriter::shared();
    writer.start();
    std::filesystem::create_directory(dir / "folder");
    writer.writeText(dir / "folder", "x");
    writer.flush();
    auto outcomes = writer.takeOutcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].written);
    EXPECT_FALSE(outcomes[0].why.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    // Stopping writes what is queued; afterwards writes happen on the caller again.
    writer.writeText(dir / "c", "queued");
    writer.stop();
    EXPECT_EQ(read("c"), "queued");
    EXPECT_FALSE(writer.running());
}

/*
 * Runs FileUtils against real files in a temporary folder: name lookup, the writable path,
 * document writes and reads, refused targets and the change observer. The fixture fetches the
 * shared instance for each test and destroys it afterwards, so search paths, an overridden
 * writable path or an observer set in one test do not reach the next. Files that a lookup or a
 * damaged read should meet are mostly planted with plain streams, so those tests do not lean on
 * the writer under test.
 */
#include "kivo/io/FileUtils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "ValuePrinter.h"

using namespace kivo;

namespace {

// Creates the missing parent folders first, because an ofstream cannot. A failed open is silent
// here and shows only in the expectations that follow.
void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class FileUtilsTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for every test, so `fu` is fetched anew after this.
    // TearDown runs before the members are destroyed, so the instance is gone before `dir` deletes
    // the folder.
    void TearDown() override { FileUtils::destroyInstance(); }
    FileUtils* fu = FileUtils::getInstance();
    TempDir dir;
};

}  // namespace

TEST_F(FileUtilsTest, ResolutionFolderFirstThenPlainPathThenNextSearchPath) {
    writeFile(dir / "a/2x/res/alert/alert.plist", "a2x");
    writeFile(dir / "a/res/alert/alert.plist", "a");
    writeFile(dir / "a/res/only1.png", "a-only");
    writeFile(dir / "b/2x/res/other.png", "b2x");
    writeFile(dir / "b/res/only1.png", "b-only");
    // One path comes without its closing slash and one with it; both have to join correctly with
    // the names below.
    fu->setSearchPaths({dir / "a", dir / "b/"});
    fu->setSearchResolutionsOrder({"2x"});

    struct Case {
        const char* name;
        const char* content;  // nullptr: not found
    };
    // For `res/other.png` the order is a/2x/res, a/res, then b/2x/res, where it is found.
    // `res/only1.png` stops at a/res, so b's copy is never reached.
    const Case cases[] = {
        {"res/alert/alert.plist", "a2x"},
        {"res/only1.png", "a-only"},  // the first search path wins even without its 2x copy
        {"res/other.png", "b2x"},
        {"res/missing.png", nullptr},
        {"", nullptr},
        {"res", nullptr},  // folders are not files
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string full = fu->fullPathForFilename(c.name);
        EXPECT_EQ(fu->isFileExist(c.name), c.content != nullptr);
        if (c.content) {
            EXPECT_EQ(fu->getStringFromFile(c.name), c.content);
        } else {
            EXPECT_EQ(full, "");
        }
    }

    // No 1x folder exists, so the lookup falls back to the plain path. The same name gave "a2x" a
    // moment ago, so an answer remembered from the old order would fail here.
    fu->setSearchResolutionsOrder({"1x"});
    EXPECT_EQ(fu->getStringFromFile("res/alert/alert.plist"), "a");
    // Absolute paths pass through when they exist.
    EXPECT_EQ(fu->fullPathForFilename(dir / "a/res/only1.png"), dir / "a/res/only1.png");
    EXPECT_EQ(fu->fullPathForFilename(dir / "nope"), "");
    EXPECT_TRUE(fu->getDataFromFile("res/missing.png").empty());
}

TEST_F(FileUtilsTest, WritablePathFollowsXdgThenHomeAndIsCreated) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied because the setenv calls below may invalidate what getenv returned. After that the
    // old pointers serve only as null checks, which tell an unset variable from an empty one.
    std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    EXPECT_EQ(fu->getWritablePath(), dir / "xdg/tinktink/");
    EXPECT_TRUE(fu->isDirectoryExist(dir / "xdg/tinktink"));

    // A relative XDG_DATA_HOME is invalid and ignored.
    ::setenv("XDG_DATA_HOME", "relative/place", 1);
    ::setenv("HOME", (dir / "home").c_str(), 1);
    EXPECT_EQ(fu->getWritablePath(), dir / "home/.local/share/tinktink/");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(fu->getWritablePath(), dir / "home/.local/share/tinktink/");

    // An explicit path wins over the environment, gains a closing slash and gets no application
    // folder added.
    fu->setWritablePath(dir / "custom");
    EXPECT_EQ(fu->getWritablePath(), dir / "custom/");
    EXPECT_TRUE(fu->isDirectoryExist(dir / "custom"));

    // Only EXPECT checks come before this, so a failed one does not return early and the process
    // environment is still restored for later tests.
    if (oldXdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST_F(FileUtilsTest, DocumentsRoundTripAndReplaceAtomically) {
    const std::string path = dir / "u";
    ValueMap doc{{"coins", 100}, {"name", "はなこ"}, {"list", ValueVector{Value(1.5), Value(true)}}};
    ASSERT_TRUE(fu->writeValueMapToFile(doc, path));
    EXPECT_EQ(fu->getValueMapFromFile(path), doc);

    doc["coins"] = 250;
    ASSERT_TRUE(fu->writeValueMapToFile(doc, path));
    EXPECT_EQ(fu->getValueMapFromFile(path)["coins"], Value(250));

    // No temporary file is left behind, not even one of a writer killed before its rename.
    ASSERT_TRUE(fu->writeStringToFile("half a document", path + ".tmp-Kx81Qa"));
    // This name also starts with "u" but belongs to a document called "ua". Cleaning up after `u`
    // has to match the name plus ".tmp-", not just its first letters.
    ASSERT_TRUE(fu->writeStringToFile("another document's", dir / "ua.tmp-Kx81Qa"));
    ASSERT_TRUE(fu->writeValueMapToFile(doc, path));
    // `remove` returns true only if the file was there, which proves the write to `u` left it
    // alone. It also leaves `u` as the only entry for the count below.
    ASSERT_TRUE(std::filesystem::remove(dir / "ua.tmp-Kx81Qa"));
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
        EXPECT_EQ(e.path().filename(), "u");
    }
    EXPECT_EQ(entries, 1);

    ValueVector list{Value(3), Value("x")};
    ASSERT_TRUE(fu->writeValueVectorToFile(list, dir / "v"));
    EXPECT_EQ(fu->getValueVectorFromFile(dir / "v"), list);
}

TEST_F(FileUtilsTest, ExistingPermissionsAreKept) {
    const std::string path = dir / "secret";
    ASSERT_TRUE(fu->writeStringToFile("one", path));
    ::chmod(path.c_str(), 0600);
    // Replacing a file by rename puts a new inode in its place, so the 0600 set above survives
    // only if it is carried over to the new file.
    ASSERT_TRUE(fu->writeStringToFile("two", path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fu->getStringFromFile(path), "two");
}

TEST_F(FileUtilsTest, FailedWritesReportFalseAndKeepTheOldFile) {
    const std::string path = dir / "e";
    ASSERT_TRUE(fu->writeStringToFile("old contents", path));
    writeFile(dir / "plainfile", "x");
    std::filesystem::create_directories(dir / "folder");

    // Root ignores permission bits, so the failures are made by the file system layout itself.
    const std::string failing[] = {
        dir / "plainfile/child",  // parent is a file
        dir / "missing/child",    // parent does not exist
        dir / "folder",           // target is a folder
        dir / "folder/",          // no file name
        "",
    };
    // Both writers have to refuse each target, since callers reach the disk through either one.
    for (const std::string& target : failing) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(fu->writeValueMapToFile({{"a", 1}}, target));
        EXPECT_FALSE(fu->writeStringToFile("new", target));
    }
    EXPECT_TRUE(fu->isDirectoryExist(dir / "folder"));
    EXPECT_EQ(fu->getStringFromFile(path), "old contents");
    EXPECT_EQ(fu->getStringFromFile(dir / "plainfile"), "x");

    // Devices are never replaced, even by root.
    if (std::filesystem::exists("/dev/null")) {
        EXPECT_FALSE(fu->writeStringToFile("new", "/dev/null"));
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    }

    // A symbolic link is in the way like a folder: refused, and neither it nor the file it
    // points to changes; a document read never follows one either.
    std::filesystem::create_symlink(path, dir / "link");
    EXPECT_FALSE(fu->writeStringToFile("via link", dir / "link"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_EQ(fu->getStringFromFile(path), "old contents");
    std::string text;
    // `inaccessible` means something is there but cannot be read as a document, while `missing`
    // means the name is free. The last two checks hold the two apart for a folder and an absent
    // file.
    EXPECT_EQ(FileUtils::readDocument(dir / "link", &text), FileUtils::DocumentRead::inaccessible);
    EXPECT_EQ(FileUtils::readDocument(path, &text), FileUtils::DocumentRead::read);
    EXPECT_EQ(text, "old contents");
    EXPECT_EQ(FileUtils::readDocument(dir / "folder", &text), FileUtils::DocumentRead::inaccessible);
    EXPECT_EQ(FileUtils::readDocument(dir / "none", &text), FileUtils::DocumentRead::missing);
}

TEST_F(FileUtilsTest, MissingEmptyAndDamagedDocumentsReadAsEmptyMaps) {
    writeFile(dir / "empty", "");
    // The explicit length of 10 (three control bytes and seven letters) is needed: built from the
    // bare literal, the string would end at the leading NUL and be empty like the case above.
    writeFile(dir / "garbage", std::string("\0\x01\x02garbage", 10));
    // Cut inside the tag after a complete key, so a reader that kept what it had parsed so far
    // might return a partial map.
    writeFile(dir / "half", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>coins</key><integ");
    for (const char* name : {"none", "empty", "garbage", "half"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fu->getValueMapFromFile(dir / name).empty());
        EXPECT_TRUE(fu->getValueVectorFromFile(dir / name).empty());
    }
}

// The browser host copies its files to persistent storage on every change it hears of: a change
// it missed would be lost on reload, one reported that did not happen would copy a stale file.
TEST_F(FileUtilsTest, ChangeObserverHearsOfEverySuccessfulWriteAndRemovalOnly) {
    std::vector<std::string> heard;
    // The lambda refers to `heard`, which dies at the end of the test body, before TearDown
    // destroys the instance. The observer must not be called after that.
    fu->setChangeObserver([&heard](const std::string& path) { heard.push_back(path); });
    const std::string doc = dir / "u.plist", previous = dir / "u.previous.plist";
    const std::string nowhere = dir / "missing-folder/u.plist";

    EXPECT_TRUE(fu->writeStringToFile("one", doc));
    EXPECT_TRUE(fu->writeStringToFileKeepingPrevious("two", doc, previous));
    EXPECT_TRUE(fu->writeValueMapToFile({{"k", Value(1)}}, doc));
    EXPECT_FALSE(fu->writeStringToFile("lost", nowhere));
    EXPECT_TRUE(fu->removeFile(doc));
    EXPECT_FALSE(fu->removeFile(doc));
    // Four entries: the plain write, the write keeping the previous copy, the map write and the
    // first removal. The failed write and the second removal add nothing, and the previous copy's
    // path is not reported separately.
    EXPECT_EQ(heard, (std::vector<std::string>{doc, doc, doc, doc}));

    fu->setChangeObserver({});
    EXPECT_TRUE(fu->writeStringToFile("quiet", doc));
    EXPECT_EQ(heard.size(), 4u);
}

#include "kivo/io/FileUtils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "kivo/io/DocumentWriter.h"
#include "kivo/io/Plist.h"

namespace kivo {

namespace {

// A function-local static is built on first use, so the slot is ready even when another static
// initializer asks for the instance.
std::unique_ptr<FileUtils>& instanceSlot() {
    static std::unique_ptr<FileUtils> instance;
    return instance;
}

// A resource or document larger than this is not one of ours.
constexpr off_t kMaxReadSize = off_t{256} << 20;

// An empty path stays empty: it stands for the working directory or for no folder, and a slash
// would turn it into the file system root.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// stat follows symbolic links, so a link to a regular file counts, while a folder or a broken link
// does not.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "a.plist" gives ".", "/a.plist" gives "/" and "/d/a.plist" gives "/d".
std::string parentFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// write may take fewer bytes than asked, so the loop continues from where it stopped. On failure
// errno is left for the caller to report.
bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid by the XDG rules and are ignored.
    if (xdg && xdg[0] == '/') return withSlash(xdg) + "tinktink/";
    // When HOME is unset or relative, the user database supplies the folder, and /tmp is the last
    // resort. HOME=/home/u gives "/home/u/.local/share/tinktink/".
    const char* home = std::getenv("HOME");
    std::string base;
    if (home && home[0] == '/') {
        base = home;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        base = pw->pw_dir;
    } else {
        base = "/tmp";
    }
    return withSlash(base) + ".local/share/tinktink/";
}

// Reads up to `size` bytes of an open file, retrying interrupted reads; the count read (less
// when the file ended or shrank, or a read failed).
size_t readUpTo(int fd, void* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, static_cast<char*>(data) + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot.reset(new FileUtils());
    return slot.get();
}

// Pointers that getInstance() returned earlier dangle after this.
void FileUtils::destroyInstance() { instanceSlot().reset(); }

void FileUtils::setSearchPaths(std::vector<std::string> paths) {
    // `paths` is the method's own copy, so even a caller passing getSearchPaths() loses nothing to
    // this clear.
    _searchPaths.clear();
    for (auto& p : paths) addSearchPath(std::move(p));
}

void FileUtils::addSearchPath(std::string path) { _searchPaths.push_back(withSlash(std::move(path))); }

void FileUtils::setSearchResolutionsOrder(std::vector<std::string> order) {
    _resolutions.clear();
    for (auto& r : order) _resolutions.push_back(withSlash(std::move(r)));
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return "";
    if (isAbsolutePath(filename)) return isRegularFile(filename) ? filename : "";
    // With the empty root, candidates stay relative and the system resolves them against the
    // working directory.
    static const std::vector<std::string> kCurrentFolder{""};
    const auto& roots = _searchPaths.empty() ? kCurrentFolder : _searchPaths;
    for (const std::string& root : roots) {
        // Each root is finished before the next, so a plain file in an earlier root beats a
        // resolution file in a later one. Roots "/a/" and "/b/" with "2x/" try /a/2x/f, /a/f,
        // /b/2x/f, /b/f.
        for (const std::string& resolution : _resolutions) {
            std::string candidate = root + resolution + filename;
            if (isRegularFile(candidate)) return candidate;
        }
        std::string candidate = root + filename;
        if (isRegularFile(candidate)) return candidate;
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& filename) const { return !fullPathForFilename(filename).empty(); }

bool FileUtils::isDirectoryExist(const std::string& fullPath) const {
    struct stat st {};
    return ::stat(fullPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::createDirectory(const std::string& fullPath) const {
    std::error_code ec;
    // Neither the return value nor `ec` decides the result: create_directories also returns false
    // for a folder that was already there. The check below answers what callers need to know.
    std::filesystem::create_directories(fullPath, ec);
    return isDirectoryExist(fullPath);
}

bool FileUtils::removeFile(const std::string& fullPath) const {
    return noteChange(::unlink(fullPath.c_str()) == 0, fullPath);
}

bool FileUtils::noteChange(bool succeeded, const std::string& fullPath) const {
    if (succeeded && _changed) _changed(fullPath);
    return succeeded;
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& filename) const {
    // A name that is not found arrives as "", which readFile turns into an empty result.
    return readFile(fullPathForFilename(filename));
}

std::vector<uint8_t> FileUtils::readFile(const std::string& path) {
    std::vector<uint8_t> out;
    if (path.empty()) return out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxReadSize) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = readUpTo(fd, out.data(), out.size());
        // The file shrank while we read it: keep what is there.
        out.resize(got);
    }
    ::close(fd);
    return out;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    // A missing file and an empty one look the same to the caller.
    std::vector<uint8_t> data = getDataFromFile(filename);
    return std::string(data.begin(), data.end());
}

FileUtils::DocumentRead FileUtils::readDocument(const std::string& path, std::string* text) {
    if (DocumentWriter::shared().pendingText(path, text)) return DocumentRead::read;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return DocumentRead::missing;
        return errno == ELOOP ? DocumentRead::inaccessible : DocumentRead::unreadable;
    }
    struct stat st {};
    DocumentRead result = DocumentRead::unreadable;
    const bool known = ::fstat(fd, &st) == 0;
    if (known && !S_ISREG(st.st_mode)) {
        result = DocumentRead::inaccessible;
    } else if (known && st.st_size <= kMaxReadSize) {
        std::string out(static_cast<size_t>(st.st_size), '\0');
        size_t got = readUpTo(fd, out.data(), out.size());
        out.resize(got);
        if (text) *text = std::move(out);
        result = DocumentRead::read;
    }
    ::close(fd);
    return result;
}

std::string FileUtils::getWritablePath() const {
    std::string path = _writablePath.empty() ? defaultWritablePath() : _writablePath;
    // Checked on each call, so a folder deleted meanwhile is made again. The path is returned even
    // if that fails; a write into it then returns false.
    if (!isDirectoryExist(path)) createDirectory(path);
    return path;
}

void FileUtils::setWritablePath(std::string path) { _writablePath = withSlash(std::move(path)); }

ValueMap FileUtils::getValueMapFromFile(const std::string& filename) const {
    return plist::parseMap(getStringFromFile(filename));
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename) const {
    return plist::parseVector(getStringFromFile(filename));
}

bool FileUtils::writeValueMapToFile(const ValueMap& map, const std::string& fullPath) const {
    return writeStringToFile(plist::serialize(Value(map)), fullPath);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vec, const std::string& fullPath) const {
    return writeStringToFile(plist::serialize(Value(vec)), fullPath);
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& fullPath) const {
    return writeDataToFile(text.data(), text.size(), fullPath);
}

bool FileUtils::writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath) const {
    return writeDataToFile(data.data(), data.size(), fullPath);
}

bool FileUtils::writeDataToFile(const void* data, size_t size, const std::string& fullPath) const {
    return noteChange(replaceFile(data, size, fullPath, "", nullptr), fullPath);
}

bool FileUtils::writeStringToFileKeepingPrevious(const std::string& text, const std::string& fullPath,
                                                 const std::string& previousPath, std::string* why) const {
    return noteChange(replaceFile(text.data(), text.size(), fullPath, previousPath, why), fullPath);
}

bool FileUtils::replaceFile(const void* data, size_t size, const std::string& fullPath, const std::string& previousPath,
                            std::string* why) {
    auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (fullPath.empty() || fullPath.back() == '/') return fail("no file name");
    // Never replace a folder, a device or anything else that is not a plain file (through a
    // symbolic link or not) with a document.
    // lstat: a symbolic link counts as something in the way, never as the file it points to.
    struct stat old {};
    bool existed = ::lstat(fullPath.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) return fail("something that is not a file is in the way");

    const std::string folder = parentFolder(fullPath);
    std::string temp = fullPath + ".tmp-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    // Keep the permissions the old file had; a new document gets the usual rw-r--r--.
    ::fchmod(fd, existed ? (old.st_mode & 07777) : 0644);
    bool ok = writeAll(fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && existed && !previousPath.empty()) {
        // Through a second link, so that the document never goes missing, not even for a moment;
        // where links are not to be had, a crash between the two renames leaves the previous
        // generation alone, and readers fall back to it.
        const std::string link = fullPath + ".tmp-link";
        ::unlink(link.c_str());
        if (::link(fullPath.c_str(), link.c_str()) == 0) {
            if (::rename(link.c_str(), previousPath.c_str()) != 0) ::unlink(link.c_str());
        } else {
            ::rename(fullPath.c_str(), previousPath.c_str());
        }
    }
    if (ok && ::rename(temp.c_str(), fullPath.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(std::strerror(error));
    }
    // Make the renames themselves durable.
    int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        ::fsync(dirfd);
        ::close(dirfd);
    }
    removeStaleTemporaries(fullPath);
    return true;
}

void FileUtils::removeStaleTemporaries(const std::string& fullPath) {
    // A process killed between creating its temporary file and the rename leaves the file
    // behind. Documents have one writer, so any temporary of this document that is still there
    // after our own rename is such a leftover.
    namespace fs = std::filesystem;
    fs::path target(fullPath);
    // For "/d/save.plist" the prefix is "save.plist.tmp-", which matches a leftover
    // "save.plist.tmp-link" but not "save.plist" itself.
    const std::string prefix = target.filename().string() + ".tmp-";
    std::error_code ec;
    // A bare file name has an empty parent path, so "." is scanned instead. Errors go to `ec` and
    // end the scan quietly, as the write has already succeeded.
    for (fs::directory_iterator it(target.parent_path().empty() ? "." : target.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) fs::remove(it->path(), ec);
    }
}

}  // namespace kivo

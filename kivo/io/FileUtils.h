// FileUtils: where the engine finds resources and keeps documents.
//
// Resources are looked up through the search paths (in order) and, inside each, first in the
// one resolution folder ("1x" or "2x") and then at the path itself: with search path "/res/"
// and resolution "2x", "fonts/a.fnt" is tried as "/res/2x/fonts/a.fnt", then "/res/fonts/a.fnt".
// With no search path set, relative names are tried against the working directory the same way.
//
// Documents live in the writable directory. Every write goes through a temporary file in the
// target's folder which is flushed, fsynced and renamed over the target, and the folder is
// fsynced after the rename: a crash or a full disk leaves either the old file or the new one,
// never half of either. A failed write returns false and keeps the old file.
//
// Not thread-safe; the engine calls it from the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kivo/base/Value.h"

namespace kivo {

class FileUtils {
public:
    static FileUtils* getInstance();
    // Drops the instance (tests); the next getInstance() starts with defaults again.
    static void destroyInstance();

    // Each entry is a folder; a trailing "/" is added when missing. Relative entries are
    // relative to the working directory.
    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(std::string path);
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }
    // One folder name such as "2x" (more entries are tried in order; "" means none).
    void setSearchResolutionsOrder(std::vector<std::string> order);
    const std::vector<std::string>& getSearchResolutionsOrder() const { return _resolutions; }

    // The first existing regular file for `filename`, or "" when there is none. An absolute
    // path is returned as it is when it exists.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }
    bool isDirectoryExist(const std::string& fullPath) const;
    // Creates the folder and its missing parents; true when it exists afterwards.
    bool createDirectory(const std::string& fullPath) const;
    bool removeFile(const std::string& fullPath) const;

    // The whole file, or empty when it is missing, unreadable or larger than 256 MB.
    std::vector<uint8_t> getDataFromFile(const std::string& filename) const;
    // The same for a full path, without the search: it touches no FileUtils state, so any
    // thread may call it (the picture decoder's worker does).
    static std::vector<uint8_t> readFile(const std::string& fullPath);
    std::string getStringFromFile(const std::string& filename) const;

    // A document of the writable directory as the game last handed it over: the newest text
    // still waiting in the DocumentWriter, else the file. A symbolic link, or anything else
    // that is not a plain file, is never followed and reads as `inaccessible`, so a planted
    // link cannot make the game read (or later replace) a file outside its folder; a plain
    // file that cannot be read is `unreadable`.
    enum class DocumentRead { missing, read, unreadable, inaccessible };
    static DocumentRead readDocument(const std::string& fullPath, std::string* text);

    // Ends with "/". Default: $XDG_DATA_HOME/tinktink/ (when set to an absolute path), else
    // ~/.local/share/tinktink/. Created on first use.
    std::string getWritablePath() const;
    // The host's --data-dir, and tests. "" returns to the default.
    void setWritablePath(std::string path);

    // A missing, empty, truncated or malformed document reads as an empty map (or vector).
    ValueMap getValueMapFromFile(const std::string& filename) const;
    ValueVector getValueVectorFromFile(const std::string& filename) const;

    // Atomic writes to a full path; the folder must exist. A symbolic link at the path is
    // refused, never written through or replaced.
    bool writeValueMapToFile(const ValueMap& map, const std::string& fullPath) const;
    bool writeValueVectorToFile(const ValueVector& vec, const std::string& fullPath) const;
    bool writeStringToFile(const std::string& text, const std::string& fullPath) const;
    bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath) const;
    bool writeDataToFile(const void* data, size_t size, const std::string& fullPath) const;
    // The same atomic write, and the file it replaces becomes `previousPath` (in the same
    // folder), so the generation before the newest stays readable; without a file to replace,
    // or when that fails, the write goes on all the same. `why` receives the
    // reason of a failure, for logs. The document writer's thread calls it; the change observer
    // is only set where that thread does not run (the browser).
    bool writeStringToFileKeepingPrevious(const std::string& text, const std::string& fullPath,
                                          const std::string& previousPath, std::string* why = nullptr) const;

    // Called with the full path after each write or removal that succeeded, where a host must
    // carry the change further (the browser copies its files to persistent storage). None by
    // default; an empty function removes it.
    void setChangeObserver(std::function<void(const std::string& fullPath)> observer) {
        _changed = std::move(observer);
    }

private:
    FileUtils() = default;
    bool noteChange(bool succeeded, const std::string& fullPath) const;

    static bool replaceFile(const void* data, size_t size, const std::string& fullPath, const std::string& previousPath,
                            std::string* why);
    static void removeStaleTemporaries(const std::string& fullPath);

    std::vector<std::string> _searchPaths;
    std::vector<std::string> _resolutions;
    std::string _writablePath;
    std::function<void(const std::string&)> _changed;
};

}  // namespace kivo

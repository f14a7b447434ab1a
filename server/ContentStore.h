#pragma once
// The content folder, read whole into memory and swapped in one piece when it changes.
//
// Layout of a content folder:
//   promo/<app id>.json   promotion source of one application (see PromoDocument.h)
//   promo/default.json    optional; served to application ids without a source of their own
//   promo/*.png           pictures the sources name
//   pages/*               the web pages, served as /pages/<name>
//   data/mycoin_rarity.json  the gacha odds, filled into pages/gacha.html at <!--gacha-odds-->
//
// Requests only ever look names up in the snapshot, so no request can reach a file outside what
// was loaded; loading itself refuses anything that resolves outside the folder (symbolic links
// out of it) and files above a size limit.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tinkserver {

struct Page {
    std::string contentType;
    std::string body;
};

// The bytes of a large document once more as an in-memory file (memfd), which answers hand to
// the kernel with sendfile instead of copying the text out of user memory for every client.
class MemoryFile {
public:
    // Null when the system cannot make one; answers then send the text itself.
    static std::shared_ptr<const MemoryFile> holding(std::string_view bytes);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    int fd() const { return fd_; }
    std::size_t size() const { return size_; }

private:
    MemoryFile(int fd, std::size_t size) : fd_(fd), size_(size) {}
    int fd_;
    std::size_t size_;
};

struct Document {
    // Implicit, so a document reads like the text it holds.
    Document(std::string content = {});
    Document(const char* content) : Document(std::string(content)) {}
    std::string text;
    // The same bytes for sendfile, when the text is large enough for that to pay.
    std::shared_ptr<const MemoryFile> file;
};

// Documents from this size on also get a MemoryFile.
inline constexpr std::size_t kFileBodyBytes = 64 * 1024;

struct ContentSnapshot {
    // Application id → promotion document.
    std::map<int, Document> promotion;
    // For application ids without a source: promo/default.json, or an empty document.
    Document fallbackPromotion;
    // "news.html" → page.
    std::map<std::string, Page> pages;
};

class ContentStore {
public:
    ContentStore(std::filesystem::path root, std::string publicUrl);
    ~ContentStore();
    ContentStore(const ContentStore&) = delete;
    ContentStore& operator=(const ContentStore&) = delete;

    // Reads the folder; on failure the current snapshot stays and `error` says why.
    bool load(std::string& error);
    std::shared_ptr<const ContentSnapshot> current() const;

    // Checks the folder every `intervalMs` on a thread of its own and reloads when a file was
    // added, removed or changed. A reload that fails keeps serving the last good content.
    void startWatching(int intervalMs);
    void stopWatching();

    // The largest file the store reads, in bytes.
    static constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

private:
    bool loadFolder(std::string& error);
    std::string signature() const;
    void watch(int intervalMs);

    std::filesystem::path root_;
    std::string publicUrl_;
    mutable std::mutex mutex_;
    std::shared_ptr<const ContentSnapshot> snapshot_;
    std::string loadedSignature_;

    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool stopWatch_ = false;
    std::thread watcher_;
};

// Whether a page name is one the store would serve: one path segment of letters, digits, '-',
// '_' and '.', not starting with a dot, with a known extension.
bool isServablePageName(std::string_view name);

}  // namespace tinkserver

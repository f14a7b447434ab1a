/*
 * Reads the content folder into a fresh snapshot, publishes it by swapping one shared pointer, and
 * can repeat this from a watcher thread. loadFolder does its reading and parsing without a lock
 * and takes mutex_ only to replace the snapshot and its signature together, so readers calling
 * current() are hardly held up and a failed load changes nothing. The watcher compares a fresh
 * signature of the folder with the stored one to decide on a reload. watchMutex_ guards only the
 * stop flag, and the destructor stops and joins the thread before the members go away.
 */
#include "server/ContentStore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "server/GachaTable.h"
#include "server/Options.h"
#include "server/PromoDocument.h"

namespace fs = std::filesystem;

namespace tinkserver {
namespace {

// Only the first occurrence in the page is replaced.
constexpr std::string_view kGachaMarker = "<!--gacha-odds-->";

// Null means the extension is not served, which isServablePageName uses as its list of allowed
// types. The match is case-sensitive, and a name that is nothing but an extension does not match.
const char* contentTypeFor(std::string_view name) {
    auto endsWith = [&](std::string_view ext) {
        return name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext;
    };
    // XHTML goes out as XML so a browser shows a broken page as broken, as the game's XML reader would.
    if (endsWith(".html")) return "application/xhtml+xml; charset=utf-8";
    if (endsWith(".css")) return "text/css; charset=utf-8";
    if (endsWith(".png")) return "image/png";
    if (endsWith(".svg")) return "image/svg+xml";
    return nullptr;
}

// Compares whole path components, so /srv/content-old is not inside /srv/content although the text
// begins the same. Both paths must already be canonical, because ".." is not resolved here.
bool isInside(const fs::path& root, const fs::path& path) {
    auto rootEnd = root.end();
    auto it = path.begin();
    for (auto r = root.begin(); r != rootEnd; ++r, ++it) {
        if (it == path.end() || *it != *r) return false;
    }
    return true;
}

// Reads a regular file that really lies inside `root` (after resolving links).
bool readContained(const fs::path& root, const fs::path& path, std::string& out, std::string& error) {
    std::error_code ec;
    // The checks and the read below use the resolved path, so a link is judged by where it leads
    // and not by where it lies.
    fs::path real = fs::canonical(path, ec);
    if (ec) {
        error = path.string() + ": " + ec.message();
        return false;
    }
    if (!isInside(root, real)) {
        error = path.string() + " resolves outside the content folder";
        return false;
    }
    if (!fs::is_regular_file(real, ec)) {
        error = path.string() + " is not a regular file";
        return false;
    }
    auto size = fs::file_size(real, ec);
    if (ec || size > ContentStore::kMaxFileBytes) {
        error =
            path.string() + " is larger than the limit of " + std::to_string(ContentStore::kMaxFileBytes) + " bytes";
        return false;
    }
    std::ifstream in(real, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // Inserting the stream buffer leaves the flags of the input alone, so this catches a file that
    // could not be opened. An empty file sets the fail flag of the other stream, which is not
    // tested, and so loads as an empty string.
    if (!in && !in.eof()) {
        error = "cannot read " + path.string();
        return false;
    }
    out = buffer.str();
    return true;
}

void warn(const std::string& text) { std::fprintf(stderr, "content: %s\n", text.c_str()); }

}  // namespace

std::shared_ptr<const MemoryFile> MemoryFile::holding(std::string_view bytes) {
    int fd = memfd_create("tinktink-document", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    std::size_t written = 0;
    // A write may take only part of the bytes, so the loop continues from what was written. An
    // interrupted call is retried; another error, or a write of nothing, closes the descriptor and
    // gives up.
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return nullptr;
        }
        written += static_cast<std::size_t>(n);
    }
    // The object now owns the descriptor and closes it when the last holder lets go. The file
    // position is left at the end, so a reader has to pass its own offset.
    return std::shared_ptr<const MemoryFile>(new MemoryFile(fd, bytes.size()));
}

MemoryFile::~MemoryFile() { ::close(fd_); }

// The argument has been moved from, so the size and the bytes come from the member. A text of
// 65535 bytes gets no file, one of 65536 does; the file also stays null when making it failed.
Document::Document(std::string content) : text(std::move(content)) {
    if (text.size() >= kFileBodyBytes) file = MemoryFile::holding(text);
}

// With no slash among the allowed characters a name cannot lead into another folder. "news.html"
// passes, "a..png" fails on the double dot and "notes.txt" on its extension.
bool isServablePageName(std::string_view name) {
    if (name.empty() || name.size() > 100 || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.';
        if (!ok) return false;
    }
    return name.find("..") == std::string_view::npos && contentTypeFor(name) != nullptr;
}

ContentStore::ContentStore(fs::path root, std::string publicUrl)
    : root_(std::move(root)), publicUrl_(std::move(publicUrl)) {}

ContentStore::~ContentStore() { stopWatching(); }

// Null until a load has succeeded. A caller that keeps the returned pointer sees one consistent
// set of content even if a reload swaps the snapshot meanwhile.
std::shared_ptr<const ContentSnapshot> ContentStore::current() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

// The loops in loadFolder advance their directory iterators in the throwing form, although they
// are opened with an error code. On the watcher thread an exception that got out would end the
// process.
bool ContentStore::load(std::string& error) {
    try {
        return loadFolder(error);
    } catch (const std::exception& e) {
        // A folder changing under the directory walk; the next check tries again.
        error = std::string("reading the content folder failed: ") + e.what();
        return false;
    }
}

bool ContentStore::loadFolder(std::string& error) {
    std::error_code ec;
    // isInside needs the canonical root, since the files are compared by their canonical paths.
    fs::path root = fs::canonical(root_, ec);
    if (ec || !fs::is_directory(root, ec)) {
        error = "content folder " + root_.string() + " does not exist";
        return false;
    }
    // Taken before anything is read: an edit made during the load then differs from the stored
    // signature and the next check reloads. Taken afterwards, that edit could go unnoticed.
    std::string before = signature();
    auto snapshot = std::make_shared<ContentSnapshot>();
    snapshot->fallbackPromotion = "{}";

    // Promotion sources.
    const fs::path promo = root / "promo";
    if (fs::is_directory(promo, ec)) {
        for (const auto& entry : fs::directory_iterator(promo, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() <= 5 || name.substr(name.size() - 5) != ".json") continue;
            const std::string stem = name.substr(0, name.size() - 5);
            // 0 marks the fallback document and a negative number a stem that is no application
            // id.
            const int app = stem == "default" ? 0 : parseAppId(stem);
            if (app < 0) {
                warn("ignoring " + entry.path().string() + ": not <app id>.json or default.json");
                continue;
            }
            std::string source;
            // A promotion source that cannot be read or built fails the whole load, so the
            // previous snapshot stays; a page that cannot be read is only left out.
            if (!readContained(root, entry.path(), source, error)) return false;
            PictureReader reader = [&](const std::string& file) -> std::optional<std::string> {
                fs::path relative(file);
                // Joining an absolute path to the promo folder would discard the folder, so such
                // names are refused first.
                if (file.empty() || relative.is_absolute()) return std::nullopt;
                std::string bytes, why;
                if (!readContained(root, promo / relative, bytes, why)) {
                    warn(why);
                    return std::nullopt;
                }
                return bytes;
            };
            PromoBuild build = buildPromotionDocument(source, reader, publicUrl_);
            if (!build.ok) {
                error = entry.path().string() + ": " + build.error;
                return false;
            }
            for (const auto& warning : build.warnings) warn(entry.path().string() + ": " + warning);
            if (app == 0) {
                snapshot->fallbackPromotion = std::move(build.document);
            } else {
                snapshot->promotion[app] = std::move(build.document);
            }
        }
    }

    // Pages.
    const fs::path pages = root / "pages";
    if (fs::is_directory(pages, ec)) {
        for (const auto& entry : fs::directory_iterator(pages, ec)) {
            const std::string name = entry.path().filename().string();
            if (!isServablePageName(name)) continue;
            Page page;
            std::string why;
            if (!readContained(root, entry.path(), page.body, why)) {
                // A stray link or oversized file must not take the other pages down with it.
                warn("not serving " + name + ": " + why);
                continue;
            }
            page.contentType = contentTypeFor(name);
            snapshot->pages.emplace(name, std::move(page));
        }
    }
    auto gacha = snapshot->pages.find("gacha.html");
    if (gacha != snapshot->pages.end()) {
        // The odds file is needed only when the page exists and holds the marker. The table goes
        // into the copy in memory; the file on disk keeps the marker.
        size_t at = gacha->second.body.find(kGachaMarker);
        if (at != std::string::npos) {
            std::string json;
            RarityTable table;
            if (!readContained(root, root / "data" / "mycoin_rarity.json", json, error)) return false;
            if (!parseRarityTable(json, table, error)) {
                error = "data/mycoin_rarity.json: " + error;
                return false;
            }
            gacha->second.body.replace(at, kGachaMarker.size(), gachaOddsXhtml(table));
        }
    }

    // Every failure has returned before this point, so the snapshot and the signature it was
    // loaded under change together or not at all.
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(snapshot);
    loadedSignature_ = std::move(before);
    return true;
}

std::string ContentStore::signature() const {
    // Names, sizes and change times of every entry: cheap to take, and any edit, copy or
    // removal alters it.
    std::vector<std::string> lines;
    std::error_code ec;
    fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code statError;
        auto status = it->symlink_status(statError);
        std::string line = it->path().lexically_relative(root_).string();
        // This follows a link while symlink_status above does not. A linked file thus counts with
        // its target's size and time, and the link's own destination is added below, so
        // redirecting a link alters the signature too.
        auto target = fs::status(it->path(), statError);
        if (fs::is_regular_file(target)) {
            line += "|" + std::to_string(fs::file_size(it->path(), statError));
            auto stamp = fs::last_write_time(it->path(), statError);
            line += "|" + std::to_string(stamp.time_since_epoch().count());
        }
        if (fs::is_symlink(status)) line += "|link:" + fs::read_symlink(it->path(), statError).string();
        lines.push_back(std::move(line));
    }
    // Directory order is unspecified; without sorting, an unchanged folder could yield a different
    // signature.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

void ContentStore::startWatching(int intervalMs) {
    // Assigning to a thread object that is still joinable would terminate the process, so an
    // earlier watcher is ended first. That leaves the stop flag set, hence the reset before the
    // new thread starts.
    stopWatching();
    {
        std::lock_guard lock(watchMutex_);
        stopWatch_ = false;
    }
    watcher_ = std::thread([this, intervalMs] { watch(intervalMs); });
}

void ContentStore::stopWatching() {
    {
        // Setting the flag under the mutex keeps the watcher from missing it between testing the
        // flag and going to sleep. The lock must be gone before the join, because the watcher
        // takes it again to finish its round.
        std::lock_guard lock(watchMutex_);
        stopWatch_ = true;
    }
    watchWake_.notify_all();
    // The test makes a call without a running watcher, or a second call, do nothing. The join
    // waits for a check or reload in progress, and the watcher thread itself must not call this.
    if (watcher_.joinable()) watcher_.join();
}

void ContentStore::watch(int intervalMs) {
    std::string lastFailed;
    std::unique_lock lock(watchMutex_);
    // The wait returns false when the interval runs out, which starts a check, and true once
    // stopping is asked for, which ends the loop. The first check comes one interval after the
    // start.
    while (!watchWake_.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return stopWatch_; })) {
        // Released during the slow part so stopWatching can set the flag at once; the next wait
        // tests the flag before it sleeps.
        lock.unlock();
        std::string now = signature();
        bool changed;
        {
            std::lock_guard snapshotLock(mutex_);
            changed = now != loadedSignature_;
        }
        // A folder state that failed to load is not tried again until its signature changes, so
        // each further edit gets one new attempt.
        if (changed && now != lastFailed) {
            std::string error;
            if (load(error)) {
                warn("reloaded " + root_.string());
                // Forgotten after a success, so falling back into the same broken state is tried
                // and reported again.
                lastFailed.clear();
            } else {
                // Said once per broken state, not once per check.
                warn("reload failed, still serving the previous content: " + error);
                lastFailed = now;
            }
        }
        lock.lock();
    }
}

}  // namespace tinkserver

/*
 * Keeps one state per document path and carries it through reading, writing and retrying. A read
 * records whether the main file is good, and the next write uses that to decide whether this file
 * may become the last good generation. A failed write leaves the newest content in memory, where
 * reads find it and one timer, shared by all documents, tries it again. Each write or retry ends
 * in updateretrytimer(), which starts or stops that timer by what is still pending.
 */
#include "game/profile/Nksaves.h"

#include <cstdio>
#include <memory>

#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Plist.h"

namespace {

std::unique_ptr<Nksaves>& instance() {
    // The file services must outlive us, since the last retry at exit uses them: made before
    // our slot, they are torn down after it.
    static kivo::FileUtils* files = kivo::FileUtils::getInstance();
    static std::unique_ptr<Nksaves> shared;
    (void)files;
    return shared;
}

const std::string retrykey = "tinktink.saveretry";

// A whole document, or nothing: a file that is not a property list with a dict at its root
// (empty, truncated, overwritten) is damaged.
bool readwhole(const std::string& path, kivo::ValueMap& document) {
    kivo::FileUtils* files = kivo::FileUtils::getInstance();
    if (!files->isFileExist(path)) return false;
    kivo::Value root = kivo::plist::parse(files->getStringFromFile(path));
    // `document` is assigned only after this check, so a damaged file leaves the caller's map
    // untouched.
    if (root.getType() != kivo::Value::Type::MAP) return false;
    document = root.asValueMap();
    return true;
}

}  // namespace

Nksaves& Nksaves::shared() {
    if (!instance()) instance().reset(new Nksaves());
    return *instance();
}

void Nksaves::resetfortesting() {
    if (!instance()) return;
    // Emptied before the instance goes, because the destructor retries pending documents and would
    // otherwise write them to disk.
    instance()->_documents.clear();
    instance()->_notice = nullptr;
    instance().reset();
}

Nksaves::Nksaves() = default;

Nksaves::~Nksaves() {
    retrypending();
    // If the last try failed, the timer is still scheduled with a callback that holds `this`, so
    // it has to be removed here.
    if (kivo::Director* director = kivo::Director::peekInstance())
        director->getScheduler()->unschedule(retrykey, this);
}

bool Nksaves::read(const std::string& filename, kivo::ValueMap& document) {
    const std::string path = kivo::FileUtils::getInstance()->getWritablePath() + filename;
    Document& state = _documents[path];
    // What could not be written yet is the newest state, not what the disk still holds.
    if (state.pending) {
        document = state.latest;
        return true;
    }
    // Remembered for the next write: after a damaged read the main file is not moved over the last
    // good generation.
    state.maingood = readwhole(path, document);
    if (state.maingood) return true;
    document.clear();
    return readwhole(path + ".lastgood", document);
}

bool Nksaves::write(const std::string& filename, const kivo::ValueMap& document) {
    const std::string path = kivo::FileUtils::getInstance()->getWritablePath() + filename;
    Document& state = _documents[path];
    // A later save replaces content still waiting, so only the newest state is retried.
    state.latest = document;
    std::string why;
    bool written = writedocument(path, state, &why);
    if (!written) notefailure(path, why);
    updateretrytimer();
    return written;
}

bool Nksaves::writedocument(const std::string& path, Document& document, std::string* why) {
    const std::string previous = document.maingood ? lastgoodname(path) : "";
    bool written = kivo::FileUtils::getInstance()->writeStringToFileKeepingPrevious(
        kivo::plist::serialize(kivo::Value(document.latest)), path, previous, why);
    document.pending = !written;
    if (written) {
        document.maingood = true;
        // The disk now holds this content and read() uses `latest` only while pending, so the copy
        // can be dropped.
        document.latest.clear();
    }
    return written;
}

void Nksaves::notefailure(const std::string& path, const std::string& why) {
    if (!_failing) {
        _failing = true;
        _told = false;
        std::fprintf(stderr, "tinktink: progress cannot be saved: %s: %s (retrying every %g s)\n", path.c_str(),
                     why.c_str(), static_cast<double>(retryinterval));
    }
    // `_told` stays false until a notice answers true, so a notice installed or able to show only
    // later in the same run of failures is still asked.
    if (!_told && _notice) _told = _notice();
}

bool Nksaves::retrypending() {
    for (auto& [path, document] : _documents) {
        if (!document.pending) continue;
        std::string why;
        // One document's failure does not stop the loop; the others still get their try.
        if (!writedocument(path, document, &why)) notefailure(path, why);
    }
    updateretrytimer();
    return !haspending();
}

bool Nksaves::haspending() const {
    for (const auto& entry : _documents) {
        if (entry.second.pending) return true;
    }
    return false;
}

// Scheduled only while something is unwritten, so a healthy disk costs no frame anything.
void Nksaves::updateretrytimer() {
    const bool pending = haspending();
    if (!pending) _failing = false;
    // The Director is created only when a retry must be scheduled; a save that succeeds just looks
    // for an existing one.
    kivo::Director* director = pending ? kivo::Director::getInstance() : kivo::Director::peekInstance();
    if (!director) return;
    kivo::Scheduler* scheduler = director->getScheduler();
    const bool scheduled = scheduler->isScheduled(retrykey, this);
    if (pending && !scheduled) {
        scheduler->schedule([this](float) { retrypending(); }, this, retryinterval, false, retrykey);
    } else if (!pending && scheduled) {
        scheduler->unschedule(retrykey, this);
    }
}

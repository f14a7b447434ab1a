#include "game/profile/Nksaves.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"
#include "kivo/io/DocumentWriter.h"
#include "kivo/io/Plist.h"

namespace {

std::unique_ptr<Nksaves>& instance() {
    // The file services and the writer must outlive us, since the last flush at exit uses
    // them: made before our slot, they are torn down after it.
    static kivo::FileUtils* files = kivo::FileUtils::getInstance();
    static kivo::DocumentWriter& writer = kivo::DocumentWriter::shared();
    static std::unique_ptr<Nksaves> shared;
    (void)files;
    (void)writer;
    return shared;
}

const std::string retrykey = "tinktink.saveretry";
const std::string pollkey = "tinktink.savepoll";

// `inaccessible`: something that is no document is in the way (a folder, a link), and is left
// where it is.
enum class Wholeread { missing, whole, damaged, inaccessible };

// A whole document, or nothing: a file that is not a property list with a dict at its root
// (empty, truncated, overwritten) is damaged.
Wholeread readwhole(const std::string& path, kivo::ValueMap& document) {
    std::string text;
    switch (kivo::FileUtils::readDocument(path, &text)) {
        case kivo::FileUtils::DocumentRead::missing: return Wholeread::missing;
        case kivo::FileUtils::DocumentRead::unreadable: return Wholeread::damaged;
        case kivo::FileUtils::DocumentRead::inaccessible: return Wholeread::inaccessible;
        case kivo::FileUtils::DocumentRead::read: break;
    }
    kivo::Value root = kivo::plist::parse(text);
    if (root.getType() != kivo::Value::Type::MAP) return Wholeread::damaged;
    document = root.asValueMap();
    return Wholeread::whole;
}

std::string filenameof(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Nksaves& Nksaves::shared() {
    if (!instance()) instance().reset(new Nksaves());
    return *instance();
}

void Nksaves::resetfortesting() {
    if (!instance()) return;
    kivo::DocumentWriter::shared().flush();
    instance()->_documents.clear();
    instance()->_notice = nullptr;
    instance()->_damagenotice = nullptr;
    instance()->_written = nullptr;
    instance().reset();
    kivo::DocumentWriter::shared().takeOutcomes();
}

Nksaves::Nksaves() = default;

Nksaves::~Nksaves() {
    flush();
    if (kivo::Director* director = kivo::Director::peekInstance()) {
        director->getScheduler()->unschedule(retrykey, this);
        director->getScheduler()->unschedule(pollkey, this);
    }
}

bool Nksaves::read(const std::string& filename, kivo::ValueMap& document) {
    const std::string path = kivo::FileUtils::getInstance()->getWritablePath() + filename;
    Document& state = _documents[path];
    state.filename = filename;
    // What is not on disk yet is the newest state, not what the disk still holds.
    if (state.pending) {
        document = state.latest ? state.latest->asValueMap() : kivo::ValueMap();
        return true;
    }
    Wholeread main = readwhole(path, document);
    state.maingood = main == Wholeread::whole;
    if (state.maingood) return true;
    document.clear();
    Wholeread previous = readwhole(lastgoodname(path), document);
    // Damage is kept for a look, never written over; the good generation stays where it is.
    if (main == Wholeread::damaged) setaside(path);
    if (previous == Wholeread::damaged) setaside(lastgoodname(path));
    if (previous == Wholeread::whole) return true;
    document.clear();
    return false;
}

kivo::FileUtils::DocumentRead Nksaves::readtext(const std::string& fullpath, std::string& text) {
    auto found = _documents.find(fullpath);
    if (found != _documents.end() && found->second.pending && found->second.istext) {
        text = found->second.latesttext;
        return kivo::FileUtils::DocumentRead::read;
    }
    return kivo::FileUtils::readDocument(fullpath, &text);
}

void Nksaves::setaside(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string aside = path + ".damaged-" + stamp;
    // Two in one second: a counter keeps the earlier one.
    for (int n = 2; kivo::FileUtils::readDocument(aside, nullptr) != kivo::FileUtils::DocumentRead::missing && n < 100;
         ++n) {
        aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    }
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        std::fprintf(stderr, "tinktink: a damaged save %s could not be set aside\n", path.c_str());
        return;
    }
    std::fprintf(stderr, "tinktink: a damaged save was set aside as %s\n", aside.c_str());
    // Once a run: one notice covers every document found damaged.
    if (!_damagetoldonce) _damagewaiting = true;
    telldamage();
    updateschedule();
}

void Nksaves::telldamage() {
    if (!_damagewaiting || !_damagenotice || !_damagenotice()) return;
    _damagewaiting = false;
    _damagetoldonce = true;
}

bool Nksaves::write(const std::string& filename, kivo::ValueMap document) {
    const std::string path = kivo::FileUtils::getInstance()->getWritablePath() + filename;
    Document& state = _documents[path];
    state.filename = filename;
    state.istext = false;
    state.latest = std::make_shared<const kivo::Value>(std::move(document));
    return submit(path, state);
}

bool Nksaves::writetext(const std::string& fullpath, const std::string& text) {
    Document& state = _documents[fullpath];
    state.filename = filenameof(fullpath);
    state.istext = true;
    state.latesttext = text;
    return submit(fullpath, state);
}

bool Nksaves::submit(const std::string& path, Document& document) {
    kivo::DocumentWriter& writer = kivo::DocumentWriter::shared();
    const std::string previous = document.maingood && !document.istext ? lastgoodname(path) : "";
    document.pending = true;
    document.ticket = document.istext ? writer.writeText(path, document.latesttext, previous)
                                      : writer.write(path, document.latest, previous);
    collect();
    return !document.failed;
}

void Nksaves::collect() {
    std::vector<kivo::DocumentWriter::Outcome> outcomes = kivo::DocumentWriter::shared().takeOutcomes();
    std::vector<std::string> written;
    for (const auto& outcome : outcomes) {
        auto found = _documents.find(outcome.path);
        if (found == _documents.end()) {
            // A file of the platform side (the sealed store): not ours to retry, but the player
            // hears of it like of any save.
            if (!outcome.written) notefailure(outcome.path, outcome.why);
            continue;
        }
        Document& document = found->second;
        // Only the newest hand-over settles a document; an older one was replaced by it.
        if (outcome.ticket != document.ticket) continue;
        if (outcome.written) {
            document.pending = false;
            document.failed = false;
            document.maingood = true;
            document.latest.reset();
            document.latesttext.clear();
            written.push_back(document.filename);
        } else {
            document.failed = true;
            notefailure(outcome.path, outcome.why);
        }
    }
    updateschedule();
    // After the bookkeeping: a listener may save again.
    if (_written) {
        for (const std::string& filename : written) _written(filename);
    }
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
    collect();
    for (auto& [path, document] : _documents) {
        if (document.failed) submit(path, document);
    }
    if (_failing && !_told && _notice) _told = _notice();
    telldamage();
    updateschedule();
    return !hasfailed();
}

bool Nksaves::flush() {
    retrypending();
    kivo::DocumentWriter::shared().flush();
    collect();
    return !haspending();
}

bool Nksaves::haspending() const {
    for (const auto& entry : _documents) {
        if (entry.second.pending) return true;
    }
    return false;
}

bool Nksaves::hasfailed() const {
    for (const auto& entry : _documents) {
        if (entry.second.failed) return true;
    }
    return false;
}

// Scheduled only while something is out or unwritten, so a healthy disk costs a frame nothing
// between saves.
void Nksaves::updateschedule() {
    const bool failed = hasfailed();
    bool out = false;
    for (const auto& entry : _documents) out = out || (entry.second.pending && !entry.second.failed);
    if (!failed) _failing = false;
    const bool retry = failed || _damagewaiting;
    kivo::Director* director = retry || out ? kivo::Director::getInstance() : kivo::Director::peekInstance();
    if (!director) return;
    kivo::Scheduler* scheduler = director->getScheduler();
    if (retry && !scheduler->isScheduled(retrykey, this)) {
        scheduler->schedule([this](float) { retrypending(); }, this, retryinterval, false, retrykey);
    } else if (!retry && scheduler->isScheduled(retrykey, this)) {
        scheduler->unschedule(retrykey, this);
    }
    if (out && !scheduler->isScheduled(pollkey, this)) {
        scheduler->schedule([this](float) { collect(); }, this, 0, false, pollkey);
    } else if (!out && scheduler->isScheduled(pollkey, this)) {
        scheduler->unschedule(pollkey, this);
    }
}

/*
 * Hooks a run's clocks, HTTP answers and platform draws: one class writes them to a journal, the
 * other feeds them back and notes where the new run departs from the old. Recording goes open,
 * install, frames, finish; replaying goes load, writeDocuments, install, then beginFrame and
 * endFrame for each frame. The player sorts a frame's events into queues that the run empties, so
 * what is still queued at the frame's end is a divergence. The remaining functions rewrite a
 * journal of an earlier format, reduce a report to its comparable part, and name the local time
 * zone.
 */
#include "desktop/Journaling.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <stdlib.h>

#include "kivo/core/Clock.h"
#include "kivo/io/FileUtils.h"

namespace tinktink::desktop {

namespace fs = std::filesystem;

// Sections: the recorder, the player, final states.

namespace {

// A document larger than this is no document of the game's; it is left out of the journal.
constexpr uintmax_t kMaxDocumentBytes = 16u << 20;

// This and realWall() ask std::chrono directly. Going through kivo::Clock would lead back into the
// recorder, which is the Clock's source while it is installed.
double realMonotonic() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double realWall() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

const char* clockName(kivo::JournalClock which) {
    return which == kivo::JournalClock::wall ? "the wall clock" : "the monotonic clock";
}

// Words a journal event for a divergence message. The three kinds named are the ones the player
// queues as whole events; clock reads are kept as plain numbers and are worded by clockName().
std::string describe(const kivo::JournalEvent& e) {
    switch (e.kind) {
        case kivo::JournalKind::http: return "the answer to request " + std::to_string(e.id) + " (" + e.name + ")";
        case kivo::JournalKind::draw: return "the platform's draw of " + e.name;
        case kivo::JournalKind::callback: return "the platform's callback " + e.name;
        default: return "an event";
    }
}

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
    return text;
}

// A document's path as the journal holds it is relative to the data folder, in plain parts:
// nothing that could leave the folder a replay writes it into.
bool safeRelativePath(const std::string& path) {
    // The NUL test matters because a file call that takes a C string would stop at it and open
    // another path than the one checked here.
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
    size_t start = 0;
    // With <= a trailing slash is still seen: for "a/" the second round starts at 2, the size, and
    // finds an empty part, so the path is refused. For "a/b" the last part ends at 3, start
    // becomes 4 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// ---- the recorder

JournalRecorder::~JournalRecorder() { uninstall(); }

// Writes in a fixed sequence: the run's meta, the folder's meta, the documents, the sealed
// records. It has to run before the application changes the data folder, since the documents are
// read here as the replay's starting state.
bool JournalRecorder::open(const std::string& path, const std::vector<std::pair<std::string, std::string>>& meta,
                           const std::string& dataFolder, const HostApplication& app, std::string* why) {
    if (!_writer.open(path, why)) return false;
    for (const auto& [key, value] : meta) _writer.meta(key, value);
    for (const auto& [key, value] : app.journalFolderMeta(dataFolder)) _writer.meta(key, value);
    // The documents in a fixed order (by path), every regular file of the folder; links are not
    // followed (the stores never open one either), and the journal itself and the application's
    // secrets are left out: a journal is sent to others and must let no one forge the player's
    // records.
    std::error_code ec;
    const fs::path root(dataFolder);
    // The journal was opened above, so it already exists and may lie inside the data folder.
    // Comparing canonical paths finds it however `path` was spelled.
    const fs::path self = fs::weakly_canonical(fs::absolute(path, ec), ec);
    std::set<std::string> paths;
    if (fs::is_directory(root, ec)) {
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            // is_regular_file() looks through a link to its target, so a link to a file passes it;
            // the second test is what drops links.
            if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
            if (fs::weakly_canonical(it->path(), ec) == self) continue;
            // The limit is 16 * 1048576 = 16777216 bytes, and a file of exactly that size is still
            // taken. When the size cannot be read, file_size() gives the largest uintmax_t, so
            // such a file is skipped here too.
            if (it->file_size(ec) > kMaxDocumentBytes) {
                std::fprintf(stderr, "tinktink: %s is too large for the journal; a replay starts without it\n",
                             it->path().c_str());
                continue;
            }
            // The generic form separates parts with '/', which is what safeRelativePath() splits
            // on when the journal is played.
            std::string relative = fs::relative(it->path(), root, ec).generic_string();
            if (!app.journalLeavesOut(relative)) paths.insert(std::move(relative));
        }
    }
    for (const std::string& relative : paths) {
        std::vector<uint8_t> bytes = kivo::FileUtils::readFile((root / relative).string());
        _writer.document(relative, std::string(bytes.begin(), bytes.end()));
    }
    for (const kivo::JournalSealed& record : app.sealedRecords(dataFolder)) _writer.sealed(record);
    // The writes above are not checked one by one; the writer is asked once, after the last of
    // them.
    if (_writer.failed()) *why = "cannot write journal " + path;
    return !_writer.failed();
}

// Returns the value in force for this frame, reading it in only once. If frame 7 first reads
// 12.50, that is journaled; a second read at 12.51 still returns 12.50 and writes nothing.
// focusChanged() sets the stored frame to -1, which matches no running frame, so the next read is
// taken and journaled again.
double JournalRecorder::clockRead(kivo::JournalClock which, double real) {
    Frozen& frozen = _clocks[static_cast<int>(which)];
    if (frozen.frame != _frame) {
        frozen = {_frame, real};
        kivo::JournalEvent read;
        read.kind = kivo::JournalKind::clock;
        // The clock travels in the event's phase field; JournalPlayer::prime() uses it as the
        // index of the clock's queue.
        read.phase = static_cast<int>(which);
        read.seconds = real;
        _writer.event(read);
    }
    return frozen.seconds;
}

// The three hooks capture `this`, so the recorder must stay at its address until uninstall() has
// run; the destructor calls it as the last resort.
void JournalRecorder::install() {
    _installed = true;
    kivo::Clock::setMonotonicSource([this] { return clockRead(kivo::JournalClock::monotonic, realMonotonic()); });
    kivo::Clock::setWallSource([this] { return clockRead(kivo::JournalClock::wall, realWall()); });
    kivo::HttpClient::setObserver([this](const kivo::HttpClient::Exchange& answer) {
        kivo::JournalEvent e;
        e.kind = kivo::JournalKind::http;
        e.id = answer.request;
        e.name = answer.url;
        e.status = answer.response.status;
        e.text = answer.response.body;
        e.error = answer.response.error;
        _writer.event(e);
    });
}

void JournalRecorder::uninstall() {
    // finish() and the destructor both come here. The flag makes the second call do nothing, and
    // keeps a recorder that was never installed from clearing hooks that belong to someone else.
    if (!_installed) return;
    _installed = false;
    kivo::Clock::reset();
    kivo::HttpClient::setObserver(nullptr);
}

bool JournalRecorder::finish(uint64_t frames, const std::string& finalState) {
    // The hooks go first, so that a clock read or an answer arriving later cannot add an event
    // behind the journal's end.
    uninstall();
    return _writer.finish(frames, finalState);
}

// Runs the real draw, journals its result and hands the same text to the game. The player's
// counterpart gives that text back by name, so the name must be the same in both runs.
std::string JournalRecorder::draw(const std::string& name, const std::function<std::string()>& real) {
    kivo::JournalEvent e;
    e.kind = kivo::JournalKind::draw;
    e.name = name;
    e.text = real();
    _writer.event(e);
    return e.text;
}

void JournalRecorder::callback(const std::string& name, const std::vector<std::string>& args) {
    kivo::JournalEvent e;
    e.kind = kivo::JournalKind::callback;
    e.name = name;
    e.args = args;
    _writer.event(e);
}

// ---- the player

JournalPlayer::~JournalPlayer() { uninstall(); }

// A missing file, a newer format and a damaged journal fail with `why`. An incomplete one succeeds
// and sets `note`, which is otherwise left as it was, so a caller can tell the two successes
// apart.
bool JournalPlayer::load(const std::string& path, std::string* why, std::string* note) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        *why = "cannot replay " + path + ": no such file";
        return false;
    }
    std::vector<uint8_t> bytes = kivo::FileUtils::readFile(path);
    std::string problem;
    switch (kivo::readJournal(bytes, &_journal, &problem)) {
        case kivo::JournalRead::ok: return true;
        case kivo::JournalRead::incomplete:
            *note = path + ": " + problem + "; it is replayed as far as it goes";
            return true;
        case kivo::JournalRead::newer: *why = "cannot replay " + path + ": " + problem; return false;
        // Leaves the switch for the message below it, which also serves a result that no case
        // names.
        case kivo::JournalRead::damaged: break;
    }
    *why = "cannot replay " + path + ": the journal is damaged (" + problem + ")";
    return false;
}

// The documents go in before the application seals its records, so both end up in the same folder.
// On failure the documents written so far stay there; the folder is the caller's to remove.
bool JournalPlayer::writeDocuments(const std::string& folder, const HostApplication& app, std::string* why) const {
    for (const auto& [relative, bytes] : _journal.documents) {
        if (!safeRelativePath(relative)) {
            *why = "the journal names a document outside the data folder: " + relative;
            return false;
        }
        const fs::path target = fs::path(folder) / relative;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the stream's buffer, so a full disk may show only now. The test of `out`
        // therefore has to follow the close.
        out.close();
        if (!out) {
            *why = "cannot write the journal's document " + relative + " into " + folder;
            return false;
        }
        // The owner's only, as they were where they were recorded (a journal of format 1 holds
        // the stores' keys).
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, ec);
    }
    return app.writeSealedRecords(folder, _journal.sealed, why);
}

// load() must have succeeded before. Frame 0 is primed ahead of setting the hooks, so a clock read
// or request made during the launch already finds its recorded values.
void JournalPlayer::install() {
    _installed = true;
    // The launch, before the first frame, is frame 0's.
    prime(0);
    kivo::Clock::setMonotonicSource([this] { return clockRead(kivo::JournalClock::monotonic); });
    kivo::Clock::setWallSource([this] { return clockRead(kivo::JournalClock::wall); });
    // The first function supplies the answers; the second is told of an answer that could not be
    // used and turns it into a divergence of the current frame.
    kivo::HttpClient::setAnswerSource([this] { return dueAnswers(); },
                                      [this](const kivo::HttpClient::Exchange& answer, const std::string& why) {
                                          diverge("the journal answers request " + std::to_string(answer.request) +
                                                  " (" + answer.url + "), but " + why);
                                      });
}

void JournalPlayer::uninstall() {
    if (!_installed) return;
    _installed = false;
    kivo::Clock::reset();
    kivo::HttpClient::setAnswerSource(nullptr, nullptr);
}

void JournalPlayer::diverge(int64_t frame, const std::string& what) {
    // Only the first difference is kept, as later ones are often just its consequences. The text
    // is never cleared, so endFrame() returns false from then on.
    if (_divergence.empty()) _divergence = "frame " + std::to_string(frame) + ": " + what;
}

// With 3 recorded frames, 0 to 2 give their own events and 3 gives the trailing ones. `frame` must
// not be negative, as it is used as an index.
const std::vector<kivo::JournalEvent>& JournalPlayer::eventsOf(int64_t frame) const {
    return frame < frames() ? _journal.frames[static_cast<size_t>(frame)].events : _journal.trailing;
}

void JournalPlayer::prime(int64_t frame) {
    // install() primes frame 0 and beginFrame(0) asks for it again. Filling the queues a second
    // time would bring back answers, draws and clock reads the launch has already taken.
    if (_primed == frame) return;
    _primed = _frame = frame;
    _answers.clear();
    _draws.clear();
    _callbacks.clear();
    // _lastClock is not reset here: clockRead() falls back on it when the frame holds no value for
    // that clock.
    for (int k = 0; k < 2; ++k) {
        _clockValues[k].clear();
        _clockRead[k] = false;
    }
    // Splitting by kind keeps the order within each kind but not between kinds, so a draw and a
    // callback that change places are not noticed by the queues.
    for (const kivo::JournalEvent& e : eventsOf(frame)) {
        switch (e.kind) {
            case kivo::JournalKind::http: _answers.push_back(e); break;
            case kivo::JournalKind::draw: _draws.push_back(e); break;
            case kivo::JournalKind::callback: _callbacks.push_back(e); break;
            case kivo::JournalKind::clock: _clockValues[e.phase].push_back(e.seconds); break;
            default: break;
        }
    }
}

// The host's events are picked straight from the journal and never queued, so endFrame() does not
// check that they were injected.
std::vector<kivo::JournalEvent> JournalPlayer::beginFrame(int64_t frame) {
    prime(frame);
    std::vector<kivo::JournalEvent> host;
    for (const kivo::JournalEvent& e : eventsOf(frame)) {
        if (e.kind == kivo::JournalKind::touch || e.kind == kivo::JournalKind::focus ||
            e.kind == kivo::JournalKind::view)
            host.push_back(e);
    }
    return host;
}

// Call it after the frame's update, when the run has had its chance to take everything. The
// leftovers are checked before the hash because the first difference is the one kept, and an event
// not taken says more than two unequal hashes.
bool JournalPlayer::endFrame(int64_t frame, uint32_t hash) {
    auto leftOver = [&](const std::deque<kivo::JournalEvent>& queue) {
        if (!queue.empty()) diverge(frame, describe(queue.front()) + " is in the journal, but the run did not take it");
    };
    leftOver(_answers);
    leftOver(_draws);
    leftOver(_callbacks);
    for (int k = 0; k < 2; ++k) {
        // A value that was read stays at the front until a focus change, so one remaining value is
        // right if it was read. One value unread gives 1 > 0 and diverges; two values with the
        // first read give 2 > 1 and diverge as well, since the second was never reached.
        if (_clockValues[k].size() > (_clockRead[k] ? 1u : 0u))
            diverge(frame, std::string("the recording read ") + clockName(static_cast<kivo::JournalClock>(k)) +
                               ", the replay did not");
    }
    // The trailing events after the last frame have no recorded hash to compare with.
    if (frame < frames()) {
        const uint32_t recorded = _journal.frames[static_cast<size_t>(frame)].hash;
        if (recorded != hash) {
            char text[96];
            std::snprintf(text, sizeof text, "the state hash is %08x, the recording's %08x", hash, recorded);
            diverge(frame, text);
        }
    }
    return _divergence.empty();
}

// Looks at the front without removing it, so repeated reads in a frame agree, as they did while
// recording. A read the recording lacks is noted and answered with the clock's last value, 0 if
// there was none, and the run goes on until endFrame() reports it.
double JournalPlayer::clockRead(kivo::JournalClock which) {
    const int k = static_cast<int>(which);
    if (_clockValues[k].empty()) {
        diverge(std::string("the replay read ") + clockName(which) + ", the recording did not");
        return _lastClock[k];
    }
    _clockRead[k] = true;
    _lastClock[k] = _clockValues[k].front();
    return _lastClock[k];
}

// With 5.0 and 9.0 recorded, a read gives 5.0, the focus change drops it and the next read gives
// 9.0. If nothing was read before the change, the front was recorded after it and has to stay.
void JournalPlayer::focusChanged() {
    for (int k = 0; k < 2; ++k) {
        if (!_clockRead[k] || _clockValues[k].empty()) continue;
        _clockValues[k].pop_front();
        _clockRead[k] = false;
    }
}

// Gives out the frame's answers in one go. The texts are moved out and the queue is emptied, so a
// second call within the frame returns nothing and no answer is delivered twice.
std::vector<kivo::HttpClient::Exchange> JournalPlayer::dueAnswers() {
    std::vector<kivo::HttpClient::Exchange> due;
    for (kivo::JournalEvent& e : _answers) {
        kivo::HttpClient::Exchange answer;
        answer.request = e.id;
        answer.url = std::move(e.name);
        answer.response.status = e.status;
        answer.response.body = std::move(e.text);
        answer.response.error = std::move(e.error);
        due.push_back(std::move(answer));
    }
    _answers.clear();
    return due;
}

std::string JournalPlayer::draw(const std::string& name, const std::function<std::string()>& real) {
    (void)real;
    // The real draw is never run in a replay. Draws must come in the recorded order; on a mismatch
    // the game gets an empty string and the recorded draw stays queued.
    if (_draws.empty() || _draws.front().name != name) {
        diverge("the platform drew " + name +
                (_draws.empty() ? "" : " where the recording drew " + _draws.front().name));
        return {};
    }
    std::string value = std::move(_draws.front().text);
    _draws.pop_front();
    return value;
}

// Compares a callback of this run with the recorded one, name and arguments alike. Unlike draw(),
// a mismatch still removes the recorded entry, so each callback is matched with one entry.
// `recorded` refers into the queue and must not be used after the pop.
void JournalPlayer::callback(const std::string& name, const std::vector<std::string>& args) {
    if (_callbacks.empty()) {
        diverge("the platform answered " + name + " " + joined(args) + ", the recording did not");
        return;
    }
    const kivo::JournalEvent& recorded = _callbacks.front();
    if (recorded.name != name || recorded.args != args) {
        diverge("the platform answered " + name + " " + joined(args) + " where the recording answered " +
                recorded.name + " " + joined(recorded.args));
    }
    _callbacks.pop_front();
}

// ---- older journals

bool upgradeJournal(const std::string& from, const std::string& to, const HostApplication& app, std::string* why) {
    // The player serves only to load the journal here; it is never installed, so the process's
    // clocks and HTTP client are untouched.
    JournalPlayer player;
    std::string note;
    if (!player.load(from, why, &note)) return false;
    const kivo::Journal& old = player.journal();
    // load() accepts an incomplete journal, but it has no proper end to carry over, so its note
    // becomes the reason for refusing.
    if (!old.complete) {
        *why = note;
        return false;
    }
    std::error_code ec;
    std::string scratch = (fs::temp_directory_path(ec) / "tinktink-upgrade-XXXXXX").string();
    // mkdtemp() replaces the X's in the string itself, so `scratch` holds the folder's real name
    // afterwards. It creates the folder for the owner alone, which matters as keys may be written
    // into it.
    if (ec || !::mkdtemp(scratch.data())) {
        *why = "cannot make a scratch folder to read " + from + "'s documents in";
        return false;
    }
    std::vector<kivo::JournalSealed> sealed = old.sealed;
    std::vector<std::pair<std::string, std::string>> folderMeta;
    // Only an older journal needs the application to read its store out of the scratch folder.
    // From format 2 on, the sealed records loaded with the journal are used and no folder meta is
    // added.
    if (old.version < 2) {
        // The old journal's documents, keys included, where the application can read its store.
        for (const auto& [relative, bytes] : old.documents) {
            if (!safeRelativePath(relative)) continue;
            const fs::path target = fs::path(scratch) / relative;
            fs::create_directories(target.parent_path(), ec);
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        sealed = app.sealedRecords(scratch);
        folderMeta = app.journalFolderMeta(scratch);
    }
    // Must come after both application calls above, which read the folder, and before the returns
    // below, which would leave the keys behind.
    fs::remove_all(scratch, ec);
    kivo::JournalWriter writer;
    if (!writer.open(to, why)) return false;
    for (const auto& [key, value] : old.meta) writer.meta(key, value);
    for (const auto& [key, value] : folderMeta) writer.meta(key, value);
    for (const auto& [relative, bytes] : old.documents) {
        if (!app.journalLeavesOut(relative)) writer.document(relative, bytes);
    }
    for (const kivo::JournalSealed& record : sealed) writer.sealed(record);
    // Events come before the frame() call that closes their frame, the same order as in a
    // recording. Written after it, they would belong to the next frame.
    for (const kivo::JournalFrame& frame : old.frames) {
        for (const kivo::JournalEvent& e : frame.events) writer.event(e);
        writer.frame(frame.dt, frame.hash);
    }
    for (const kivo::JournalEvent& e : old.trailing) writer.event(e);
    if (writer.finish(old.endFrames, old.finalState)) return true;
    *why = "cannot write journal " + to;
    return false;
}

// ---- final states

namespace {

// The report's keys that depend on the machine and not on the game: left out of a final state.
const std::set<std::string> kMachineKeys = {"frame_ms", "draw_calls", "launch_ms", "scene_changes"};

std::string compact(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

// Drops the machine's keys at the top level only: {"score":5,"frame_ms":16} becomes {"score":5}.
// Text that is not a JSON object gives "{}" instead of an error.
std::string finalStateOf(const std::string& reportJson) {
    rapidjson::Document report;
    report.Parse(reportJson.c_str(), reportJson.size());
    if (report.HasParseError() || !report.IsObject()) return "{}";
    rapidjson::Document state(rapidjson::kObjectType);
    const rapidjson::Document& read = report;
    for (const auto& member : read.GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        if (kMachineKeys.count(key)) continue;
        // The key's string lives for one round of the loop, so its text is copied with the
        // allocator of `state`; the value is copied likewise, as `read` is const and cannot give
        // its own away.
        state.AddMember(rapidjson::Value(key.c_str(), state.GetAllocator()),
                        rapidjson::Value(member.value, state.GetAllocator()), state.GetAllocator());
    }
    return compact(state);
}

// Compares whole texts first, then member by member, and stops at the first difference. Top-level
// members are looked up by name, so their order alone makes no difference.
std::string finalStateDifference(const std::string& recorded, const std::string& replayed) {
    if (recorded == replayed) return {};
    rapidjson::Document a, b;
    a.Parse(recorded.c_str(), recorded.size());
    b.Parse(replayed.c_str(), replayed.size());
    if (a.HasParseError() || b.HasParseError() || !a.IsObject() || !b.IsObject()) {
        return "the final state differs: recorded " + recorded + ", replayed " + replayed;
    }
    auto shortened = [](std::string text) { return text.size() > 300 ? text.substr(0, 300) + "…" : text; };
    const rapidjson::Document& ca = a;
    const rapidjson::Document& cb = b;
    for (const auto& member : ca.GetObject()) {
        const std::string mine = compact(member.value);
        // "(none)" is not valid JSON, so it can never equal the text of a recorded value and a
        // missing member counts as different.
        const std::string theirs = cb.HasMember(member.name) ? compact(cb[member.name]) : "(none)";
        if (mine != theirs) {
            return std::string("the report's \"") + member.name.GetString() + "\" differs: recorded " +
                   shortened(mine) + ", replayed " + shortened(theirs);
        }
    }
    // The loop above visits just the recorded members; this one finds those that the replay added.
    for (const auto& member : cb.GetObject()) {
        if (!ca.HasMember(member.name)) return std::string("the report's \"") + member.name.GetString() + "\" is new";
    }
    return {};
}

// Tries TZ, then the link at /etc/localtime, then /etc/timezone, and ends with UTC0. A TZ that is
// set is returned unchanged, even when empty.
std::string localTimeZone() {
    if (const char* tz = std::getenv("TZ")) return tz;
    std::error_code ec;
    const fs::path zone = fs::read_symlink("/etc/localtime", ec);
    const std::string text = zone.string();
    const size_t at = text.find("zoneinfo/");
    // "zoneinfo/" has 9 characters: in "/usr/share/zoneinfo/Europe/Paris" it is found at 11, and
    // the text from 20 on gives ":Europe/Paris".
    if (!ec && at != std::string::npos) return ":" + text.substr(at + 9);
    std::ifstream file("/etc/timezone");
    std::string name;
    if (std::getline(file, name) && !name.empty()) return ":" + name;
    return "UTC0";
}

}  // namespace tinktink::desktop

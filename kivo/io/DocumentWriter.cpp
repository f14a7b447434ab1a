/*
 * Moves file writes off the calling thread through a queue that one mutex guards. write() and
 * writeText() wrap their input in a Job, and enqueue() either performs it on the spot or leaves it
 * for loop(), which takes one path at a time and runs perform() with the mutex released. Both
 * routes end in the same list of outcomes. A job stays visible to pendingText() from queueing
 * until its write has ended, first in the queue and then as the busy job.
 */
#include "kivo/io/DocumentWriter.h"

#include "kivo/io/FileUtils.h"
#include "kivo/io/Plist.h"

namespace kivo {

DocumentWriter& DocumentWriter::shared() {
    static DocumentWriter writer;
    return writer;
}

// Destroying a std::thread that is still joinable terminates the process, so the thread is joined
// first.
DocumentWriter::~DocumentWriter() { stop(); }

void DocumentWriter::start() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_thread.joinable()) return;
    _stopping = false;
    _thread = std::thread([this] { loop(); });
}

void DocumentWriter::stop() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_thread.joinable()) return;
        _stopping = true;
    }
    _wake.notify_all();
    // Joined without the mutex, because loop() needs it to finish the remaining jobs.
    _thread.join();
    std::lock_guard<std::mutex> lock(_mutex);
    _thread = std::thread();
    _stopping = false;
}

bool DocumentWriter::running() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _thread.joinable();
}

std::string DocumentWriter::Job::serialized() const {
    if (isText) return text;
    // A null document gives an empty string, which perform() writes as an empty file.
    return document ? plist::serialize(*document) : std::string();
}

uint64_t DocumentWriter::write(const std::string& path, std::shared_ptr<const Value> document,
                               const std::string& previousPath) {
    Job job;
    job.previousPath = previousPath;
    job.document = std::move(document);
    return enqueue(path, std::move(job));
}

uint64_t DocumentWriter::writeText(const std::string& path, std::string text, const std::string& previousPath) {
    Job job;
    job.previousPath = previousPath;
    job.isText = true;
    job.text = std::move(text);
    return enqueue(path, std::move(job));
}

uint64_t DocumentWriter::enqueue(const std::string& path, Job job) {
    std::unique_lock<std::mutex> lock(_mutex);
    const uint64_t ticket = job.ticket = _nextTicket++;
    if (!_thread.joinable()) {
        // No thread: written here and now, with its outcome queued like any other.
        lock.unlock();
        Outcome outcome = perform(path, job);
        lock.lock();
        _outcomes.push_back(std::move(outcome));
        return ticket;
    }
    auto queued = _queued.find(path);
    if (queued != _queued.end()) {
        // The path keeps its single entry in _order. The replaced job never gets an outcome: if
        // tickets 5 and 6 meet here, only 6 is reported.
        queued->second = std::move(job);
    } else {
        _order.push_back(path);
        _queued.emplace(path, std::move(job));
    }
    lock.unlock();
    _wake.notify_one();
    return ticket;
}

bool DocumentWriter::pendingText(const std::string& path, std::string* text) const {
    Job copy;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto queued = _queued.find(path);
        // The queue is checked first because a queued job is newer than a busy one for the same
        // path.
        if (queued != _queued.end()) {
            copy = queued->second;
        } else if (_isBusy && _busyPath == path) {
            copy = _busy;
        } else {
            return false;
        }
    }
    // Outside the lock: turning a document into text takes a while, and the writer must not wait.
    if (text) *text = copy.serialized();
    return true;
}

void DocumentWriter::flush() {
    std::unique_lock<std::mutex> lock(_mutex);
    // _order alone is not enough: loop() removes a path from it before the write begins.
    _done.wait(lock, [this] { return _order.empty() && !_isBusy; });
}

bool DocumentWriter::idle() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _order.empty() && !_isBusy;
}

std::vector<DocumentWriter::Outcome> DocumentWriter::takeOutcomes() {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<Outcome> out;
    out.swap(_outcomes);
    return out;
}

DocumentWriter::Outcome DocumentWriter::perform(const std::string& path, const Job& job) {
    Outcome outcome;
    outcome.path = path;
    outcome.ticket = job.ticket;
    outcome.written = FileUtils::getInstance()->writeStringToFileKeepingPrevious(job.serialized(), path,
                                                                                 job.previousPath, &outcome.why);
    return outcome;
}

void DocumentWriter::loop() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || !_order.empty(); });
        // A stop request with paths still queued does not end the loop.
        if (_order.empty()) break;  // stopping, and everything is written
        _busyPath = _order.front();
        _order.pop_front();
        auto queued = _queued.find(_busyPath);
        _busy = std::move(queued->second);
        _queued.erase(queued);
        _isBusy = true;
        lock.unlock();
        // Reading the busy fields unlocked works because only this thread changes them, and does
        // so under the mutex.
        Outcome outcome = perform(_busyPath, _busy);
        lock.lock();
        _isBusy = false;
        _busy = Job();
        // Added under the same lock that clears _isBusy, so a caller returning from flush() finds
        // this outcome.
        _outcomes.push_back(std::move(outcome));
        _done.notify_all();
    }
    _done.notify_all();
}

}  // namespace kivo

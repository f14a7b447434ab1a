// DocumentWriter: one thread that puts documents on disk for the main thread, so that no frame
// waits for write, fsync and rename (a few milliseconds on a desktop disk, far more on a
// phone's flash).
//
// The caller hands over a whole document (a Value, turned into a property list on the writer)
// or a finished text. A document that is still queued when a newer one for the same path
// arrives is replaced in its place in the queue: only the newest state of each file matters,
// and a slow disk never makes the queue grow. Files are written in the order they were first
// queued. Each write is FileUtils' atomic replace (temporary, fsync, rename, folder fsync).
//
// Until start() is called every write happens at once on the caller's thread: tests and tools
// keep their simple read-after-write, and the application starts the thread at launch.
// Outcomes are collected for the main thread, which polls them (takeOutcomes) and decides what
// a failure means; flush() waits until everything handed over is written or has failed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kivo/base/Value.h"

namespace kivo {

class DocumentWriter {
public:
    struct Outcome {
        std::string path;
        // The ticket write() returned for the document that was written (or failed).
        uint64_t ticket = 0;
        bool written = false;
        std::string why;  // the reason of a failure, for logs
    };

    static DocumentWriter& shared();

    // Starts the writer thread; from then on write() returns at once. Idempotent.
    void start();
    // Writes what is queued, then ends the thread; later writes happen on the caller again.
    void stop();
    bool running() const;

    // Hands over `document` (written as a property list) or `text` to replace `path`; with
    // `previousPath`, the replaced file becomes that (FileUtils::writeStringToFileKeepingPrevious).
    // Answers a ticket that grows with every call; its outcome comes through takeOutcomes().
    // The document is shared, not copied: the caller keeps reading it, nobody changes it.
    uint64_t write(const std::string& path, std::shared_ptr<const Value> document,
                   const std::string& previousPath = "");
    uint64_t writeText(const std::string& path, std::string text, const std::string& previousPath = "");

    // The newest text handed over for `path` that is not on disk yet, so that a reader sees
    // its own writes; false when nothing for it is queued or being written.
    bool pendingText(const std::string& path, std::string* text) const;

    // Blocks until everything handed over so far is written or has failed.
    void flush();
    // True when nothing is queued or being written.
    bool idle() const;
    // The outcomes since the last call, in the order they happened.
    std::vector<Outcome> takeOutcomes();

    ~DocumentWriter();

private:
    DocumentWriter() = default;
    struct Job {
        uint64_t ticket = 0;
        std::string previousPath;
        bool isText = false;
        std::string text;
        std::shared_ptr<const Value> document;
        std::string serialized() const;
    };
    // Gives the job its ticket and queues it (or writes it at once without a thread).
    uint64_t enqueue(const std::string& path, Job job);
    void loop();
    Outcome perform(const std::string& path, const Job& job);

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    // Paths in the order they were first queued, and the newest job of each.
    std::deque<std::string> _order;
    std::map<std::string, Job> _queued;
    // The one job the thread is writing now.
    std::string _busyPath;
    Job _busy;
    bool _isBusy = false;
    std::vector<Outcome> _outcomes;
    uint64_t _nextTicket = 1;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace kivo

// The host's side of an input journal (kivo/io/Journal.h, docs/replay.md): --record writes what
// enters the run from outside as it comes, --replay feeds a run from a journal alone.
//
// Frames are the unit of time: everything that arrives before a frame's end (touches, focus,
// answers, clock reads, platform draws and callbacks) belongs to that frame, in order, and a
// replay hands it over at the same point of the same frame. Clock reads are frozen within a
// frame (the first read of each clock in a frame, or after a focus change, is the value until
// the next), so only those reads are journaled.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/HostApplication.h"
#include "kivo/io/HttpClient.h"
#include "kivo/io/Journal.h"

namespace tinktink::desktop {

// Records a run. Opened at set-up, before the application starts; the host tells it of the
// frames and of the events it injects.
class JournalRecorder : public JournalTap {
public:
    ~JournalRecorder() override;
    // Opens the file and writes the run's settings, the data folder's documents but those the
    // application keeps secret (its keys), and its sealed records as it reads them.
    bool open(const std::string& path, const std::vector<std::pair<std::string, std::string>>& meta,
              const std::string& dataFolder, const HostApplication& app, std::string* why);
    // From now on the game's clocks, HTTP answers and platform draws are journaled.
    void install();
    void uninstall();

    // The frame the events now arriving belong to (the number of frames done).
    void setFrame(int64_t frame) { _frame = frame; }
    // The window lost or regained focus: the clocks are read afresh after it, as a time in the
    // background has passed.
    void focusChanged() {
        for (Frozen& frozen : _clocks) frozen.frame = -1;
    }
    void event(const kivo::JournalEvent& event) { _writer.event(event); }
    void frame(float dt, uint32_t hash) { _writer.frame(dt, hash); }
    bool finish(uint64_t frames, const std::string& finalState);
    uint64_t bytesWritten() const { return _writer.bytesWritten(); }

    std::string draw(const std::string& name, const std::function<std::string()>& real) override;
    void callback(const std::string& name, const std::vector<std::string>& args) override;
    bool replaying() const override { return false; }

private:
    double clockRead(kivo::JournalClock which, double real);

    kivo::JournalWriter _writer;
    int64_t _frame = 0;
    struct Frozen {
        int64_t frame = -1;
        double seconds = 0;
    };
    Frozen _clocks[2];
    bool _installed = false;
};

// Plays a journal: the run's settings and documents, then frame by frame its events, checking
// the application's state hash after each frame. The first difference ends the replay.
class JournalPlayer : public JournalTap {
public:
    ~JournalPlayer() override;
    // Reads the journal; false (and `why`) when it is damaged or newer than this build reads. An
    // incomplete journal loads, with `note` saying so.
    bool load(const std::string& path, std::string* why, std::string* note);
    const kivo::Journal& journal() const { return _journal; }
    // Writes the documents into `folder` (an empty scratch folder), then has the application
    // seal the sealed records there under a key of the folder's own. False, with `why`, when a
    // document cannot be written or names a path outside the folder.
    bool writeDocuments(const std::string& folder, const HostApplication& app, std::string* why) const;
    // The journal answers the game's clocks, HTTP requests and platform draws from now on.
    void install();
    void uninstall();

    // Starts frame `frame` (frames.size(): the events after the last one) and gives the host's
    // events of it (touch, focus, view) to inject before its update.
    std::vector<kivo::JournalEvent> beginFrame(int64_t frame);
    // Ends the frame: what the journal holds for it and the run did not take, and the state
    // hash against the recorded one. False once the replay has diverged.
    bool endFrame(int64_t frame, uint32_t hash);
    // A focus change was applied: the clocks move on to their next recorded reads.
    void focusChanged();
    // Recorded time step of `frame`.
    float dt(int64_t frame) const { return _journal.frames[static_cast<size_t>(frame)].dt; }
    int64_t frames() const { return static_cast<int64_t>(_journal.frames.size()); }

    // The first divergence, "" while there is none: "frame N: what differed".
    const std::string& divergence() const { return _divergence; }
    void diverge(int64_t frame, const std::string& what);
    void diverge(const std::string& what) { diverge(_frame, what); }

    std::string draw(const std::string& name, const std::function<std::string()>& real) override;
    void callback(const std::string& name, const std::vector<std::string>& args) override;
    bool replaying() const override { return true; }

private:
    double clockRead(kivo::JournalClock which);
    std::vector<kivo::HttpClient::Exchange> dueAnswers();
    const std::vector<kivo::JournalEvent>& eventsOf(int64_t frame) const;
    // Makes `frame` the current one for clocks, answers, draws and callbacks (once per frame).
    void prime(int64_t frame);

    kivo::Journal _journal;
    int64_t _frame = 0;
    int64_t _primed = -1;
    std::deque<kivo::JournalEvent> _answers, _draws, _callbacks;
    // The frame's reads of each clock, in order: the front is the value in force, and a focus
    // change moves on to the next once the front has been read.
    std::deque<double> _clockValues[2];
    bool _clockRead[2] = {false, false};
    double _lastClock[2] = {0, 0};
    std::string _divergence;
    bool _installed = false;
};

// Writes the journal of format 1 at `from` anew at `to` in this build's format: the same run,
// with the application's keys left out and its sealed store as its records (read from the
// documents in a scratch folder, removed at the end). False, with `why`, when either file
// cannot be read or written or `from` is damaged; a journal already of this format is copied
// as it is.
bool upgradeJournal(const std::string& from, const std::string& to, const HostApplication& app, std::string* why);

// The report's parts that a replay must reproduce exactly (scores, coins, profile, scenes,
// alerts, …), as compact JSON; not the times, which are the machine's.
std::string finalStateOf(const std::string& reportJson);
// The first part of two final states that differs, with both values; "" when they are alike.
std::string finalStateDifference(const std::string& recorded, const std::string& replayed);
// 64 bits of state folded to the journal's 32.
inline uint32_t foldHash(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }
// The local time zone as TZ would name it, for a replay to read local times alike.
std::string localTimeZone();

}  // namespace tinktink::desktop

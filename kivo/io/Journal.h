// Journal: what entered a run from outside, frame by frame, so that the run can be played again
// bit for bit (docs/replay.md describes the file).
//
// A journal is a short header (magic, format version) and one zlib stream of records. The
// writer flushes the stream every so many frames, so a process that is killed leaves a journal
// whose whole frames up to the last flush still read; the reader tells such a journal
// (incomplete) from one that is damaged or of a newer format, and never trusts a length or a
// count it has not checked against the bytes that are there.
//
// Sections: the records (JournalEvent, JournalFrame, Journal), reading, writing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kivo {

// The file starts with these 8 bytes, then the format version (32 bits, little-endian).
inline constexpr char kJournalMagic[8] = {'T', 'K', 'J', 'O', 'U', 'R', 'N', 'L'};
// The format this build writes and the newest it reads. A change to any record's layout or a
// new record kind raises it; an older build then refuses the journal instead of misreading it.
// Format 1 copied every file of the data folder, key files included; format 2 leaves the keys
// out and holds the sealed store's records as the application reads them (sealed records).
// Format 1 still reads.
inline constexpr uint32_t kJournalVersion = 2;
// At most this much uncompressed: a journal of hours is a few megabytes, and the reader must
// not be made to fill the memory by a small file that inflates without end.
inline constexpr size_t kJournalMaxBytes = 256u << 20;

// Record kinds, one byte before each record. The numbers are the file's: never reuse one.
enum class JournalKind : uint8_t {
    meta = 1,       // a named value of the run (seed, options, time zone, version)
    document = 2,   // a file of the starting data folder: its path in the folder and its bytes
    frame = 3,      // the end of a frame: its time step and the application's state hash
    touch = 4,      // a touch as the host injected it
    focus = 5,      // the window lost (0) or regained (1) focus
    view = 6,       // the view (the Director's frame) took a new size
    http = 7,       // an HTTP answer handed to its requester
    clock = 8,      // a clock read that reached the application (once per clock and frame)
    draw = 9,       // a value the platform drew (a token, a time): name and value
    callback = 10,  // a platform callback delivered: name and arguments
    end = 11,       // the run ended: its number of frames and its final state
    sealed = 12,    // a record of the starting sealed store as the application reads it (format 2)
};

enum class JournalClock : uint8_t { wall = 0, monotonic = 1 };
enum class JournalTouchPhase : uint8_t { began = 0, moved = 1, ended = 2, cancelled = 3 };

// One record other than meta, document, frame and end; which fields mean something depends on
// the kind.
struct JournalEvent {
    JournalKind kind = JournalKind::touch;
    // touch: its phase; focus: 1 regained, 0 lost; clock: JournalClock.
    int phase = 0;
    // touch: the finger (0 the mouse); http: the request's number (1 the run's first request).
    uint32_t id = 0;
    // touch: position in view pixels (y down); view: width and height in pixels.
    float x = 0, y = 0;
    // clock: seconds.
    double seconds = 0;
    // http: status (0 when no HTTP answer arrived).
    int status = 0;
    // http: the address; draw and callback: the name.
    std::string name;
    // http: the body; draw: the value.
    std::string text;
    // http: the failure ("" for an answer).
    std::string error;
    // callback: its arguments.
    std::vector<std::string> args;

    bool operator==(const JournalEvent&) const = default;
};

// What a record of the application's sealed store held at the start, as the application read
// it: a replay seals the values anew under a key of its own, so no key enters a journal.
enum class JournalSealedState : uint8_t {
    read = 1,        // the record opened: `value` is what the application read
    unreadable = 2,  // the record is there but did not open (edited, another key): no value
    damaged = 3,     // the store itself is there but is no store (no name, no value)
};

struct JournalSealed {
    std::string name;
    JournalSealedState state = JournalSealedState::read;
    std::string value;

    bool operator==(const JournalSealed&) const = default;
};

struct JournalFrame {
    float dt = 0;  // seconds the frame advanced the game
    // The application's state hash after the frame, folded to 32 bits (a divergence shows in
    // the frame it happens in; a chance match of one frame in four billion is no matter); 0
    // when it has none.
    uint32_t hash = 0;
    // What arrived before the frame's end, since the previous frame's, in order.
    std::vector<JournalEvent> events;
};

struct Journal {
    uint32_t version = kJournalVersion;
    std::vector<std::pair<std::string, std::string>> meta;
    std::vector<std::pair<std::string, std::string>> documents;
    std::vector<JournalSealed> sealed;
    std::vector<JournalFrame> frames;
    // Events after the last frame (the run ended in the background, saves on the way out).
    std::vector<JournalEvent> trailing;
    // The end record was read: the run ended and wrote its final state.
    bool complete = false;
    uint64_t endFrames = 0;
    std::string finalState;

    // The first value of `key`, "" when there is none.
    std::string metaValue(const std::string& key) const;
    bool hasMeta(const std::string& key) const;
};

enum class JournalRead {
    ok,          // every record, through the end record
    incomplete,  // whole records up to where the file stops, but no end (the recording was cut short)
    newer,       // a format this build does not read
    damaged,     // not a journal, or bytes that cannot be what the writer wrote
};

// Reads a whole journal. `why` says what is wrong in one line (for all but ok). An incomplete
// journal's records up to the last whole frame are in `out`.
JournalRead readJournal(const std::vector<uint8_t>& bytes, Journal* out, std::string* why);

// Writes a journal as the run goes. Every method after a failed write does nothing; failed()
// tells, and the run says so at its end.
class JournalWriter {
public:
    JournalWriter();
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Creates (or replaces) the file, readable by its owner only: it holds the player's progress
    // (though no key). False when it cannot be made.
    bool open(const std::string& path, std::string* why);
    void meta(const std::string& key, const std::string& value);
    void document(const std::string& path, const std::string& bytes);
    void sealed(const JournalSealed& record);
    void event(const JournalEvent& event);
    // Ends a frame; every kFlushFrames frames the stream is flushed to the file.
    void frame(float dt, uint32_t hash);
    // The end record, then the stream's end; the file is closed. False when any write failed.
    bool finish(uint64_t frames, const std::string& finalState);
    bool failed() const { return _failed; }
    // Bytes written to the file so far.
    uint64_t bytesWritten() const { return _written; }

    // Tests of the reader: a record of any kind and payload as given, and the stream's end
    // without an end record (what no run writes).
    // The version the header names (tests and the upgrade of older journals; call before open).
    void setVersionForTesting(uint32_t version) { _version = version; }
    void rawRecordForTesting(uint8_t kind, const std::string& payload) {
        record(static_cast<JournalKind>(kind), payload);
    }
    bool closeForTesting();

    // About a second of frames: what a killed process can lose.
    static constexpr int kFlushFrames = 60;

private:
    void record(JournalKind kind, const std::string& payload);
    void deflateOut(int flush);

    struct Stream;
    std::unique_ptr<Stream> _stream;
    std::FILE* _file = nullptr;
    bool _failed = false;
    uint64_t _written = 0;
    int _framesSinceFlush = 0;
    uint32_t _version = kJournalVersion;
};

}  // namespace kivo

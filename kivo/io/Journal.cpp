/*
 * Writes and reads a run's journal: a 12-byte plain header, then one zlib stream of records, each
 * a kind byte, a payload length and the payload. The writer has to be opened first; its methods
 * build a payload, record() puts the head before it and deflateOut() compresses it to the file,
 * with one failure flag shared by them. The reader checks the header, inflates the stream into
 * memory, then walks the records in order. Events wait in a list until the next frame record takes
 * them, so call order on the writer decides an event's frame.
 */
#include "kivo/io/Journal.h"

#include <sys/stat.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace kivo {

// Sections: the encoding of fields, reading records, the reader, the writer.

namespace {

// ---- fields: little-endian fixed widths, LEB128 lengths and counts, strings as length + bytes.

void putVarint(std::string& out, uint64_t value) {
    // Seven bits go out at a time, lowest first, with the top bit set while more follow. 300
    // becomes 0xAC 0x02: 300 & 0x7f is 0x2C, marked 0xAC, and 300 >> 7 leaves 2 for the last byte.
    // Zero still gives one byte.
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

void putFixed(std::string& out, uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xff));
}

void putFloat(std::string& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putFixed(out, bits, 4);
}

void putDouble(std::string& out, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putFixed(out, bits, 8);
}

void putString(std::string& out, const std::string& text) {
    putVarint(out, text.size());
    out += text;
}

// Reads fields of one record's payload; any read past its end, or a value out of its range,
// marks the whole payload bad and every later read gives zero.
class Fields {
public:
    Fields(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    bool ok() const { return _ok; }
    // readRecord() tests this beside ok(): bytes left over after the last field count as damage
    // too.
    bool atEnd() const { return _at == _size; }

    uint64_t varint() {
        uint64_t value = 0;
        // Shifts run from 0 to 63, so a value has ten bytes at most; a tenth that still says more
        // follow marks the payload bad.
        for (int shift = 0; shift < 64; shift += 7) {
            if (!need(1)) return 0;
            const uint8_t byte = _data[_at++];
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return value;
        }
        _ok = false;
        return 0;
    }
    uint64_t fixed(int bytes) {
        if (!need(static_cast<size_t>(bytes))) return 0;
        uint64_t value = 0;
        for (int k = 0; k < bytes; ++k) value |= static_cast<uint64_t>(_data[_at++]) << (8 * k);
        return value;
    }
    float finiteFloat() {
        const auto bits = static_cast<uint32_t>(fixed(4));
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        // NaN has to be caught here: it compares false with everything, so a range test such as
        // the one on a frame's dt would let it through.
        if (!std::isfinite(value)) _ok = false;
        return _ok ? value : 0;
    }
    double finiteDouble() {
        const uint64_t bits = fixed(8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) _ok = false;
        return _ok ? value : 0;
    }
    std::string string() {
        const uint64_t length = varint();
        // Tested before the text is built, so a damaged length cannot ask for a huge allocation.
        if (!need(length)) return {};
        std::string text(reinterpret_cast<const char*>(_data + _at), static_cast<size_t>(length));
        _at += static_cast<size_t>(length);
        return text;
    }
    // A whole number in [0, max].
    uint64_t bounded(uint64_t max) {
        const uint64_t value = varint();
        if (value > max) _ok = false;
        return _ok ? value : 0;
    }
    size_t left() const { return _size - _at; }

private:
    // Compares with what is left instead of adding to _at, because the sum with a huge length
    // could wrap around. With 10 bytes and _at at 4, asking for 7 is refused since 6 are left.
    bool need(uint64_t bytes) {
        if (!_ok || bytes > _size - _at) _ok = false;
        return _ok;
    }
    const uint8_t* _data;
    size_t _size;
    size_t _at = 0;
    bool _ok = true;
};

// The longest time step a journal may hold: the host never advances more than a quarter second;
// anything far beyond is not what it wrote.
constexpr float kMaxDt = 10.0f;
constexpr uint64_t kMaxViewPixels = 1u << 16;

// ---- records

// One record's payload read into `journal`; false when it cannot be what the writer wrote.
bool readRecord(JournalKind kind, Fields& f, Journal& journal, std::vector<JournalEvent>& pending, bool& sawFrame,
                std::string* why) {
    if (kind == JournalKind::sealed && journal.version < 2) {
        *why = "a sealed record in a journal of format 1";
        return false;
    }
    auto bad = [why](const char* what) {
        *why = std::string("a damaged ") + what + " record";
        return false;
    };
    JournalEvent event;
    event.kind = kind;
    switch (kind) {
        case JournalKind::meta:
        case JournalKind::document: {
            // What a run starts from has to come first. A pending event counts as the run having
            // begun, although its frame has not ended.
            if (sawFrame || !pending.empty()) {
                *why = "a run's setting or document after its first frame";
                return false;
            }
            std::string key = f.string();
            std::string value = f.string();
            if (!f.ok() || !f.atEnd()) return bad(kind == JournalKind::meta ? "setting" : "document");
            (kind == JournalKind::meta ? journal.meta : journal.documents)
                .emplace_back(std::move(key), std::move(value));
            return true;
        }
        case JournalKind::sealed: {
            if (sawFrame || !pending.empty()) {
                *why = "a sealed record after the run's first frame";
                return false;
            }
            JournalSealed record;
            record.name = f.string();
            record.state = static_cast<JournalSealedState>(f.bounded(3));
            record.value = f.string();
            // Only an opened record has a value, and only the damaged store has no name.
            const bool damaged = record.state == JournalSealedState::damaged;
            if (!f.ok() || !f.atEnd() || static_cast<int>(record.state) == 0 || damaged != record.name.empty() ||
                (record.state != JournalSealedState::read && !record.value.empty()))
                return bad("sealed");
            journal.sealed.push_back(std::move(record));
            return true;
        }
        case JournalKind::frame: {
            JournalFrame frame;
            frame.dt = f.finiteFloat();
            frame.hash = static_cast<uint32_t>(f.fixed(4));
            if (!f.ok() || !f.atEnd() || frame.dt < 0 || frame.dt > kMaxDt) return bad("frame");
            // The new frame's list is empty, so the swap both hands over the events gathered since
            // the last frame and leaves pending empty for the next one.
            frame.events.swap(pending);
            journal.frames.push_back(std::move(frame));
            sawFrame = true;
            return true;
        }
        case JournalKind::touch:
            event.phase = static_cast<int>(f.bounded(3));
            event.id = static_cast<uint32_t>(f.bounded(UINT32_MAX));
            event.x = f.finiteFloat();
            event.y = f.finiteFloat();
            if (!f.ok() || !f.atEnd()) return bad("touch");
            break;
        case JournalKind::focus:
            event.phase = static_cast<int>(f.bounded(1));
            if (!f.ok() || !f.atEnd()) return bad("focus");
            break;
        case JournalKind::view:
            event.x = static_cast<float>(f.bounded(kMaxViewPixels));
            event.y = static_cast<float>(f.bounded(kMaxViewPixels));
            if (!f.ok() || !f.atEnd() || event.x < 1 || event.y < 1) return bad("view");
            break;
        case JournalKind::http:
            event.id = static_cast<uint32_t>(f.bounded(UINT32_MAX));
            event.name = f.string();
            event.status = static_cast<int>(f.bounded(999));
            event.text = f.string();
            event.error = f.string();
            if (!f.ok() || !f.atEnd() || event.id == 0) return bad("HTTP answer");
            break;
        case JournalKind::clock:
            event.phase = static_cast<int>(f.bounded(1));
            event.seconds = f.finiteDouble();
            if (!f.ok() || !f.atEnd()) return bad("clock");
            break;
        case JournalKind::draw:
            event.name = f.string();
            event.text = f.string();
            if (!f.ok() || !f.atEnd()) return bad("platform draw");
            break;
        case JournalKind::callback: {
            event.name = f.string();
            // Every argument takes a byte at least: a count beyond the bytes left is damage, and
            // never a reservation of memory.
            const uint64_t count = f.bounded(f.left());
            for (uint64_t k = 0; k < count && f.ok(); ++k) event.args.push_back(f.string());
            if (!f.ok() || !f.atEnd()) return bad("platform callback");
            break;
        }
        case JournalKind::end:
            journal.endFrames = f.varint();
            journal.finalState = f.string();
            if (!f.ok() || !f.atEnd() || journal.endFrames != journal.frames.size()) return bad("end");
            journal.complete = true;
            journal.trailing.swap(pending);
            return true;
        default: *why = "a record of an unknown kind " + std::to_string(static_cast<int>(kind)); return false;
    }
    // Only the event kinds break out of the switch and arrive here. The event waits until the next
    // frame or end record claims it.
    pending.push_back(std::move(event));
    return true;
}

// Inflates the stream after the header. `cut`: the input ended before the stream did.
bool inflateAll(const uint8_t* data, size_t size, std::vector<uint8_t>& out, bool& cut, std::string* why) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        *why = "the decompressor could not start";
        return false;
    }
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    cut = false;
    bool ok = true;
    // Each turn adds at most 64 KiB, inflates into it and trims what stayed unused, so memory
    // follows the real output.
    for (;;) {
        // With chunk cut to what remains, the output cannot pass 268435456 bytes. A stream that
        // fills the limit without reporting its end is refused on the next turn.
        if (out.size() >= kJournalMaxBytes) {
            *why = "more than " + std::to_string(kJournalMaxBytes >> 20) + " MiB of records";
            ok = false;
            break;
        }
        const size_t chunk = std::min<size_t>(64u << 10, kJournalMaxBytes - out.size());
        const size_t before = out.size();
        out.resize(before + chunk);
        z.next_out = out.data() + before;
        z.avail_out = static_cast<uInt>(chunk);
        const int result = inflate(&z, Z_NO_FLUSH);
        out.resize(before + (chunk - z.avail_out));
        if (result == Z_STREAM_END) {
            if (z.avail_in != 0) {
                *why = "bytes after the journal's end";
                ok = false;
            }
            break;
        }
        if (result == Z_OK) continue;
        // Z_BUF_ERROR means no progress was possible. There is room for output, so with no input
        // left the stream simply stops early; what was inflated stays in out and the result is
        // still true.
        if (result == Z_BUF_ERROR && z.avail_in == 0) {
            cut = true;
            break;
        }
        *why = "the compressed records are damaged";
        ok = false;
        break;
    }
    inflateEnd(&z);
    return ok;
}

}  // namespace

std::string Journal::metaValue(const std::string& key) const {
    for (const auto& [name, value] : meta)
        if (name == key) return value;
    return {};
}

bool Journal::hasMeta(const std::string& key) const {
    for (const auto& entry : meta)
        if (entry.first == key) return true;
    return false;
}

JournalRead readJournal(const std::vector<uint8_t>& bytes, Journal* out, std::string* why) {
    std::string ignored;
    if (!why) why = &ignored;
    *out = Journal{};
    // 12 bytes are the magic's 8 and the version's 4; testing the size first keeps both reads
    // inside the input.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), kJournalMagic, sizeof kJournalMagic) != 0) {
        *why = "not a journal (no journal header)";
        return JournalRead::damaged;
    }
    Fields header(bytes.data() + 8, 4);
    out->version = static_cast<uint32_t>(header.fixed(4));
    // Decided before anything is inflated, so a newer format is not reported as the damage its
    // unknown records would look like.
    if (out->version > kJournalVersion) {
        *why = "journal format " + std::to_string(out->version) + " is newer than this build reads (" +
               std::to_string(kJournalVersion) + ")";
        return JournalRead::newer;
    }
    if (out->version == 0) {
        *why = "journal format 0 does not exist";
        return JournalRead::damaged;
    }
    std::vector<uint8_t> records;
    bool cut = false;
    // A cut stream is no failure yet: the records before the cut are read first. A file of just
    // the header ends as incomplete with 0 frames.
    if (!inflateAll(bytes.data() + 12, bytes.size() - 12, records, cut, why)) return JournalRead::damaged;

    std::vector<JournalEvent> pending;
    bool sawFrame = false;
    size_t at = 0;
    while (at < records.size()) {
        if (out->complete) {
            *why = "records after the end record";
            return JournalRead::damaged;
        }
        Fields head(records.data() + at, records.size() - at);
        const auto kind = static_cast<JournalKind>(head.fixed(1));
        const uint64_t length = head.varint();
        // What the head reader consumed: for a payload of 300 bytes, 1 for the kind and 2 for the
        // length, so headBytes is 3.
        const size_t headBytes = records.size() - at - head.left();
        if (!head.ok() || length > head.left()) {
            // A record the file stops in the middle of: what a killed recording leaves.
            if (cut) break;
            *why = "a record longer than the journal";
            return JournalRead::damaged;
        }
        Fields payload(records.data() + at + headBytes, static_cast<size_t>(length));
        if (!readRecord(kind, payload, *out, pending, sawFrame, why)) return JournalRead::damaged;
        at += headBytes + static_cast<size_t>(length);
    }
    // The end record decides: once it was read, the journal is ok even when the zlib stream after
    // it was cut.
    if (out->complete) return JournalRead::ok;
    out->trailing.swap(pending);
    if (!cut) {
        *why = "the journal has no end record";
        return JournalRead::damaged;
    }
    *why = "the journal stops after frame " + std::to_string(out->frames.size()) +
           " without its end (the recording was cut short)";
    return JournalRead::incomplete;
}

// ---- the writer

struct JournalWriter::Stream {
    z_stream z{};
    bool ready = false;
};

JournalWriter::JournalWriter() : _stream(std::make_unique<Stream>()) {}

// Does not finish the journal: without finish() there is no end record, and what the compressor
// still holds is dropped.
JournalWriter::~JournalWriter() {
    if (_stream->ready) deflateEnd(&_stream->z);
    if (_file) std::fclose(_file);
}

bool JournalWriter::open(const std::string& path, std::string* why) {
    // Owner only, as the player's progress it holds is; never through a link someone left there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *why = "cannot write journal " + path + ": " + std::strerror(errno);
        return false;
    }
    _file = ::fdopen(fd, "wb");
    if (!_file) {
        ::close(fd);
        *why = "cannot write journal " + path;
        return false;
    }
    if (deflateInit(&_stream->z, Z_BEST_COMPRESSION) != Z_OK) {
        *why = "the compressor could not start";
        return false;
    }
    _stream->ready = true;
    // The magic is an array without a closing zero, so its length is given. The header stays
    // uncompressed because the reader needs it before inflating.
    std::string header(kJournalMagic, sizeof kJournalMagic);
    putFixed(header, _version, 4);
    if (std::fwrite(header.data(), 1, header.size(), _file) != header.size()) _failed = true;
    _written += header.size();
    return !_failed;
}

// Compresses what next_in and avail_in hold, which the caller sets beforehand. The first failure
// sets _failed, and later calls return at once.
void JournalWriter::deflateOut(int flush) {
    if (_failed || !_stream->ready) return;
    unsigned char buffer[16384];
    z_stream& z = _stream->z;
    // A full buffer means more output may be waiting, so the loop goes on until deflate leaves
    // room; by then it has taken the whole input too.
    do {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        const int result = deflate(&z, flush);
        // Z_BUF_ERROR is no failure: it comes when the turn before filled the buffer exactly and
        // nothing was left. This turn then produces 0 bytes and the loop ends.
        if (result == Z_STREAM_ERROR) {
            _failed = true;
            return;
        }
        const size_t produced = sizeof buffer - z.avail_out;
        if (produced && std::fwrite(buffer, 1, produced, _file) != produced) {
            _failed = true;
            return;
        }
        _written += produced;
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in != 0));
    if (flush != Z_NO_FLUSH && std::fflush(_file) != 0) _failed = true;
}

// Writes nothing before open() has succeeded or after a failure. The head it builds is the one
// readJournal() walks.
void JournalWriter::record(JournalKind kind, const std::string& payload) {
    if (_failed || !_stream->ready) return;
    std::string bytes(1, static_cast<char>(kind));
    putVarint(bytes, payload.size());
    bytes += payload;
    // The stream points into the local bytes, so deflateOut() must take in all of them before this
    // function returns.
    _stream->z.next_in = reinterpret_cast<Bytef*>(bytes.data());
    _stream->z.avail_in = static_cast<uInt>(bytes.size());
    deflateOut(Z_NO_FLUSH);
}

void JournalWriter::meta(const std::string& key, const std::string& value) {
    std::string p;
    putString(p, key);
    putString(p, value);
    record(JournalKind::meta, p);
}

void JournalWriter::document(const std::string& path, const std::string& bytes) {
    std::string p;
    putString(p, path);
    putString(p, bytes);
    record(JournalKind::document, p);
}

void JournalWriter::sealed(const JournalSealed& r) {
    std::string p;
    putString(p, r.name);
    putVarint(p, static_cast<uint64_t>(r.state));
    putString(p, r.value);
    record(JournalKind::sealed, p);
}

// Field order, widths and limits mirror the cases of readRecord(); changing one side alone makes
// the reader refuse or misread the journal.
void JournalWriter::event(const JournalEvent& e) {
    std::string p;
    switch (e.kind) {
        case JournalKind::touch:
            putVarint(p, static_cast<uint64_t>(e.phase));
            putVarint(p, e.id);
            putFloat(p, e.x);
            putFloat(p, e.y);
            break;
        case JournalKind::focus: putVarint(p, e.phase ? 1 : 0); break;
        case JournalKind::view:
            // Sizes go out as whole pixels: 639.6 is written as 640. They must round to something
            // from 1 to 65536, the range the reader takes.
            putVarint(p, static_cast<uint64_t>(std::lround(e.x)));
            putVarint(p, static_cast<uint64_t>(std::lround(e.y)));
            break;
        case JournalKind::http:
            putVarint(p, e.id);
            putString(p, e.name);
            // Clamped first because a negative status cast to 64 bits would become a huge number:
            // -1 is written as 0 and 1200 as 999.
            putVarint(p, static_cast<uint64_t>(e.status < 0 ? 0 : e.status > 999 ? 999 : e.status));
            putString(p, e.text);
            putString(p, e.error);
            break;
        case JournalKind::clock:
            putVarint(p, e.phase ? 1 : 0);
            putDouble(p, e.seconds);
            break;
        case JournalKind::draw:
            putString(p, e.name);
            putString(p, e.text);
            break;
        case JournalKind::callback:
            putString(p, e.name);
            putVarint(p, e.args.size());
            for (const std::string& arg : e.args) putString(p, arg);
            break;
        default: return;  // the other kinds have methods of their own
    }
    record(e.kind, p);
}

void JournalWriter::frame(float dt, uint32_t hash) {
    std::string p;
    putFloat(p, dt);
    putFixed(p, hash, 4);
    record(JournalKind::frame, p);
    // The frame record is already in the compressor, so the flush takes it along. Z_SYNC_FLUSH
    // lets everything up to here be inflated without what follows; doing it each frame would cost
    // compression.
    if (++_framesSinceFlush >= kFlushFrames) {
        _framesSinceFlush = 0;
        deflateOut(Z_SYNC_FLUSH);
    }
}

// frames must equal the number of frame() calls, since the reader compares it with the frame
// records it counted and calls a mismatch damage.
bool JournalWriter::finish(uint64_t frames, const std::string& finalState) {
    std::string p;
    putVarint(p, frames);
    putString(p, finalState);
    record(JournalKind::end, p);
    return closeForTesting();
}

bool JournalWriter::closeForTesting() {
    if (_stream->ready && !_failed) {
        // next_in still points into the bytes of the last record(), which are gone. Z_FINISH needs
        // no input, only room to give out what the compressor holds.
        _stream->z.next_in = nullptr;
        _stream->z.avail_in = 0;
        deflateOut(Z_FINISH);
    }
    // Closing writes out what the C library still buffers, so it can fail as well. It runs after
    // an earlier failure too.
    if (_file && std::fclose(_file) != 0) _failed = true;
    _file = nullptr;
    return !_failed;
}

}  // namespace kivo

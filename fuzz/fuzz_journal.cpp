// The input journal's reader on arbitrary bytes (a replay's whole input): never crashes, never
// holds more than its limit, and what it accepts is consistent: a whole journal's end names
// exactly its frames, and every record holds only values the writer can write.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kivo/io/Journal.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkevents(const std::vector<kivo::JournalEvent>& events) {
    for (const kivo::JournalEvent& e : events) {
        switch (e.kind) {
            case kivo::JournalKind::touch:
                check(e.phase >= 0 && e.phase <= 3 && std::isfinite(e.x) && std::isfinite(e.y));
                break;
            case kivo::JournalKind::focus: check(e.phase == 0 || e.phase == 1); break;
            case kivo::JournalKind::view: check(e.x >= 1 && e.y >= 1); break;
            case kivo::JournalKind::http: check(e.id != 0 && e.status >= 0 && e.status <= 999); break;
            case kivo::JournalKind::clock: check((e.phase == 0 || e.phase == 1) && std::isfinite(e.seconds)); break;
            case kivo::JournalKind::draw:
            case kivo::JournalKind::callback: break;
            default: std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    kivo::Journal journal;
    std::string why;
    const kivo::JournalRead read = kivo::readJournal(bytes, &journal, &why);
    if (read != kivo::JournalRead::ok) check(!why.empty());
    if (read == kivo::JournalRead::ok) check(journal.complete && journal.endFrames == journal.frames.size());
    if (read == kivo::JournalRead::ok || read == kivo::JournalRead::incomplete) {
        check(journal.version >= 1 && journal.version <= kivo::kJournalVersion);
        for (const kivo::JournalFrame& frame : journal.frames) {
            check(std::isfinite(frame.dt) && frame.dt >= 0);
            checkevents(frame.events);
        }
        checkevents(journal.trailing);
    }
    return 0;
}

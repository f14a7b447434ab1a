/*
 * Keeps three records of what has been paid, each a key with a decoder, an encoder and a limit, in
 * two copies: sealed text in the secure store and marks in the profile. Queries decode the sealed
 * copy first and then look in the profile's marks, so either one can answer that an entry is paid.
 * A payment writes only the profile and puts the record's key on a list shared by all records.
 * Once the profile is on disk, syncall takes that list and seals the marks the secure store lacks.
 * Sealing before that could leave a sealed mark for a payment the profile never stored.
 */
#include "game/profile/Paidrecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "game/platform/Nkosplugin.h"
#include "game/profile/Engine.h"
#include "game/util/Nkjson.h"
#include "game/util/Nkkivohelper.h"

namespace {

User& profile() { return *Engine::sharedInstance()->user(); }

// Empty text is a record without entries, while text that is no JSON array is damage. Elements
// that are not numbers are skipped.
std::optional<std::vector<std::string>> decodemissions(const std::string& sealed) {
    std::vector<std::string> missions;
    if (sealed.empty()) return missions;
    rapidjson::Document document;
    // Thirty missions at most: a longer value is damage.
    if (!Nkjson::parse(sealed, 4096, document) || !document.IsArray()) return std::nullopt;
    for (const auto& element : document.GetArray()) {
        // Numbers written as 5.0 are accepted too and become "5". The bound of 2^31 keeps the cast
        // within int, since converting a larger double is undefined.
        if (element.IsInt()) {
            missions.push_back(std::to_string(element.GetInt()));
        } else if (element.IsNumber() && std::fabs(element.GetDouble()) < 2147483648.0) {
            missions.push_back(std::to_string(static_cast<int>(element.GetDouble())));
        }
    }
    return missions;
}

std::string encodemissions(const std::vector<std::string>& missions) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    for (const std::string& mission : missions) writer.Int(std::atoi(mission.c_str()));
    writer.EndArray();
    return buffer.GetString();
}

// Checks the shape only: ten characters, dashes at indexes 4 and 7, digits elsewhere. "2024-03-05"
// passes and "2024-3-05" fails on its length, which is tested first so that the indexing stays
// inside the text.
bool isday(const std::string& day) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return false;
    for (size_t i = 0; i < day.size(); ++i) {
        if (i != 4 && i != 7 && (day[i] < '0' || day[i] > '9')) return false;
    }
    return true;
}

std::optional<std::vector<std::string>> decodedays(const std::string& sealed) {
    std::vector<std::string> days;
    if (sealed.empty()) return days;
    days = Nkkivohelper::split(sealed, ',');
    // One malformed day condemns the whole record, so a text cut short in its last day counts as
    // damaged rather than as a shorter list.
    if (!std::all_of(days.begin(), days.end(), isday)) return std::nullopt;
    return days;
}

std::string encodedays(const std::vector<std::string>& days) { return Nkkivohelper::implode(days, ","); }

// Never answers damage, since any text splits into lines. Blank lines are dropped, so a trailing
// newline adds no empty token.
std::optional<std::vector<std::string>> decodetokens(const std::string& sealed) {
    std::vector<std::string> tokens;
    if (sealed.empty()) return tokens;
    for (std::string& token : Nkkivohelper::split(sealed, '\n')) {
        if (!token.empty()) tokens.push_back(std::move(token));
    }
    return tokens;
}

std::string encodetokens(const std::vector<std::string>& tokens) { return Nkkivohelper::implode(tokens, "\n"); }

// Records with marks the secure store may lack: paid since the last sync.
std::vector<std::string>& unsynced() {
    // Lives in memory only and is empty after a restart, which is why the launch syncs every
    // record instead of relying on it.
    static std::vector<std::string> keys;
    return keys;
}

void addunique(std::vector<std::string>& list, const std::string& entry) {
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

}  // namespace

Paidrecord::Paidrecord(std::string key, Decode decode, Encode encode, size_t keep)
    : _key(std::move(key)), _decode(decode), _encode(encode), _keep(keep) {}

// No limit is given, so keep stays 0, which sync reads as unlimited.
Paidrecord Paidrecord::stamprally2() { return Paidrecord("stamprally2", decodemissions, encodemissions); }
// Only the newest days matter: the bonus asks about today.
Paidrecord Paidrecord::dailyearnings() { return Paidrecord("dailyearnings", decodedays, encodedays, 366); }
Paidrecord Paidrecord::creditedtokens() { return Paidrecord("creditedtokens", decodetokens, encodetokens, 500); }

// Fills `entries` only when it answers read. Otherwise they stay as passed in, so marks can ignore
// the state and go on with the profile's marks alone.
Paidrecord::Sealed Paidrecord::readsealed(std::vector<std::string>& entries) const {
    std::string value;
    switch (Nkosplugin::sharedInstance()->safeReadstate(_key, value)) {
        case Nkosplugin::Safereadstate::absent: return Sealed::absent;
        case Nkosplugin::Safereadstate::unreadable: return Sealed::damaged;
        case Nkosplugin::Safereadstate::read: break;
    }
    std::optional<std::vector<std::string>> decoded = _decode(value);
    if (!decoded) return Sealed::damaged;
    entries = std::move(*decoded);
    return Sealed::read;
}

std::vector<std::string> Paidrecord::marks() const {
    std::vector<std::string> all;
    readsealed(all);
    for (const std::string& mark : profile().paidmarks(_key)) addunique(all, mark);
    return all;
}

void Paidrecord::failclosed() const {
    std::fprintf(stderr,
                 "tinktink: the secure record \"%s\" cannot be read; nothing is paid from it, and it is "
                 "sealed again from the profile's own record\n",
                 _key.c_str());
    // Overwrites the unreadable value, so this runs only after the damage was seen. The current
    // call still refuses, and later ones can decode the new value.
    Nkosplugin::sharedInstance()->safeSave(_key, _encode(profile().paidmarks(_key)));
}

bool Paidrecord::ispaid(const std::string& entry) const {
    std::vector<std::string> sealed;
    if (readsealed(sealed) == Sealed::damaged) {
        failclosed();
        return true;
    }
    const std::vector<std::string>& mirrored = profile().paidmarks(_key);
    return std::find(sealed.begin(), sealed.end(), entry) != sealed.end() ||
           std::find(mirrored.begin(), mirrored.end(), entry) != mirrored.end();
}

// Repeats the test of ispaid instead of calling it, because the sealed entries are needed below to
// fill the mirror.
bool Paidrecord::pay(const std::string& entry, const std::function<void()>& payment) const {
    std::vector<std::string> sealed;
    if (readsealed(sealed) == Sealed::damaged) {
        failclosed();
        return false;
    }
    const std::vector<std::string>& mirrored = profile().paidmarks(_key);
    if (std::find(sealed.begin(), sealed.end(), entry) != sealed.end() ||
        std::find(mirrored.begin(), mirrored.end(), entry) != mirrored.end()) {
        return false;
    }
    User& user = profile();
    {
        // The change closes with this block, before true is returned, so the payment and its mark
        // belong to one save.
        Profilechange change(user);
        // The sealed entries join the mirror too, so the profile alone knows everything paid.
        for (const std::string& known : sealed) user.addpaidmark(_key, known, _keep);
        // An empty function is allowed: the entry is then recorded with nothing run.
        if (payment) payment();
        user.addpaidmark(_key, entry, _keep);
        // Before the save below: the sealed copy follows as soon as it is on disk.
        addunique(unsynced(), _key);
    }
    return true;
}

void Paidrecord::sync() const {
    const std::vector<std::string>& mirrored = profile().paidmarks(_key);
    if (mirrored.empty()) return;
    std::vector<std::string> sealed;
    Sealed state = readsealed(sealed);
    bool missing = state == Sealed::damaged;
    // Sealed entries come first and missing marks go to the end, so the trim below drops from the
    // oldest side.
    std::vector<std::string> all = sealed;
    for (const std::string& mark : mirrored) {
        if (std::find(sealed.begin(), sealed.end(), mark) == sealed.end()) {
            all.push_back(mark);
            missing = true;
        }
    }
    if (!missing) return;
    // With a limit of 500, 500 sealed entries and 3 new marks make 503, and the first 3 go. The
    // size test keeps the subtraction from reaching before the start of the list.
    if (_keep > 0 && all.size() > _keep) all.erase(all.begin(), all.end() - static_cast<long>(_keep));
    Nkosplugin::sharedInstance()->safeSave(_key, _encode(all));
}

void Paidrecord::syncall(bool everyrecord) {
    std::vector<std::string> due;
    // The swap empties the shared list before any sealing, so each key is handled once and keys
    // added later wait for the next call.
    due.swap(unsynced());
    for (const Paidrecord& record : {stamprally2(), dailyearnings(), creditedtokens()}) {
        if (everyrecord || std::find(due.begin(), due.end(), record.key()) != due.end()) record.sync();
    }
}

// Paidrecord: what was paid out once and must never be paid again — a stamp-rally-2 reward, a
// day's login bonus, a credited purchase or video token — kept twice: sealed in the platform's
// secure store under the record's key (the form other builds already have there), and mirrored
// in the profile document "u" (User::paidmarks).
//
// Paying runs the payment and adds the mark inside one Profilechange, so the value and the
// record of it reach the disk in the same write of "u". The sealed copy is brought up to the
// mirror only once that write is on disk (syncall, from the saves' written listener), so a kill
// at any moment leaves either neither or the profile's record first. An entry counts as paid
// when either copy holds it, so losing, rolling back or cutting short one of the two files pays
// nothing again. A sealed value that is there but cannot be read or opened fails closed:
// everything counts as paid for that call, it is reported, and the value is sealed anew from
// the profile's marks, so the next call decides by them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class Paidrecord {
public:
    // The sealed form of a record: its entries, or nothing when the text is damaged.
    using Decode = std::optional<std::vector<std::string>> (*)(const std::string& sealed);
    using Encode = std::string (*)(const std::vector<std::string>& entries);

    Paidrecord(std::string key, Decode decode, Encode encode, size_t keep = 0);

    // Missions 1..30 as a compact JSON array of ints, "[1,5,14]".
    static Paidrecord stamprally2();
    // Local days "%Y-%m-%d" joined by ",", the newest 366.
    static Paidrecord dailyearnings();
    // Purchase and video tokens, one a line, the newest 500.
    static Paidrecord creditedtokens();

    const std::string& key() const { return _key; }
    // Every entry either copy holds, sealed ones first, without repeats.
    std::vector<std::string> marks() const;
    // Held by either copy, or the sealed copy cannot be read (which is then mended, as above).
    bool ispaid(const std::string& entry) const;
    // When `entry` is not paid yet: runs `payment` and records the entry in one save of the
    // profile, and answers true. False, with nothing run, when it counts as paid.
    bool pay(const std::string& entry, const std::function<void()>& payment) const;
    // Seals what the profile holds and the secure store lacks.
    void sync() const;
    // sync() for the records paid from since the last call, or for all of them (at launch, to
    // mend a secure store that lost values); the saves call it once "u" is on disk.
    static void syncall(bool everyrecord = false);

private:
    enum class Sealed { absent, read, damaged };
    Sealed readsealed(std::vector<std::string>& entries) const;
    // Says so and seals the record anew from the profile's marks.
    void failclosed() const;

    std::string _key;
    Decode _decode;
    Encode _encode;
    size_t _keep;
};

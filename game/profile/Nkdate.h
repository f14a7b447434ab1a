// Nkdate: a point in time, in seconds since the Unix epoch (UTC, with fractions), that may be
// "not valid" (no time known). Stored nested in the profile as {"nkdate_v": bool, "nkdate_i": real}.
#pragma once

#include <string>

#include "game/profile/Nksavable.h"

class Nkdate : public Nksavable {
public:
    // Not valid.
    Nkdate() = default;
    // Valid.
    explicit Nkdate(double seconds) : _valid(true), _seconds(seconds) {}

    bool isvalid() const { return _valid; }
    double seconds() const { return _seconds; }

    // The device clock (kivo::Clock::wallSeconds): whole seconds plus microseconds. The player
    // can set this clock; rules that must not follow it use Nkourtime.
    static double DeviceNow();

    // This date's seconds minus the other's.
    double timeintervalsincedate(const Nkdate& other) const { return _seconds - other._seconds; }

    // "%Y-%m-%d %H:%M:%S" of the whole seconds (fractions dropped, towards the past) in the
    // device's local time zone; "" for a time no calendar can show.
    std::string Print() const;

    kivo::ValueMap dic() const override;
    // Both keys are always read: an absent "nkdate_v" makes the date not valid.
    void applyDic(const kivo::ValueMap& dic) override;

    bool operator==(const Nkdate& other) const { return _valid == other._valid && _seconds == other._seconds; }

private:
    bool _valid = false;
    double _seconds = 0;
};

// Local calendar helpers for the rules that count days and read page times.
namespace Nkcalendar {
// "%Y-%m-%d" of `seconds` in the local time zone; "" when the time cannot be represented.
std::string localday(double seconds);
// Reads "%Y-%m-%d %H:%M:%S" as local time; false when the text is not of that form or its
// year lies outside 1970..9999.
bool parselocaltime(const std::string& text, long long& secondsout);
}  // namespace Nkcalendar

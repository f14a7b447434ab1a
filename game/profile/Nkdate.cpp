#include "game/profile/Nkdate.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <string_view>

#include "kivo/core/Clock.h"

namespace {

// The whole seconds of `seconds` (towards the past) as a time_t, false for a value no calendar
// can show (not finite, or millions of years away): converting such a double is undefined.
bool wholeseconds(double seconds, std::time_t& whole) {
    if (!(std::fabs(seconds) < 1e15)) return false;
    whole = static_cast<std::time_t>(std::floor(seconds));
    return true;
}

// "%Y-%m-%d" (or with "%H:%M:%S") of a time in the local time zone; "" when it cannot be shown.
std::string formatlocal(double seconds, const char* format) {
    std::time_t whole = 0;
    std::tm local{};
    if (!wholeseconds(seconds, whole) || !localtime_r(&whole, &local)) return "";
    char text[64];
    size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

}  // namespace

double Nkdate::DeviceNow() {
    double now = kivo::Clock::wallSeconds();
    // Microsecond resolution, as the platform's time of day gives it.
    return std::floor(now * 1e6 + 0.5) / 1e6;
}

std::string Nkdate::Print() const { return formatlocal(_seconds, "%Y-%m-%d %H:%M:%S"); }

kivo::ValueMap Nkdate::dic() const {
    return kivo::ValueMap{{"nkdate_v", kivo::Value(_valid)}, {"nkdate_i", kivo::Value(_seconds)}};
}

void Nkdate::applyDic(const kivo::ValueMap& dic) {
    const kivo::Value* valid = find(dic, "nkdate_v");
    const kivo::Value* seconds = find(dic, "nkdate_i");
    _valid = valid && valid->asBool();
    _seconds = seconds ? seconds->asDouble() : 0;
    // A damaged number must not become a date that is always (or never) due.
    if (!std::isfinite(_seconds)) {
        _valid = false;
        _seconds = 0;
    }
}

namespace Nkcalendar {

std::string localday(double seconds) { return formatlocal(seconds, "%Y-%m-%d"); }

bool parselocaltime(const std::string& text, long long& secondsout) {
    // Six numbers, each followed by its separator (the last by the end of the text); read with
    // from_chars, so that a number too large for an int is refused rather than undefined.
    int fields[6] = {};
    const char separators[6] = {'-', '-', ' ', ':', ':', '\0'};
    std::string_view rest(text);
    for (int i = 0; i < 6; ++i) {
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), fields[i]);
        if (error != std::errc()) return false;
        rest.remove_prefix(static_cast<size_t>(end - rest.data()));
        if (separators[i] == '\0') {
            if (!rest.empty()) return false;
        } else {
            if (rest.empty() || rest.front() != separators[i]) return false;
            rest.remove_prefix(1);
        }
    }
    const auto [year, month, day, hour, minute, second] = fields;
    // Years outside 1970..9999 are not a change time any page of ours carries.
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60)
        return false;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    std::time_t result = std::mktime(&local);
    if (result == static_cast<std::time_t>(-1)) return false;
    secondsout = static_cast<long long>(result);
    return true;
}

}  // namespace Nkcalendar

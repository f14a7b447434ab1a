#include "game/profile/Nkdate.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "kivo/core/Clock.h"

double Nkdate::DeviceNow() {
    double now = kivo::Clock::wallSeconds();
    // Microsecond resolution, as the platform's time of day gives it.
    return std::floor(now * 1e6 + 0.5) / 1e6;
}

std::string Nkdate::Print() const {
    std::time_t whole = static_cast<std::time_t>(std::floor(_seconds));
    std::tm local{};
    if (!localtime_r(&whole, &local)) return "";
    char text[64];
    size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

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

std::string localday(double seconds) {
    if (!std::isfinite(seconds)) return "";
    std::time_t whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    if (!localtime_r(&whole, &local)) return "";
    char text[32];
    size_t length = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text, length);
}

bool parselocaltime(const std::string& text, long long& secondsout) {
    std::tm local{};
    char rest = 0;
    int matched = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &local.tm_year, &local.tm_mon, &local.tm_mday,
                              &local.tm_hour, &local.tm_min, &local.tm_sec, &rest);
    if (matched != 6) return false;
    if (local.tm_mon < 1 || local.tm_mon > 12 || local.tm_mday < 1 || local.tm_mday > 31 || local.tm_hour < 0 ||
        local.tm_hour > 23 || local.tm_min < 0 || local.tm_min > 59 || local.tm_sec < 0 || local.tm_sec > 60)
        return false;
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    std::time_t result = std::mktime(&local);
    if (result == static_cast<std::time_t>(-1)) return false;
    secondsout = static_cast<long long>(result);
    return true;
}

}  // namespace Nkcalendar

/*
 * Maps the sound settings to and from the five keys of their document.
 */
#include "game/profile/Nksettings.h"

#include <algorithm>

// The virtual applyDic() reached through load() is this class's own during construction, and the
// fields already hold their defaults, so absent keys keep them.
Nksettings::Nksettings() { load(); }

void Nksettings::save() const { savetofile(filename()); }

void Nksettings::load() { loadfromfile(filename()); }

kivo::ValueMap Nksettings::dic() const {
    return kivo::ValueMap{{"v", _volume}, {"b", _bgmvolume}, {"vi", _vi}, {"a", _a}, {"as", _as}};
}

void Nksettings::applyDic(const kivo::ValueMap& doc) {
    // Volumes are percentages; a damaged one must not reach the sound system out of range.
    if (const kivo::Value* value = findscalar(doc, "v")) _volume = std::clamp(value->asInt(), 0, 100);
    // A stored 250 becomes 100 and -5 becomes 0.
    if (const kivo::Value* value = findscalar(doc, "b")) _bgmvolume = std::clamp(value->asInt(), 0, 100);
    if (const kivo::Value* value = findscalar(doc, "vi")) _vi = value->asInt();
    if (const kivo::Value* value = findscalar(doc, "a")) _a = value->asBool();
    if (const kivo::Value* value = findscalar(doc, "as")) _as = value->asBool();
}

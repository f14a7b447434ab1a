/*
 * Moves an object's state between memory and disk. Saving hands the result of dic() to the shared
 * Nksaves; loading takes a document from it and passes it to applyDic(), which the derived class
 * implements. The static helpers turn a document's loosely typed values into ints and lists,
 * skipping entries whose key or type does not fit.
 */
#include "game/profile/Nksavable.h"

#include <charconv>

#include "game/profile/Nksaves.h"
#include "kivo/io/FileUtils.h"

std::string Nksavable::pathfordocument(const std::string& filename) {
    return kivo::FileUtils::getInstance()->getWritablePath() + filename;
}

bool Nksavable::savetofile(const std::string& filename) const { return Nksaves::shared().write(filename, dic()); }

bool Nksavable::loadfromfile(const std::string& filename) {
    kivo::ValueMap document;
    // A failed read returns before applyDic(), so the object keeps the state it had.
    if (!Nksaves::shared().read(filename, document)) return false;
    applyDic(document);
    return true;
}

bool Nksavable::parsekey(const std::string& key, int& out) {
    if (key.empty()) return false;
    const char* end = key.data() + key.size();
    // from_chars stops at the first character that does not fit, so the end must be checked too:
    // "12x" puts 12 in `out` yet answers false. A number too large for int fails through `ec`.
    auto result = std::from_chars(key.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

std::map<int, int> Nksavable::intmap(const kivo::Value& value) {
    std::map<int, int> out;
    for (const auto& [key, entry] : value.asValueMap()) {
        int number = 0;
        bool scalar = entry.getType() != kivo::Value::Type::MAP && entry.getType() != kivo::Value::Type::VECTOR &&
                      !entry.isNull();
        // Keys such as "7" and "07" name the same number; the one visited last wins.
        if (scalar && parsekey(key, number)) out[number] = entry.asInt();
    }
    return out;
}

std::vector<int> Nksavable::intlist(const kivo::Value& value) {
    std::vector<int> out;
    for (const kivo::Value& entry : value.asValueVector()) out.push_back(entry.asInt());
    return out;
}

const kivo::Value* Nksavable::find(const kivo::ValueMap& dic, const std::string& key) {
    auto found = dic.find(key);
    return found == dic.end() ? nullptr : &found->second;
}

const kivo::Value* Nksavable::findscalar(const kivo::ValueMap& dic, const std::string& key) {
    const kivo::Value* value = find(dic, key);
    if (!value) return nullptr;
    switch (value->getType()) {
        case kivo::Value::Type::INTEGER:
        case kivo::Value::Type::BOOLEAN:
        case kivo::Value::Type::DOUBLE:
        case kivo::Value::Type::STRING: return value;
        default: return nullptr;
    }
}

kivo::ValueVector Nksavable::intlistdic(const std::vector<int>& list) {
    kivo::ValueVector out;
    out.reserve(list.size());
    for (int entry : list) out.emplace_back(entry);
    return out;
}

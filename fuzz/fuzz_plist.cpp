// Property-list reader on arbitrary bytes: never crashes, and what it reads writes back to a
// document that reads the same again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kivo/io/Plist.h"

namespace {
bool hasNaN(const kivo::Value& v) {
    switch (v.getType()) {
        case kivo::Value::Type::DOUBLE: return std::isnan(v.asDouble());
        case kivo::Value::Type::VECTOR:
            for (const auto& item : v.asValueVector())
                if (hasNaN(item)) return true;
            return false;
        case kivo::Value::Type::MAP:
            for (const auto& [key, item] : v.asValueMap())
                if (hasNaN(item)) return true;
            return false;
        default: return false;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kivo::Value first = kivo::plist::parse(text);
    kivo::plist::parseMap(text);
    kivo::plist::parseVector(text);
    if (first.isNull() || hasNaN(first)) return 0;
    kivo::Value second = kivo::plist::parse(kivo::plist::serialize(first));
    if (!(second == first)) std::abort();
    return 0;
}

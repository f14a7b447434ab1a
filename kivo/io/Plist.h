// XML property lists (the Apple 1.0 format) to and from Values.
//
// Reading is tolerant, because documents come from disk after crashes and from old versions:
// damaged or truncated XML, a wrong root or a wrong element type yields an empty result, never
// a crash. Element mapping:
//   dict -> MAP, array -> VECTOR, string -> STRING, true/false -> BOOLEAN, real -> DOUBLE,
//   integer -> INTEGER when it fits an int, otherwise DOUBLE (exact up to 2^53, so seconds and
//   large counts survive; `asLongLong()` reads them back), date -> STRING (its text).
//   Unknown elements (data among them: a Value text cannot hold arbitrary bytes) are skipped,
//   and so is a key without a value. A number element whose text is not a number reads as 0.
// Writing produces the declaration, the DOCTYPE line and tab indentation; doubles are written
// with 17 significant digits so they read back bit for bit. Value::NONE, which the format
// cannot hold, is written as an empty string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kivo/base/Value.h"

namespace kivo::plist {

// Nesting deeper than this is treated as damage (the reader recurses).
inline constexpr int kMaxDepth = 256;

// The root element's value, or Null when the bytes are not a property list.
Value parse(std::string_view xml);
// The root dict, or an empty map.
ValueMap parseMap(std::string_view xml);
// The root array, or an empty vector.
ValueVector parseVector(std::string_view xml);

// A complete document with `root` as its top element.
std::string serialize(const Value& root);

}  // namespace kivo::plist

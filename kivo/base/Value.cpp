/*
 * Implements a variant whose type tag says which storage counts: a union for numbers and flags, a
 * string, or a heap-allocated vector or map. Copy and move construction both go through the
 * assignment operators, which clear the target with reset() and then take over the other value's
 * tag and contents. The readers switch on the tag and answer zero, false, an empty text or a
 * shared empty container when the stored kind has no sensible conversion. A VECTOR or MAP tag must
 * go with a non-null pointer, because the accessors and the comparison dereference it unchecked.
 */
#include "kivo/base/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kivo {

const Value Value::Null{};

namespace {

// Static, so that the const accessors can return a reference even when the value holds no
// container.
const ValueVector kEmptyVector;
const ValueMap kEmptyMap;

// strtoll/strtod semantics (leading blanks, sign, then as much as parses) without errno or
// overflow surprises: out-of-range texts clamp.
long long parseInteger(const std::string& s) {
    const char* p = s.c_str();
    char* end = nullptr;
    // Base 10 stops at the first character that is not a digit, so "12abc" gives 12, "1e3" gives 1
    // and "0x10" gives 0.
    long long v = std::strtoll(p, &end, 10);
    return end == p ? 0 : v;
}

double parseDouble(const std::string& s) {
    const char* p = s.c_str();
    char* end = nullptr;
    // Accepts more spellings than parseInteger: "1e3" gives 1000 here but 1 there, so asDouble()
    // and asInt() can disagree on the same text.
    double v = std::strtod(p, &end);
    return end == p ? 0 : v;
}

// Converts with truncation toward zero (-3.7 gives -3) and saturates at the limits of I, since
// casting an out-of-range double to an integer is undefined.
template <class I>
I clampToInteger(double d) {
    // NaN fails both comparisons below and would otherwise reach the cast.
    if (std::isnan(d)) return 0;
    // The test is >= because the largest long long, 2^63 - 1, rounds up to 2^63 as a double, and
    // 2^63 itself does not fit.
    if (d >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    if (d <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    return static_cast<I>(d);
}

}  // namespace

Value::Value(ValueVector v) : _type(Type::VECTOR), _vector(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(ValueMap v) : _type(Type::MAP), _map(std::make_unique<ValueMap>(std::move(v))) {}

// The member initialisers have already made this an empty NONE value, so the assignment's reset()
// has valid members to work on.
Value::Value(const Value& other) { *this = other; }
Value::Value(Value&& other) noexcept { *this = std::move(other); }
Value::~Value() = default;

Value& Value::operator=(const Value& other) {
    // Without this check reset() would wipe the source before it is copied.
    if (this == &other) return *this;
    reset();
    _type = other._type;
    _double = other._double;
    switch (_type) {
        case Type::INTEGER: _int = other._int; break;
        case Type::BOOLEAN: _bool = other._bool; break;
        case Type::STRING: _string = other._string; break;
        // A deep copy: the new container copies each element through Value's own copy constructor,
        // so nested documents share nothing with the original.
        case Type::VECTOR: _vector = std::make_unique<ValueVector>(*other._vector); break;
        case Type::MAP: _map = std::make_unique<ValueMap>(*other._map); break;
        default: break;
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    reset();
    _type = other._type;
    _double = other._double;
    switch (_type) {
        case Type::INTEGER: _int = other._int; break;
        case Type::BOOLEAN: _bool = other._bool; break;
        default: break;
    }
    _string = std::move(other._string);
    _vector = std::move(other._vector);
    _map = std::move(other._map);
    // The pointers have been moved out, so the source must drop its VECTOR or MAP tag too, or its
    // accessors would dereference null.
    other.reset();
    return *this;
}

void Value::reset() {
    _type = Type::NONE;
    _double = 0;
    _string.clear();
    _vector.reset();
    _map.reset();
}

long long Value::asLongLong() const {
    switch (_type) {
        case Type::INTEGER: return _int;
        case Type::BOOLEAN: return _bool ? 1 : 0;
        case Type::DOUBLE: return clampToInteger<long long>(_double);
        case Type::STRING: return parseInteger(_string);
        default: return 0;
    }
}

// Out-of-range doubles and texts saturate rather than wrap: the text "3000000000" gives
// 2147483647. Booleans and the kinds without a number go through asLongLong().
int Value::asInt() const {
    switch (_type) {
        case Type::INTEGER: return _int;
        case Type::DOUBLE: return clampToInteger<int>(_double);
        case Type::STRING: {
            long long v = parseInteger(_string);
            return clampToInteger<int>(static_cast<double>(v));
        }
        default: return static_cast<int>(asLongLong());
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::INTEGER: return _int != 0;
        case Type::BOOLEAN: return _bool;
        case Type::DOUBLE: return _double != 0;
        // An exact comparison, not a numeric one: "0.0" and "False" both read as true, although
        // "0.0" reads as 0 through asInt().
        case Type::STRING: return !(_string == "0" || _string == "false");
        // Vectors and maps read as false even when they have elements.
        default: return false;
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::INTEGER: return _int;
        case Type::BOOLEAN: return _bool ? 1 : 0;
        case Type::DOUBLE: return _double;
        case Type::STRING: return parseDouble(_string);
        default: return 0;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::INTEGER: return std::to_string(_int);
        case Type::BOOLEAN: return _bool ? "true" : "false";
        case Type::DOUBLE: {
            // Shortest text that reads back as the same double.
            char buffer[32];
#if defined(__cpp_lib_to_chars)
            auto result = std::to_chars(buffer, buffer + sizeof buffer, _double);
            return std::string(buffer, result.ptr);
#else
            // A standard library without floating-point to_chars (the browser build's): the
            // fewest significant digits that read back exactly, then, as to_chars does, the
            // shorter of the scientific and the fixed spelling (fixed on a tie).
            if (!std::isfinite(_double)) return std::isnan(_double) ? "nan" : _double < 0 ? "-inf" : "inf";
            int digits = 1;
            // Tries 1 to 16 significant digits. If none reads back exactly, digits ends at 17,
            // which is enough for any double.
            for (; digits < 17; ++digits) {
                std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, _double);
                if (std::strtod(buffer, nullptr) == _double) break;
            }
            // Prints again because the loop leaves at 17 without having formatted that many
            // digits.
            std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, _double);
            std::string scientific = buffer;
            // The digits after the point in fixed notation are digits - 1 - exponent. For 0.1 that
            // is 1 - 1 + 1 = 1, giving "0.1"; for 1500 it is 2 - 1 - 3, raised to 0, giving
            // "1500".
            const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
            std::string fixed(
                std::size_t(std::snprintf(nullptr, 0, "%.*f", std::max(0, digits - 1 - exponent), _double)), '\0');
            std::snprintf(fixed.data(), fixed.size() + 1, "%.*f", std::max(0, digits - 1 - exponent), _double);
            // 10000 ties with "1e+04" at five characters and stays fixed; 100000 is one longer
            // than "1e+05" and becomes scientific.
            return fixed.size() <= scientific.size() ? fixed : scientific;
#endif
        }
        case Type::STRING: return _string;
        default: return "";
    }
}

const ValueVector& Value::asValueVector() const { return _type == Type::VECTOR ? *_vector : kEmptyVector; }
const ValueMap& Value::asValueMap() const { return _type == Type::MAP ? *_map : kEmptyMap; }

// Overload resolution picks this form for any non-const Value, even if the caller only reads, and
// a value of another type then loses its contents. Read through a const reference to leave it
// unchanged.
ValueVector& Value::asValueVector() {
    if (_type != Type::VECTOR) *this = Value(ValueVector{});
    return *_vector;
}

// Converts in the same way as the vector form. The returned reference lasts only until this Value
// is assigned to or converted again, as both replace the map object.
ValueMap& Value::asValueMap() {
    if (_type != Type::MAP) *this = Value(ValueMap{});
    return *_map;
}

// Types must match before contents are compared, so Value(1) equals neither Value(1.0) nor
// Value(true). Containers compare element by element through this same operator, and a NaN double
// is unequal even to itself.
bool Value::operator==(const Value& other) const {
    if (_type != other._type) return false;
    switch (_type) {
        case Type::NONE: return true;
        case Type::INTEGER: return _int == other._int;
        case Type::BOOLEAN: return _bool == other._bool;
        case Type::DOUBLE: return _double == other._double;
        case Type::STRING: return _string == other._string;
        case Type::VECTOR: return *_vector == *other._vector;
        case Type::MAP: return *_map == *other._map;
    }
    return false;
}

}  // namespace kivo

// Value: the engine's variant (none, int, bool, double, text, map, vector) and its containers.
//
// Save documents are ValueMaps written as XML property lists, so the conversions follow the
// classic engine variants that those documents were written with: numbers are read out of texts
// (leading blanks, a sign and digits; the rest is ignored), an empty Value reads as 0, false and
// "", and a text reads as false only when it is "0" or "false". A conversion never fails.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kivo {

class Value;
using ValueVector = std::vector<Value>;
// Ordered, so that documents are written in a stable order.
using ValueMap = std::map<std::string, Value>;

class Value {
public:
    enum class Type { NONE, INTEGER, BOOLEAN, DOUBLE, STRING, VECTOR, MAP };

    Value() = default;
    Value(int v) : _type(Type::INTEGER), _int(v) {}
    Value(bool v) : _type(Type::BOOLEAN), _bool(v) {}
    Value(float v) : _type(Type::DOUBLE), _double(v) {}
    Value(double v) : _type(Type::DOUBLE), _double(v) {}
    Value(const char* v) : _type(Type::STRING), _string(v ? v : "") {}
    Value(std::string v) : _type(Type::STRING), _string(std::move(v)) {}
    Value(ValueVector v);
    Value(ValueMap v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }

    int asInt() const;
    // 64-bit reading of the same rules, for seconds since the epoch and other large counts.
    long long asLongLong() const;
    bool asBool() const;
    float asFloat() const { return static_cast<float>(asDouble()); }
    double asDouble() const;
    std::string asString() const;

    // A Value of another type answers an empty container; the mutable forms first turn it into
    // one, so `doc["list"].asValueVector().push_back(...)` builds documents in place.
    const ValueVector& asValueVector() const;
    const ValueMap& asValueMap() const;
    ValueVector& asValueVector();
    ValueMap& asValueMap();

    bool operator==(const Value& other) const;

    static const Value Null;

private:
    void reset();

    Type _type = Type::NONE;
    union {
        int _int;
        bool _bool;
        double _double = 0;
    };
    std::string _string;
    std::unique_ptr<ValueVector> _vector;
    std::unique_ptr<ValueMap> _map;
};

}  // namespace kivo

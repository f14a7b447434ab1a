/*
 * Fixes the behaviour of the variant type Value: how each kind converts to the others, how exact
 * numbers stay, and how nested containers are copied, compared, moved and created on access. The
 * conversions are table driven; the other tests build small values and read them back.
 */
#include "kivo/base/Value.h"

#include <gtest/gtest.h>

#include <climits>

using kivo::Value;
using kivo::ValueMap;
using kivo::ValueVector;

TEST(Value, ConversionsFollowTheClassicVariant) {
    struct Case {
        Value value;
        int asInt;
        bool asBool;
        double asDouble;
        std::string asString;
    };
    // Fractions are cut towards zero, text is read up to the first character that is no number,
    // and integers too large stop at INT_MAX. Text counts as true unless it is "0" or "false", so
    // "abc" is true although its number is 0.
    const Case cases[] = {
        {Value(), 0, false, 0, ""},
        {Value(42), 42, true, 42, "42"},
        {Value(0), 0, false, 0, "0"},
        {Value(true), 1, true, 1, "true"},
        {Value(false), 0, false, 0, "false"},
        {Value(2.75), 2, true, 2.75, "2.75"},
        {Value(-2.75), -2, true, -2.75, "-2.75"},
        {Value("  17 apples"), 17, true, 17, "  17 apples"},
        {Value("-3.5"), -3, true, -3.5, "-3.5"},
        {Value("abc"), 0, true, 0, "abc"},
        {Value("0"), 0, false, 0, "0"},
        {Value("false"), 0, false, 0, "false"},
        {Value("99999999999999"), INT_MAX, true, 99999999999999.0, "99999999999999"},
        {Value(1e300), INT_MAX, true, 1e300, "1e+300"},
        {Value(ValueMap{}), 0, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asString);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(Value, DoubleTextReadsBackExactly) {
    for (double d : {0.1, 1.0 / 3.0, 1766400000.123, -0.0005}) {
        // Compared exactly, not within a tolerance: the text must carry enough digits to restore
        // the same double.
        EXPECT_EQ(Value(Value(d).asString()).asDouble(), d);
    }
}

TEST(Value, LongLongKeepsEpochSeconds) {
    // This value is above INT_MAX (2147483647), where asInt() would clamp it.
    EXPECT_EQ(Value("4102444800").asLongLong(), 4102444800LL);
    EXPECT_EQ(Value(4102444800.0).asLongLong(), 4102444800LL);
}

TEST(Value, NestedContainersCopyDeeplyAndCompare) {
    ValueMap inner{{"n", Value(1)}, {"t", Value("x")}};
    Value doc(ValueMap{{"inner", Value(inner)}, {"list", Value(ValueVector{Value(1), Value(2.5)})}});
    Value copy = doc;
    copy.asValueMap()["inner"].asValueMap()["n"] = Value(2);
    // The change two levels down in the copy must not reach the original.
    EXPECT_EQ(doc.asValueMap().at("inner").asValueMap().at("n").asInt(), 1);
    EXPECT_FALSE(copy == doc);
    copy.asValueMap()["inner"].asValueMap()["n"] = Value(1);
    // Equality goes by content, so putting the old number back makes the two equal again.
    EXPECT_TRUE(copy == doc);

    Value moved = std::move(copy);
    // A moved-from Value is null, not merely unspecified, and callers may rely on that.
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(moved.asValueMap().at("list").asValueVector().size(), 2u);
}

TEST(Value, ContainerAccessOnOtherTypes) {
    const Value number(5);
    EXPECT_TRUE(number.asValueMap().empty());
    EXPECT_TRUE(number.asValueVector().empty());
    Value building;
    // Mutable access turns a null value into an empty vector, whereas the const access above
    // leaves the number alone and yields an empty container.
    building.asValueVector().push_back(Value(1));
    EXPECT_EQ(building.getType(), Value::Type::VECTOR);
}

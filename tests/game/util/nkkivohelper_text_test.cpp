/*
 * Each helper is called as a plain function, text or number in and result out, with no setup or
 * shared state between the tests. Number formatting, lenient parsing and the split and implode
 * pair are covered mostly at their edges: empty text, missing digits, limits and empty pieces.
 */
#include "game/util/Nkkivohelper.h"

#include <gtest/gtest.h>

using Pieces = std::vector<std::string>;

TEST(Nkkivohelper, Commafy) {
    const std::pair<long long, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"}, {-1000000, "-1,000,000"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(Nkkivohelper::commafy(number), text);
}

TEST(Nkkivohelper, NumbersToAndFromText) {
    // The width is a minimum: 5 is padded to two characters, while 123 is already longer and is
    // never cut.
    EXPECT_EQ(Nkkivohelper::to_string_with_leading_characters(5, '0', 2), "05");
    EXPECT_EQ(Nkkivohelper::to_string_with_leading_characters(123, '0', 2), "123");
    EXPECT_EQ(Nkkivohelper::to_string_with_leading_characters(7, ' ', 3), "  7");
    EXPECT_EQ(Nkkivohelper::to_string(4294967295u), "4294967295");

    // Parsing skips leading blanks and stops at the first character that cannot belong to the
    // number; with no number at the front the result is 0, not an exception.
    EXPECT_EQ(Nkkivohelper::stoi(" 42abc"), 42);
    EXPECT_EQ(Nkkivohelper::stoi("abc"), 0);
    EXPECT_EQ(Nkkivohelper::stoi(""), 0);
    EXPECT_EQ(Nkkivohelper::stol("-17"), -17);
    EXPECT_DOUBLE_EQ(Nkkivohelper::stod("1.5x"), 1.5);
    EXPECT_DOUBLE_EQ(Nkkivohelper::stod("x1.5"), 0);
}

TEST(Nkkivohelper, SplitAndImplode) {
    struct Case {
        std::string text;
        int max;
        Pieces pieces;
    };
    // A max of 0 means no limit; otherwise the last allowed piece keeps the unsplit rest, so
    // "a:b:c" with 2 gives "a" and "b:c". An empty piece in the middle is kept, but an empty rest
    // after the final separator adds nothing.
    const Case cases[] = {
        {"a:b:c", 0, {"a", "b", "c"}},
        {"a:b:c", 2, {"a", "b:c"}},
        {"a:b:c", 3, {"a", "b", "c"}},
        {"a:b:c", 9, {"a", "b", "c"}},
        {"", 0, {}},
        {"a::b", 0, {"a", "", "b"}},
        {"solo", 2, {"solo"}},
        {"a:", 2, {"a"}},
        // The rest is the whole rest, line breaks and all.
        {"a:b\nc:d", 2, {"a", "b\nc:d"}},
        {"a\nb:c", 0, {"a\nb", "c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Nkkivohelper::split(c.text, ':', c.max), c.pieces) << c.text << " max " << c.max;
    }
    // This overload appends, so what the vector already holds stays in front.
    Pieces existing{"keep"};
    EXPECT_EQ(Nkkivohelper::split("x,y", ',', existing), (Pieces{"keep", "x", "y"}));

    EXPECT_EQ(Nkkivohelper::implode({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(Nkkivohelper::implode({}, ","), "");
}

/*
 * Checks the property list reader and writer by turning Value trees into XML and back, and by
 * feeding the reader hand-written XML that is odd, cut or damaged. sampleDocument() supplies one
 * tree with a wide mix of types, which must survive the round trip exactly and must never come
 * back in part when its XML is cut. The other tests fix what the reader does with input it can't
 * take literally: numbers are read as far as they make sense, bad entries are dropped, and a root
 * of the wrong type gives an empty container.
 */
#include "kivo/io/Plist.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "ValuePrinter.h"

using namespace kivo;

namespace {

// A document shaped like the game's profile: nested maps and lists of every type.
ValueMap sampleDocument() {
    ValueMap coins;
    coins["count"] = 12345;
    coins["negative"] = -7;
    coins["max"] = INT_MAX;
    coins["min"] = INT_MIN;
    ValueVector history{Value(1), Value(2.5), Value("三"), Value(true), Value(false), Value(ValueMap{})};
    ValueMap doc;
    doc["coins"] = coins;
    doc["history"] = history;
    doc["name"] = "たろう <&> \"quoted\" 'single'";
    doc["spaces"] = "  padded  ";
    doc["blank"] = "   ";
    // Kept beside the blank and padded strings because a reader that trims whitespace would turn
    // those into this one or shorten them.
    doc["empty"] = "";
    // XML treats a raw CR LF as a single LF, so a carriage return lost on the way shows up here.
    doc["lines"] = "first\nsecond\r\nthird\ttab";
    doc["seconds"] = 1734567890.123;
    doc["tiny"] = 1e-300;
    // Has no exact decimal form, so it comes back equal only if enough digits are written; 17
    // significant digits are enough for any double.
    doc["third"] = 1.0 / 3.0;
    doc["sound"] = true;
    doc["music"] = false;
    // The innermost list is empty but is itself an element, so it must not vanish from the list
    // around it.
    doc["nested"] = ValueMap{{"deeper", ValueMap{{"list", ValueVector{Value(ValueVector{})}}}}};
    return doc;
}

}  // namespace

TEST(Plist, RoundTripsEveryValueTypeExactly) {
    const ValueMap doc = sampleDocument();
    const std::string xml = plist::serialize(Value(doc));
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << xml;
    EXPECT_NE(xml.find("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""), std::string::npos);
    EXPECT_NE(xml.find("<plist version=\"1.0\">"), std::string::npos);

    const ValueMap back = plist::parseMap(xml);
    EXPECT_EQ(back, doc);
    // Types matter, not just the conversions: an int stays an int.
    EXPECT_EQ(back.at("coins").asValueMap().at("count").getType(), Value::Type::INTEGER);
    EXPECT_EQ(back.at("seconds").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(back.at("seconds").asDouble(), 1734567890.123);
    EXPECT_EQ(back.at("third").asDouble(), 1.0 / 3.0);
    EXPECT_EQ(back.at("sound").getType(), Value::Type::BOOLEAN);
}

TEST(Plist, NonFiniteRealsAndNullSurviveAsSomethingReadable) {
    ValueMap doc{{"inf", INFINITY}, {"ninf", -INFINITY}, {"nan", NAN}, {"none", Value()}};
    ValueMap back = plist::parseMap(plist::serialize(Value(doc)));
    EXPECT_EQ(back["inf"].asDouble(), INFINITY);
    EXPECT_EQ(back["ninf"].asDouble(), -INFINITY);
    // NaN compares unequal even to itself, so it can't be checked with EXPECT_EQ like the
    // infinities.
    EXPECT_TRUE(std::isnan(back["nan"].asDouble()));
    // Null has no element of its own here: it comes back as an empty string, not as null.
    EXPECT_EQ(back["none"], Value(""));
}

TEST(Plist, ReadsNumbersTolerantly) {
    struct Case {
        const char* element;
        Value expected;
    };
    // The value 9007199254740993 is 2^53 + 1, which a double can't hold, so the nearest one,
    // 9007199254740992, is expected. Text after the digits is ignored, which gives 12 for "12abc"
    // and 1 for "1.9", and text with no leading number gives 0.
    const Case cases[] = {
        {"<integer>42</integer>", Value(42)},
        {"<integer> -17 </integer>", Value(-17)},
        {"<integer>+5</integer>", Value(5)},
        {"<integer>2147483647</integer>", Value(INT_MAX)},
        {"<integer>-2147483648</integer>", Value(INT_MIN)},
        // Larger than an int: kept as a double, so the magnitude survives.
        {"<integer>2147483648</integer>", Value(2147483648.0)},
        {"<integer>9007199254740993</integer>", Value(9007199254740992.0)},
        {"<integer>-99999999999999999999999</integer>", Value(-1e23)},
        {"<integer>12abc</integer>", Value(12)},
        {"<integer>abc</integer>", Value(0)},
        {"<integer></integer>", Value(0)},
        {"<integer>1.9</integer>", Value(1)},
        {"<real>2.5</real>", Value(2.5)},
        {"<real>1e999</real>", Value(INFINITY)},
        {"<real>junk</real>", Value(0.0)},
        {"<real/>", Value(0.0)},
        {"<true/>", Value(true)},
        {"<false/>", Value(false)},
        {"<string>a&amp;b&#12354;</string>", Value("a&bあ")},
        {"<string><![CDATA[<raw>]]></string>", Value("<raw>")},
        {"<date>2024-01-01T00:00:00Z</date>", Value("2024-01-01T00:00:00Z")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        std::string xml = std::string("<plist version=\"1.0\"><dict><key>k</key>") + c.element + "</dict></plist>";
        ValueMap m = plist::parseMap(xml);
        // Has to come before the lookups below, since operator[] would insert a default value for
        // a missing key.
        ASSERT_EQ(m.count("k"), 1u);
        EXPECT_EQ(m["k"], c.expected);
        EXPECT_EQ(m["k"].getType(), c.expected.getType());
    }
}

TEST(Plist, DamagedDocumentsReadAsEmpty) {
    const char* cases[] = {
        "",
        "not xml at all",
        "<plist><dict><key>a</key><integer>1</integer>",       // truncated
        "<plist><array><integer>1</integer></array></plist>",  // wrong root for a map
        "<plist><string>x</string></plist>",
        "<?xml version=\"1.0\"?><plist></plist>",
        "<plist><dict><key>a</key></dict></plist>",  // key without value
        "\xff\xfe<\0p\0l\0",
    };
    for (const char* xml : cases) {
        SCOPED_TRACE(xml);
        ValueMap m = plist::parseMap(xml);
        EXPECT_TRUE(m.empty());
    }
    // Unknown elements and stray keys are skipped; the rest of the dict survives.
    ValueMap m = plist::parseMap(
        "<plist><dict><key>a</key><mystery/><key>d</key><data>aGk=</data><key>b</key><key>c</key><integer>3</integer>"
        "<integer>9</integer></dict></plist>");
    EXPECT_EQ(m, (ValueMap{{"c", 3}}));
}

TEST(Plist, EveryTruncationOfARealDocumentIsSafe) {
    const ValueMap doc = sampleDocument();
    const std::string xml = plist::serialize(Value(doc));
    for (size_t n = 0; n < xml.size(); ++n) {
        // The view ends at n, but the bytes after it are still the rest of the document, so the
        // parser has to respect the length and can't count on a terminating zero.
        ValueMap m = plist::parseMap(std::string_view(xml).substr(0, n));
        // A cut document is either rejected or, once only the closing tag is gone, still whole.
        if (!m.empty()) {
            EXPECT_EQ(m, doc) << "cut at " << n;
        }
    }
    EXPECT_EQ(plist::parseMap(xml), doc);
}

TEST(Plist, DeepNestingIsCutOffNotFollowed) {
    std::string xml = "<plist><dict><key>k</key>";
    for (int i = 0; i < 5000; ++i) xml += "<array>";
    for (int i = 0; i < 5000; ++i) xml += "</array>";
    xml += "</dict></plist>";
    ValueMap m = plist::parseMap(xml);
    ASSERT_EQ(m.count("k"), 1u);
    int depth = 0;
    // Follows the first element of each list and counts the lists that hold something. All 5000
    // levels would give 4999, as the innermost list is empty; the count may reach kMaxDepth at
    // most.
    for (const Value* v = &m["k"]; v->getType() == Value::Type::VECTOR && !v->asValueVector().empty();
         v = &v->asValueVector()[0])
        ++depth;
    EXPECT_LT(depth, plist::kMaxDepth + 1);
}

TEST(Plist, VectorRoots) {
    ValueVector list{Value(1), Value("two"), Value(ValueMap{{"three", 3}})};
    EXPECT_EQ(plist::parseVector(plist::serialize(Value(list))), list);
    // A map at the root is not converted to a list: the result is empty.
    EXPECT_TRUE(plist::parseVector(plist::serialize(Value(ValueMap{{"a", 1}}))).empty());
}

#include "kivo/render/FontLayout.h"

#include <gtest/gtest.h>

#include <string>

using namespace kivo;

namespace {

// Latin letters 10 points, Japanese 20, spaces 5; lines 24 apart with the baseline 18 down.
// 'V' lacks a glyph; "AV" kerns by -3.
class FakeFont : public GlyphMetricsSource {
public:
    bool hasGlyph(char32_t c) const override { return c != U'V' && c != U'\u2603'; }
    float advance(char32_t c) const override {
        if (c == U' ') return 5;
        return isBreakAnywhereCharacter(c) ? 20 : 10;
    }
    float kerning(char32_t a, char32_t b) const override { return a == U'A' && b == U'W' ? -3 : 0; }
    float lineHeight() const override { return 24; }
    float ascent() const override { return 18; }
};

std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> linesOf(const std::string& text, float maxWidth) {
    FakeFont font;
    LayoutOptions options;
    options.maxLineWidth = maxWidth;
    TextLayout layout = layoutText(utf8ToUtf32(text), font, options);
    std::vector<std::string> lines;
    for (const auto& l : layout.lines) lines.push_back(utf8(l));
    return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(FontLayout, WrapsJapaneseAnywhereAndLatinAtSpaces) {
    struct Case {
        const char* text;
        float maxWidth;
        Lines expected;
    };
    const Case cases[] = {
        {"", 100, {""}},
        {"no wrap at all", 0, {"no wrap at all"}},
        // Japanese: 20 each, so three fit in 60 and a break may fall between any two.
        {"コインをあつめよう", 60, {"コイン", "をあつ", "めよう"}},
        {"ライフが足りません。", 100, {"ライフが足", "りません。"}},
        // Latin words stay whole and the space at the break is dropped.
        {"tap the coin", 75, {"tap the", "coin"}},
        {"tap   the coin", 70, {"tap", "the", "coin"}},
        // A word longer than the line breaks between letters.
        {"abcdefghij", 45, {"abcd", "efgh", "ij"}},
        // Mixed: the break may fall before or after a Japanese character, not inside "500".
        {"500円玉を3枚", 70, {"500円玉", "を3枚"}},
        {"500円玉を3枚", 40, {"500", "円玉", "を3", "枚"}},
        {"あ500", 40, {"あ", "500"}},
        {"あいう coin", 75, {"あいう", "coin"}},
        {"coinあいう", 60, {"coinあ", "いう"}},
        // Hard line breaks are kept, including empty lines; "\r" is dropped.
        {"a\n\nb\r\nc", 0, {"a", "", "b", "c"}},
        {"  indented\n  too", 0, {"  indented", "  too"}},
        // Characters without a glyph take no room.
        {"VVabVV", 20, {"ab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(linesOf(c.text, c.maxWidth), c.expected);
    }
}

TEST(FontLayout, MeasuresAndAlignsInsideTheBox) {
    FakeFont font;
    const std::u32string text = utf8ToUtf32("ab\nあいう");  // lines of 20 and 60 points
    LayoutOptions options;
    TextLayout own = layoutText(text, font, options);
    EXPECT_EQ(own.textSize, Size(60, 48));
    EXPECT_EQ(own.contentSize, Size(60, 48));
    // First line: baseline 18 below the top; the short line starts at 0 when left-aligned.
    ASSERT_EQ(own.glyphs.size(), 5u);
    EXPECT_EQ(own.glyphs[0].pen, Vec2(0, 30));
    EXPECT_EQ(own.glyphs[2].pen, Vec2(0, 6));

    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        Vec2 firstPen;  // of 'a'
    };
    const Case cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, {0, 100 - 18}},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, {(200 - 20) / 2.0f, 100 - 26 - 18}},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, {200 - 20, 48 - 18}},
    };
    for (const Case& c : cases) {
        options.box = Size(200, 100);
        options.hAlign = c.h;
        options.vAlign = c.v;
        TextLayout boxed = layoutText(text, font, options);
        EXPECT_EQ(boxed.contentSize, Size(200, 100));
        EXPECT_TRUE(boxed.fitsBox);
        EXPECT_EQ(boxed.glyphs[0].pen, c.firstPen);
    }

    // Line spacing adds between lines only; kerning narrows the pair.
    options = LayoutOptions{};
    options.lineSpacing = 6;
    EXPECT_EQ(layoutText(text, font, options).textSize.height, 54);
    EXPECT_EQ(layoutText(U"AW", font, {}).textSize.width, 17);

    // A box too small reports that the text does not fit.
    options = LayoutOptions{};
    options.box = Size(40, 30);
    TextLayout tight = layoutText(utf8ToUtf32("あいうえお"), font, options);
    EXPECT_FALSE(tight.fitsBox);
    EXPECT_EQ(tight.lines.size(), 3u);
}

TEST(FontLayout, Utf8DecodingReplacesBrokenSequences) {
    struct Case {
        std::string bytes;
        std::u32string expected;
    };
    const Case cases[] = {
        {"a\xE3\x81\x82z", U"a\u3042z"},
        {"\xF0\x9F\x92\xB0", U"\U0001F4B0"},
        {"\xE3\x81", U"\uFFFD"},            // cut short
        {"\xC0\xAF", U"\uFFFD"},            // overlong
        {"\xED\xA0\x80", U"\uFFFD"},        // a surrogate
        {"\xFF" "a", U"\uFFFD" "a"},
        {"\xE3" "ab", U"\uFFFD" "ab"},      // the letters after a broken lead survive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(utf8ToUtf32(c.bytes), c.expected);
    }
}

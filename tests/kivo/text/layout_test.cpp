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
        {"coinあいう", 60, {"coin", "あいう"}},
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
        {"\xE3\x81", U"\uFFFD"},      // cut short
        {"\xC0\xAF", U"\uFFFD"},      // overlong
        {"\xED\xA0\x80", U"\uFFFD"},  // a surrogate
        {"\xFF"
         "a",
         U"\uFFFD"
         "a"},
        {"\xE3"
         "ab",
         U"\uFFFD"
         "ab"},  // the letters after a broken lead survive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(utf8ToUtf32(c.bytes), c.expected);
    }
}

TEST(FontLayout, JapaneseLinesNeverStartWithClosingMarksOrEndWithOpeningOnes) {
    struct Case {
        const char* text;
        float maxWidth;
        Lines expected;
    };
    const Case cases[] = {
        // A full stop, comma or "！" that just misses the line hangs past its end.
        {"ありません。", 100, {"ありません。"}},
        {"変更しましょう！", 140, {"変更しましょう！"}},
        {"あいう、えお", 60, {"あいう、", "えお"}},
        // ... unless what follows it may not begin a line either.
        {"ありません。」です", 100, {"ありませ", "ん。」です"}},
        // A closing bracket, small kana or long vowel mark takes its neighbour down with it.
        {"「遊び方」を選ぶ", 80, {"「遊び", "方」を", "選ぶ"}},
        {"ゲームショップ", 80, {"ゲーム", "ショップ"}},
        {"スーパー", 60, {"スー", "パー"}},
        // An opening bracket goes down with what it opens.
        {"あいう「えお」", 80, {"あいう", "「えお」"}},
        // Only marks that just miss hang; two in a row do not both hang.
        {"あいう！！", 60, {"あい", "う！！"}},
        // The paragraph does not end on one character and its mark.
        {"変更しましょう！", 120, {"変更しま", "しょう！"}},
        {"変更しましょう！", 100, {"変更しま", "しょう！"}},
        // Too narrow for any allowed break: the mark stays on its line.
        {"ショ", 20, {"ショ"}},
    };
    for (const Case& c : cases) EXPECT_EQ(linesOf(c.text, c.maxWidth), c.expected) << c.text << " @" << c.maxWidth;
}

// The game's own alert texts, at every width an alert could give them: the rules hold on every
// line, and nothing is lost or doubled by the breaking.
TEST(FontLayout, TheGamesAlertTextsBreakByTheJapaneseRulesAtEveryWidth) {
    const char* const texts[] = {
        "マイコインを3枚プレゼントしました。ゲームスタート前にお好みのマイコインに変更しましょう！",
        "タイトル画面上部右の歯車のアイコンをタップし「遊び方」を選択すると、ルールや操作方法等を見ることが"
        "できます。遊び方がわからない方は御覧ください。",
        "スタンプラリー(2)のミッションを全てクリアしました！おめでとうございます！",
        "スタンプラリー(1)のミッションをクリアしました。\nミッションクリアの賞品として@3を獲得しました！\n"
        "次のミッションをクリアしましょう！",
        "大会で1位になった方にプレゼントを用意！(詳細は「大会について」を御覧ください。) 大会はアイテムの使用"
        "ができません。",
    };
    for (const char* text : texts) {
        std::u32string whole = utf8ToUtf32(text);
        for (float width = 60; width <= 300; width += 10) {
            FakeFont font;
            LayoutOptions options;
            options.maxLineWidth = width;
            TextLayout layout = layoutText(whole, font, options);
            std::u32string joined;
            for (size_t i = 0; i < layout.lines.size(); ++i) {
                const std::u32string& line = layout.lines[i];
                SCOPED_TRACE(utf8(line) + " @" + std::to_string(static_cast<int>(width)));
                ASSERT_FALSE(line.empty() && whole.find(U'\n') == std::u32string::npos);
                if (!line.empty()) {
                    EXPECT_FALSE(i > 0 && mayNotStartLine(line.front()));
                    EXPECT_FALSE(mayNotEndLine(line.back()));
                }
                EXPECT_LE(layout.lineWidths[i], width);
                joined += line;
            }
            std::u32string expected;
            for (char32_t c : whole) {
                if (c != U'\n' && c != U' ') expected += c;
            }
            std::u32string got;
            for (char32_t c : joined) {
                if (c != U' ') got += c;
            }
            EXPECT_EQ(utf8(got), utf8(expected)) << width;
        }
    }
}

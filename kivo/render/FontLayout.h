// Text layout shared by the TrueType and the bitmap-font labels: UTF-8 decoding, line breaking,
// alignment and measuring, all in points and independent of how glyphs are drawn.
//
// Line breaking: "\n" always breaks. With a maximum line width, a line may break at a space
// (the spaces at the break are dropped) and between any two characters when either of them is
// Japanese (kana, kanji, full-width forms and CJK punctuation), so Japanese text wraps anywhere
// and Latin words stay whole. A single word wider than the line is broken between characters.
// Japanese rules on top (kinsoku): no line begins with closing punctuation, small kana or the
// long vowel mark, and none ends with an opening bracket; the character that would break them
// moves down with its neighbour. A comma, full stop, "！" or "？" that just misses the line hangs
// past its end instead (its width is not counted in the line's), so "しましょう！" stays whole.
//
// Coordinates: node space of the label, origin at the bottom-left of the content box, y up.
// Each laid-out glyph gets its pen position on the baseline; the font adds its own glyph box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/base/Geometry.h"

namespace kivo {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// Invalid sequences become U+FFFD (which fonts usually lack, so they draw nothing).
std::u32string utf8ToUtf32(std::string_view utf8);
// Whether a line may break on either side of `c` without a space.
bool isBreakAnywhereCharacter(char32_t c);
// Closing brackets and punctuation, small kana, the long vowel mark: never first on a line.
bool mayNotStartLine(char32_t c);
// Opening brackets: never last on a line.
bool mayNotEndLine(char32_t c);
// Marks that may hang past the end of a full line.
bool mayHangPastLineEnd(char32_t c);

// What layout needs to know about a font, in points.
class GlyphMetricsSource {
public:
    virtual ~GlyphMetricsSource() = default;
    // Whether the font can draw `c`; characters it cannot are left out.
    virtual bool hasGlyph(char32_t c) const = 0;
    virtual float advance(char32_t c) const = 0;
    virtual float kerning(char32_t left, char32_t right) const {
        (void)left, (void)right;
        return 0;
    }
    // Distance between baselines of consecutive lines.
    virtual float lineHeight() const = 0;
    // From the top of a line down to its baseline.
    virtual float ascent() const = 0;
};

struct LayoutOptions {
    // 0: no wrapping.
    float maxLineWidth = 0;
    // A fixed box; 0 in a dimension means "as large as the text".
    Size box;
    TextHAlignment hAlign = TextHAlignment::LEFT;
    TextVAlignment vAlign = TextVAlignment::TOP;
    // Added between lines (may be negative).
    float lineSpacing = 0;
};

struct LaidOutGlyph {
    char32_t codepoint;
    Vec2 pen;  // baseline origin of the glyph
    int line;
};

struct TextLayout {
    std::vector<LaidOutGlyph> glyphs;
    // The text of each line after breaking (spaces at breaks removed) and its width.
    std::vector<std::u32string> lines;
    std::vector<float> lineWidths;
    // The box when one is set, otherwise the text's own size.
    Size contentSize;
    // The text's own size (widest line, all lines).
    Size textSize;
    // False when the text is wider or taller than the fixed box.
    bool fitsBox = true;
};

TextLayout layoutText(std::u32string_view text, const GlyphMetricsSource& font, const LayoutOptions& options);

}  // namespace kivo

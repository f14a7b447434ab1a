#include "kivo/render/FontLayout.h"

#include <algorithm>

namespace kivo {

std::u32string utf8ToUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const uint8_t* end = p + s.size();
    while (p < end) {
        uint8_t b = *p;
        int extra = 0;
        char32_t cp = 0;
        // Smallest code point that needs this many bytes. It exposes overlong forms: C0 80 decodes
        // to 0, which is below 0x80, and is rejected.
        char32_t min = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++p;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++p;
            continue;
        }
        int i = 1;
        for (; i <= extra && p + i < end && (p[i] & 0xC0) == 0x80; ++i) cp = (cp << 6) | (p[i] & 0x3F);
        // An `i` still within `extra` means the text ended or a byte was not a continuation. For
        // E3 81 41 the loop stops at i = 2, so one U+FFFD replaces two bytes and 41 is then
        // decoded as "A".
        if (i <= extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Skip only the bytes that belonged to the broken sequence.
            out.push_back(0xFFFD);
            p += i;
            continue;
        }
        out.push_back(cp);
        p += extra + 1;
    }
    return out;
}

bool isBreakAnywhereCharacter(char32_t c) {
    return (c >= 0x3000 && c <= 0x303F)        // CJK symbols and punctuation
           || (c >= 0x3040 && c <= 0x30FF)     // hiragana, katakana
           || (c >= 0x31F0 && c <= 0x31FF)     // katakana phonetic extensions
           || (c >= 0x3400 && c <= 0x4DBF)     // CJK extension A
           || (c >= 0x4E00 && c <= 0x9FFF)     // CJK unified ideographs
           || (c >= 0xF900 && c <= 0xFAFF)     // compatibility ideographs
           || (c >= 0xFF00 && c <= 0xFFEF)     // full-width and half-width forms
           || (c >= 0x20000 && c <= 0x3FFFF);  // supplementary ideographs
}

bool mayNotStartLine(char32_t c) {
    static constexpr std::u32string_view kClosing =
        U")]}）〕］｝〉》」』】〙〗〟’”｠»"  // closing brackets and quotes
        U"、。，．,.・：；:;！？!?‼⁇⁈⁉"      // punctuation
        U"ー〜～ゝゞヽヾ々〻"                // long vowel, wave dash, iteration marks
        U"ぁぃぅぇぉっゃゅょゎゕゖ"          // small hiragana
        U"ァィゥェォッャュョヮヵヶ"          // small katakana
        U"ｧｨｩｪｫｬｭｮｯｰﾞﾟ";                     // half-width small kana and marks
    return kClosing.find(c) != std::u32string_view::npos || (c >= 0x31F0 && c <= 0x31FF);
}

bool mayNotEndLine(char32_t c) {
    static constexpr std::u32string_view kOpening = U"([{（〔［｛〈《「『【〘〖〝‘“｟«";
    return kOpening.find(c) != std::u32string_view::npos;
}

bool mayHangPastLineEnd(char32_t c) {
    static constexpr std::u32string_view kHanging = U"、。，．！？";
    return kHanging.find(c) != std::u32string_view::npos;
}

namespace {

// The ideographic space U+3000 counts as a space here as well as a break-anywhere character, so it
// is trimmed at line ends and gets no glyph.
bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

struct Line {
    std::u32string chars;
    // The last character hangs past the line's measure (it is not counted in its width).
    bool hanging = false;
};

// Kerning is added only between neighbours within `chars`, so the first character carries none
// from whatever stood before it.
float measure(std::u32string_view chars, const GlyphMetricsSource& font) {
    float w = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0) w += font.kerning(chars[i - 1], chars[i]);
        w += font.advance(chars[i]);
    }
    return w;
}

std::u32string_view trimTrailingSpaces(std::u32string_view s) {
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Greedy breaking of one paragraph (no "\n" inside).
void breakParagraph(std::u32string_view para, const GlyphMetricsSource& font, float maxWidth,
                    std::vector<Line>& lines) {
    if (maxWidth <= 0) {
        lines.push_back({std::u32string(para)});
        return;
    }
    std::u32string current;
    float width = 0;
    for (size_t i = 0; i < para.size(); ++i) {
        char32_t c = para[i];
        float added = font.advance(c) + (current.empty() ? 0 : font.kerning(current.back(), c));
        if (current.empty() || width + added <= maxWidth || isSpace(c)) {
            // A space may hang past the edge; the next word decides whether the line breaks.
            current.push_back(c);
            width += added;
            continue;
        }
        // A comma, full stop or exclamation that just misses the line hangs past its end
        // rather than begin the next line or pull a character down with it.
        bool nextmaystart = i + 1 >= para.size() || !mayNotStartLine(para[i + 1]);
        if (mayHangPastLineEnd(c) && !isSpace(current.back()) && nextmaystart) {
            current.push_back(c);
            lines.push_back({current, true});
            current.clear();
            width = 0;
            continue;
        }
        // Find the last place on this line where a break is allowed: a space, or next to a
        // Japanese character, but never before closing punctuation, small kana or the long
        // vowel mark, nor after an opening bracket.
        auto allowedat = [&](size_t j) {
            char32_t before = current[j - 1];
            char32_t after = j < current.size() ? current[j] : c;
            bool allowed = isSpace(before) || isBreakAnywhereCharacter(before) || isBreakAnywhereCharacter(after);
            return allowed && (isSpace(before) || !(mayNotStartLine(after) || mayNotEndLine(before)));
        };
        size_t breakAt = 0;
        for (size_t j = current.size(); j > 0; --j) {
            if (allowedat(j)) {
                breakAt = j;
                break;
            }
        }
        // A paragraph does not end on a lone character and its mark ("しましょ" / "う！"): when
        // no more than two characters would go down, the break moves one allowed place back,
        // as long as the line keeps most of its width.
        if (breakAt > 0 && isBreakAnywhereCharacter(c) && current.size() - breakAt + para.size() - i <= 2) {
            for (size_t j = breakAt - 1; j > current.size() / 2; --j) {
                if (allowedat(j)) {
                    breakAt = j;
                    break;
                }
            }
        }
        if (breakAt == 0 && mayNotStartLine(c)) {
            // Too narrow for any allowed break: the mark stays on this line, past its end.
            current.push_back(c);
            width += added;
            continue;
        }
        std::u32string rest;
        if (breakAt > 0) {
            rest = current.substr(breakAt);
            current.resize(breakAt);
        }
        lines.push_back({std::u32string(trimTrailingSpaces(current))});
        // What moved down loses its leading spaces.
        size_t firstNonSpace = 0;
        while (firstNonSpace < rest.size() && isSpace(rest[firstNonSpace])) ++firstNonSpace;
        current = rest.substr(firstNonSpace);
        current.push_back(c);
        width = measure(current, font);
    }
    // A paragraph that ended right after a hanging mark has nothing more to show.
    if (!current.empty() || lines.empty() || !lines.back().hanging) {
        lines.push_back({std::u32string(trimTrailingSpaces(current))});
    }
}

}  // namespace

TextLayout layoutText(std::u32string_view text, const GlyphMetricsSource& font, const LayoutOptions& options) {
    TextLayout layout;
    float maxWidth = options.maxLineWidth;
    if (options.box.width > 0 && (maxWidth <= 0 || options.box.width < maxWidth)) maxWidth = options.box.width;

    std::vector<Line> lines;
    std::u32string para;
    auto flush = [&] {
        breakParagraph(para, font, maxWidth, lines);
        para.clear();
    };
    for (char32_t c : text) {
        if (c == U'\n') {
            flush();
        } else if (c == U'\r') {
            continue;
        } else if (font.hasGlyph(c) || isSpace(c)) {
            para.push_back(c == U'\t' ? U' ' : c);
        }
    }
    flush();

    const float lineHeight = font.lineHeight();
    const size_t n = lines.size();
    float textWidth = 0;
    for (const Line& l : lines) {
        layout.lines.push_back(l.chars);
        std::u32string_view measured(l.chars);
        if (l.hanging) measured.remove_suffix(1);
        layout.lineWidths.push_back(measure(measured, font));
        textWidth = std::max(textWidth, layout.lineWidths.back());
    }
    float textHeight = n * lineHeight + (n > 1 ? (n - 1) * options.lineSpacing : 0);
    textHeight = std::max(textHeight, 0.0f);
    layout.textSize = Size(textWidth, textHeight);
    layout.contentSize = Size(options.box.width > 0 ? options.box.width : textWidth,
                              options.box.height > 0 ? options.box.height : textHeight);
    layout.fitsBox = (options.box.width <= 0 || textWidth <= options.box.width + 0.001f) &&
                     (options.box.height <= 0 || textHeight <= options.box.height + 0.001f);

    const float boxW = layout.contentSize.width;
    const float boxH = layout.contentSize.height;
    float top = boxH;
    if (options.vAlign == TextVAlignment::CENTER)
        top = boxH - (boxH - textHeight) / 2;
    else if (options.vAlign == TextVAlignment::BOTTOM)
        top = textHeight;

    for (size_t li = 0; li < n; ++li) {
        const std::u32string& chars = lines[li].chars;
        float x = 0;
        if (options.hAlign == TextHAlignment::CENTER)
            x = (boxW - layout.lineWidths[li]) / 2;
        else if (options.hAlign == TextHAlignment::RIGHT)
            x = boxW - layout.lineWidths[li];
        float baseline = top - font.ascent() - li * (lineHeight + options.lineSpacing);
        for (size_t i = 0; i < chars.size(); ++i) {
            if (i > 0) x += font.kerning(chars[i - 1], chars[i]);
            if (!isSpace(chars[i])) layout.glyphs.push_back({chars[i], Vec2(x, baseline), static_cast<int>(li)});
            x += font.advance(chars[i]);
        }
    }
    return layout;
}

}  // namespace kivo

// Line breaking on arbitrary text and widths: never crashes or loops, loses or doubles no
// character, and measures every line finitely. The first byte picks the width (5-point steps,
// 0 for no wrapping); the rest is the text, in UTF-8 or not.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kivo/render/FontLayout.h"

namespace {

// Latin 10 points, Japanese 20, spaces 5, and a few characters without a glyph.
class Metrics : public kivo::GlyphMetricsSource {
public:
    bool hasGlyph(char32_t c) const override { return c != U'V' && c != 0xFFFD; }
    float advance(char32_t c) const override {
        if (c == U' ') return 5;
        return kivo::isBreakAnywhereCharacter(c) ? 20 : 10;
    }
    float lineHeight() const override { return 24; }
    float ascent() const override { return 18; }
};

bool dropped(char32_t c) { return c == U'\n' || c == U'\r' || c == U' ' || c == U'\t' || c == 0x3000; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const float width = static_cast<float>(data[0]) * 5;
    const std::u32string text = kivo::utf8ToUtf32(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    Metrics metrics;
    kivo::LayoutOptions options;
    options.maxLineWidth = width;
    const kivo::TextLayout layout = kivo::layoutText(text, metrics, options);
    if (layout.lines.size() != layout.lineWidths.size()) std::abort();
    std::u32string in, out;
    for (char32_t c : text) {
        if (!dropped(c) && metrics.hasGlyph(c)) in += c;
    }
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        if (!std::isfinite(layout.lineWidths[i]) || layout.lineWidths[i] < 0) std::abort();
        for (char32_t c : layout.lines[i]) {
            if (!dropped(c)) out += c;
        }
    }
    if (in != out) std::abort();
    return 0;
}

// Bitmap-font reader on arbitrary bytes: never crashes, and whatever it accepts is in range.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kivo/render/BMFont.h"

// Rejected input ends the run quietly; an accepted font that breaks a check below aborts, which
// libFuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kivo::BMFontData font;
    if (!kivo::parseBMFont(std::string_view(reinterpret_cast<const char*>(data), size), font)) return 0;
    if (font.pages.empty() || font.glyphs.empty()) std::abort();
    for (const auto& [id, glyph] : font.glyphs) {
        // 0x10FFFF is the last Unicode code point.
        if (id > 0x10FFFF || glyph.page < 0 || glyph.page >= kivo::kBMFontMaxPages) std::abort();
        if (glyph.x < 0 || glyph.y < 0 || glyph.width < 0 || glyph.height < 0) std::abort();
        // Only the sum is bounded, so x and width may each reach the coordinate limit.
        if (glyph.x + glyph.width > 2 * kivo::kBMFontMaxCoordinate) std::abort();
    }
    return 0;
}

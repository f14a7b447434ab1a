// Bitmap fonts in the AngelCode text format (.fnt plus page pictures).
//
// `parseBMFont` reads the text and keeps what the labels need: line height and base, the page
// files, each character's rectangle on its page, offsets and advance, and the kerning pairs.
// Everything is in pixels of the page pictures; BMFont converts to points with the content
// scale factor of the loaded pages, so a "2x" font shows at the same point size as its "1x" twin.
// Input is treated as untrusted: malformed lines are skipped, numbers are range-checked, and a
// file without a common line, a page or a character is refused.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"
#include "kivo/render/FontLayout.h"
#include "kivo/render/Texture2D.h"

namespace kivo {

struct BMFontGlyph {
    int x = 0, y = 0, width = 0, height = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0;
    int page = 0;
};

struct BMFontData {
    std::string face;
    int size = 0;
    int lineHeight = 0;
    int base = 0;
    int scaleW = 0, scaleH = 0;
    // Page id -> file name relative to the .fnt.
    std::map<int, std::string> pages;
    std::unordered_map<char32_t, BMFontGlyph> glyphs;
    // (first << 32 | second) -> amount.
    std::unordered_map<uint64_t, int> kernings;
};

// Limits on what a font file may declare.
inline constexpr int kBMFontMaxPages = 16;
inline constexpr int kBMFontMaxCoordinate = 8192;

bool parseBMFont(std::string_view text, BMFontData& out);

class BMFont : public Ref, public GlyphMetricsSource {
public:
    // Loaded once per resolved path and shared; null when the file, a page picture or the
    // font data is missing or broken.
    static RefPtr<BMFont> create(const std::string& fntFile);
    // Forgets the shared fonts (tests; a change of the resolution folder).
    static void purgeCache();

    const BMFontData& getData() const { return _data; }
    // Null when the font lacks `c` (or the glyph lies outside its page).
    const BMFontGlyph* findGlyph(char32_t c) const;
    Texture2D* getPageTexture(int page) const;
    // Points per page pixel.
    float getPointsPerPixel() const { return _pointsPerPixel; }

    // GlyphMetricsSource, in points.
    bool hasGlyph(char32_t c) const override { return findGlyph(c) != nullptr; }
    float advance(char32_t c) const override;
    float kerning(char32_t left, char32_t right) const override;
    float lineHeight() const override { return _data.lineHeight * _pointsPerPixel; }
    float ascent() const override { return _data.base * _pointsPerPixel; }

private:
    BMFont() = default;

    BMFontData _data;
    std::map<int, RefPtr<Texture2D>> _pages;
    float _pointsPerPixel = 1;
};

}  // namespace kivo

// TrueType (and OpenType) faces through FreeType, with a glyph atlas built on the CPU.
//
// A face is opened once per font file and point size; its pixel size is the point size times
// the Director's content scale factor, so text is rasterised at the screen's own resolution.
// Metrics for layout (advances, line height, ascent) come without rasterising; a glyph is drawn
// into the atlas the first time a label needs its quad.
//
// Faces of one file share their atlas pages, whatever their sizes, so the labels of a screen
// draw from one texture. Pages are RGBA8, white, with the coverage in alpha, premultiplied
// (a, a, a, a). A page only grows: a new glyph is written into its texture in place (the
// renderer uploads it again before the next draw), so a glyph on screen is never lost and a
// label never needs a texture of its own.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"
#include "kivo/render/FontLayout.h"
#include "kivo/render/Texture2D.h"

namespace kivo {

class FontFreeType : public Ref, public GlyphMetricsSource {
public:
    // Null when the file is missing or not a font FreeType can open. Shared per resolved path
    // and size.
    static RefPtr<FontFreeType> create(const std::string& fontFile, float sizeInPoints);
    // Drops shared faces no label holds any more.
    static void purgeUnused();

    struct AtlasGlyph {
        // Relative to the pen on the baseline, in points; empty for blanks.
        Rect box;
        // Texture coordinates on the page (v = 0 at the top row).
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        int page = -1;
    };
    // Rasterises `c` into the atlas on first use. Null when the face lacks the glyph or it does
    // not fit a page.
    const AtlasGlyph* getAtlasGlyph(char32_t c);
    RefPtr<Texture2D> getPageTexture(int page);

    float getSizeInPoints() const { return _sizeInPoints; }
    const std::string& getFontPath() const { return _path; }

    // GlyphMetricsSource, in points.
    bool hasGlyph(char32_t c) const override;
    float advance(char32_t c) const override;
    float kerning(char32_t left, char32_t right) const override;
    float lineHeight() const override { return _lineHeight; }
    float ascent() const override { return _ascent; }

    ~FontFreeType() override;

    struct Atlas;

private:
    FontFreeType() = default;
    struct Page;
    struct Metrics {
        unsigned index = 0;
        float advance = 0;
    };
    const Metrics& metrics(char32_t c) const;

    std::string _path;
    std::shared_ptr<const std::vector<uint8_t>> _fileData;
    void* _face = nullptr;  // FT_Face, kept out of the header
    float _sizeInPoints = 0;
    float _pointsPerPixel = 1;
    float _lineHeight = 0;
    float _ascent = 0;
    bool _hasKerning = false;
    mutable std::unordered_map<char32_t, Metrics> _metrics;
    std::unordered_map<char32_t, AtlasGlyph> _atlasGlyphs;
    std::shared_ptr<Atlas> _atlas;
};

}  // namespace kivo

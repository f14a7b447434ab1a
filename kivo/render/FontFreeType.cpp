#include "kivo/render/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"

namespace kivo {

namespace {

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// Font files are a few MB; faces of different sizes share one copy.
std::map<std::string, std::weak_ptr<const std::vector<uint8_t>>>& fileCache() {
    static std::map<std::string, std::weak_ptr<const std::vector<uint8_t>>> cache;
    return cache;
}

// Faces of different sizes from one file also share their atlas pages, so a screen whose labels
// come in several sizes draws them from one texture (one draw call where they do not overlap
// other pictures) instead of one page per size.
std::map<std::string, std::weak_ptr<FontFreeType::Atlas>>& atlasCache() {
    static std::map<std::string, std::weak_ptr<FontFreeType::Atlas>> cache;
    return cache;
}

// Keyed by file, pixel size and point size: 20 points at scale 2 and 40 at scale 1 rasterise
// alike but measure differently.
using FaceKey = std::tuple<std::string, int, float>;
std::map<FaceKey, RefPtr<FontFreeType>>& faceCache() {
    static std::map<FaceKey, RefPtr<FontFreeType>> cache;
    return cache;
}

// Faces kept alive without a label; older unused ones are dropped beyond this.
constexpr size_t kMaxCachedFaces = 24;
// One page holds several hundred glyphs of a file's label sizes at 2x; larger glyphs get a larger
// page.
constexpr int kPageSide = 1024;
constexpr int kPadding = 1;

}  // namespace

struct FontFreeType::Page {
    int side = kPageSide;
    // The page itself: glyphs are written into its pixels, and the renderer uploads them again
    // before the next draw, so every label of the file draws from this one texture.
    RefPtr<Texture2D> texture;
    // Shelf packing: the current row's top, height, and the next free x.
    int shelfY = 0, shelfHeight = 0, cursorX = 0;
};

struct FontFreeType::Atlas {
    std::vector<std::unique_ptr<Page>> pages;
};

RefPtr<FontFreeType> FontFreeType::create(const std::string& fontFile, float sizeInPoints) {
    if (!(sizeInPoints > 0) || sizeInPoints > 1000 || !library()) return nullptr;
    const std::string path = FileUtils::getInstance()->fullPathForFilename(fontFile);
    if (path.empty()) return nullptr;
    float scale = Director::getInstance()->getContentScaleFactor();
    if (!(scale > 0)) scale = 1;
    const int pixelSize = std::max(1, static_cast<int>(std::lround(sizeInPoints * scale)));

    auto& faces = faceCache();
    const FaceKey key{path, pixelSize, sizeInPoints};
    if (auto it = faces.find(key); it != faces.end()) return it->second;

    std::shared_ptr<const std::vector<uint8_t>> data = fileCache()[path].lock();
    if (!data) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(FileUtils::getInstance()->getDataFromFile(path));
        if (bytes->empty()) return nullptr;
        data = bytes;
        fileCache()[path] = data;
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library(), data->data(), static_cast<FT_Long>(data->size()), 0, &face) != 0) return nullptr;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 || FT_Set_Pixel_Sizes(face, 0, pixelSize) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    std::shared_ptr<Atlas> atlas = atlasCache()[path].lock();
    if (!atlas) {
        atlas = std::make_shared<Atlas>();
        atlasCache()[path] = atlas;
    }
    RefPtr<FontFreeType> font(new FontFreeType());
    font->_path = path;
    font->_atlas = std::move(atlas);
    font->_fileData = data;
    font->_face = face;
    font->_sizeInPoints = sizeInPoints;
    font->_pointsPerPixel = static_cast<float>(sizeInPoints) / static_cast<float>(pixelSize);
    font->_lineHeight = face->size->metrics.height / 64.0f * font->_pointsPerPixel;
    font->_ascent = face->size->metrics.ascender / 64.0f * font->_pointsPerPixel;
    font->_hasKerning = FT_HAS_KERNING(face);

    if (faces.size() >= kMaxCachedFaces) purgeUnused();
    faces[key] = font;
    return font;
}

void FontFreeType::purgeUnused() {
    auto& faces = faceCache();
    for (auto it = faces.begin(); it != faces.end();) {
        it = it->second->getReferenceCount() == 1 ? faces.erase(it) : std::next(it);
    }
}

FontFreeType::~FontFreeType() {
    if (_face) FT_Done_Face(static_cast<FT_Face>(_face));
}

const FontFreeType::Metrics& FontFreeType::metrics(char32_t c) const {
    auto it = _metrics.find(c);
    if (it != _metrics.end()) return it->second;
    Metrics m;
    auto face = static_cast<FT_Face>(_face);
    m.index = FT_Get_Char_Index(face, c);
    if (m.index != 0 && FT_Load_Glyph(face, m.index, FT_LOAD_DEFAULT) == 0) {
        m.advance = face->glyph->advance.x / 64.0f * _pointsPerPixel;
    } else {
        m.index = 0;
    }
    return _metrics.emplace(c, m).first->second;
}

bool FontFreeType::hasGlyph(char32_t c) const { return metrics(c).index != 0; }

float FontFreeType::advance(char32_t c) const {
    const Metrics& m = metrics(c);
    if (m.index == 0 && (c == U' ' || c == U'\t')) return _lineHeight * 0.25f;
    return m.advance;
}

float FontFreeType::kerning(char32_t left, char32_t right) const {
    if (!_hasKerning) return 0;
    unsigned a = metrics(left).index, b = metrics(right).index;
    if (a == 0 || b == 0) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(static_cast<FT_Face>(_face), a, b, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return delta.x / 64.0f * _pointsPerPixel;
}

const FontFreeType::AtlasGlyph* FontFreeType::getAtlasGlyph(char32_t c) {
    if (auto it = _atlasGlyphs.find(c); it != _atlasGlyphs.end()) return it->second.page < -1 ? nullptr : &it->second;
    AtlasGlyph glyph;
    const Metrics& m = metrics(c);
    auto face = static_cast<FT_Face>(_face);
    if (m.index == 0 || FT_Load_Glyph(face, m.index, FT_LOAD_RENDER) != 0 ||
        face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        glyph.page = -2;  // remembered as missing
        _atlasGlyphs[c] = glyph;
        return nullptr;
    }
    const FT_Bitmap& bmp = face->glyph->bitmap;
    const int w = static_cast<int>(bmp.width), h = static_cast<int>(bmp.rows);
    if (w == 0 || h == 0) {
        // A blank (space-like) glyph: an advance and nothing to draw.
        return &(_atlasGlyphs[c] = glyph);
    }
    const int needW = w + 2 * kPadding, needH = h + 2 * kPadding;
    std::vector<std::unique_ptr<Page>>& pages = _atlas->pages;
    Page* page = pages.empty() ? nullptr : pages.back().get();
    if (page && page->cursorX + needW > page->side) {
        page->shelfY += page->shelfHeight;
        page->shelfHeight = 0;
        page->cursorX = 0;
    }
    if (!page || page->shelfY + needH > page->side) {
        auto fresh = std::make_unique<Page>();
        while (fresh->side < needW || fresh->side < needH) fresh->side *= 2;
        if (fresh->side > 4096) {
            glyph.page = -2;
            _atlasGlyphs[c] = glyph;
            return nullptr;
        }
        fresh->texture = Texture2D::createWithPixels(std::vector<uint8_t>(size_t(fresh->side) * fresh->side * 4, 0),
                                                     fresh->side, fresh->side, true);
        pages.push_back(std::move(fresh));
        page = pages.back().get();
    }
    const int x0 = page->cursorX + kPadding, y0 = page->shelfY + kPadding;
    std::vector<uint8_t> block(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bmp.buffer + static_cast<ptrdiff_t>(y) * bmp.pitch;
        uint8_t* dst = &block[size_t(y) * w * 4];
        for (int x = 0; x < w; ++x, dst += 4) dst[0] = dst[1] = dst[2] = dst[3] = src[x];
    }
    page->texture->updatePixels(x0, y0, w, h, block.data());
    page->cursorX += needW;
    page->shelfHeight = std::max(page->shelfHeight, needH);

    const float side = static_cast<float>(page->side);
    glyph.page = static_cast<int>(pages.size()) - 1;
    glyph.u0 = x0 / side;
    glyph.v0 = y0 / side;
    glyph.u1 = (x0 + w) / side;
    glyph.v1 = (y0 + h) / side;
    const float ppp = _pointsPerPixel;
    glyph.box = Rect(face->glyph->bitmap_left * ppp, (face->glyph->bitmap_top - h) * ppp, w * ppp, h * ppp);
    return &(_atlasGlyphs[c] = glyph);
}

RefPtr<Texture2D> FontFreeType::getPageTexture(int index) {
    if (index < 0 || index >= static_cast<int>(_atlas->pages.size())) return nullptr;
    return _atlas->pages[index]->texture;
}

}  // namespace kivo

/*
 * Turns the text of a font description into lookup tables, loads its page pictures and answers
 * size questions about single characters and pairs. parseBMFont cuts the text into lines,
 * splitLine cuts each line into a tag and fields, and the tag decides which part of BMFontData is
 * filled. BMFont::create runs that parser, loads the pages, sets the pixel-to-point factor and
 * drops unusable glyphs before the font enters a cache keyed by full path. The lookups afterwards
 * only read those tables.
 */
#include "kivo/render/BMFont.h"

#include <charconv>
#include <unordered_map>

#include "kivo/io/FileUtils.h"
#include "kivo/render/TextureCache.h"

namespace kivo {

namespace {

// Splits `key=value key="quoted value"` pairs; the first word is the tag.
struct Line {
    // These views point into the text being parsed, so a Line must not outlive it; parseBMFont
    // copies the names it keeps into strings.
    std::string_view tag;
    std::vector<std::pair<std::string_view, std::string_view>> fields;

    // The first field of a repeated key wins. A missing key and an empty value both give an empty
    // view; has tells them apart.
    std::string_view get(std::string_view key) const {
        for (const auto& [k, v] : fields)
            if (k == key) return v;
        return {};
    }
    bool has(std::string_view key) const {
        for (const auto& f : fields)
            if (f.first == key) return true;
        return false;
    }
    // Numbers out of range or not numbers at all: false.
    bool getInt(std::string_view key, int& out, int min, int max) const {
        std::string_view v = get(key);
        if (v.empty()) return false;
        // Text after the digits is accepted, so "12px" gives 12, while "+12" fails. `out` is
        // written only on success, so the caller's default survives a bad field.
        long long n = 0;
        auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec != std::errc() || ptr == v.data() || n < min || n > max) return false;
        out = static_cast<int>(n);
        return true;
    }
};

// The carriage return counts as a blank so that lines ending in CR LF leave none in their last
// unquoted value.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line `info face="My Font" size=32` gives the tag info and the fields face = My Font and size
// = 32. Quotes let a value hold blanks; there is no escape for a quote inside, and an unclosed one
// runs to the end of the line.
Line splitLine(std::string_view s) {
    Line line;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && isBlank(s[i])) ++i;
    };
    skipBlanks();
    size_t start = i;
    while (i < s.size() && !isBlank(s[i])) ++i;
    line.tag = s.substr(start, i - start);
    while (true) {
        skipBlanks();
        if (i >= s.size()) break;
        size_t keyStart = i;
        while (i < s.size() && s[i] != '=' && !isBlank(s[i])) ++i;
        std::string_view key = s.substr(keyStart, i - keyStart);
        if (i >= s.size() || s[i] != '=') continue;  // a bare word: ignored
        ++i;
        std::string_view value;
        if (i < s.size() && s[i] == '"') {
            size_t valueStart = ++i;
            while (i < s.size() && s[i] != '"') ++i;
            value = s.substr(valueStart, i - valueStart);
            if (i < s.size()) ++i;
        } else {
            size_t valueStart = i;
            while (i < s.size() && !isBlank(s[i])) ++i;
            value = s.substr(valueStart, i - valueStart);
        }
        line.fields.emplace_back(key, value);
    }
    return line;
}

constexpr int kMaxCodepoint = 0x10FFFF;
constexpr int kMaxOffset = 4096;

std::unordered_map<std::string, RefPtr<BMFont>>& fontCache() {
    static std::unordered_map<std::string, RefPtr<BMFont>> cache;
    return cache;
}

}  // namespace

bool parseBMFont(std::string_view text, BMFontData& out) {
    out = BMFontData{};
    bool haveCommon = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        Line line = splitLine(text.substr(pos, end - pos));
        // Steps over the newline. For a last line without one this is text.size() + 1, which ends
        // the loop.
        pos = end + 1;

        if (line.tag == "info") {
            out.face = std::string(line.get("face"));
            line.getInt("size", out.size, -10000, 10000);
        } else if (line.tag == "common") {
            if (!line.getInt("lineHeight", out.lineHeight, 0, kBMFontMaxCoordinate) ||
                !line.getInt("base", out.base, -kBMFontMaxCoordinate, kBMFontMaxCoordinate))
                continue;
            line.getInt("scaleW", out.scaleW, 0, kBMFontMaxCoordinate);
            line.getInt("scaleH", out.scaleH, 0, kBMFontMaxCoordinate);
            haveCommon = true;
        } else if (line.tag == "page") {
            int id = 0;
            std::string_view file = line.get("file");
            if (!line.getInt("id", id, 0, kBMFontMaxPages - 1) || file.empty()) continue;
            out.pages[id] = std::string(file);
        } else if (line.tag == "char") {
            int id = 0;
            BMFontGlyph g;
            if (!line.getInt("id", id, 0, kMaxCodepoint)) continue;
            // The glyph stays local until all checks pass, so a refused line leaves the table as
            // it was. An optional field that is present but empty, such as `xoffset=`, refuses the
            // glyph too: has finds it and getInt fails.
            bool ok = line.getInt("x", g.x, 0, kBMFontMaxCoordinate) &&
                      line.getInt("y", g.y, 0, kBMFontMaxCoordinate) &&
                      line.getInt("width", g.width, 0, kBMFontMaxCoordinate) &&
                      line.getInt("height", g.height, 0, kBMFontMaxCoordinate) &&
                      line.getInt("xadvance", g.xadvance, -kMaxOffset, kMaxOffset);
            // Offsets and the page are optional (0) but must be sane when present.
            if (line.has("xoffset")) ok = ok && line.getInt("xoffset", g.xoffset, -kMaxOffset, kMaxOffset);
            if (line.has("yoffset")) ok = ok && line.getInt("yoffset", g.yoffset, -kMaxOffset, kMaxOffset);
            if (line.has("page")) ok = ok && line.getInt("page", g.page, 0, kBMFontMaxPages - 1);
            if (!ok) continue;
            out.glyphs[static_cast<char32_t>(id)] = g;
        } else if (line.tag == "kerning") {
            int first = 0, second = 0, amount = 0;
            if (!line.getInt("first", first, 0, kMaxCodepoint) || !line.getInt("second", second, 0, kMaxCodepoint) ||
                !line.getInt("amount", amount, -kMaxOffset, kMaxOffset))
                continue;
            // The casts come before the shift because shifting a 32-bit int by 32 is undefined.
            // Order counts: 65 then 86 gives 65 × 2^32 + 86, a different key from 86 then 65.
            // BMFont::kerning must build its key the same way.
            out.kernings[(uint64_t(first) << 32) | uint64_t(second)] = amount;
        }
    }
    if (!haveCommon || out.pages.empty() || out.glyphs.empty()) {
        out = BMFontData{};
        return false;
    }
    return true;
}

RefPtr<BMFont> BMFont::create(const std::string& fntFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fntFile);
    if (fullPath.empty()) return nullptr;
    auto& cache = fontCache();
    // Only finished fonts are stored, so a load that failed is tried again on the next call.
    if (auto it = cache.find(fullPath); it != cache.end()) return it->second;

    RefPtr<BMFont> font(new BMFont());
    if (!parseBMFont(files->getStringFromFile(fullPath), font->_data)) return nullptr;
    // Page names are relative to the font file: "fonts/a.fnt" gives "fonts/". Without a slash,
    // npos + 1 wraps to 0 and the folder is empty.
    const std::string folder = fullPath.substr(0, fullPath.find_last_of('/') + 1);
    for (const auto& [id, file] : font->_data.pages) {
        RefPtr<Texture2D> texture = TextureCache::getInstance()->addImage(folder + file);
        if (!texture) return nullptr;
        font->_pages[id] = texture;
    }
    // The parser refuses a font without pages, so begin() is valid here. The first page's scale
    // serves for all pages: at scale 2 the factor is 0.5, and a line height of 64 pixels becomes
    // 32 points.
    float scale = font->_pages.begin()->second->getContentScale();
    font->_pointsPerPixel = scale > 0 ? 1.0f / scale : 1.0f;

    // Glyphs pointing at a missing page or outside their picture are dropped here, once.
    for (auto it = font->_data.glyphs.begin(); it != font->_data.glyphs.end();) {
        const BMFontGlyph& g = it->second;
        auto page = font->_pages.find(g.page);
        // A glyph may end exactly on the page's edge. The sums cannot overflow, as the parser caps
        // each term at kBMFontMaxCoordinate.
        bool inside = page != font->_pages.end() && g.x + g.width <= page->second->getPixelsWide() &&
                      g.y + g.height <= page->second->getPixelsHigh();
        it = inside ? std::next(it) : font->_data.glyphs.erase(it);
    }
    cache[fullPath] = font;
    return font;
}

// Drops only the cache's own references; a font still held elsewhere lives on, and the next create
// for its path loads a separate one.
void BMFont::purgeCache() { fontCache().clear(); }

const BMFontGlyph* BMFont::findGlyph(char32_t c) const {
    auto it = _data.glyphs.find(c);
    return it == _data.glyphs.end() ? nullptr : &it->second;
}

Texture2D* BMFont::getPageTexture(int page) const {
    auto it = _pages.find(page);
    return it == _pages.end() ? nullptr : it->second.get();
}

// The font's own glyph comes first, even for blanks. Without one, a line height of 40 pixels at
// factor 0.5 makes a space or tab 5 points wide and the ideographic space (0x3000) 20; other
// missing characters take no width.
float BMFont::advance(char32_t c) const {
    const BMFontGlyph* g = findGlyph(c);
    if (g) return g->xadvance * _pointsPerPixel;
    // A font without a space still needs one to separate words.
    if (c == U' ' || c == U'\t') return _data.lineHeight * 0.25f * _pointsPerPixel;
    if (c == 0x3000) return _data.lineHeight * _pointsPerPixel;
    return 0;
}

float BMFont::kerning(char32_t left, char32_t right) const {
    if (_data.kernings.empty()) return 0;
    auto it = _data.kernings.find((uint64_t(left) << 32) | uint64_t(right));
    return it == _data.kernings.end() ? 0 : it->second * _pointsPerPixel;
}

}  // namespace kivo

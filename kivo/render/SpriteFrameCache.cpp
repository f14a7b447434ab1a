/*
 * Reads sprite sheet dictionaries and keeps their frames by name for the whole process. Loading
 * resolves the plist to a full path, gets the texture, lets parseSpriteSheet turn any of the
 * formats into one neutral list in pixels, and addFrames then converts that to SpriteFrame objects
 * in points. Three maps must agree: frames by name, aliases that point to frame names, and for
 * each loaded sheet the names it brought. The sheet map decides whether a load is skipped, so code
 * that drops frames has to consider it too.
 */
#include "kivo/render/SpriteFrameCache.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "kivo/io/FileUtils.h"
#include "kivo/render/TextureCache.h"

namespace kivo {

namespace {

// The slot is built on first use. destroyInstance empties it and the next getInstance fills it
// again, so pointers to the cache must not be kept across a destroy.
std::unique_ptr<SpriteFrameCache>& sharedSlot() {
    static std::unique_ptr<SpriteFrameCache> instance;
    return instance;
}

// The numbers of a brace expression, in order, at most `count`.
int readNumbers(const std::string& text, float* out, int count) {
    // Scans for anything that can start a number and skips all else, so braces, commas and spaces
    // need no grammar. "{{1,2},{3,4}}" gives 1, 2, 3, 4; "{5}" read for two numbers gives 5, 0.
    int found = 0;
    const char* p = text.c_str();
    while (*p && found < count) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            double v = std::strtod(p, &end);
            // A lone sign or dot starts no number, and strtod then consumes nothing. Stepping over
            // it by hand keeps the loop from standing still.
            if (end == p) {
                ++p;
                continue;
            }
            out[found++] = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
            p = end;
        } else {
            ++p;
        }
    }
    for (int i = found; i < count; ++i) out[i] = 0;
    return found;
}

// A missing key and a value that is not finite both read as 0, so callers need no separate check.
float number(const ValueMap& m, const char* key) {
    auto it = m.find(key);
    if (it == m.end()) return 0;
    double v = it->second.asDouble();
    return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

std::string text(const ValueMap& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? std::string() : it->second.asString();
}

bool flag(const ValueMap& m, const char* key) {
    auto it = m.find(key);
    return it != m.end() && it->second.asBool();
}

// Sheets are at most a few thousand pixels; anything beyond is damage.
bool saneRect(const Rect& r) {
    constexpr float kMax = 16384;
    // Written as conditions that must hold, so a NaN would fail them too. Zero sizes pass; a width
    // of -1 or 20000 does not.
    return r.origin.x >= 0 && r.origin.y >= 0 && r.size.width >= 0 && r.size.height >= 0 && r.origin.x <= kMax &&
           r.origin.y <= kMax && r.size.width <= kMax && r.size.height <= kMax;
}

// The sheet's "pixelFormat"; RGBA8888 when it names none or one we do not know.
PixelFormat pixelFormatOf(const ValueMap& plist) {
    // The lookup's result is not checked, so this starting value is what remains when there is no
    // metadata map.
    PixelFormat format = PixelFormat::RGBA8888;
    if (auto meta = plist.find("metadata"); meta != plist.end() && meta->second.getType() == Value::Type::MAP)
        pixelFormatFromName(text(meta->second.asValueMap(), "pixelFormat"), &format);
    return format;
}
}  // namespace

Rect rectFromString(const std::string& s) {
    float v[4];
    readNumbers(s, v, 4);
    return Rect(v[0], v[1], v[2], v[3]);
}

Vec2 pointFromString(const std::string& s) {
    float v[2];
    readNumbers(s, v, 2);
    return Vec2(v[0], v[1]);
}

Size sizeFromString(const std::string& s) {
    float v[2];
    readNumbers(s, v, 2);
    return Size(v[0], v[1]);
}

bool parseSpriteSheet(const ValueMap& plist, SpriteSheetData& out) {
    // Cleared first, so a false return never leaves frames from an earlier parse in the caller's
    // struct.
    out = SpriteSheetData{};
    auto framesIt = plist.find("frames");
    if (framesIt == plist.end() || framesIt->second.getType() != Value::Type::MAP) return false;
    if (auto meta = plist.find("metadata"); meta != plist.end() && meta->second.getType() == Value::Type::MAP) {
        const ValueMap& m = meta->second.asValueMap();
        // Compared as a number first: a huge value has no int to become.
        const float format = number(m, "format");
        // A missing "format" reads as 0 and selects the numeric layout, as does a sheet without a
        // metadata map. Fractions are cut off afterwards: 2.7 is read as format 2, while 3.5 is
        // refused here.
        if (!(format >= 0 && format <= 3)) return false;
        out.format = static_cast<int>(format);
        out.textureFileName = text(m, "textureFileName");
        if (out.textureFileName.empty()) out.textureFileName = text(m, "realTextureFileName");
        out.pixelFormat = pixelFormatOf(plist);
    }
    for (const auto& [name, value] : framesIt->second.asValueMap()) {
        // A damaged entry costs only itself; the rest of the sheet still loads.
        if (value.getType() != Value::Type::MAP) continue;
        const ValueMap& f = value.asValueMap();
        SpriteSheetFrame frame;
        frame.name = name;
        switch (out.format) {
            case 0:
                frame.rect = Rect(number(f, "x"), number(f, "y"), number(f, "width"), number(f, "height"));
                frame.offset = Vec2(number(f, "offsetX"), number(f, "offsetY"));
                // The sign is dropped, so an originalWidth of -64 counts as 64.
                frame.sourceSize = Size(std::abs(number(f, "originalWidth")), std::abs(number(f, "originalHeight")));
                break;
            case 1:
            case 2:
                frame.rect = rectFromString(text(f, "frame"));
                // Only format 2 honours the flag; in format 1 a "rotated" key is ignored.
                frame.rotated = out.format == 2 && flag(f, "rotated");
                frame.offset = pointFromString(text(f, "offset"));
                frame.sourceSize = sizeFromString(text(f, "sourceSize"));
                break;
            case 3: {
                Size size = sizeFromString(text(f, "spriteSize"));
                Rect textureRect = rectFromString(text(f, "textureRect"));
                // The position comes from textureRect but the size preferably from spriteSize.
                // With textureRect {{10,20},{30,40}} and spriteSize {28,38} the frame is 28 by 38
                // at (10,20); without spriteSize it is 30 by 40.
                frame.rect = Rect(textureRect.origin, size.width > 0 ? size : textureRect.size);
                frame.rotated = flag(f, "textureRotated");
                frame.offset = pointFromString(text(f, "spriteOffset"));
                frame.sourceSize = sizeFromString(text(f, "spriteSourceSize"));
                if (auto a = f.find("aliases"); a != f.end()) {
                    for (const Value& alias : a->second.asValueVector())
                        if (alias.getType() == Value::Type::STRING) frame.aliases.push_back(alias.asString());
                }
                break;
            }
        }
        if (!saneRect(frame.rect)) continue;
        // Untrimmed frames may leave out their source size.
        if (frame.sourceSize.width <= 0 || frame.sourceSize.height <= 0) frame.sourceSize = frame.rect.size;
        out.frames.push_back(std::move(frame));
    }
    return true;
}

SpriteFrameCache* SpriteFrameCache::getInstance() {
    auto& slot = sharedSlot();
    // The constructor is private, so the object is made with new inside this member;
    // std::make_unique could not reach it.
    if (!slot) slot.reset(new SpriteFrameCache());
    return slot.get();
}

void SpriteFrameCache::destroyInstance() { sharedSlot().reset(); }

// The resolved path is the key of _sheets. Loading, asking and removing all go through here, so
// different spellings that resolve to one file mean the same sheet.
std::string SpriteFrameCache::resolvePlist(const std::string& plist) const {
    return FileUtils::getInstance()->fullPathForFilename(plist);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    const std::string full = resolvePlist(plist);
    if (full.empty()) return false;
    // A sheet already loaded counts as success and touches neither the plist nor the texture.
    if (_sheets.count(full)) return true;
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(full);
    std::string textureFile;
    if (auto meta = dict.find("metadata"); meta != dict.end()) {
        const ValueMap& m = meta->second.asValueMap();
        textureFile = text(m, "textureFileName");
        if (textureFile.empty()) textureFile = text(m, "realTextureFileName");
    }
    // Keeps the trailing slash. Without any slash, find_last_of gives npos, npos + 1 wraps to 0
    // and the folder is empty.
    const std::string folder = full.substr(0, full.find_last_of('/') + 1);
    if (textureFile.empty()) {
        size_t dot = full.find_last_of('.');
        // The last dot counts as an extension only when it lies in the file name.
        // "/res/menu.plist" gives "/res/menu.png", while "/res.v2/menu" keeps its folder's dot and
        // gives "/res.v2/menu.png".
        textureFile = (dot == std::string::npos || dot < folder.size() ? full : full.substr(0, dot)) + ".png";
    } else {
        textureFile = folder + textureFile;
    }
    RefPtr<Texture2D> texture = TextureCache::getInstance()->addImage(textureFile, pixelFormatOf(dict));
    if (!texture) return false;
    return addFrames(full, dict, texture);
}

// Here textureFile goes to the texture cache as given: it is not joined to the plist's folder, and
// the texture named in the metadata is not used.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    const std::string full = resolvePlist(plist);
    if (full.empty()) return false;
    if (_sheets.count(full)) return true;
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(full);
    RefPtr<Texture2D> texture = TextureCache::getInstance()->addImage(textureFile, pixelFormatOf(dict));
    if (!texture) return false;
    return addFrames(full, dict, texture);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    const std::string full = resolvePlist(plist);
    if (full.empty() || !texture) return false;
    // For a sheet already loaded the given texture is ignored, and its frames keep the one they
    // were made with.
    if (_sheets.count(full)) return true;
    return addFrames(full, FileUtils::getInstance()->getValueMapFromFile(full), texture);
}

bool SpriteFrameCache::addFrames(const std::string& plistFullPath, const ValueMap& dict, Texture2D* texture) {
    SpriteSheetData sheet;
    if (!parseSpriteSheet(dict, sheet) || sheet.frames.empty()) return false;
    const float scale = texture->getContentScale() > 0 ? texture->getContentScale() : 1.0f;
    // The sheet is entered only after parsing succeeded, so a failed load leaves no trace and can
    // be tried again.
    std::vector<std::string>& names = _sheets[plistFullPath];
    for (const SpriteSheetFrame& f : sheet.frames) {
        // Pixels to points: at a content scale of 2, a rect at (20,40) of 100 by 60 becomes
        // (10,20) of 50 by 30. Offset and source size must be divided by the same scale or trimmed
        // frames would shift.
        Rect rect(f.rect.origin / scale, f.rect.size / scale);
        RefPtr<SpriteFrame> frame =
            SpriteFrame::create(texture, rect, f.rotated, f.offset / scale, f.sourceSize / scale);
        if (!frame) continue;
        // A name that is already present is replaced, so the sheet loaded last wins. Whoever holds
        // the old frame keeps it.
        _frames[f.name] = frame;
        names.push_back(f.name);
        for (const std::string& alias : f.aliases) _aliases[alias] = f.name;
    }
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    const std::string full = resolvePlist(plist);
    return !full.empty() && _sheets.count(full) > 0;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame) _frames[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    // Real names win over aliases. An alias may outlive its frame, so its target is looked up
    // again and gives null when gone. The returned pointer is borrowed; a caller that keeps it
    // needs its own reference.
    if (auto it = _frames.find(name); it != _frames.end()) return it->second.get();
    if (auto alias = _aliases.find(name); alias != _aliases.end()) {
        if (auto it = _frames.find(alias->second); it != _frames.end()) return it->second.get();
    }
    return nullptr;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    // Given an alias, this removes the frame behind it, which also ends every other name for that
    // frame.
    if (_frames.erase(name) == 0) {
        if (auto alias = _aliases.find(name); alias != _aliases.end()) _frames.erase(alias->second);
    }
    _aliases.erase(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    const std::string full = resolvePlist(plist);
    auto it = _sheets.find(full);
    if (it == _sheets.end()) return;
    for (const std::string& name : it->second) _frames.erase(name);
    _sheets.erase(it);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = _frames.begin(); it != _frames.end();) {
        // A count of 1 means that the cache's own RefPtr is the last holder.
        it = it->second->getReferenceCount() == 1 ? _frames.erase(it) : std::next(it);
    }
    // A sheet that lost a frame counts as not loaded, so loading it again brings the frame back.
    for (auto it = _sheets.begin(); it != _sheets.end();) {
        // Must run after the loop above, since it looks for names that loop erased. If a sheet
        // brought a and b and only b was dropped, the whole sheet is forgotten here, though a
        // stays in _frames.
        bool whole = true;
        for (const std::string& name : it->second) whole = whole && _frames.count(name);
        it = whole ? std::next(it) : _sheets.erase(it);
    }
}

void SpriteFrameCache::removeSpriteFrames() {
    _frames.clear();
    _aliases.clear();
    _sheets.clear();
}

}  // namespace kivo

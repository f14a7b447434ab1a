// SpriteFrameCache: the frames of sprite sheets, by name.
//
// Sheets are property lists in the usual format: "frames" maps each picture's name to its
// place in the sheet, "metadata" names the texture. Formats 0 to 3 are read:
//   0    x, y, width, height, offsetX, offsetY, originalWidth, originalHeight (numbers)
//   1, 2 frame "{{x,y},{w,h}}", offset "{x,y}", rotated, sourceColorRect, sourceSize "{w,h}"
//   3    textureRect, spriteOffset, textureRotated, spriteSourceSize, aliases
// The sheet is in pixels of its texture; frames are kept in points (divided by the texture's
// content scale factor), so a "2x" sheet gives the same point sizes as its "1x" twin. The
// texture file is relative to the plist's folder (its own name with ".png" when the metadata
// names none), loaded in the metadata's "pixelFormat". Damaged sheets load the frames that make
// sense and skip the rest.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "kivo/base/Geometry.h"
#include "kivo/base/Value.h"
#include "kivo/io/Image.h"
#include "kivo/scene/SpriteFrame.h"

namespace kivo {

struct SpriteSheetFrame {
    std::string name;
    Rect rect;  // pixels, as shown (unrotated width and height)
    bool rotated = false;
    Vec2 offset;
    Size sourceSize;
    std::vector<std::string> aliases;
};

struct SpriteSheetData {
    int format = 0;
    std::string textureFileName;
    // metadata "pixelFormat" ("RGBA8888", "RGB565", "RGBA4444"); RGBA8888 when absent or unknown.
    PixelFormat pixelFormat = PixelFormat::RGBA8888;
    std::vector<SpriteSheetFrame> frames;
};

// False when the dictionary is not a sprite sheet (no "frames" map, unknown format).
bool parseSpriteSheet(const ValueMap& plist, SpriteSheetData& out);
// "{{1,2},{3,4}}", "{1,2}": the numbers in order; missing or malformed numbers read as 0.
Rect rectFromString(const std::string& text);
Vec2 pointFromString(const std::string& text);
Size sizeFromString(const std::string& text);

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    // Loads a sheet once; false when the plist or its texture is missing or no frame loaded.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null when no loaded sheet has the name.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    // Drops frames that nothing outside the cache holds (then TextureCache::removeUnusedTextures
    // can let their textures go).
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();

private:
    SpriteFrameCache() = default;
    bool addFrames(const std::string& plistFullPath, const ValueMap& dict, Texture2D* texture);
    std::string resolvePlist(const std::string& plist) const;

    std::unordered_map<std::string, RefPtr<SpriteFrame>> _frames;
    std::unordered_map<std::string, std::string> _aliases;
    // Loaded sheet (full path) -> its frame names.
    std::unordered_map<std::string, std::vector<std::string>> _sheets;
};

}  // namespace kivo

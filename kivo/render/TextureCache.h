// TextureCache: pictures loaded once and shared by key.
//
// Files are keyed by their resolved full path, so "a.png" and the same file through another
// search path are one texture. PNG pixels are premultiplied by alpha on load (the renderer's
// blend convention). A picture loaded from a file gives its pixels up once the renderer has
// them (at once when the Director's renderer uploads nothing) and decodes them again when a
// new GL context needs them; pictures added from an Image keep theirs. The shared cache serves the scenes; other owners (the promotion client)
// keep an instance of their own, so dropping one never drops the other's pictures.
#pragma once

#include <string>
#include <unordered_map>

#include "kivo/base/Ref.h"
#include "kivo/render/Texture2D.h"

namespace kivo {

class Image;

class TextureCache {
public:
    static TextureCache* getInstance();
    static void destroyInstance();

    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Null when the file is missing or not a readable PNG. `format` applies when the file is
    // loaded now; a picture already loaded stays as it is.
    RefPtr<Texture2D> addImage(const std::string& path, PixelFormat format = PixelFormat::RGBA8888);
    // Under `key`; an existing texture of that key is returned as it is. Null for an empty image.
    RefPtr<Texture2D> addImage(Image* image, const std::string& key);
    // By key or by the file it was loaded from.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    // Drops textures that nothing outside the cache holds any more.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t getTextureCount() const { return _textures.size(); }
    // Pictures loaded from now on keep their pixels in memory (for callers that read them).
    void setKeepsPixels(bool keep) { _keepsPixels = keep; }

private:
    std::unordered_map<std::string, RefPtr<Texture2D>> _textures;
    bool _keepsPixels = false;
};

}  // namespace kivo

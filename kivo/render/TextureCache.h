// TextureCache: pictures loaded once and shared by key.
//
// Files are keyed by their resolved full path, so "a.png" and the same file through another
// search path are one texture. PNG pixels are premultiplied by alpha on load (the renderer's
// blend convention). A picture loaded from a file gives its pixels up once the renderer has
// them (at once when the Director's renderer uploads nothing) and decodes them again when a
// new GL context needs them; pictures added from an Image keep theirs.
//
// A folder of pictures may hold "pixelformats.plist": a dictionary from a picture's file name
// to the pixel format it is kept in ("RGB565", "RGBA4444"); pictures it does not name, and
// folders without one, stay RGBA8888. The shared cache serves the scenes; other owners (the promotion client)
// keep an instance of their own, so dropping one never drops the other's pictures.
//
// prefetchImages() has files decoded ahead on worker threads (ImagePrefetcher), packed in their
// folder's pixel format; addImage takes a picture decoded ahead instead of decoding it, with the
// same result either way.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kivo/base/Ref.h"
#include "kivo/render/ImagePrefetcher.h"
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

    // Null when the file is missing or not a readable PNG. `format` (else the one its folder's
    // pixelformats.plist names) applies when the file is loaded now; a picture already loaded
    // stays as it is.
    RefPtr<Texture2D> addImage(const std::string& path, std::optional<PixelFormat> format = std::nullopt);
    // Names as addImage takes them: the pictures the next scene loads, decoded on the workers
    // while this one runs. Files already loaded are kept through removeUnusedTextures until the
    // next request, missing ones skipped. Replaces the last request: what it decoded and this
    // one does not name is dropped.
    void prefetchImages(const std::vector<std::string>& paths, DecodePace pace = DecodePace::background);
    // Keeps of the last prefetchImages only what `paths` names (as addImage takes them): the
    // pictures it decoded for the other scenes it was made for go now, and nothing new is
    // queued. For the scene about to be built, once it is known which of the next ones it is.
    void narrowPrefetch(const std::vector<std::string>& paths);
    // Pictures that arrived in memory (PNG bytes under a key, the promotion's), decoded on the
    // workers as RGBA8888; addDecodedImage takes each once it is done. Replaces the last
    // request as prefetchImages does.
    using ImageData = std::pair<std::string, std::shared_ptr<const std::vector<uint8_t>>>;
    void prefetchImageData(const std::vector<ImageData>& pictures, DecodePace pace = DecodePace::background);
    // The texture of a picture prefetchImageData asked for, added under its key, once the
    // workers are done with it; never waits. `*done` is false while it still decodes; a picture
    // that could not be decoded is done and null.
    RefPtr<Texture2D> addDecodedImage(const std::string& key, bool* done);
    // Under `key`; an existing texture of that key is returned as it is. Null for an empty image.
    RefPtr<Texture2D> addImage(Image* image, const std::string& key);
    // By key or by the file it was loaded from.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    // Drops textures that nothing outside the cache holds any more (a renderer's hold on what
    // it drew is no use), but for those the last prefetchImages named: the next scene is about
    // to load them again. The Director's renderer deletes their GPU copies at once.
    void removeUnusedTextures();
    // Also drops every picture decoded ahead and joins the workers.
    void removeAllTextures();
    size_t getTextureCount() const { return _textures.size(); }
    // Pictures loaded from now on keep their pixels in memory (for callers that read them).
    void setKeepsPixels(bool keep) { _keepsPixels = keep; }
    // The keys of the textures held, in no order (tests: which files a scene loaded).
    std::vector<std::string> getTextureKeys() const;
    // Pictures asked for by prefetchImages and not loaded yet.
    size_t getPrefetchPendingCount() const { return _prefetcher.getPendingCount(); }
    // Blocks until the workers have decoded everything asked for (tests and benchmarks).
    void waitForPrefetch() { _prefetcher.waitUntilIdle(); }

private:
    PixelFormat formatFromFolder(const std::string& fullPath);
    // The texture of a file: from the picture decoded ahead if there is one, else decoded now.
    RefPtr<Texture2D> textureAheadOrFromFile(const std::string& fullPath, PixelFormat format);

    std::unordered_map<std::string, RefPtr<Texture2D>> _textures;
    // Folder (ending in "/") -> its pixelformats.plist, read once; empty when it has none.
    std::unordered_map<std::string, std::unordered_map<std::string, PixelFormat>> _folderFormats;
    // The full paths the last prefetchImages named.
    std::unordered_set<std::string> _announced;
    bool _keepsPixels = false;
    // Declared last, so it is stopped and joined first when the cache goes.
    ImagePrefetcher _prefetcher;
};

}  // namespace kivo

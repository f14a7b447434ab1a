/*
 * Keeps one texture per key in a map and hands out shared references to it. Loading a file
 * resolves the name to its full path, looks in the map, and only then takes the picture decoded
 * ahead or decodes the file. Pictures from memory go in under the caller's key as it stands. The
 * prefetch calls also fill a set of announced paths, which the sweep of unused textures spares, so
 * a scene's files should be announced before that sweep runs.
 */
#include "kivo/render/TextureCache.h"

#include <memory>

#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Image.h"
#include "kivo/render/Renderer.h"

namespace kivo {

namespace {
// Held in a pointer rather than as a plain static, so destroyInstance can empty the slot and a
// later getInstance builds a fresh cache.
std::unique_ptr<TextureCache>& sharedSlot() {
    static std::unique_ptr<TextureCache> instance;
    return instance;
}

RefPtr<Texture2D> textureFromImage(Image& image) {
    if (image.getWidth() <= 0 || image.getHeight() <= 0) return nullptr;
    return Texture2D::createWithPixels(image.texturePixels(PixelFormat::RGBA8888), image.getWidth(), image.getHeight(),
                                       true);
}

// Without a renderer that uploads (headless runs), nothing would ever take the pixels.
bool pixelsWillBeUploaded() {
    Director* director = Director::peekInstance();
    return director && director->getRenderer() && director->getRenderer()->uploadsTextures();
}
}  // namespace

TextureCache* TextureCache::getInstance() {
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_unique<TextureCache>();
    return slot.get();
}

void TextureCache::destroyInstance() { sharedSlot().reset(); }

// A failed load leaves no entry behind, so the next call for the same name tries the file again.
RefPtr<Texture2D> TextureCache::addImage(const std::string& path, std::optional<PixelFormat> format) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) return nullptr;
    if (auto it = _textures.find(full); it != _textures.end()) return it->second;
    RefPtr<Texture2D> texture = textureAheadOrFromFile(full, format ? *format : formatFromFolder(full));
    if (!texture) return nullptr;
    // Must come before releasePixels, which leaves a picture's pixels alone once it is asked to
    // keep them.
    texture->setKeepsPixels(_keepsPixels);
    if (!pixelsWillBeUploaded()) texture->releasePixels();
    _textures[full] = texture;
    return texture;
}

// The key is looked up before the image is checked, so a null image still gets the texture already
// stored under that key.
RefPtr<Texture2D> TextureCache::addImage(Image* image, const std::string& key) {
    if (auto it = _textures.find(key); it != _textures.end()) return it->second;
    if (!image) return nullptr;
    RefPtr<Texture2D> texture = textureFromImage(*image);
    if (texture) _textures[key] = texture;
    return texture;
}

RefPtr<Texture2D> TextureCache::textureAheadOrFromFile(const std::string& fullPath, PixelFormat format) {
    std::optional<DecodedPicture> ahead = _prefetcher.take(fullPath);
    if (!ahead) return Texture2D::createWithFile(fullPath, format);
    // A failed decode is null either way.
    if (ahead->pixels.empty()) return nullptr;
    // For example, a picture its folder does not name is decoded ahead as RGBA8888; a caller
    // asking for RGBA4444 gets it repacked here without another read of the file. Had it been
    // packed as RGB565, its alpha would be gone, so the file is decoded again.
    if (ahead->format != format) {
        // Packed in its folder's format, while the caller (a sheet's metadata) names another:
        // RGBA8 still holds every bit, a 16-bit format does not.
        if (ahead->format != PixelFormat::RGBA8888) return Texture2D::createWithFile(fullPath, format);
        Image premultiplied;
        premultiplied.initWithRawData(std::move(ahead->pixels), ahead->width, ahead->height, true);
        ahead->pixels = premultiplied.takeTexturePixels(format);
    }
    // Passing the path along lets this texture give up its pixels and decode them again, just as
    // one from createWithFile does.
    return Texture2D::createWithFilePixels(std::move(ahead->pixels), ahead->width, ahead->height, format, fullPath);
}

// Splits "ui/icons/a.png" into the folder "ui/icons/" and the name "a.png", then looks the name up
// in that folder's table.
PixelFormat TextureCache::formatFromFolder(const std::string& fullPath) {
    const size_t slash = fullPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : fullPath.substr(0, slash + 1);
    // One call both finds and inserts. A folder without a manifest keeps an empty table, so the
    // disk is asked once per folder, and a manifest changed later goes unnoticed by this cache.
    auto [it, fresh] = _folderFormats.try_emplace(folder);
    if (fresh) {
        FileUtils* files = FileUtils::getInstance();
        const std::string manifest = folder + "pixelformats.plist";
        if (files->isFileExist(manifest)) {
            for (const auto& [name, value] : files->getValueMapFromFile(manifest)) {
                PixelFormat format = PixelFormat::RGBA8888;
                // An entry that is not a string, or names no known format, is skipped, which
                // leaves its picture at RGBA8888.
                if (value.getType() == Value::Type::STRING && pixelFormatFromName(value.asString(), &format))
                    it->second[name] = format;
            }
        }
    }
    auto named = it->second.find(fullPath.substr(folder.size()));
    return named == it->second.end() ? PixelFormat::RGBA8888 : named->second;
}

// The key is tried as given first, since pictures added from memory have keys that need not be
// paths. The pointer returned adds no reference: a caller that keeps it past a removal must hold
// its own.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    if (auto it = _textures.find(key); it != _textures.end()) return it->second.get();
    const std::string full = FileUtils::getInstance()->fullPathForFilename(key);
    if (full.empty()) return nullptr;
    auto it = _textures.find(full);
    return it == _textures.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (_textures.erase(key) > 0) return;
    const std::string full = FileUtils::getInstance()->fullPathForFilename(key);
    if (!full.empty()) _textures.erase(full);
}

// Walks the whole map because one texture may be stored under several keys.
void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = _textures.begin(); it != _textures.end();) {
        it = it->second.get() == texture ? _textures.erase(it) : std::next(it);
    }
}

// A count of 1 is the cache's own reference. With one renderer hold, a total of 2 gives 1 user and
// the texture goes; a sprite holding it as well makes 3 - 1 = 2, and it stays.
void TextureCache::removeUnusedTextures() {
    bool dropped = false;
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A renderer's hold is no use: it lets the picture go once the cache has.
        const bool unused = it->second->getUserCount() == 1 && !_announced.count(it->first);
        dropped = dropped || unused;
        it = unused ? _textures.erase(it) : std::next(it);
    }
    // Told only after the map has let go, since the renderer deletes a GPU copy once nobody else
    // holds its texture.
    Director* director = Director::peekInstance();
    if (dropped && director && director->getRenderer()) director->getRenderer()->releaseUnusedTextures();
}

void TextureCache::prefetchImages(const std::vector<std::string>& paths, DecodePace pace) {
    _announced.clear();
    std::vector<ImagePrefetcher::File> wanted;
    for (const std::string& path : paths) {
        std::string full = FileUtils::getInstance()->fullPathForFilename(path);
        if (full.empty()) continue;
        // Announced even when already loaded: the file needs no decoding then, but must still
        // survive removeUnusedTextures.
        _announced.insert(full);
        if (_textures.count(full)) continue;
        // Read before the next line moves the path away.
        const PixelFormat format = formatFromFolder(full);
        wanted.emplace_back(std::move(full), format);
    }
    // Sent even when the list is empty, because the request is what replaces the previous one.
    _prefetcher.request(wanted, pace);
}

void TextureCache::narrowPrefetch(const std::vector<std::string>& paths) {
    std::unordered_set<std::string> named;
    for (const std::string& path : paths) {
        std::string full = FileUtils::getInstance()->fullPathForFilename(path);
        if (!full.empty()) named.insert(std::move(full));
    }
    // Leaves the overlap of both lists: with a, b and c announced and b and d named, only b
    // remains, and d is not added.
    std::erase_if(_announced, [&named](const std::string& full) { return !named.count(full); });
    _prefetcher.narrow(named);
}

// Keys are used unresolved and the announced set is left alone, so files named by the last
// prefetchImages stay protected from the sweep.
void TextureCache::prefetchImageData(const std::vector<ImageData>& pictures, DecodePace pace) {
    std::vector<ImagePrefetcher::File> wanted;
    for (const auto& [key, bytes] : pictures) {
        if (!bytes || _textures.count(key)) continue;
        wanted.emplace_back(key, PixelFormat::RGBA8888, bytes);
    }
    _prefetcher.request(wanted, pace);
}

RefPtr<Texture2D> TextureCache::addDecodedImage(const std::string& key, bool* done) {
    *done = true;
    // Makes repeated calls harmless: once a picture has been added, the map answers and the
    // prefetcher is not asked again.
    if (auto it = _textures.find(key); it != _textures.end()) return it->second;
    std::optional<DecodedPicture> decoded = _prefetcher.takeIfDecoded(key);
    if (!decoded) {
        *done = false;
        return nullptr;
    }
    // No file to come back from: the pixels stay with the texture, as for a picture from an Image.
    RefPtr<Texture2D> texture =
        Texture2D::createWithPixels(std::move(decoded->pixels), decoded->width, decoded->height, true, decoded->format);
    // A picture that failed to decode gives no texture and is not stored, while done stays true so
    // the caller stops polling.
    if (texture) _textures[key] = texture;
    return texture;
}

// The folder tables are kept, so later loads do not read the manifests again.
void TextureCache::removeAllTextures() {
    _prefetcher.stop();
    _announced.clear();
    _textures.clear();
}

// A copy, so the caller may remove textures while walking the list.
std::vector<std::string> TextureCache::getTextureKeys() const {
    std::vector<std::string> keys;
    keys.reserve(_textures.size());
    for (const auto& entry : _textures) keys.push_back(entry.first);
    return keys;
}

}  // namespace kivo

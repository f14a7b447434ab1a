/*
 * Makes textures from raw pixels or image files and manages the copy of the pixels in main memory.
 * A texture that remembers its source file may drop that copy and decode it again on demand. Once
 * its pixels are edited the file no longer matches, so the link is cut and the copy stays. Each
 * accepted edit also raises the revision.
 */
#include "kivo/render/Texture2D.h"

#include <algorithm>

#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"

namespace kivo {

std::vector<uint8_t> Texture2D::decodeFile(const std::string& fullPath, PixelFormat format, int* wide, int* high) {
    std::vector<uint8_t> bytes = FileUtils::readFile(fullPath);
    // An unreadable file arrives as zero bytes and comes back as an empty vector, with wide and
    // high left untouched.
    return decodeData(bytes.data(), bytes.size(), format, wide, high);
}

std::vector<uint8_t> Texture2D::decodeData(const uint8_t* data, size_t size, PixelFormat format, int* wide, int* high) {
    Image image;
    if (size == 0 || !image.initWithImageData(data, size) || image.getWidth() <= 0 || image.getHeight() <= 0) return {};
    *wide = image.getWidth();
    *high = image.getHeight();
    return image.takeTexturePixels(format);
}

RefPtr<Texture2D> Texture2D::createWithPixels(std::vector<uint8_t> pixels, int pixelsWide, int pixelsHigh,
                                              bool premultipliedAlpha, PixelFormat format) {
    if (pixelsWide <= 0 || pixelsHigh <= 0) return nullptr;
    // The buffer must fit exactly: 2 by 2 pixels in RGBA8888 take 16 bytes, neither more nor less.
    if (pixels.size() != size_t(pixelsWide) * size_t(pixelsHigh) * bytesPerPixel(format)) return nullptr;
    RefPtr<Texture2D> texture(new Texture2D());
    texture->_pixels = std::move(pixels);
    texture->_pixelsWide = pixelsWide;
    texture->_pixelsHigh = pixelsHigh;
    texture->_format = format;
    texture->_premultipliedAlpha = premultipliedAlpha;
    float scale = Director::getInstance()->getContentScaleFactor();
    texture->_contentScale = scale > 0 ? scale : 1;
    return texture;
}

RefPtr<Texture2D> Texture2D::createWithFile(const std::string& fullPath, PixelFormat format) {
    int wide = 0, high = 0;
    std::vector<uint8_t> pixels = decodeFile(fullPath, format, &wide, &high);
    // A failed decode needs no check here: the sizes are still 0, and createWithPixels answers
    // those with null.
    return createWithFilePixels(std::move(pixels), wide, high, format, fullPath);
}

RefPtr<Texture2D> Texture2D::createWithFilePixels(std::vector<uint8_t> pixels, int pixelsWide, int pixelsHigh,
                                                  PixelFormat format, const std::string& fullPath) {
    RefPtr<Texture2D> texture = createWithPixels(std::move(pixels), pixelsWide, pixelsHigh, true, format);
    // Recording the path is what allows releasePixels to drop the pixels later.
    if (texture) texture->_sourceFile = fullPath;
    return texture;
}

void Texture2D::setPixels(std::vector<uint8_t> rgba8) {
    if (_format != PixelFormat::RGBA8888 || rgba8.size() != byteCount()) return;
    _pixels = std::move(rgba8);
    // Changed pixels are no longer the file's: they stay.
    _sourceFile.clear();
    ++_revision;
}

void Texture2D::updatePixels(int x, int y, int width, int height, const uint8_t* rgba8) {
    // Only part of the picture is written, so released pixels must be brought back first. That
    // needs _sourceFile, which is why it is cleared only at the end.
    if (_format != PixelFormat::RGBA8888 || !ensurePixels()) return;
    // A rectangle that sticks out is refused whole, not clipped.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > _pixelsWide || y + height > _pixelsHigh) return;
    const size_t row = size_t(width) * 4;
    for (int k = 0; k < height; ++k) {
        // Rows are packed four bytes per pixel. In a picture 10 wide, x 2 and y 3 start at byte (3
        // * 10 + 2) * 4 = 128.
        std::copy(rgba8 + k * row, rgba8 + (k + 1) * row, &_pixels[(size_t(y + k) * _pixelsWide + x) * 4]);
    }
    _sourceFile.clear();
    ++_revision;
}

void Texture2D::releasePixels() {
    // Without a source file this is the only copy, so it must stay.
    if (_sourceFile.empty() || _keepsPixels) return;
    _pixels.clear();
    // clear() alone keeps the capacity, so the memory would not be given back.
    _pixels.shrink_to_fit();
}

bool Texture2D::ensurePixels() {
    if (!_pixels.empty()) return true;
    if (_sourceFile.empty()) return false;
    int wide = 0, high = 0;
    std::vector<uint8_t> pixels = decodeFile(_sourceFile, _format, &wide, &high);
    // A file that changed size under us would no longer fit the frames cut from it.
    if (pixels.empty() || wide != _pixelsWide || high != _pixelsHigh) return false;
    // Assigned only after the checks, so a failed reload leaves the texture as it was and can be
    // tried again.
    _pixels = std::move(pixels);
    return true;
}

}  // namespace kivo

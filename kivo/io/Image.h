// Image: a decoded picture as 8-bit RGBA rows, top row first.
//
// PNG only, through libpng. Every colour type is expanded to RGBA8 (palette, grey, grey+alpha,
// 16-bit channels scaled down, tRNS turned into alpha, interlacing resolved). Pixels stay
// straight (not premultiplied) here; whoever makes a texture decides (TextureCache
// premultiplies, the classic convention of the blend functions the renderer uses).
//
// Pictures also arrive from the network, so decoding treats its input as hostile: libpng errors
// end in a clean false, and pictures above kMaxSide pixels a side or kMaxBytes of RGBA are
// refused before any pixel memory is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kivo/base/Ref.h"

namespace kivo {

// How a texture holds its pixels in memory and on the GPU. The 16-bit formats keep one
// native-endian uint16 per pixel, red in the top bits, as GL ES 2 uploads them
// (GL_UNSIGNED_SHORT_5_6_5, GL_UNSIGNED_SHORT_4_4_4_4): half the memory of RGBA8, for pictures
// that are opaque (RGB565) or flat colours with alpha (RGBA4444), where the coarser steps do
// not show.
enum class PixelFormat { RGBA8888, RGB565, RGBA4444 };

size_t bytesPerPixel(PixelFormat format);
// Sheet metadata's names: "RGBA8888", "RGB565", "RGBA4444". False for anything else.
bool pixelFormatFromName(const std::string& name, PixelFormat* format);

class Image : public Ref {
public:
    static constexpr int kMaxSide = 8192;
    static constexpr size_t kMaxBytes = size_t{64} << 20;

    Image() = default;

    bool initWithImageData(const uint8_t* data, size_t size);
    // A PNG's size from its header alone (the IHDR chunk that must come first), without
    // decoding anything: what a caller checks against its own limits before paying for a
    // decode. False when the bytes do not start as a PNG does.
    static bool readPNGSize(const uint8_t* data, size_t size, int* width, int* height);
    // Why the last initWithImageData failed (libpng's own message, or ours); "" after success.
    // libpng writes nothing to stderr.
    const std::string& getError() const { return _error; }
    // Resolved through FileUtils (search paths and the resolution folder).
    bool initWithImageFile(const std::string& path);
    // A file at its full path, no search: safe on any thread, as long as this Image is touched
    // by that thread alone meanwhile.
    bool initWithFullPath(const std::string& fullPath);
    // Takes `rgba` (width * height * 4 bytes) as it is; false when the size does not match.
    bool initWithRawData(std::vector<uint8_t> rgba, int width, int height, bool premultiplied = false);

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    const std::vector<uint8_t>& getData() const { return _data; }
    std::vector<uint8_t>& getData() { return _data; }
    // Whether any pixel is less than fully opaque.
    bool hasTransparency() const;
    bool isPremultipliedAlpha() const { return _premultiplied; }
    void premultiplyAlpha();
    // The pixels as a texture keeps them: premultiplied by alpha (whatever this image holds)
    // and packed into `format`, each channel rounded to its nearest step. RGB565 drops alpha.
    std::vector<uint8_t> texturePixels(PixelFormat format) const;
    // The same, converted where the pixels lie and handed over, so that a decoded picture is
    // never in memory twice; the image is empty afterwards.
    std::vector<uint8_t> takeTexturePixels(PixelFormat format);

    // PNG bytes (RGBA, or RGB when `withAlpha` is false); empty on failure.
    std::vector<uint8_t> encodePNG(bool withAlpha = true) const;
    // Written atomically through FileUtils; premultiplied pixels are un-premultiplied first.
    bool saveToFile(const std::string& fullPath, bool withAlpha = true) const;

private:
    std::vector<uint8_t> _data;
    int _width = 0;
    int _height = 0;
    bool _premultiplied = false;
    std::string _error;
};

}  // namespace kivo

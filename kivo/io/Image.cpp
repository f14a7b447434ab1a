#include "kivo/io/Image.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <utility>

#include "kivo/io/FileUtils.h"

namespace kivo {

namespace {

// Borrows the caller's bytes. offset stays at or below size, so size - offset cannot wrap.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Comparing with the remainder avoids the overflow that offset + length could have.
    // png_error() leaves through keepError(), so the text ends up in getError().
    if (length > reader->size - reader->offset) {
        png_error(png, "truncated");
        return;
    }
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

void writeToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Must be a real function: given null beside a custom writer, libpng falls back to its stdio flush
// and would treat the vector as a FILE.
void flushNothing(png_structp) {}

// libpng prints warnings to stderr by default; a damaged download is not worth a log line.
void ignoreWarning(png_structp, png_const_charp) {}

// True when every chunk, as its length field declares it, lies inside the file, up to IEND.
// libpng sizes some buffers from a chunk's declared length before it reads the chunk, so a
// single damaged length field would otherwise ask for up to 2 GB of a picture of a few bytes.
bool chunksFitInside(const uint8_t* data, size_t size) {
    size_t at = 8;  // after the signature
    while (size - at >= 12) {
        uint32_t length =
            uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | data[at + 3];
        if (length > size - at - 12) return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
        at += size_t{12} + length;
    }
    return false;
}

// libpng's errors become the reason the call failed (Image::getError) instead of a line on
// stderr; libpng requires that this never returns.
[[noreturn]] void keepError(png_structp png, png_const_charp message) {
    if (auto* error = static_cast<std::string*>(png_get_error_ptr(png))) *error = message ? message : "libpng error";
    png_longjmp(png, 1);
}

}  // namespace

bool Image::readPNGSize(const uint8_t* data, size_t size, int* width, int* height) {
    // Signature (8), then the IHDR chunk: length 13, type, width and height big-endian.
    if (!data || size < 24 || png_sig_cmp(data, 0, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    auto word = [data](size_t at) {
        return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | data[at + 3];
    };
    const uint32_t w = word(16), h = word(20);
    // PNG allows up to 2^31 - 1 a side; nothing of ours comes near.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool Image::initWithImageData(const uint8_t* data, size_t size) {
    _data.clear();
    _width = _height = 0;
    _premultiplied = false;
    _error.clear();
    auto refuse = [this](const char* why) {
        _error = why;
        return false;
    };
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return refuse("not a PNG");
    if (!chunksFitInside(data, size)) return refuse("truncated or damaged PNG");

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &_error, keepError, ignoreWarning);
    if (!png) return refuse("out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryReader reader{data, size, 0};
    // Everything the longjmp may skip over lives outside this frame's registers.
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // Text and other ancillary chunks: a few MB at most, so a hostile file cannot balloon.
    png_set_chunk_malloc_max(png, size_t{8} << 20);
    png_set_chunk_cache_max(png, 128);
    // A bad CRC in an ancillary chunk only drops that chunk; in a critical one it still fails.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || size_t{width} * height * 4 > kMaxBytes) {
        png_destroy_read_struct(&png, &info, nullptr);
        return refuse("picture too large");
    }

    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{width} * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return refuse("unsupported pixel layout");
    }

    pixels.resize(size_t{width} * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + size_t{y} * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    _data = std::move(pixels);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    return true;
}

bool Image::initWithImageFile(const std::string& path) {
    return initWithFullPath(FileUtils::getInstance()->fullPathForFilename(path));
}

bool Image::initWithFullPath(const std::string& fullPath) {
    std::vector<uint8_t> bytes = FileUtils::readFile(fullPath);
    // An empty read returns before initWithImageData() runs, so an earlier picture stays in place.
    return !bytes.empty() && initWithImageData(bytes.data(), bytes.size());
}

// A refusal leaves the current picture untouched. The sides are limited here, but kMaxBytes is not
// applied.
bool Image::initWithRawData(std::vector<uint8_t> rgba, int width, int height, bool premultiplied) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        rgba.size() != size_t(width) * size_t(height) * 4)
        return false;
    _data = std::move(rgba);
    _width = width;
    _height = height;
    _premultiplied = premultiplied;
    return true;
}

// Starts at the first alpha byte and steps a pixel at a time; an empty image counts as opaque.
bool Image::hasTransparency() const {
    for (size_t i = 3; i < _data.size(); i += 4)
        if (_data[i] != 255) return true;
    return false;
}

void Image::premultiplyAlpha() {
    // Multiplying twice would darken translucent pixels, so the flag makes a second call do
    // nothing.
    if (_premultiplied) return;
    for (size_t i = 0; i + 3 < _data.size(); i += 4) {
        unsigned a = _data[i + 3];
        // Adding 127 rounds to nearest: 150 at alpha 129 is 19350 / 255, about 75.9, and gives 76
        // where plain division gives 75.
        for (int c = 0; c < 3; ++c) _data[i + c] = static_cast<uint8_t>((_data[i + c] * a + 127) / 255);
    }
    _premultiplied = true;
}

size_t bytesPerPixel(PixelFormat format) { return format == PixelFormat::RGBA8888 ? 4 : 2; }

// The match is exact, including case, and an unknown name leaves *format untouched.
bool pixelFormatFromName(const std::string& name, PixelFormat* format) {
    static constexpr std::pair<const char*, PixelFormat> kNames[] = {
        {"RGBA8888", PixelFormat::RGBA8888}, {"RGB565", PixelFormat::RGB565}, {"RGBA4444", PixelFormat::RGBA4444}};
    for (const auto& [text, value] : kNames) {
        if (name != text) continue;
        *format = value;
        return true;
    }
    return false;
}

namespace {
// Premultiplies and packs `count` RGBA8 pixels from `in` to `out`. `out` may be `in` itself: each
// pixel is read whole before it is written, and a packed pixel is never larger than its source.
void packPixels(const uint8_t* in, uint8_t* out, size_t count, bool premultiplied, PixelFormat format) {
    // An 8-bit value to `bits`, rounded to the nearest step.
    auto to = [](unsigned v, unsigned bits) {
        const unsigned top = (1u << bits) - 1;
        return (v * top + 127) / 255;
    };
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &in[i * 4];
        const unsigned a = p[3];
        unsigned rgb[3] = {p[0], p[1], p[2]};
        if (!premultiplied && a != 255) {
            for (unsigned& c : rgb) c = (c * a + 127) / 255;
        }
        if (format == PixelFormat::RGBA8888) {
            out[i * 4 + 0] = static_cast<uint8_t>(rgb[0]);
            out[i * 4 + 1] = static_cast<uint8_t>(rgb[1]);
            out[i * 4 + 2] = static_cast<uint8_t>(rgb[2]);
            out[i * 4 + 3] = static_cast<uint8_t>(a);
            continue;
        }
        const uint16_t packed =
            format == PixelFormat::RGB565
                ? static_cast<uint16_t>(to(rgb[0], 5) << 11 | to(rgb[1], 6) << 5 | to(rgb[2], 5))
                : static_cast<uint16_t>(to(rgb[0], 4) << 12 | to(rgb[1], 4) << 8 | to(rgb[2], 4) << 4 | to(a, 4));
        std::memcpy(&out[i * 2], &packed, 2);
    }
}
}  // namespace

std::vector<uint8_t> Image::texturePixels(PixelFormat format) const {
    const size_t count = _data.size() / 4;
    std::vector<uint8_t> out(count * bytesPerPixel(format));
    packPixels(_data.data(), out.data(), count, _premultiplied, format);
    return out;
}

std::vector<uint8_t> Image::takeTexturePixels(PixelFormat format) {
    const size_t count = _data.size() / 4;
    std::vector<uint8_t> out = std::move(_data);
    _data.clear();
    _width = _height = 0;
    packPixels(out.data(), out.data(), count, _premultiplied, format);
    if (bytesPerPixel(format) != 4) {
        out.resize(count * bytesPerPixel(format));
        out.shrink_to_fit();
    }
    return out;
}

std::vector<uint8_t> Image::encodePNG(bool withAlpha) const {
    std::vector<uint8_t> out;
    if (_data.empty() || _width <= 0 || _height <= 0) return out;

    const int channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> pixels(size_t(_width) * _height * channels);
    for (size_t i = 0, n = size_t(_width) * _height; i < n; ++i) {
        const uint8_t* src = &_data[i * 4];
        uint8_t* dst = &pixels[i * channels];
        unsigned a = src[3];
        for (int c = 0; c < 3; ++c) {
            unsigned v = src[c];
            if (_premultiplied) v = a == 0 ? 0 : std::min(255u, (v * 255 + a / 2) / a);
            dst[c] = static_cast<uint8_t>(v);
        }
        if (withAlpha) dst[3] = src[3];
    }
    std::vector<png_bytep> rows(_height);
    for (int y = 0; y < _height; ++y) rows[y] = pixels.data() + size_t(y) * _width * channels;

    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, keepError, ignoreWarning);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, writeToVector, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(_width), static_cast<png_uint_32>(_height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A failed encode stops before the write, so an existing file is not replaced by an empty one.
bool Image::saveToFile(const std::string& fullPath, bool withAlpha) const {
    std::vector<uint8_t> bytes = encodePNG(withAlpha);
    return !bytes.empty() && FileUtils::getInstance()->writeDataToFile(bytes, fullPath);
}

}  // namespace kivo

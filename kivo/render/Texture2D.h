// A picture: its size, how it samples, and its pixels in memory (top row first) for as long as
// they are needed. The renderer uploads them on first use and keeps the GPU object's name in the
// slot below; headless runs never upload anything, yet sprites still know their sizes.
//
// A picture loaded from a file (TextureCache) can come back from it, so it gives its pixels up
// once they are on the GPU, or at once when no renderer uploads at all (headless), and decodes
// the file again when a new GL context needs them. Pictures with no file behind them (glyph
// atlas pages, render targets, pictures made from an Image in memory) keep theirs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"
#include "kivo/io/Image.h"

namespace kivo {

class Texture2D : public Ref {
public:
    // `pixels` holds pixelsWide * pixelsHigh pixels of `format`; a buffer of the wrong size (or a
    // zero dimension) gives no texture. The size in points is taken with the Director's content
    // scale factor at this moment, so a "2x" picture of 128 pixels is 64 points wide at scale 2.
    static RefPtr<Texture2D> createWithPixels(std::vector<uint8_t> pixels, int pixelsWide, int pixelsHigh,
                                              bool premultipliedAlpha = true,
                                              PixelFormat format = PixelFormat::RGBA8888);
    // A picture of `format` decoded from `fullPath` (premultiplied); it can give its pixels up
    // and decode them again. Null when the file is missing or not a readable picture.
    static RefPtr<Texture2D> createWithFile(const std::string& fullPath, PixelFormat format);
    // The same from pixels decodeFile gave for `fullPath` (ahead, on a worker); null for none.
    static RefPtr<Texture2D> createWithFilePixels(std::vector<uint8_t> pixels, int pixelsWide, int pixelsHigh,
                                                  PixelFormat format, const std::string& fullPath);
    // A picture file's pixels as a texture of `format` holds them (premultiplied, packed), with
    // its size; empty when it cannot be read. Safe on any thread: the file is read at its full
    // path, through no singleton.
    static std::vector<uint8_t> decodeFile(const std::string& fullPath, PixelFormat format, int* wide, int* high);
    // The same from a picture file's bytes in memory.
    static std::vector<uint8_t> decodeData(const uint8_t* data, size_t size, PixelFormat format, int* wide, int* high);

    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    Size getContentSizeInPixels() const { return Size(float(_pixelsWide), float(_pixelsHigh)); }
    Size getContentSize() const { return getContentSizeInPixels() / _contentScale; }
    // Pixels per point of this texture (the content scale factor it was made with).
    float getContentScale() const { return _contentScale; }
    // For pictures made at a density of their own rather than the screen's (pictures that
    // arrive over the network at one size for every screen). Ignored unless above 0.
    void setContentScale(float scale) {
        if (scale > 0) _contentScale = scale;
    }
    PixelFormat getPixelFormat() const { return _format; }
    // Empty while the pixels are given up (see releasePixels).
    const std::vector<uint8_t>& getPixels() const { return _pixels; }
    bool hasPremultipliedAlpha() const { return _premultipliedAlpha; }

    // Replaces the RGBA8 picture with one of the same size (ignored otherwise), or a block of
    // it: `rgba8` rows of `width` pixels, top first, placed at (x, y) from the top left (ignored
    // unless it lies inside). The renderer brings its GPU copy up to date before its next draw.
    // Changed pixels are the picture's own from then on: they no longer come back from a file.
    void setPixels(std::vector<uint8_t> rgba8);
    void updatePixels(int x, int y, int width, int height, const uint8_t* rgba8);

    // ---- pixels that can come back from the file
    // The file the pixels decode from again; empty for a picture that has none.
    const std::string& getSourceFile() const { return _sourceFile; }
    // Frees the memory copy of a picture that has a file to come back from, unless it is asked
    // to keep it; nothing otherwise.
    void releasePixels();
    // Decodes the file again when the pixels were given up. False when they are not there and
    // cannot be had (no file, or it went or changed size).
    bool ensurePixels();
    // Keeps the memory copy whatever happens (for callers that read pixels back).
    void setKeepsPixels(bool keep) { _keepsPixels = keep; }

    // The renderer's GPU object for this texture; 0 = not uploaded yet. Setting it records the
    // picture as uploaded as it is now.
    uint32_t getGpuName() const { return _gpuName; }
    void setGpuName(uint32_t name) {
        _gpuName = name;
        _gpuRevision = _revision;
    }
    // True while the GPU copy shows the pixels as they are.
    bool isGpuCopyCurrent() const { return _gpuName != 0 && _gpuRevision == _revision; }
    // A renderer keeps what it uploaded alive until it has deleted the GPU copy, which it does
    // once nobody else holds the texture. Its hold is no use of the picture: a cache that drops
    // what nobody uses counts the users, or the two would keep each other's pictures forever.
    void addRendererHold() { ++_rendererHolds; }
    void removeRendererHold() {
        if (_rendererHolds > 0) --_rendererHolds;
    }
    // References other than renderers' holds.
    unsigned getUserCount() const { return getReferenceCount() - _rendererHolds; }

    // Linear (default) or nearest sampling, for the renderer.
    bool isAntiAliased() const { return _antiAliased; }
    void setAntiAliasTexParameters() { _antiAliased = true; }
    void setAliasTexParameters() { _antiAliased = false; }

protected:
    Texture2D() = default;

private:
    size_t byteCount() const { return size_t(_pixelsWide) * size_t(_pixelsHigh) * bytesPerPixel(_format); }

    std::vector<uint8_t> _pixels;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    float _contentScale = 1;
    PixelFormat _format = PixelFormat::RGBA8888;
    bool _premultipliedAlpha = true;
    bool _antiAliased = true;
    bool _keepsPixels = false;
    std::string _sourceFile;
    uint32_t _gpuName = 0;
    unsigned _rendererHolds = 0;
    // Bumped by every change of the pixels; the value they had when uploaded.
    unsigned _revision = 0;
    unsigned _gpuRevision = 0;
};

}  // namespace kivo

// A picture in memory: RGBA8 pixels, top row first. The renderer uploads it on first use and
// keeps the GPU object's name in the slot below; headless runs never upload anything, yet
// sprites still know their sizes.
#pragma once

#include <cstdint>
#include <vector>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"

namespace kivo {

class Texture2D : public Ref {
public:
    // `rgba8` holds pixelsWide * pixelsHigh * 4 bytes; a buffer of the wrong size (or a zero
    // dimension) gives no texture. The size in points is taken with the Director's content scale
    // factor at this moment, so a "2x" picture of 128 pixels is 64 points wide at scale 2.
    static RefPtr<Texture2D> createWithPixels(std::vector<uint8_t> rgba8, int pixelsWide,
                                              int pixelsHigh, bool premultipliedAlpha = true);

    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    Size getContentSizeInPixels() const { return Size(float(_pixelsWide), float(_pixelsHigh)); }
    Size getContentSize() const { return getContentSizeInPixels() / _contentScale; }
    // Pixels per point of this texture (the content scale factor it was made with).
    float getContentScale() const { return _contentScale; }
    const std::vector<uint8_t>& getPixels() const { return _pixels; }
    bool hasPremultipliedAlpha() const { return _premultipliedAlpha; }

    // Replaces the picture with one of the same size (ignored otherwise), or a block of it:
    // `rgba8` rows of `width` pixels, top first, placed at (x, y) from the top left (ignored
    // unless it lies inside). The renderer brings its GPU copy up to date before its next draw.
    void setPixels(std::vector<uint8_t> rgba8) {
        if (rgba8.size() != _pixels.size()) return;
        _pixels = std::move(rgba8);
        ++_revision;
    }
    void updatePixels(int x, int y, int width, int height, const uint8_t* rgba8);

    // The renderer's GPU object for this texture; 0 = not uploaded yet. Setting it records the
    // picture as uploaded as it is now.
    uint32_t getGpuName() const { return _gpuName; }
    void setGpuName(uint32_t name) {
        _gpuName = name;
        _gpuRevision = _revision;
    }
    // True while the GPU copy shows the pixels as they are.
    bool isGpuCopyCurrent() const { return _gpuName != 0 && _gpuRevision == _revision; }

    // Linear (default) or nearest sampling, for the renderer.
    bool isAntiAliased() const { return _antiAliased; }
    void setAntiAliasTexParameters() { _antiAliased = true; }
    void setAliasTexParameters() { _antiAliased = false; }

protected:
    Texture2D() = default;

private:
    std::vector<uint8_t> _pixels;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    float _contentScale = 1;
    bool _premultipliedAlpha = true;
    bool _antiAliased = true;
    uint32_t _gpuName = 0;
    // Bumped by every change of the pixels; the value they had when uploaded.
    unsigned _revision = 0;
    unsigned _gpuRevision = 0;
};

}  // namespace kivo

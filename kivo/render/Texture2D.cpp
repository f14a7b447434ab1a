#include "kivo/render/Texture2D.h"

#include <algorithm>

#include "kivo/core/Director.h"

namespace kivo {

RefPtr<Texture2D> Texture2D::createWithPixels(std::vector<uint8_t> rgba8, int pixelsWide,
                                              int pixelsHigh, bool premultipliedAlpha) {
    if (pixelsWide <= 0 || pixelsHigh <= 0) return nullptr;
    if (rgba8.size() != size_t(pixelsWide) * size_t(pixelsHigh) * 4) return nullptr;
    RefPtr<Texture2D> texture(new Texture2D());
    texture->_pixels = std::move(rgba8);
    texture->_pixelsWide = pixelsWide;
    texture->_pixelsHigh = pixelsHigh;
    texture->_premultipliedAlpha = premultipliedAlpha;
    float scale = Director::getInstance()->getContentScaleFactor();
    texture->_contentScale = scale > 0 ? scale : 1;
    return texture;
}

void Texture2D::updatePixels(int x, int y, int width, int height, const uint8_t* rgba8) {
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > _pixelsWide || y + height > _pixelsHigh) return;
    const size_t row = size_t(width) * 4;
    for (int k = 0; k < height; ++k) {
        std::copy(rgba8 + k * row, rgba8 + (k + 1) * row, &_pixels[(size_t(y + k) * _pixelsWide + x) * 4]);
    }
    ++_revision;
}

}  // namespace kivo

#include "kivo/render/Texture2D.h"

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

}  // namespace kivo

// The Sprite factories that go through the caches: a picture file or a sprite-sheet frame.
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Sprite.h"

namespace kivo {

RefPtr<Sprite> Sprite::create(const std::string& filename) {
    RefPtr<Texture2D> texture = TextureCache::getInstance()->addImage(filename);
    if (!texture) return nullptr;
    return createWithTexture(texture);
}

RefPtr<Sprite> Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) return nullptr;
    return createWithSpriteFrame(frame);
}

}  // namespace kivo

// EffectSprite: a sprite lit over its normal map, handing its light values to the renderer as
// vertex data so lit coins still batch.
#include "game/stage/EffectSprite.h"

#include "kivo/render/NodeDrawing.h"
#include "kivo/render/Renderer.h"
#include "kivo/render/TextureCache.h"

kivo::RefPtr<EffectSprite> EffectSprite::create(const std::string& imageFile) {
    kivo::RefPtr<kivo::Texture2D> texture = kivo::TextureCache::getInstance()->addImage(imageFile);
    if (!texture) return nullptr;
    kivo::RefPtr<EffectSprite> sprite(new EffectSprite());
    sprite->setTexture(texture);
    return sprite;
}

kivo::RefPtr<EffectSprite> EffectSprite::createWithSpriteFrame(kivo::SpriteFrame* frame) {
    if (!frame) return nullptr;
    kivo::RefPtr<EffectSprite> sprite(new EffectSprite());
    sprite->setSpriteFrame(frame);
    return sprite;
}

void EffectSprite::setEffects(const std::vector<kivo::RefPtr<LightEffect>>& lights, const std::string& normalMapFile) {
    _lights = lights;
    _normalMap = normalMapFile.empty() ? nullptr : kivo::TextureCache::getInstance()->addImage(normalMapFile);
}

void EffectSprite::draw(kivo::Renderer& renderer, const kivo::AffineTransform& nodeToWorld, uint32_t flags) {
    LightEffect* light = _lights.empty() ? nullptr : _lights.back().get();
    kivo::GLProgramState* state = light ? light->getGLProgramStateForNormalMap(_normalMap) : nullptr;
    const kivo::Size& size = getContentSize();
    if (!state || size.width <= 0 || size.height <= 0) {
        Sprite::draw(renderer, nodeToWorld, flags);
        return;
    }
    // The light seen from this sprite: the same transform that places its corners, undone.
    const kivo::Vec3& lightPos = light->getLightPos();
    const kivo::Vec2 lightHere = nodeToWorld.invert().apply(kivo::Vec2(lightPos.x, lightPos.y));
    // Each corner's place in the normal map (which is mirrored with the picture) and its way to
    // the light; both change linearly across the quad, so the fragments get them exact.
    auto extra = [&](const kivo::SpriteVertex& corner) {
        float u = corner.position.x / size.width, v = 1 - corner.position.y / size.height;
        if (isFlippedX()) u = 1 - u;
        if (isFlippedY()) v = 1 - v;
        return kivo::Vec4{u, v, lightHere.x - corner.position.x, lightHere.y - corner.position.y};
    };
    const kivo::SpriteQuad& quad = getQuad();
    const kivo::Vec4 extras[4] = {extra(quad.tl), extra(quad.bl), extra(quad.tr), extra(quad.br)};
    kivo::drawSprite(renderer, *this, nodeToWorld, state, extras);
}

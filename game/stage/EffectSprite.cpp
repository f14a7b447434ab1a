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

void EffectSprite::setEffects(const std::vector<kivo::RefPtr<LightEffect>>& lights,
                              const std::string& normalMapFile) {
    _lights = lights;
    _normalMap = normalMapFile.empty() ? nullptr : kivo::TextureCache::getInstance()->addImage(normalMapFile);
}

void EffectSprite::draw(kivo::Renderer& renderer, const kivo::AffineTransform& nodeToWorld, uint32_t flags) {
    LightEffect* light = _lights.empty() ? nullptr : _lights.back().get();
    kivo::GLProgramState* state = light ? light->getGLProgramState() : nullptr;
    if (!state || !_normalMap) {
        Sprite::draw(renderer, nodeToWorld, flags);
        return;
    }
    // The program state is the light's, shared by every sprite it lights: this sprite's values
    // apply only to what is drawn before the flush.
    for (const kivo::RefPtr<LightEffect>& each : _lights) each->prepareForRender(*this, nodeToWorld, _normalMap);
    kivo::drawSprite(renderer, *this, nodeToWorld, state);
    renderer.flush();
}

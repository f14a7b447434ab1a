// EffectSprite: a sprite drawn lit by a LightEffect over its normal map (the coins' pictures).
//
// Lit sprites that share a light and a normal map batch like plain ones: each hands the renderer
// its own values (where each corner lies in the normal map, and the light seen from the sprite)
// as vertex data, and the light's program state is shared.
//
// Without a light, a normal map or a light program it draws as the plain sprite it is, so a
// missing picture or shader never costs more than the lighting.
#pragma once

#include <string>
#include <vector>

#include "game/stage/LightEffect.h"
#include "kivo/scene/Sprite.h"

class EffectSprite : public kivo::Sprite {
public:
    // Null when the picture or frame does not exist.
    static kivo::RefPtr<EffectSprite> create(const std::string& imageFile);
    static kivo::RefPtr<EffectSprite> createWithSpriteFrame(kivo::SpriteFrame* frame);

    // Replaces the lights (retained) and the normal map (an image file name; a missing file
    // leaves the sprite drawn unlit, never a crash). The sprite is drawn with the last light of
    // the list.
    void setEffects(const std::vector<kivo::RefPtr<LightEffect>>& lights, const std::string& normalMapFile);

    const std::vector<kivo::RefPtr<LightEffect>>& getEffects() const { return _lights; }
    // Null when none was given or the file is missing.
    kivo::Texture2D* getNormalMap() const { return _normalMap.get(); }

    void draw(kivo::Renderer& renderer, const kivo::AffineTransform& nodeToWorld, uint32_t flags) override;

private:
    EffectSprite() = default;

    std::vector<kivo::RefPtr<LightEffect>> _lights;
    kivo::RefPtr<kivo::Texture2D> _normalMap;
};

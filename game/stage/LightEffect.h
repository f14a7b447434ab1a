// LightEffect: one point light over normal-mapped sprites, drawn by "pointlight.frag".
//
// The light sits at a point of the stage's world (z is its height above the picture plane) and
// lights every EffectSprite that uses it. Defaults: white light, ambient (127, 127, 127),
// brightness 1, cutoff radius 500 points, half radius 0.5 (of the cutoff).
//
// The light keeps one program state per normal map, all with its own values: sprites that share
// the light and a normal map share a state, so the renderer draws them in one batch (each
// sprite's own values travel with its vertices, see EffectSprite).
#pragma once

#include <vector>

#include "game/stage/Effect.h"
#include "kivo/base/Color.h"
#include "kivo/base/Geometry.h"
#include "kivo/render/RenderTypes.h"

namespace kivo {
class Texture2D;
}  // namespace kivo

class LightEffect : public Effect {
public:
    static kivo::RefPtr<LightEffect> create();

    // Stage-world points; z is the height above the sprites.
    void setLightPos(const kivo::Vec3& pos);
    const kivo::Vec3& getLightPos() const { return _lightPos; }
    void setLightColor(const kivo::Color3B& color);
    void setAmbientLightColor(const kivo::Color3B& color);
    // Multiplies the light's share (1 = plain).
    void setBrightness(float brightness);
    // Points; values of 1 or less become 1.
    void setLightCutoffRadius(float radius);
    // The share of the cutoff radius at which the light has fallen to half; 0.01 .. 0.99.
    void setLightHalfRadius(float halfRadius);

    const kivo::Color3B& getLightColor() const { return _lightColor; }
    const kivo::Color3B& getAmbientLightColor() const { return _ambientColor; }
    float getBrightness() const { return _brightness; }
    float getLightCutoffRadius() const { return _cutoffRadius; }
    float getLightHalfRadius() const { return _halfRadius; }

    // The state that draws sprites with `normalMap` in this light; null without a normal map or
    // while the shader cannot be read.
    kivo::GLProgramState* getGLProgramStateForNormalMap(kivo::Texture2D* normalMap);

protected:
    void programStateBuilt() override;

private:
    struct NormalMapState {
        kivo::RefPtr<kivo::Texture2D> normalMap;
        kivo::RefPtr<kivo::GLProgramState> state;
    };

    LightEffect() = default;
    void putLightUniforms(kivo::GLProgramState* state) const;
    void applyLightUniforms();

    kivo::Vec3 _lightPos;
    kivo::Color3B _lightColor{255, 255, 255};
    kivo::Color3B _ambientColor{127, 127, 127};
    float _brightness = 1;
    float _cutoffRadius = 500;
    float _halfRadius = 0.5f;
    // One per normal map the light has drawn: the coins', the basket's and those of the collector
    // coins and my-coin seen in this play (a few dozen at most, looked up linearly per draw).
    std::vector<NormalMapState> _normalMapStates;
};

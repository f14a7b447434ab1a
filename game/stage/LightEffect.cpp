// LightEffect: the stage's point light and its program state per normal map.
#include "game/stage/LightEffect.h"

#include <algorithm>

#include "kivo/render/Texture2D.h"

namespace {

kivo::Vec3 unitColor(const kivo::Color3B& c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f}; }

}  // namespace

kivo::RefPtr<LightEffect> LightEffect::create() {
    kivo::RefPtr<LightEffect> light(new LightEffect());
    // A shader that cannot be read leaves the light without a program: its sprites draw unlit.
    light->initGLProgramState("pointlight.frag");
    return light;
}

void LightEffect::putLightUniforms(kivo::GLProgramState* state) const {
    state->setUniformVec3("u_lightColor", unitColor(_lightColor));
    state->setUniformVec3("u_ambientColor", unitColor(_ambientColor));
    state->setUniformFloat("u_brightness", _brightness);
    state->setUniformFloat("u_cutoffRadius", _cutoffRadius);
    state->setUniformFloat("u_halfRadius", _halfRadius);
    state->setUniformFloat("u_lightHeight", _lightPos.z);
}

void LightEffect::programStateBuilt() {
    putLightUniforms(getGLProgramState());
    // The states per normal map hold the old program; they are made again on their next use.
    _normalMapStates.clear();
}

void LightEffect::applyLightUniforms() {
    // Without a base state the values are still stored, and programStateBuilt writes them once
    // there is one.
    if (kivo::GLProgramState* state = getGLProgramState()) putLightUniforms(state);
    for (const NormalMapState& each : _normalMapStates) putLightUniforms(each.state);
}

kivo::GLProgramState* LightEffect::getGLProgramStateForNormalMap(kivo::Texture2D* normalMap) {
    kivo::GLProgramState* base = getGLProgramState();
    if (!base || !normalMap) return nullptr;
    // Matching is by texture identity. The entry keeps a reference to its normal map, so the
    // address cannot pass to another texture while it is listed.
    for (const NormalMapState& each : _normalMapStates)
        if (each.normalMap == normalMap) return each.state;
    kivo::RefPtr<kivo::GLProgramState> state = kivo::GLProgramState::create(base->getProgram());
    putLightUniforms(state);
    state->setUniformTexture("u_normals", normalMap);
    _normalMapStates.push_back({normalMap, state});
    // The list owns the state, so the returned pointer holds only until the list is cleared.
    return state;
}

void LightEffect::setLightPos(const kivo::Vec3& pos) {
    // The stage moves its light every frame; only the height is a uniform.
    const bool heightChanged = pos.z != _lightPos.z;
    _lightPos = pos;
    if (heightChanged) applyLightUniforms();
}

void LightEffect::setLightColor(const kivo::Color3B& color) {
    _lightColor = color;
    applyLightUniforms();
}

void LightEffect::setAmbientLightColor(const kivo::Color3B& color) {
    _ambientColor = color;
    applyLightUniforms();
}

void LightEffect::setBrightness(float brightness) {
    _brightness = brightness;
    applyLightUniforms();
}

void LightEffect::setLightCutoffRadius(float radius) {
    _cutoffRadius = std::max(radius, 1.0f);
    applyLightUniforms();
}

void LightEffect::setLightHalfRadius(float halfRadius) {
    _halfRadius = std::clamp(halfRadius, 0.01f, 0.99f);
    applyLightUniforms();
}

#include "game/stage/LightEffect.h"

#include <algorithm>

#include "kivo/scene/Sprite.h"

namespace {

kivo::Vec3 unitColor(const kivo::Color3B& c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f}; }

}  // namespace

kivo::RefPtr<LightEffect> LightEffect::create() {
    kivo::RefPtr<LightEffect> light(new LightEffect());
    // A shader that cannot be read leaves the light without a program: its sprites draw unlit.
    light->initGLProgramState("pointlight.frag");
    return light;
}

void LightEffect::programStateBuilt() {
    kivo::GLProgramState* state = getGLProgramState();
    state->setUniformVec3("u_lightColor", unitColor(_lightColor));
    state->setUniformVec3("u_ambientColor", unitColor(_ambientColor));
    state->setUniformFloat("u_brightness", _brightness);
    state->setUniformFloat("u_cutoffRadius", _cutoffRadius);
    state->setUniformFloat("u_halfRadius", _halfRadius);
}

void LightEffect::applyLightUniforms() {
    if (getGLProgramState()) programStateBuilt();
}

void LightEffect::setLightPos(const kivo::Vec3& pos) { _lightPos = pos; }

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

void LightEffect::prepareForRender(const kivo::Sprite& sprite, const kivo::AffineTransform& nodeToWorld,
                                   kivo::Texture2D* normalMap) {
    kivo::GLProgramState* state = getGLProgramState();
    kivo::Texture2D* texture = sprite.getTexture();
    if (!state || !texture) return;
    const kivo::Size& size = sprite.getContentSize();
    kivo::Vec2 light = nodeToWorld.invert().apply(kivo::Vec2(_lightPos.x, _lightPos.y));
    const kivo::Size sheet = texture->getContentSize();
    const kivo::Rect& rect = sprite.getTextureRect();
    const bool rotated = sprite.isTextureRectRotated();
    kivo::Vec2 untrimmedInSheet = rotated ? kivo::Vec2(size.height / sheet.width, size.width / sheet.height)
                                          : kivo::Vec2(size.width / sheet.width, size.height / sheet.height);
    state->setUniformVec2("u_contentSize", kivo::Vec2(size.width, size.height));
    state->setUniformVec3("u_lightPos", {light.x, light.y, _lightPos.z});
    state->setUniformTexture("u_normals", normalMap);
    state->setUniformVec2("u_spritePosInSheet", kivo::Vec2(rect.origin.x / sheet.width, rect.origin.y / sheet.height));
    state->setUniformVec2("u_spriteSizeRelToSheet", untrimmedInSheet);
    state->setUniformInt("u_spriteRotated", rotated ? 1 : 0);
    state->setUniformVec2("u_spriteOffset", sprite.getOffsetPosition());
}

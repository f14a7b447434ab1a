// ParticleSystem: a point-particle emitter read from the usual particle plist.
//
// Sections: creation; emission control; the emitter's settings; live particles for drawing.
//
// Emission and simulation run in update(dt), headless; the renderer only reads the live
// particles, the texture and the blend function. Two emitter modes, as in the plist:
// gravity (speed and direction, gravity, radial and tangential acceleration) and radius
// (particles circle the source while the radius goes from the start to the end value).
//
// Positions: by default particles are FREE: once emitted they stay where they are in the
// world while the emitter moves on (trails). RELATIVE keeps them relative to the emitter's
// parent, GROUPED moves them with the emitter.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kivo/base/BlendFunc.h"
#include "kivo/base/Color.h"
#include "kivo/base/Value.h"
#include "kivo/scene/Node.h"

namespace kivo {

class Texture2D;

class ParticleSystem : public Node {
public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    enum class PositionType { FREE, RELATIVE, GROUPED };
    static constexpr float DURATION_INFINITY = -1;
    // A finish size of this value means "same as the start size".
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1;
    // The most particles one system may hold, whatever the file says.
    static constexpr int kMaxParticlesLimit = 10000;

    struct Particle {
        // In the emitter's own space for GROUPED; see positionInNodeSpace() for drawing.
        Vec2 pos;
        // Where the emitter was when the particle left it (world or parent space).
        Vec2 startPos;
        Color4F color;
        Color4F deltaColor;
        float size = 0;
        float deltaSize = 0;
        // Degrees clockwise, as node rotations.
        float rotation = 0;
        float deltaRotation = 0;
        float timeToLive = 0;
        // Gravity mode.
        Vec2 dir;
        float radialAccel = 0;
        float tangentialAccel = 0;
        // Radius mode (radians, points).
        float angle = 0;
        float degreesPerSecond = 0;
        float radius = 0;
        float deltaRadius = 0;
    };

    // ---- creation ----
    // Null when the file is missing or is not a particle plist. The texture is the file named
    // by "textureFileName" (next to the plist first), else the embedded "textureImageData"
    // (Base64 of gzip or zlib PNG data); a system without a texture still simulates.
    static RefPtr<ParticleSystem> create(const std::string& plistFile);
    // `folder` is where a named texture is looked for first ("" for none).
    static RefPtr<ParticleSystem> createWithDictionary(const ValueMap& dict, const std::string& folder);
    // An empty system for `count` particles, to be set up in code.
    static RefPtr<ParticleSystem> createWithTotalParticles(int count);

    // ---- emission control ----
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    // Emission on, from elapsed 0.
    void resetSystem();
    // Emission on again without clearing live particles.
    void startSystem();
    // Emission off; live particles play out.
    void stopSystem();
    bool isActive() const { return _isActive; }
    // Once stopped (or its duration run out) and empty, the system removes itself from its
    // parent.
    void setAutoRemoveOnFinish(bool autoRemove) { _autoRemoveOnFinish = autoRemove; }
    bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }
    // The emitter's own random source (start values, variances); fixed seeds make tests and
    // screenshots repeatable.
    void setRandomSeed(uint32_t seed) { _random.seed(seed); }

    // ---- settings (as read from the plist; all in points, seconds, degrees) ----
    Mode getEmitterMode() const { return _mode; }
    void setEmitterMode(Mode mode) { _mode = mode; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    int getTotalParticles() const { return _totalParticles; }
    void setTotalParticles(int count);
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float perSecond) { _emissionRate = perSecond; }
    float getDuration() const { return _duration; }
    void setDuration(float seconds) { _duration = seconds; }
    float getLife() const { return _life; }
    void setLife(float seconds) { _life = seconds; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float seconds) { _lifeVar = seconds; }
    float getAngle() const { return _angle; }
    void setAngle(float degrees) { _angle = degrees; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float degrees) { _angleVar = degrees; }
    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    float getSpeedVar() const { return _speedVar; }
    void setSpeedVar(float speed) { _speedVar = speed; }
    Vec2 getGravity() const { return _gravity; }
    void setGravity(Vec2 gravity) { _gravity = gravity; }
    Vec2 getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(Vec2 position) { _sourcePosition = position; }
    Vec2 getPosVar() const { return _posVar; }
    void setPosVar(Vec2 variance) { _posVar = variance; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float size) { _startSize = size; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float size) { _startSizeVar = size; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float size) { _endSize = size; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float size) { _endSizeVar = size; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float degrees) { _startSpin = degrees; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float degrees) { _startSpinVar = degrees; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float degrees) { _endSpin = degrees; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float degrees) { _endSpinVar = degrees; }
    // Gravity mode.
    float getRadialAccel() const { return _radialAccel; }
    void setRadialAccel(float accel) { _radialAccel = accel; }
    float getTangentialAccel() const { return _tangentialAccel; }
    void setTangentialAccel(float accel) { _tangentialAccel = accel; }
    bool getRotationIsDir() const { return _rotationIsDir; }
    void setRotationIsDir(bool follow) { _rotationIsDir = follow; }
    // Radius mode.
    float getStartRadius() const { return _startRadius; }
    void setStartRadius(float radius) { _startRadius = radius; }
    float getEndRadius() const { return _endRadius; }
    void setEndRadius(float radius) { _endRadius = radius; }
    float getRotatePerSecond() const { return _rotatePerSecond; }
    void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }

    // ---- for drawing ----
    Texture2D* getTexture() const { return _texture.get(); }
    void setTexture(Texture2D* texture) { _texture = texture; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    // The live particles, in no particular order; only the first getParticleCount() count.
    const std::vector<Particle>& getParticles() const { return _particles; }
    int getParticleCount() const { return _particleCount; }
    // Where each live particle is drawn, in this node's own space (the position type
    // applied), in the order of getParticles().
    void getParticlePositionsInNodeSpace(std::vector<Vec2>& out) const;
    // One textured square per live particle (defined with the renderer's node drawing).
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;

protected:
    ParticleSystem() = default;
    bool initWithDictionary(const ValueMap& dict, const std::string& folder);

private:
    float randomMinus1To1();
    void addParticle();
    void initParticle(Particle& particle);
    Vec2 emitterOrigin() const;

    Mode _mode = Mode::GRAVITY;
    PositionType _positionType = PositionType::FREE;
    int _totalParticles = 0;
    float _emissionRate = 0;
    float _duration = DURATION_INFINITY;
    float _life = 1, _lifeVar = 0;
    float _angle = 90, _angleVar = 0;
    float _speed = 0, _speedVar = 0;
    Vec2 _gravity;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _startSize = 0, _startSizeVar = 0;
    float _endSize = START_SIZE_EQUAL_TO_END_SIZE, _endSizeVar = 0;
    Color4F _startColor, _startColorVar{0, 0, 0, 0};
    Color4F _endColor, _endColorVar{0, 0, 0, 0};
    float _startSpin = 0, _startSpinVar = 0, _endSpin = 0, _endSpinVar = 0;
    float _radialAccel = 0, _radialAccelVar = 0;
    float _tangentialAccel = 0, _tangentialAccelVar = 0;
    bool _rotationIsDir = false;
    float _startRadius = 0, _startRadiusVar = 0;
    float _endRadius = 0, _endRadiusVar = 0;
    float _rotatePerSecond = 0, _rotatePerSecondVar = 0;
    // -1 when the file's y axis points down.
    float _yCoordFlipped = 1;

    RefPtr<Texture2D> _texture;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    std::vector<Particle> _particles;
    int _particleCount = 0;
    float _emitCounter = 0;
    float _elapsed = 0;
    bool _isActive = true;
    bool _autoRemoveOnFinish = false;
    std::minstd_rand _random;
};

}  // namespace kivo

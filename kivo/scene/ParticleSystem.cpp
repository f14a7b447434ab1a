/*
 * Builds a particle emitter from a property dictionary or a bare particle count, then simulates it
 * frame by frame. Loading fills the emitter settings and picks a texture; entering the tree
 * schedules update, which emits new particles, ages and moves the live ones, and may take a
 * finished node out of its parent. Live particles occupy the first _particleCount slots of a
 * preallocated array, and emission, removal and the position query all rely on that packing. A
 * particle's start values and rates of change are drawn at birth, so a frame only adds rate times
 * dt.
 */
#include "kivo/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "kivo/io/Codec.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Image.h"
#include "kivo/render/Texture2D.h"
#include "kivo/render/TextureCache.h"

namespace kivo {

namespace {

constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;

// Files come from anywhere (and from the fuzzer): a missing, non-numeric or non-finite value
// takes the default.
float number(const ValueMap& dict, const char* key, float fallback) {
    // The limit of 1e9 also keeps the later cast of the particle count to int within range. Maps
    // and vectors are turned away before asDouble is called on them.
    auto it = dict.find(key);
    if (it == dict.end()) return fallback;
    const Value& v = it->second;
    if (v.getType() == Value::Type::MAP || v.getType() == Value::Type::VECTOR) return fallback;
    const double d = v.asDouble();
    if (!std::isfinite(d) || std::fabs(d) > 1e9) return fallback;
    return static_cast<float>(d);
}

std::string text(const ValueMap& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || it->second.getType() != Value::Type::STRING) return {};
    return it->second.asString();
}

// Channels fall back one by one: a dictionary holding only startColorRed still gets the default
// green, blue and alpha.
Color4F color(const ValueMap& dict, const std::string& prefix, const Color4F& fallback) {
    return Color4F(
        number(dict, (prefix + "Red").c_str(), fallback.r), number(dict, (prefix + "Green").c_str(), fallback.g),
        number(dict, (prefix + "Blue").c_str(), fallback.b), number(dict, (prefix + "Alpha").c_str(), fallback.a));
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// One of GL's blend factors (zero, one, or 0x0300 to 0x0308: the colour and alpha factors and
// their inverses); anything else keeps the default, since the driver would refuse the draw.
uint32_t blendfactor(const ValueMap& dict, const char* key, uint32_t fallback) {
    // The floor test rejects fractions such as 768.5, which the cast would otherwise quietly turn
    // into a valid factor.
    const float f = number(dict, key, static_cast<float>(fallback));
    if (f == 0 || f == 1 || (f >= 0x0300 && f <= 0x0308 && f == std::floor(f))) return static_cast<uint32_t>(f);
    return fallback;
}

// Seeds differ between systems (so glows do not pulse in lockstep) but repeat between runs.
uint32_t nextSeed() {
    static uint32_t counter = 0;
    // The first call gives 0x9E3779B9 and the second wraps in 32 bits to 0x3C6EF372. Seeds follow
    // the order in which systems are created, so changing that order changes which sequence a
    // system gets.
    return 0x9E3779B9u * ++counter;
}

// Decodes base64, inflates the result if it looks compressed, then decodes the image and hands it
// to the cache under key. A failure at any of the decoding steps gives null, which leaves the
// system without a texture.
RefPtr<Texture2D> embeddedTexture(const std::string& base64, const std::string& key) {
    std::vector<uint8_t> bytes;
    if (!base64Decode(base64, bytes) || bytes.empty()) return nullptr;
    if (looksCompressed(bytes.data(), bytes.size())) {
        std::vector<uint8_t> inflated;
        // The output is capped, so a small compressed blob cannot expand without limit.
        if (!inflateData(bytes.data(), bytes.size(), inflated, Image::kMaxBytes)) return nullptr;
        bytes.swap(inflated);
    }
    auto image = makeRef<Image>();
    if (!image->initWithImageData(bytes.data(), bytes.size())) return nullptr;
    return TextureCache::getInstance()->addImage(image.get(), key);
}

}  // namespace

RefPtr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(plistFile);
    if (full.empty()) return nullptr;
    const ValueMap dict = files->getValueMapFromFile(full);
    const size_t slash = full.rfind('/');
    // The folder keeps its trailing slash, because texture names are appended to it directly:
    // "fx/fire.plist" gives "fx/".
    return createWithDictionary(dict, slash == std::string::npos ? std::string() : full.substr(0, slash + 1));
}

RefPtr<ParticleSystem> ParticleSystem::createWithDictionary(const ValueMap& dict, const std::string& folder) {
    RefPtr<ParticleSystem> system(new ParticleSystem());
    if (!system->initWithDictionary(dict, folder)) return nullptr;
    return system;
}

RefPtr<ParticleSystem> ParticleSystem::createWithTotalParticles(int count) {
    RefPtr<ParticleSystem> system(new ParticleSystem());
    system->_random.seed(nextSeed());
    system->setTotalParticles(count);
    return system;
}

// Fails only when maxParticles is absent. Other missing keys take defaults, and a texture that
// cannot be loaded does not make the call fail.
bool ParticleSystem::initWithDictionary(const ValueMap& dict, const std::string& folder) {
    if (dict.find("maxParticles") == dict.end()) return false;
    _random.seed(nextSeed());
    // Must come before the emission rate is worked out below, which uses the clamped total.
    setTotalParticles(static_cast<int>(number(dict, "maxParticles", 0)));

    _angle = number(dict, "angle", 90);
    _angleVar = number(dict, "angleVariance", 0);
    _duration = number(dict, "duration", DURATION_INFINITY);
    _blendFunc.src = blendfactor(dict, "blendFuncSource", BlendFunc::GL_ONE_);
    _blendFunc.dst = blendfactor(dict, "blendFuncDestination", BlendFunc::GL_ONE_MINUS_SRC_ALPHA_);
    _startColor = color(dict, "startColor", Color4F(1, 1, 1, 1));
    _startColorVar = color(dict, "startColorVariance", Color4F(0, 0, 0, 0));
    _endColor = color(dict, "finishColor", Color4F(1, 1, 1, 0));
    _endColorVar = color(dict, "finishColorVariance", Color4F(0, 0, 0, 0));
    _startSize = number(dict, "startParticleSize", 0);
    _startSizeVar = number(dict, "startParticleSizeVariance", 0);
    _endSize = number(dict, "finishParticleSize", START_SIZE_EQUAL_TO_END_SIZE);
    _endSizeVar = number(dict, "finishParticleSizeVariance", 0);
    // The source position moves the node itself; the spread around it is applied to particles at
    // birth.
    setPosition(number(dict, "sourcePositionx", 0), number(dict, "sourcePositiony", 0));
    _posVar = Vec2(number(dict, "sourcePositionVariancex", 0), number(dict, "sourcePositionVariancey", 0));
    _startSpin = number(dict, "rotationStart", 0);
    _startSpinVar = number(dict, "rotationStartVariance", 0);
    _endSpin = number(dict, "rotationEnd", 0);
    _endSpinVar = number(dict, "rotationEndVariance", 0);
    _mode = number(dict, "emitterType", 0) == 1 ? Mode::RADIUS : Mode::GRAVITY;

    _gravity = Vec2(number(dict, "gravityx", 0), number(dict, "gravityy", 0));
    _speed = number(dict, "speed", 0);
    _speedVar = number(dict, "speedVariance", 0);
    _radialAccel = number(dict, "radialAcceleration", 0);
    _radialAccelVar = number(dict, "radialAccelVariance", 0);
    _tangentialAccel = number(dict, "tangentialAcceleration", 0);
    _tangentialAccelVar = number(dict, "tangentialAccelVariance", 0);
    _rotationIsDir = number(dict, "rotationIsDir", 0) != 0;

    // In radius mode a particle travels from maxRadius at birth to minRadius at death.
    _startRadius = number(dict, "maxRadius", 0);
    _startRadiusVar = number(dict, "maxRadiusVariance", 0);
    _endRadius = number(dict, "minRadius", 0);
    _endRadiusVar = number(dict, "minRadiusVariance", 0);
    _rotatePerSecond = number(dict, "rotatePerSecond", 0);
    _rotatePerSecondVar = number(dict, "rotatePerSecondVariance", 0);

    _life = std::max(0.0f, number(dict, "particleLifespan", 0));
    _lifeVar = number(dict, "particleLifespanVariance", 0);
    const float rate = number(dict, "emissionRate", -1);
    // Without a usable rate, emission is set to keep the system just full: 100 particles living 2
    // seconds give 50 per second. A zero lifespan gives rate 0, which avoids the division and
    // emits nothing.
    _emissionRate = rate >= 0 ? rate : (_life > 0 ? static_cast<float>(_totalParticles) / _life : 0);
    _yCoordFlipped = number(dict, "yCoordFlipped", 1) < 0 ? -1.0f : 1.0f;

    // The named file wins over embedded data, as in the editors that write these files.
    const std::string textureName = text(dict, "textureFileName");
    if (!textureName.empty()) {
        TextureCache* cache = TextureCache::getInstance();
        // The name is tried next to the property file first, then as written.
        if (!folder.empty() && textureName[0] != '/') _texture = cache->addImage(folder + textureName);
        if (!_texture) _texture = cache->addImage(textureName);
    }
    if (!_texture) {
        const std::string data = text(dict, "textureImageData");
        if (!data.empty()) {
            // Data without a file name is keyed by its hash, so identical data gets the same cache
            // key.
            const std::string key = textureName.empty()
                                        ? "particle-data:" + std::to_string(std::hash<std::string>{}(data))
                                        : folder + textureName;
            _texture = embeddedTexture(data, key);
        }
    }
    return true;
}

// Shrinking drops the live particles beyond the new size. The emission rate is not recomputed
// here.
void ParticleSystem::setTotalParticles(int count) {
    _totalParticles = std::clamp(count, 0, kMaxParticlesLimit);
    _particles.resize(static_cast<size_t>(_totalParticles));
    _particleCount = std::min(_particleCount, _totalParticles);
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// Particles and counters are left alone, so a system that enters again carries on from where it
// was.
void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// Setting the count to zero is enough to discard the live particles, since slots past it are not
// read until initParticle refills them.
void ParticleSystem::resetSystem() {
    _isActive = true;
    _elapsed = 0;
    _emitCounter = 0;
    _particleCount = 0;
}

void ParticleSystem::startSystem() { _isActive = true; }

// Ends emission only; particles already alive go on ageing in update until they run out.
void ParticleSystem::stopSystem() {
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0;
}

// Settings are used as base plus variance times this value, so an angle of 90 with variance 10
// gives 80 to 100. Each call advances the generator, so adding or moving a draw changes what later
// draws return for the same seed.
float ParticleSystem::randomMinus1To1() { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(_random); }

// Gives the emitter's place in the space its particles are anchored to: the world, the parent, or
// nothing for GROUPED. It is recorded at birth and compared again when positions are read.
Vec2 ParticleSystem::emitterOrigin() const {
    switch (_positionType) {
        case PositionType::FREE: return convertToWorldSpace(Vec2::ZERO);
        case PositionType::RELATIVE: return getPosition();
        case PositionType::GROUPED: break;
    }
    return Vec2::ZERO;
}

void ParticleSystem::addParticle() {
    if (_particleCount >= _totalParticles) return;
    initParticle(_particles[static_cast<size_t>(_particleCount)]);
    ++_particleCount;
}

// Slots are reused, so everything update reads for the current mode must be set here; fields of
// the other mode keep their old contents.
void ParticleSystem::initParticle(Particle& p) {
    p.timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());
    p.pos = _sourcePosition + Vec2(_posVar.x * randomMinus1To1(), _posVar.y * randomMinus1To1());

    const Color4F start(clamp01(_startColor.r + _startColorVar.r * randomMinus1To1()),
                        clamp01(_startColor.g + _startColorVar.g * randomMinus1To1()),
                        clamp01(_startColor.b + _startColorVar.b * randomMinus1To1()),
                        clamp01(_startColor.a + _startColorVar.a * randomMinus1To1()));
    const Color4F end(clamp01(_endColor.r + _endColorVar.r * randomMinus1To1()),
                      clamp01(_endColor.g + _endColorVar.g * randomMinus1To1()),
                      clamp01(_endColor.b + _endColorVar.b * randomMinus1To1()),
                      clamp01(_endColor.a + _endColorVar.a * randomMinus1To1()));
    p.color = start;
    // A particle of no life is gone at its first update; its deltas are never used.
    const float perSecond = p.timeToLive > 0 ? 1.0f / p.timeToLive : 0.0f;
    // Rates are per second of life: a size going from 10 to 30 over 2 seconds changes by 10 per
    // second.
    p.deltaColor = Color4F((end.r - start.r) * perSecond, (end.g - start.g) * perSecond, (end.b - start.b) * perSecond,
                           (end.a - start.a) * perSecond);

    const float startSize = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    p.size = startSize;
    // With this marker the particle keeps its own randomised start size for life.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0;
    } else {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        p.deltaSize = (endSize - startSize) * perSecond;
    }

    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) * perSecond;

    p.startPos = emitterOrigin();

    const float a = (_angle + _angleVar * randomMinus1To1()) * kRadiansPerDegree;
    if (_mode == Mode::GRAVITY) {
        const float speed = _speed + _speedVar * randomMinus1To1();
        p.dir = Vec2(std::cos(a), std::sin(a)) * speed;
        p.radialAccel = _radialAccel + _radialAccelVar * randomMinus1To1();
        p.tangentialAccel = _tangentialAccel + _tangentialAccelVar * randomMinus1To1();
        // Turns the counterclockwise radians of atan2 into clockwise degrees: a particle heading
        // straight up, (0, 1), gets -90. This replaces the start spin, while the spin rate still
        // applies.
        if (_rotationIsDir) p.rotation = -std::atan2(p.dir.y, p.dir.x) / kRadiansPerDegree;
    } else {
        const float startRadius = _startRadius + _startRadiusVar * randomMinus1To1();
        const float endRadius = _endRadius + _endRadiusVar * randomMinus1To1();
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) * perSecond;
        p.angle = a;
        // The stored value is in radians per second, as update adds it straight to an angle in
        // radians.
        p.degreesPerSecond = (_rotatePerSecond + _rotatePerSecondVar * randomMinus1To1()) * kRadiansPerDegree;
    }
}

void ParticleSystem::update(float dt) {
    // Written as a negation so that NaN becomes 0 as well as negative steps.
    if (!(dt > 0)) dt = 0;
    if (_isActive && _emissionRate > 0) {
        const float interval = 1.0f / _emissionRate;
        if (_particleCount < _totalParticles) _emitCounter += dt;
        // Emits what has fallen due and carries the remainder over: at 4 per second the interval
        // is 0.25, so a step of 0.6 emits two and keeps about 0.1. The new particles are aged by
        // the full dt in the loop below.
        while (_particleCount < _totalParticles && _emitCounter >= interval) {
            addParticle();
            _emitCounter -= interval;
        }
        // No banking of emissions while full: a freed slot is refilled at the normal rate.
        if (_particleCount >= _totalParticles) _emitCounter = std::min(_emitCounter, interval);
        _elapsed += dt;
        // Checked after emission, so even a duration of 0 gets one update's worth of particles
        // before it stops.
        if (_duration != DURATION_INFINITY && _duration < _elapsed) stopSystem();
    } else if (_isActive && _duration != DURATION_INFINITY) {
        // Time still runs when the rate is zero, so a system with a finite duration can finish.
        _elapsed += dt;
        if (_duration < _elapsed) stopSystem();
    }

    for (int i = 0; i < _particleCount;) {
        Particle& p = _particles[static_cast<size_t>(i)];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // Keep the live ones packed at the front.
            if (i != _particleCount - 1) p = _particles[static_cast<size_t>(_particleCount - 1)];
            --_particleCount;
            // The index stays put, because the slot now holds the former last particle, which has
            // not been updated yet. Removal therefore changes the order of particles.
            continue;
        }
        if (_mode == Mode::GRAVITY) {
            Vec2 radial;
            // A particle exactly at the centre has no outward direction, so normalising is
            // skipped.
            if (p.pos.x != 0 || p.pos.y != 0) radial = p.pos.getNormalized();
            // The radial direction turned a quarter counterclockwise: (1, 0) becomes (0, 1).
            const Vec2 tangential = Vec2(-radial.y, radial.x) * p.tangentialAccel;
            const Vec2 accel = radial * p.radialAccel + tangential + _gravity;
            p.dir += accel * dt;
            p.pos.x += p.dir.x * dt;
            // The flip applies to the step and not to the stored velocity, so the accelerations
            // keep working in unflipped terms.
            p.pos.y += p.dir.y * dt * _yCoordFlipped;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // Position is rebuilt from angle and radius, replacing the random birth offset. Angle
            // 0 lies to the left of the centre, at (-radius, 0).
            p.pos.x = -std::cos(p.angle) * p.radius;
            p.pos.y = -std::sin(p.angle) * p.radius * _yCoordFlipped;
        }
        // No clamp is needed beyond rounding: steps are applied only while life remains, so a
        // channel stays between its clamped start and end values.
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    // Waits for the last particle to die, so a stopped system fades out before it leaves the tree.
    if (!_isActive && _particleCount == 0 && _autoRemoveOnFinish && getParent()) {
        // The parent may hold the last reference; stay alive until this call returns.
        RefPtr<ParticleSystem> keep(this);
        unscheduleUpdate();
        removeFromParent();
    }
}

// Resizes out to the live count, in slot order.
void ParticleSystem::getParticlePositionsInNodeSpace(std::vector<Vec2>& out) const {
    out.resize(static_cast<size_t>(_particleCount));
    // FREE particles stay where the emitter was in the world; RELATIVE ones where it was in
    // its parent: both are drawn shifted back by how far the emitter has moved since.
    const Vec2 now = emitterOrigin();
    for (int i = 0; i < _particleCount; ++i) {
        const Particle& p = _particles[static_cast<size_t>(i)];
        // If a FREE emitter was at x 100 at birth and is now at 130, a particle with offset 5 is
        // reported at 5 - 30 = -25, which keeps it at 105 in the world.
        out[static_cast<size_t>(i)] = _positionType == PositionType::GROUPED ? p.pos : p.pos - (now - p.startPos);
    }
}

}  // namespace kivo

// Streakcoin: what every chainable coin of the stage shares (worth, body, visible picture) and
// the coin picture names.
#include "game/stage/Streakcoin.h"

#include "kivo/action/ActionInterval.h"
#include "kivo/scene/ParticleSystem.h"

using namespace kivo;

namespace {

// Seconds of the chain highlight's scaling.
constexpr float kScaleseconds = 0.062f;
// The size of a coin whose picture is missing: about a 10-yen coin.
constexpr float kFallbackwidth = 40;

}  // namespace

// The holder is made here, before any picture exists, so setVisibleScale can use it unchecked on
// every coin. It stays empty until putpicturesintovisiblenode fills it.
Streakcoin::Streakcoin() {
    _visiblenode = Node::create();
    _visiblenode->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    addChild(_visiblenode);
}

// The coin takes its body out of the physics world as it dies; a coin that never got one skips
// this.
Streakcoin::~Streakcoin() {
    if (_body) _body->removeFromWorld();
}

void Streakcoin::setVisibleScale(float scale, bool animated) {
    if (animated) {
        _visiblenode->runAction(ScaleTo::create(kScaleseconds, scale));
    } else {
        _visiblenode->setScale(scale);
    }
}

RefPtr<ParticleSystem> Streakcoin::makeglow(float width) {
    RefPtr<ParticleSystem> glow = ParticleSystem::create("particles/particle_tinkcoin.plist");
    if (!glow) return nullptr;
    glow->setStartSize(width);
    // Particles grow by 4 points over their life: a 40-point coin's start at 40 and end at 44.
    glow->setEndSize(width + 4);
    return glow;
}

void Streakcoin::putpicturesintovisiblenode(const std::string& imagefile, const std::string& normalfile,
                                            const Stagelights& lights) {
    _plainpicture = Sprite::create(imagefile);
    // An empty sprite stands in for a missing picture, because the code below and
    // togglepicturelighting use the plain picture without a null check.
    if (!_plainpicture) _plainpicture = Sprite::create();
    Size size = _plainpicture->getTexture() ? _plainpicture->getContentSize() : Size(kFallbackwidth, kFallbackwidth);
    setContentSize(size);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    _visiblenode->setContentSize(size);
    // A child's position counts from its parent's lower left corner, so half the size centres it:
    // (20, 20) in a 40-point coin. With its anchor in the middle, the holder scales about the
    // coin's centre.
    _visiblenode->setPosition(size.width / 2, size.height / 2);
    _plainpicture->setPosition(size.width / 2, size.height / 2);
    _visiblenode->addChild(_plainpicture);
    _litpicture = EffectSprite::create(imagefile);
    if (_litpicture) {
        _litpicture->setEffects(lights, normalfile);
        _litpicture->setPosition(size.width / 2, size.height / 2);
        _visiblenode->addChild(_litpicture);
    }
    togglepicturelighting(false);
}

void Streakcoin::togglepicturelighting(bool on) {
    if (_litpicture) _litpicture->setVisible(on);
    // Without a lit picture the plain one stays visible even when lighting is on, so the coin
    // never vanishes.
    _plainpicture->setVisible(!on || !_litpicture);
}

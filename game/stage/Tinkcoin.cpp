// Tinkcoin: an ordinary yen coin, its node and the pictures that follow it on the coin layer.
#include "game/stage/Tinkcoin.h"

#include "game/util/Nkrandom.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/ParticleSystem.h"

using namespace kivo;

namespace {

// Seconds of the chain highlight's scaling.
constexpr float kScaleseconds = 0.062f;
// The size of a coin whose picture is missing: about a 10-yen coin.
constexpr float kFallbackwidth = 40;

}  // namespace

RefPtr<Tinkcoin> Tinkcoin::create(int value, Node* coinlayer, const Stagelights& lights) {
    RefPtr<Tinkcoin> coin(new Tinkcoin());
    if (!coin->init(value, coinlayer, lights)) return nullptr;
    return coin;
}

int Tinkcoin::indexOfTinkcoinValue(int value) {
    switch (value) {
        case 1: return 148;
        case 5: return 149;
        case 10: return 150;
        case 50: return 151;
        case 100: return 152;
        case 500: return 153;
        default: return 0;
    }
}

std::string Tinkcoin::framenameforvalue(int value) { return "game_coin-" + std::to_string(value) + ".png"; }

// The layer check comes before anything is built, so a failed coin has no pictures, which is why
// the destructor tests each one.
bool Tinkcoin::init(int value, Node* coinlayer, const Stagelights& lights) {
    if (!coinlayer) return false;
    _coinlayer = coinlayer;
    _lights = lights;
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(framenameforvalue(value));
    setContentSize(frame ? frame->getOriginalSize() : Size(kFallbackwidth, kFallbackwidth));
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    _value = value;
    // An unlisted value keeps its worth but gets no collection number: 7 gives value 7 and index
    // 0.
    _index = indexOfTinkcoinValue(value);

    float width = getContentSize().width;
    _glow = makeglow(width);
    if (_glow) {
        // The glow joins the layer before the picture, so at equal depth it draws behind it. It is
        // stopped at once and stays off until started from outside through glow().
        coinlayer->addChild(_glow);
        _glow->stopSystem();
    }
    _picture = frame ? Sprite::createWithSpriteFrame(frame) : Sprite::create();
    // The random turn is given to the picture alone; the coin node keeps its own rotation.
    _picture->setRotation(static_cast<float>(Nkrandom::randomfromzero(360)));
    _picture->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    coinlayer->addChild(_picture);
    // Without this update() would not run, and the pictures would not follow the coin.
    scheduleUpdate();
    return true;
}

// The pictures are children of the coin layer, not of this node, so they would stay on screen if
// they weren't removed here.
Tinkcoin::~Tinkcoin() {
    if (_picture) _picture->removeFromParent();
    if (_litpicture) _litpicture->removeFromParent();
    if (_glow) _glow->removeFromParent();
}

void Tinkcoin::setEffectSprite() {
    // A second call changes nothing, so a coin never gets two lit pictures.
    if (_litpicture) return;
    _litpicture = EffectSprite::createWithSpriteFrame(
        SpriteFrameCache::getInstance()->getSpriteFrameByName(framenameforvalue(_value)));
    if (!_litpicture) return;
    _litpicture->setEffects(_lights, "res/coin/coin_n.png");
    _litpicture->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Turn, scale and place are copied from the present state, so the swap doesn't make the coin
    // jump; the next update() would correct only the place.
    _litpicture->setRotation(_picture->getRotation());
    _litpicture->setScale(_picture->getScale());
    _litpicture->setPosition(getPosition());
    _coinlayer->addChild(_litpicture);
    _picture->setVisible(false);
}

// Scales the pictures on the layer directly, since an ordinary coin puts nothing into the visible
// node that setVisibleScale works on.
void Tinkcoin::setTinkcoinScale(float scale) {
    _picture->runAction(ScaleTo::create(kScaleseconds, scale));
    if (_litpicture) _litpicture->runAction(ScaleTo::create(kScaleseconds, scale));
}

void Tinkcoin::update(float) {
    // The position is copied unconverted, so the coin's parent must share the coin layer's
    // coordinates.
    _picture->setPosition(getPosition());
    if (_litpicture) _litpicture->setPosition(getPosition());
    if (_glow) _glow->setPosition(getPosition());
}

#include "game/collection/Capsule.h"

#include "game/profile/User.h"
#include "kivo/action/ActionInterval.h"

using namespace kivo;

namespace {

// Open, the shells' centres stand 600 points further apart than the shells are tall: beyond
// the screen's edges.
constexpr float kOpengap = 600;
// Height of the capsule in state 2, where only the coin counts.
constexpr float kCoinonlyheight = 5;

RefPtr<Sprite> picture(const std::string& frame) {
    RefPtr<Sprite> sprite = Sprite::createWithSpriteFrameName(frame);
    return sprite ? sprite : Sprite::create();
}

}  // namespace

RefPtr<Capsule> Capsule::create(int mycoin) {
    RefPtr<Capsule> capsule(new Capsule());
    capsule->init(mycoin);
    return capsule;
}

bool Capsule::init(int mycoin) {
    _mycoin = mycoin;
    setCascadeOpacityEnabled(true);
    _coin = Sprite::create("standaloneimages/gacha_bigmycoin_" + std::to_string(mycoin) + ".png");
    if (!_coin) _coin = Sprite::create();
    _coin->setScale(1.9f);
    _upper = picture("gacha_capsule_top.png");
    static const char* lowers[] = {"gacha_capsule_blue_n.png", "gacha_capsule_green_r.png", "gacha_capsule_red_sr.png",
                                   "gacha_capsule_rainbow_ur.png"};
    int rarity = User::rareindexformycoin(mycoin);
    _lower = picture(lowers[(rarity >= 1 && rarity <= 4 ? rarity : 1) - 1]);
    addChild(_coin);
    addChild(_upper);
    addChild(_lower);
    goState(Capsulestate::closed, false);
    return true;
}

Size Capsule::sizeInState(Capsulestate state, float scale) const {
    float shells = _upper->getContentSize().height + _lower->getContentSize().height;
    float width = scale * _upper->getContentSize().width;
    switch (state) {
        // The shell pictures end at their rims, so closed their centres stand half of both
        // heights apart and the rims meet.
        case Capsulestate::closed: return Size(width, scale * shells / 2);
        case Capsulestate::open: return Size(width, scale * (shells + kOpengap));
        case Capsulestate::coininfront: break;
    }
    return Size(width, scale * kCoinonlyheight);
}

void Capsule::goState(Capsulestate state, bool animated) {
    if (state == Capsulestate::coininfront) {
        _coin->setLocalZOrder(1);
        return;
    }
    float h = sizeInState(state, 1).height;
    Vec2 up(0, h / 2), down(0, -h / 2);
    _upper->stopAllActions();
    _lower->stopAllActions();
    if (animated) {
        _upper->runAction(MoveTo::create(openduration(), up));
        _lower->runAction(MoveTo::create(openduration(), down));
    } else {
        _upper->setPosition(up);
        _lower->setPosition(down);
    }
}

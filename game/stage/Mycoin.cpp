// Mycoin: the my-coin's pictures, glow and worth on the stage; its skill is Stageskills'.
#include "game/stage/Mycoin.h"

#include "kivo/scene/ParticleSystem.h"

using namespace kivo;

// Makes a coin ready for the stage: init stores its number and level, puts up the plain and
// normal-map pictures, then adds the glow if asked. init always returns true, so its result needs
// no check here.
RefPtr<Mycoin> Mycoin::create(int mycoin, int level, const Stagelights& lights, bool withglow) {
    RefPtr<Mycoin> coin(new Mycoin());
    coin->init(mycoin, level, lights, withglow);
    return coin;
}

std::string Mycoin::mycoinspriteframenameforindex(int index, bool normal) {
    // Index 3 gives mycoin_3.png, or mycoin_3_n.png for the normal map.
    return "mycoin_" + std::to_string(index) + (normal ? "_n" : "") + ".png";
}

std::string Mycoin::mycoinstandalonenameforindex(int index, bool normal) {
    return "standaloneimages/" + mycoinspriteframenameforindex(index, normal);
}

bool Mycoin::init(int mycoin, int level, const Stagelights& lights, bool withglow) {
    _mycoin = mycoin;
    _level = level;
    putpicturesintovisiblenode(mycoinstandalonenameforindex(mycoin, false), mycoinstandalonenameforindex(mycoin, true),
                               lights);
    if (withglow) {
        // Takes the coin's width, so the pictures must be in place first.
        _glow = makeglow(getContentSize().width);
        if (_glow) {
            _glow->setPosition(visiblenode()->getContentSize().width / 2, visiblenode()->getContentSize().height / 2);
            visiblenode()->addChild(_glow);
        }
    }
    return true;
}

void Mycoin::stopGlow() {
    // Null when the coin was made without a glow or makeglow gave none.
    if (_glow) _glow->stopSystem();
}

// Collectcoin: a collector coin on the stage — its index, its worth and its lit picture.
#include "game/stage/Collectcoin.h"

using namespace kivo;

RefPtr<Collectcoin> Collectcoin::create(int index, int value, const Stagelights& lights) {
    RefPtr<Collectcoin> coin(new Collectcoin());
    coin->init(index, value, lights);
    return coin;
}

// Index 7 gives "standaloneimages/game_collectorcoin-7.png", and with normal set
// "standaloneimages/game_collectorcoin-7_n.png".
std::string Collectcoin::collectcoinspritenameforindex(int index, bool normal) {
    return "standaloneimages/game_collectorcoin-" + std::to_string(index) + (normal ? "_n" : "") + ".png";
}

bool Collectcoin::init(int index, int value, const Stagelights& lights) {
    _index = index;
    _value = value;
    putpicturesintovisiblenode(collectcoinspritenameforindex(index, false), collectcoinspritenameforindex(index, true),
                               lights);
    return true;
}

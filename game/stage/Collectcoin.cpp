#include "game/stage/Collectcoin.h"


using namespace kivo;

RefPtr<Collectcoin> Collectcoin::create(int index, int value) {
    RefPtr<Collectcoin> coin(new Collectcoin());
    coin->init(index, value);
    return coin;
}

std::string Collectcoin::collectcoinspritenameforindex(int index, bool normal) {
    return "standaloneimages/game_collectorcoin-" + std::to_string(index) + (normal ? "_n" : "") + ".png";
}

bool Collectcoin::init(int index, int value) {
    _index = index;
    _value = value;
    putpictureintovisiblenode(collectcoinspritenameforindex(index, false));
    return true;
}

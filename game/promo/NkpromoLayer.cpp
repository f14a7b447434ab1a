#include "game/promo/NkpromoLayer.h"

void NkpromoLayer::prepareAsScreen(const std::string& /*screenname*/, const kivo::Size& /*size*/,
                                   kivo::Node* /*over*/, std::function<void()> completion) {
    if (completion) completion();
}

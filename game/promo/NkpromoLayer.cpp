#include "game/promo/NkpromoLayer.h"

void NkpromoLayer::prepareAsScreen(const std::string& /*screenname*/, const kivo::Size& /*size*/,
                                   kivo::Node* /*over*/, std::function<void()> completion) {
    if (completion) completion();
}

namespace {
NkpromoLayer::Variablereader& variablereader() {
    static NkpromoLayer::Variablereader reader;
    return reader;
}
}  // namespace

Nkvariable NkpromoLayer::readpromotionvariable(const std::string& key) {
    return variablereader() ? variablereader()(key) : Nkvariable::none();
}

void NkpromoLayer::setpromotionvariablereader(Variablereader reader) { variablereader() = std::move(reader); }

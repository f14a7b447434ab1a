// NkpromoLayer: a colour layer that hosts promotion screens (Nkpromo). The scene base is one,
// so every scene can show the promotion document's items over any of its nodes.
#pragma once

#include <string>

#include "game/profile/Nkvariable.h"
#include "game/promo/Nkpromo.h"
#include "kivo/scene/Layer.h"

class NkpromoLayer : public kivo::LayerColor, public Nkpromo {
public:
    kivo::Node* nodeforactions() override { return this; }

    // A variable of the promotion document ("banner", "showinterstitial", "endofgamead"); not
    // set while there is no document.
    static Nkvariable readpromotionvariable(const std::string& key);

protected:
    NkpromoLayer() = default;
};

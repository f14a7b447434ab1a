// NkpromoLayer: a colour layer that can host a cross-promotion screen over one of its nodes.
//
// Every scene is one. The promotion screens themselves (buttons, pictures and tickers built
// from the promotion document) are not connected yet: preparing a screen shows nothing and
// calls the completion, so scenes keep their call sites and run unchanged.
#pragma once

#include <functional>
#include <string>

#include "game/profile/Nkvariable.h"
#include "kivo/scene/Layer.h"

class NkpromoLayer : public kivo::LayerColor {
public:
    void prepareAsScreen(const std::string& screenname, const kivo::Size& size, kivo::Node* over,
                         std::function<void()> completion);

    // A variable of the promotion document ("showinterstitial", "endofgamead"); not set while
    // no promotion client answers. The client installs its reader once it has a document.
    static Nkvariable readpromotionvariable(const std::string& key);
    using Variablereader = std::function<Nkvariable(const std::string&)>;
    static void setpromotionvariablereader(Variablereader reader);

protected:
    NkpromoLayer() = default;
};

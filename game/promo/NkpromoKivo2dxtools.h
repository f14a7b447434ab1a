// NkpromoKivo2dxtools: turns the promotion document's records into engine nodes.
//
// A screen node holds, in this order: the cycling buttons, the buttons, the pictures and the
// ticker bands of every screen that matches the name. Positions are measured from a point of
// the screen area named by each item's relation (Nkpromopositioningx); items keep their own
// anchors (buttons and pictures their middle, bands their bottom-left corner).
//
// The document may lay an item over the scene's own controls. The item is drawn where it is
// put, but its buttons and bands hear a touch only after every control of the scene has
// declined it: a touch on the prepare scene's start button starts the game even under a
// promotion button, and the promotion takes the touches that fall where no control is.
#pragma once

#include <string>
#include <vector>

#include "game/promo/Nkpromo.h"
#include "game/promo/Nkpromorecords.h"
#include "game/widget/Nkbuttonforkivo.h"
#include "kivo/scene/Sprite.h"

class Telopx;

class NkpromoKivo2dxtools {
public:
    // The name of every node prepareScreen returns.
    static constexpr const char* kScreennodename = "nkpromoscreen";
    // None while there is no promotion client or no document; otherwise a node of `size`,
    // anchor and position (0, 0), empty when no screen matches.
    static kivo::RefPtr<kivo::Node> prepareScreen(Nkpromo* host, const std::string& screenname,
                                                  std::vector<kivo::RefPtr<Telopx>>& telops, const kivo::Size& size);
    static void processScreen(const Nkpromoscreenx& screen, Nkpromo* host, kivo::Node* node,
                              std::vector<kivo::RefPtr<Telopx>>& telops, const kivo::Size& size);
    static kivo::RefPtr<Nkbuttonforkivo> buttonForNkpromobuttonx(const Nkpromobuttonx& button, const kivo::Size& size);
    static kivo::RefPtr<kivo::Sprite> spriteForNkpromoimagex(const Nkpromoimagex& image, const kivo::Size& size);
    static kivo::RefPtr<Telopx> telopForNkpromotelopx(const Nkpromotelopx& telop, const kivo::Size& size);
    static void applySharedStuffToItem(kivo::Node* node, const kivo::Size& size,
                                       const Nkpromopositioningx& positioning);

    // Screens built into scenes so far in this run (the run report's count).
    static unsigned screensshown();
};

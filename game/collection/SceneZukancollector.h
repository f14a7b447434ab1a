// SceneZukancollector: the book of the 147 collector coins, 42 to a page; a collected coin opens
// a large picture of itself with its name and rarity, and carries a blinking "new" badge until
// its page has been shown once.
#pragma once

#include "game/collection/Zukanbook.h"
#include "kivo/scene/Layer.h"

class SceneZukancollector : public Zukanbook {
public:
    static kivo::RefPtr<kivo::Scene> createScene();
    std::string scenenamefortracking() const override { return "zukancollector"; }
    static constexpr int kPerpage = 42;

    // The large view of a collector coin.
    void showindex(int index);
    // Closes the large view.
    void hidedetail();
    void refreshitem(kivo::Button* button, int index);

    kivo::Node* detail() const { return _detail; }

private:
    SceneZukancollector() : Zukanbook("screenzukancollector") {}
    bool init();
    void refreshcell(kivo::Button* cell, int index) override { refreshitem(cell, index); }

    kivo::RefPtr<kivo::LayerColor> _detail;
    kivo::RefPtr<kivo::LayerColor> _overlay;
};

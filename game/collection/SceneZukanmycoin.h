// SceneZukanmycoin: the book of the 94 my-coins, 24 to a page, opened on the page of the coin in
// use. Tapping an owned coin shows its picture, level, top level and skill; the set button makes
// it the coin taken into games. It leads to the gacha and, unless opened from prepare, to the
// collector book; closing goes back along the back stack.
#pragma once

#include <vector>

#include "game/collection/Zukanbook.h"

class SceneZukanmycoin : public Zukanbook {
public:
    static kivo::RefPtr<kivo::Scene> createScene(std::vector<Namedscene> backstack);
    std::string scenenamefortracking() const override { return "zukanmycoin"; }
    static constexpr int kPerpage = 24;

    // Changing the page drops the highlight.
    void setPage(int page) override;
    void refreshbutton(kivo::Button* button, int index);
    void didtapmycoinbutton(kivo::Button* button);
    void highlightmycoin(kivo::Button* button);
    void refreshcurrentlyhighlightedindex(int index);
    void refreshbuttonset();
    // A level for the detail panel: "Lv" and the number, side by side.
    static kivo::RefPtr<kivo::Node> getlevelnodelabelwithtext(const std::string& text);

    int highlighted() const { return _highlighted; }
    kivo::Button* setbutton() const { return _set; }
    kivo::Label* namelabel() const { return _name; }
    const std::vector<Namedscene>& backstack() const { return _backstack; }
    // The cell showing `mycoin` on the current page, or null.
    kivo::Button* cellformycoin(int mycoin) const;

private:
    explicit SceneZukanmycoin(std::vector<Namedscene> backstack)
        : Zukanbook("screenzukanmycoin"), _backstack(std::move(backstack)) {}
    bool init();
    void refreshcell(kivo::Button* cell, int index) override { refreshbutton(cell, index); }

    std::vector<Namedscene> _backstack;
    int _highlighted = 0;
    kivo::RefPtr<kivo::Button> _set;
    kivo::RefPtr<kivo::Label> _name;
    std::vector<kivo::RefPtr<kivo::Node>> _detailnodes;
};

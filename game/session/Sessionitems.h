// Sessionitems: the catalogue of the 13 pre-game items (labels, prices, effects) and the five
// items currently offered to the player, kept across launches until a game starts.
//
// Sections: the catalogue (static) · the offer (the one instance, saved as "se2") · seams.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/profile/Nksavable.h"
#include "kivo/base/Value.h"

class Sessionitems : public Nksavable {
public:
    // --- The catalogue ---

    static constexpr int firstitem = 1;
    static constexpr int lastitem = 13;
    // How many items one offer holds.
    static constexpr int itemsperoffer = 5;

    // The text the prepare scene shows for the item; "" outside 1..13.
    static std::string labelforitem(int item);
    // Price in the profile's coins; 0 outside 1..13.
    static int costofitem(int item);
    // Items of group 1 (the two extra reverse-conversion items) exclude each other in an offer.
    static int groupofitem(int item);

    // Item -> fraction added to the final score.
    static const std::map<int, float>& itemsthatincreasescore();
    // Item -> fraction added to the experience.
    static const std::map<int, float>& itemsthatincreasexp();
    // Item -> seconds of extra play time.
    static const std::map<int, float>& itemsthatincreasetime();
    // Item -> extra reverse conversions.
    static const std::map<int, int>& itemsthatincreaseconversions();
    // Percent -> weight of the coin item's bonus draw.
    static const std::map<int, int>& probsforcoins();
    static int itemthatincreasecoins() { return 4; }
    static int itemthatspawnsmycoininstantly() { return 11; }

    // --- The offer ---

    // Built and loaded on first use.
    static Sessionitems* sharedInstance();

    // The offered items in the order drawn; draws a new offer first when there is none.
    const std::vector<int>& availableitems();
    // Draws five distinct items (never both of group 1) and saves.
    void resetandpopulateitems();
    // Empties the offer and saves: a game has started, the next visit gets a new offer.
    void resetitems();

    // The document "se2": {"c": [item, ...]}.
    kivo::ValueMap dic() const override;
    // "c" is taken only when present; its items are appended to the offer, and an offer that
    // breaks the drawing rules is dropped (the next availableitems() draws anew).
    void applyDic(const kivo::ValueMap& dic) override;
    // Five distinct known items with at most one of group 1: what a draw gives.
    static bool isoffer(const std::vector<int>& items);
    // A failed write is not reported: the offer stays in memory and goes out with the next save.
    void save() const;
    // Nothing changes when there is no document.
    void load();

    // The file name of the document inside the writable directory.
    static const char* filename() { return "se2"; }

    // Drops the instance; the next sharedInstance() loads "se2" again. Tests only.
    static void resetsharedinstancefortesting();

private:
    Sessionitems() = default;

    std::vector<int> _items;
};

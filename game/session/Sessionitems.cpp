/*
 * Holds the fixed tables of item prices, groups and effects, and draws and stores the current
 * offer. The table lookups go through rowforitem, which turns numbers outside the catalogue into a
 * null row, so the public getters can answer with a neutral value. The offer lives in _items,
 * where empty means that none has been drawn; availableitems draws on demand, and resetitems
 * brings back the empty state. Drawing and emptying both save, and a loaded offer has to pass
 * isoffer before it is kept.
 */
#include "game/session/Sessionitems.h"

#include <array>
#include <memory>
#include <set>

#include "game/util/Nkrandom.h"

namespace {

struct Itemrow {
    const char* label;
    int cost;  // coins
    // 0 excludes nothing; items sharing group 1 leave the draw together.
    int group;
};

// Indexed by item number - 1.
constexpr std::array<Itemrow, 13> itemtable{{
    {"スコア2%UP", 100, 0},
    {"スコア5%UP", 1000, 0},
    {"スコア10%UP", 2000, 0},
    {"コイン？%UP", 150, 0},
    {"経験値3%UP", 500, 0},
    {"経験値5%UP", 1000, 0},
    {"経験値10%UP", 2000, 0},
    {"制限時間2秒延長", 500, 0},
    {"制限時間5秒延長", 1000, 0},
    {"制限時間10秒延長", 2000, 0},
    {"いきなりマイコイン降下", 500, 0},
    {"両替使用回数＋1回", 1500, 1},
    {"両替使用回数＋2回", 3000, 1},
}};

const Itemrow* rowforitem(int item) {
    if (item < Sessionitems::firstitem || item > Sessionitems::lastitem) return nullptr;
    return &itemtable[static_cast<size_t>(item - 1)];
}

std::unique_ptr<Sessionitems>& instance() {
    static std::unique_ptr<Sessionitems> shared;
    return shared;
}

}  // namespace

std::string Sessionitems::labelforitem(int item) {
    const Itemrow* row = rowforitem(item);
    return row ? row->label : "";
}

int Sessionitems::costofitem(int item) {
    const Itemrow* row = rowforitem(item);
    return row ? row->cost : 0;
}

int Sessionitems::groupofitem(int item) {
    const Itemrow* row = rowforitem(item);
    return row ? row->group : 0;
}

const std::map<int, float>& Sessionitems::itemsthatincreasescore() {
    // The keys are item numbers and must agree with the labels in itemtable: item 2 is the row
    // "スコア5%UP", hence 0.05.
    static const std::map<int, float> table{{1, 0.02f}, {2, 0.05f}, {3, 0.1f}};
    return table;
}

const std::map<int, float>& Sessionitems::itemsthatincreasexp() {
    static const std::map<int, float> table{{5, 0.03f}, {6, 0.05f}, {7, 0.1f}};
    return table;
}

const std::map<int, float>& Sessionitems::itemsthatincreasetime() {
    static const std::map<int, float> table{{8, 2.0f}, {9, 5.0f}, {10, 10.0f}};
    return table;
}

const std::map<int, int>& Sessionitems::itemsthatincreaseconversions() {
    static const std::map<int, int> table{{12, 1}, {13, 2}};
    return table;
}

const std::map<int, int>& Sessionitems::probsforcoins() {
    // The weights add up to 100, so they read as percentages: a 10 % bonus comes up in 65 of 100
    // draws, and the average bonus is 12.5 %.
    static const std::map<int, int> table{{5, 10}, {10, 65}, {20, 20}, {30, 5}};
    return table;
}

Sessionitems* Sessionitems::sharedInstance() {
    if (!instance()) {
        instance().reset(new Sessionitems());
        instance()->load();
    }
    return instance().get();
}

void Sessionitems::resetsharedinstancefortesting() { instance().reset(); }

// The reference is to the live list, so a caller that keeps it sees the items vanish after
// resetitems.
const std::vector<int>& Sessionitems::availableitems() {
    if (_items.empty()) resetandpopulateitems();
    return _items;
}

void Sessionitems::resetandpopulateitems() {
    _items.clear();
    std::map<int, int> pool;
    for (int item = firstitem; item <= lastitem; ++item) pool[item] = 1;
    // Equal weights make the items left in the pool equally likely. If item 12 comes first, 12 and
    // 13 both leave, and the second draw is among 11 items.
    for (int i = 0; i < itemsperoffer; ++i) {
        int drawn = Nkrandom::random_weighted(pool);
        // The pool never runs dry (13 items, at most 2 leave per draw), so -1 cannot happen
        // with a fair source; a broken source must not put "-1" on offer.
        if (drawn < 0) break;
        _items.push_back(drawn);
        int group = groupofitem(drawn);
        if (group == 0) {
            pool.erase(drawn);
            continue;
        }
        for (auto it = pool.begin(); it != pool.end();) {
            // erase returns the iterator after the removed entry; stepping on from the erased one
            // would be invalid.
            it = groupofitem(it->first) == group ? pool.erase(it) : std::next(it);
        }
    }
    save();
}

void Sessionitems::resetitems() {
    _items.clear();
    save();
}

kivo::ValueMap Sessionitems::dic() const {
    kivo::ValueMap doc;
    doc["c"] = kivo::Value(intlistdic(_items));
    return doc;
}

void Sessionitems::applyDic(const kivo::ValueMap& doc) {
    const kivo::Value* offer = find(doc, "c");
    if (!offer) return;
    // Items are added to what _items already holds, so applying a full offer over another makes
    // ten, which isoffer refuses. An empty list is accepted as no offer.
    for (int item : intlist(*offer)) _items.push_back(item);
    // An offer that no draw can give (unknown items, repeats, both extra-conversion items, not
    // five) is damaged: it is dropped, and the next look at the offer draws a new one.
    if (!_items.empty() && !isoffer(_items)) _items.clear();
}

bool Sessionitems::isoffer(const std::vector<int>& items) {
    if (items.size() != static_cast<size_t>(itemsperoffer)) return false;
    std::set<int> seen;
    int groupone = 0;
    for (int item : items) {
        // insert reports false for a number already seen, so {1, 4, 4, 8, 12} is refused at the
        // second 4.
        if (!rowforitem(item) || !seen.insert(item).second) return false;
        if (groupofitem(item) == 1) ++groupone;
    }
    return groupone <= 1;
}

void Sessionitems::save() const { savetofile(filename()); }

void Sessionitems::load() { loadfromfile(filename()); }

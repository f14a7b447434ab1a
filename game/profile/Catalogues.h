// Fixed rules data: the 94 my-coins and the 147 collector coins, with their display titles,
// rarities and draw weights. Pure lookups and draws; an index out of range answers the
// documented fallback.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Mycoincatalogue {
constexpr int first = 1;
constexpr int last = 94;
bool isindex(int index);
// Out of range: 1.
int skill(int index);
int maxlevel(int index);
// 1 common .. 4 rarest.
int rarity(int index);
// 100, 75, 55 or 30 by rarity (all 94 sum to 6915); 0 out of range.
int drawweight(int index);
// Index -> draw weight, for Nkrandom::random_weighted.
const std::map<int, int>& drawweights();
// Product line, flavour, optional sub-variant; "?" out of range.
std::string title1(int index);
std::string title2(int index);
std::string title3(int index);
}  // namespace Mycoincatalogue

namespace Collectcoincatalogue {
constexpr int first = 1;
constexpr int last = 147;
bool isindex(int index);
// 1..4; out of range 1.
int rarity(int index);
// Yen when cleared on the stage: 300, 500, 750, 1000 by rarity; 0 out of range.
int value(int index);
// 100, 35, 15, 3 by rarity (all 147 sum to 10,837); 0 out of range.
int drawweight(int index);
const std::map<int, int>& drawweights();
// One index drawn by its weight: the collector coin that falls next on the stage.
int draw();
// first..last in order.
std::vector<int> indexes();
// "?" out of range.
std::string title1(int index);
std::string title2(int index);
std::string title3(int index);
}  // namespace Collectcoincatalogue

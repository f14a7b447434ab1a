// Chainrules: the chain, conversion, split and last-bonus tables and their pure functions,
// apart from the stage so the bot and the tests read the same rules without a scene.
#include "game/stage/Chainrules.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "game/util/Nkrandom.h"

using kivo::Color4F;

const std::vector<int>& Chainrules::conversiongroupsizes(int value) {
    static const std::map<int, std::vector<int>> table = {{1, {50, 10, 5}}, {5, {10, 2}}, {10, {10, 5}},
                                                          {50, {10, 2}},    {100, {5}},   {500, {}}};
    static const std::vector<int> none;
    auto it = table.find(value);
    return it == table.end() ? none : it->second;
}

namespace {

// A test's changed rule: chains of this length multiply by `testmultiplier` (0: no change).
int testlength = 0;
int testmultiplier = 1;

}  // namespace

void Chainrules::setmultiplierfortesting(int chainlength, int multiplier) {
    testlength = chainlength;
    testmultiplier = multiplier;
}

int Chainrules::chainmultiplier(int value, int chainlength) {
    if (testlength > 0 && chainlength == testlength) return testmultiplier;
    if (value == 500) {
        static const int small[] = {1, 1, 1, 7, 8};
        return chainlength < 5 ? small[std::max(chainlength, 0)] : 10;
    }
    if (chainlength <= 0) return 1;
    return chainlength <= 6 ? chainlength - 1 : 7;
}

int Chainrules::splitpiecevalue(int value) {
    switch (value) {
        case 500: return 100;
        case 100: return 50;
        case 50: return 10;
        case 10: return 5;
        case 5: return 1;
        default: return 0;
    }
}

int Chainrules::splitdeduction(int value) {
    switch (value) {
        case 500: return 2000;
        case 100: return 100;
        case 50: return 200;
        case 10: return 10;
        case 5: return 20;
        default: return 0;
    }
}

int Chainrules::lastbonusforcount(int count) {
    if (count <= 1) return 2000;
    if (count <= 4) return 20;
    if (count <= 7) return 100;
    if (count <= 11) return 200;
    return 500;
}

Color4F Chainrules::chainlinecolour(int segment) {
    int hue = 30 * segment;
    if (hue >= 360) hue = 0;
    // Full saturation and value: one channel at 1, one at 0, one rising or falling between.
    float h = static_cast<float>(hue) / 60.0f;
    float f = h - std::floor(h);
    switch (static_cast<int>(h)) {
        case 0: return Color4F(1, f, 0, 1);
        case 1: return Color4F(1 - f, 1, 0, 1);
        case 2: return Color4F(0, 1, f, 1);
        case 3: return Color4F(0, 1 - f, 1, 1);
        case 4: return Color4F(f, 0, 1, 1);
        default: return Color4F(1, 0, 1 - f, 1);
    }
}

std::string Chainrules::streaksoundforlength(int length) {
    if (length <= 2) return "streak-2_tink.ogg";
    if (length <= 4) return "streak-34_tink.ogg";
    if (length <= 15) return "streak-" + std::to_string(length) + "_tink.ogg";
    return "streak-tinktink0.ogg";
}

const std::vector<std::pair<int, std::string>>& Chainrules::scoremilestones() {
    static const std::vector<std::pair<int, std::string>> milestones = {
        {20000, "score-tob_happy0.ogg"}, {30000, "score-yattane1.ogg"},   {40000, "score-tob_happy0.ogg"},
        {50000, "score-sasuga1.ogg"},    {60000, "score-tob_happy0.ogg"}, {70000, "score-omigoto0.ogg"},
    };
    return milestones;
}

std::vector<int> Chainrules::lastbonustour(int candidates, int count, int last) {
    std::vector<int> tour;
    if (candidates <= 0) return tour;
    for (int k = 0; k < count; ++k) {
        // Uniform among the coins other than the previous one, in one draw (redrawing until it
        // differs could go on for ever). With a single coin the tour simply stays on it.
        if (tour.empty() || candidates == 1) {
            tour.push_back(Nkrandom::randomfromzero(candidates));
            continue;
        }
        int next = Nkrandom::randomfromzero(candidates - 1);
        tour.push_back(next >= tour.back() ? next + 1 : next);
    }
    if (tour.empty() || tour.back() != last) {
        if (tour.empty()) {
            tour.push_back(last);
        } else {
            tour.back() = last;
        }
    }
    return tour;
}

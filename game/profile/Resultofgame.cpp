/*
 * Reads an unwritten figure as 0 without adding it to the map, and totals cleared coins over all
 * values.
 */
#include "game/profile/Resultofgame.h"

int Resultofgame::figure(Resultfigure key) const {
    auto found = figures.find(key);
    return found == figures.end() ? 0 : found->second;
}

int Resultofgame::totalcoinsremoved() const {
    int total = 0;
    for (const auto& [value, count] : coinsremovedbyvalue) total += count;
    return total;
}

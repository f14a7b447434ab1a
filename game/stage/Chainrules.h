// Chainrules: the rules of chains, conversions, splits and the last bonus as tables and pure
// functions. No scene here: the stage (SceneGamechain.cpp, Lastbonustour.cpp) and the bot read
// them, tests check them directly.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kivo/base/Color.h"

class Chainrules {
public:
    // ---- chains and conversions ----
    // Coins that join a chain lie at most this many of their own widths from a chain coin.
    static constexpr float joindistanceinwidths = 1.35f;
    // The group sizes a chain of `value` converts in, tried in order; a value without any never
    // converts.
    static const std::vector<int>& conversiongroupsizes(int value);
    // What a cashed-in chain of `chainlength` coins of `value` multiplies its sum by.
    static int chainmultiplier(int value, int chainlength);
    // Makes chains of `chainlength` coins (of any value) multiply by `multiplier` instead; a
    // length of 0 restores the rule. Tests only: a replay must tell a changed rule where it
    // first matters.
    static void setmultiplierfortesting(int chainlength, int multiplier);
    // Chain-line segment k's colour: hue 30 k degrees, red from the 13th on.
    static kivo::Color4F chainlinecolour(int segment);
    // 2 -> "streak-2_tink.ogg", 3 and 4 -> "streak-34_tink.ogg", 5..15 -> "streak-<n>_tink.ogg",
    // longer -> "streak-tinktink0.ogg".
    static std::string streaksoundforlength(int length);
    // Ordinary coins cashed in (while no my-coin is pending or on the stage) until one drops.
    static constexpr int mycoinmeterfull = 30;

    // ---- splits ----
    // Two taps on one coin less than this many seconds apart split it.
    static constexpr float doubletapseconds = 0.5f;
    // The value of the pieces a coin splits into, 0 when it cannot be split (1 yen, collector
    // coins' values that are not yen coins).
    static int splitpiecevalue(int value);
    // The score a split takes back, in yen.
    static int splitdeduction(int value);

    // ---- score milestones and the last bonus ----
    // The score milestones and the sound each is voiced with, ascending.
    static const std::vector<std::pair<int, std::string>>& scoremilestones();
    // The bonus on top of the last bonus's sum, by the number of coins it cashes in.
    static int lastbonusforcount(int count);
    // The last bonus's tour: `count` stage coins drawn among `candidates`, never the same twice
    // in a row, ending on `last` (drawn among the coins of the bonus value).
    static std::vector<int> lastbonustour(int candidates, int count, int last);
};

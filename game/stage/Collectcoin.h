// Collectcoin: a collector coin (collection numbers 1..147). It chains with ordinary coins of the
// same value but never converts; its picture lies in the visible node.
#pragma once

#include "game/stage/Streakcoin.h"

class Collectcoin : public Streakcoin {
public:
    // A missing picture leaves an empty coin of 40 points, which still plays.
    static kivo::RefPtr<Collectcoin> create(int index, int value, const Stagelights& lights);
    // The lit picture instead of the plain one (while the stage is lit up), or back.
    void toggleLighting(bool on) { togglepicturelighting(on); }

    int index() const override { return _index; }
    int value() const override { return _value; }
    bool mayconvert() const override { return false; }

    // "standaloneimages/game_collectorcoin-" + index (+ "_n" for the normal map) + ".png".
    static std::string collectcoinspritenameforindex(int index, bool normal);

private:
    Collectcoin() = default;
    bool init(int index, int value, const Stagelights& lights);

    int _index = 1;
    int _value = 0;
};

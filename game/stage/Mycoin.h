// Mycoin: the player's my-coin on the stage. Tapping it starts its skill; its worth grows with
// its level (500 + 10 per level), but it never converts and has no collection number.
#pragma once

#include "game/stage/Streakcoin.h"

class Mycoin : public Streakcoin {
public:
    // `withglow`: a running particle glow around the picture. A missing picture leaves an empty
    // coin of 40 points, which still plays.
    static kivo::RefPtr<Mycoin> create(int mycoin, int level, const Stagelights& lights, bool withglow);
    // The lit picture instead of the plain one (while the stage is lit up), or back.
    void toggleLighting(bool on) { togglepicturelighting(on); }

    int index() const override { return 0; }
    int value() const override { return 500 + 10 * _level; }
    bool mayconvert() const override { return false; }

    void setMycoin(int mycoin) { _mycoin = mycoin; }
    int mycoin() const { return _mycoin; }
    void setLevel(int level) { _level = level; }
    int level() const { return _level; }
    void stopGlow();

    // "mycoin_" + index (+ "_n" for the normal map) + ".png": the name in the my-coin sheets.
    static std::string mycoinspriteframenameforindex(int index, bool normal);
    // The same picture as a standalone image: "standaloneimages/" + the name above.
    static std::string mycoinstandalonenameforindex(int index, bool normal);

private:
    Mycoin() = default;
    bool init(int mycoin, int level, const Stagelights& lights, bool withglow);

    int _mycoin = 1;
    int _level = 0;
};

// Capsule: one gacha capsule with its my-coin inside — the coin picture behind an upper shell
// and a lower shell coloured by the coin's rarity. Opening moves the shells apart, off the
// screen; state 2 brings the coin to the front of the closed shells (the ten-draw results).
#pragma once

#include "kivo/scene/Sprite.h"

class Capsule : public kivo::Sprite {
public:
    enum class Capsulestate : int { closed = 0, open = 1, coininfront = 2 };

    static kivo::RefPtr<Capsule> create(int mycoin);
    // The capsule's extent in a state at a scale; its height is also the distance between the
    // two shells' centres.
    kivo::Size sizeInState(Capsulestate state, float scale) const;
    void goState(Capsulestate state, bool animated);
    // Seconds the shells take to open or close.
    static float openduration() { return 1.0f; }

    int mycoin() const { return _mycoin; }
    kivo::Sprite* coin() const { return _coin; }
    kivo::Sprite* upper() const { return _upper; }
    kivo::Sprite* lower() const { return _lower; }

private:
    Capsule() = default;
    bool init(int mycoin);

    int _mycoin = 0;
    kivo::RefPtr<kivo::Sprite> _coin;
    kivo::RefPtr<kivo::Sprite> _upper;
    kivo::RefPtr<kivo::Sprite> _lower;
};

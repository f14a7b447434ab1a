// Character: the little walker of the title's bottom strip and of stamp rally 1's map, a sprite
// with two looping animations, one per state. Its frames live in the stamp rally's sheet.
#pragma once

#include "kivo/scene/Sprite.h"

class Character : public kivo::Sprite {
public:
    enum class Charstate : int { stop = 0, walk = 1 };
    static kivo::RefPtr<Character> create();
    // Stops the running animation and starts the state's.
    void goState(Charstate state);

private:
    Character() = default;
    bool init();
    kivo::RefPtr<kivo::Action> _animations[2];
};

// Stagehash: a hash of the stage's state, to tell two runs apart at the first frame they differ
// in (the physics regression test, an input journal's replay).
#pragma once

#include <cstdint>

class SceneGame;

namespace Stagehash {

// FNV-1a over every stage coin's value and place, rounded to a hundredth of a point, in the
// stage's order of children.
uint64_t coins(SceneGame* stage);
// The coins, then the play's state, score and remaining time (to a microsecond): a chain cashed
// in or a clock that runs differently shows in the frame it happens, before any coin moves.
uint64_t play(SceneGame* stage);

}  // namespace Stagehash

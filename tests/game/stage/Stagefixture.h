// A real stage on the generated content, headless: the stage scene built from a normal session,
// run until its clock starts, with helpers that lay out coins and draw chains through injected
// touches at the coins' screen points, as a finger would.
#pragma once

#include <vector>

#include "../Gametestsupport.h"
#include "game/stage/SceneGame.h"
#include "game/stage/Tinkcoin.h"

class Stagefixture : public Gameworld {
protected:
    void SetUp() override;

    // Builds the stage and runs frames until the play has started (the countdown is over).
    void startstage(const std::map<int, bool>& items = {});
    // A quiet stage for exact arithmetic: no feed, no coins, no physics.
    void clearstage();
    // `count` coins of `value` in a row from `start` (stage-node points), `spacing` of their
    // own widths apart, wrapping into rows that stay inside the basket.
    std::vector<Streakcoin*> layrow(int value, int count, float spacing = 1.1f);
    // The coin's centre in design points, where a finger touches it.
    kivo::Vec2 screenpoint(const kivo::Node* coin) const;
    // Touches down on the first coin, moves through the rest, lifts on the last.
    void drag(const std::vector<Streakcoin*>& coins);
    void tapcoin(const Streakcoin* coin);
    // Ordinary coins on the stage (not about to disappear), by value.
    std::map<int, int> coinsbyvalue() const;

    SceneGame* stage = nullptr;
};

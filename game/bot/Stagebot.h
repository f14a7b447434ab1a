// Stagebot: how the player bot plays the coin stage.
//
// Each time the stage is ready for it, the bot plans one move, in this order of preference:
//   1. tap the my-coin when it lies on the stage;
//   2. draw the longest chain of touching coins of one value that converts;
//   3. else the longest chain of three or more;
//   4. else double-tap a coin whose split pieces make a longer chain with their neighbours
//      (while reverse conversions remain);
//   5. else press the shuffle button.
// A move is a list of touch events, played one per frame (a quick finger), followed by a
// short wait so the coins can settle before the next plan.
#pragma once

#include <vector>

#include "game/stage/Streakcoin.h"

class SceneGame;

class Stagebot {
public:
    void step(SceneGame* stage, float dt);

    // The chain the bot would draw now, in touch order (empty when none of three or more, or
    // of two that convert, exists). Public for tests.
    static std::vector<Streakcoin*> bestchain(SceneGame* stage);

private:
    struct Touchevent {
        // `rest` touches nothing: the finger is off the screen for its wait.
        enum class Kind { began, moved, ended, rest } kind;
        // Touched at its place when the event is played (coins keep moving); null for `point`.
        kivo::RefPtr<kivo::Node> node;
        kivo::Vec2 point;
        int waitframes = 0;  // frames to wait before this event
    };
    void plan(SceneGame* stage);
    void tap(kivo::Node* node, int waitframes);
    void drag(const std::vector<Streakcoin*>& chain);
    bool trysplit(SceneGame* stage, size_t bestlength);
    void play(SceneGame* stage, const Touchevent& event);

    std::vector<Touchevent> _events;
    size_t _next = 0;
    int _wait = 0;
};

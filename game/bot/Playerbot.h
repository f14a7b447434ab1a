// Playerbot: the built-in player of --autoplay. Every frame it looks at the running scene and
// lets that scene's strategy act; strategies read the scene graph (which coins lie where, what
// a button shows) and act only through touches injected at screen points, as a finger would.
//
// Deterministic: decisions depend only on the scene graph, so a run with --seed and --fixed-dt
// plays the same every time.
#pragma once

#include <memory>

class Frontbot;
class Stagebot;

class Playerbot {
public:
    // Starts playing at the next frame; stops when destroyed.
    Playerbot();
    ~Playerbot();
    Playerbot(const Playerbot&) = delete;
    Playerbot& operator=(const Playerbot&) = delete;

    // One frame of play (called by the Director's scheduler; tests may call it directly).
    void step(float dt);

private:
    std::unique_ptr<Stagebot> _stage;
    std::unique_ptr<Frontbot> _front;
};

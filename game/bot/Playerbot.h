// Playerbot: the built-in player of --autoplay. Every frame it looks at the running scene and
// lets that scene's strategy act; strategies read the scene graph (which coins lie where, what
// a button shows) and act only through touches injected at screen points, as a finger would.
//
// Deterministic: decisions depend only on the scene graph, so a run with --seed and --fixed-dt
// plays the same every time.
#pragma once

#include <functional>
#include <memory>

class Frontbot;
class Menubot;
class Stagebot;

class Playerbot {
public:
    // Starts playing at the next frame; stops when destroyed.
    Playerbot();
    ~Playerbot();
    Playerbot(const Playerbot&) = delete;
    Playerbot& operator=(const Playerbot&) = delete;

    // Taps on through `games` results (retrying between them), then runs `done`; 0 leaves the
    // result alone.
    void setgames(int games, std::function<void()> done);

    // One frame of play (called by the Director's scheduler; tests may call it directly).
    void step(float dt);

private:
    std::unique_ptr<Stagebot> _stage;
    std::unique_ptr<Frontbot> _front;
    std::unique_ptr<Menubot> _menu;
    int _games = 0;
    int _results = 0;
    std::function<void()> _done;
};

// Lastbonustour: the last bonus at the end of a play — the value of the coin nearest the
// basket's floor is drawn, a low light tours the ordinary coins to the drum and stops on one of
// that value, and every coin of the value is cashed in with the last bonus.
//
// Apart from the scene because it is one sequence with its own timing and light, run once per
// play; it reaches the stage through its public methods and ends the session's last-bonus state.
#pragma once

class SceneGame;
class Tinksession;

class Lastbonustour {
public:
    // `stage` and `session` outlive the tour (the scene owns all three).
    Lastbonustour(SceneGame& stage, Tinksession& session) : _stage(stage), _session(session) {}
    Lastbonustour(const Lastbonustour&) = delete;
    Lastbonustour& operator=(const Lastbonustour&) = delete;

    // Ends the session's last bonus at once when no ordinary coin lies nearest the floor.
    void startlastbonus();
    void finishlastbonus(int value);
    // Collector coins and my-coins show their lit pictures, or their plain ones again.
    void togglespecialcoinslighting(bool on);

private:
    SceneGame& _stage;
    Tinksession& _session;
    // The drum's looping sound while the light tours; 0 when none plays.
    unsigned _drum = 0;
};

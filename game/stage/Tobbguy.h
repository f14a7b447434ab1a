// The stage mascot: Tobbguy, a small animated sprite in the band below the play area of tall
// screens, and Tobbguyband, the mascot's part of the stage (the sprite, its three speech bubbles
// and the action it is acting out).
//
// Sections: the sprite and its looping animations · the actions · the stage's triggers.
//
// The mascot never changes the game. On screens without the band nothing is built and every
// call does nothing, so the stage calls it without asking.
#pragma once

#include <functional>
#include <vector>

#include "kivo/action/Action.h"
#include "kivo/action/Animation.h"
#include "kivo/scene/Sprite.h"

class Tobbguy : public kivo::Sprite {
public:
    enum class State : int {
        State_none = -1,
        State_idle = 0,
        State_excited = 1,
        State_worried = 2,
        State_happy = 3,
        State_giggling = 4,
        State_finalfight = 5,
    };

    // Starts with the first idle frame, looping the idle animation.
    static kivo::RefPtr<Tobbguy> create();
    // Switches the looping animation (tag tagstateanimation()); nothing for the current state.
    void goState(State state);
    State state() const { return _state; }
    // "State_idle" and so on; "?" for other values.
    static const char* stringFromState(State state);
    static int tagstateanimation() { return 1; }

private:
    Tobbguy() = default;
    bool init();

    // One endless animation per state 0..5.
    std::vector<kivo::RefPtr<kivo::Animation>> _animations;
    State _state = State::State_none;
};

// What the mascot is acting out; each sets a state and a movement.
enum class Tobbguyaction : int {
    Tobbguyaction_none = 0,
    Tobbguyaction_wander = 1,      // walks about or idles (the default)
    Tobbguyaction_enter = 2,       // walks in (at build, at the extended-time countdown)
    Tobbguyaction_excited = 3,     // many 500-yen coins lie on the stage
    Tobbguyaction_urge = 4,        // nothing removed for a while
    Tobbguyaction_leave = 5,       // play is over: walks down out of sight
    Tobbguyaction_happy = 6,       // many 500-yen coins cashed in at once
    Tobbguyaction_giggling = 7,    // a collector coin new to the player was cashed in
    Tobbguyaction_finalfight = 8,  // the last seconds of play
};

class Tobbguyband {
public:
    // Builds the mascot and its bubbles on `frontlayer` and walks it in when `withmascot`;
    // otherwise builds nothing. `refresh` runs after the happy and giggling actions return to
    // wandering (the stage's periodic refresh, run at once).
    Tobbguyband(kivo::Node* frontlayer, bool withmascot, std::function<void()> refresh);
    Tobbguyband(const Tobbguyband&) = delete;
    Tobbguyband& operator=(const Tobbguyband&) = delete;

    void dotobbguyaction(Tobbguyaction action);
    Tobbguyaction currentaction() const { return _action; }
    // The action the periodic refresh wants: the final fight in the pause after extended time
    // or in the last 7 s, excitement with more than two ordinary 500-yen coins on the stage,
    // wandering otherwise.
    static Tobbguyaction wantedaction(bool endedextendedtime, float visualremaining, int fivehundredsonstage);
    // The periodic refresh (every 0.5 s): leaves the actions that run to their own end alone.
    void refreshtobbguyaction(bool endedextendedtime, float visualremaining, int fivehundredsonstage);
    // Every frame of play: urges the player once nothing was removed for 3 s.
    void notetimesincecoinremoval(float seconds);
    // A cash-in of `fivehundreds` 500-yen coins at once.
    void notecashin(int fivehundreds);
    void notenewcollectcoin() { dotobbguyaction(Tobbguyaction::Tobbguyaction_giggling); }

    Tobbguy* mascot() const { return _mascot; }
    // Bubbles 01, 02 and 03.
    kivo::Sprite* bubble(int number) const { return _bubbles[number - 1]; }
    // The action tag of the running sequence.
    static int tagsequence() { return 2; }
    // Points per second of a walk (double speed twice this).
    static constexpr float walkspeed = 100;

private:
    float randomx() const;
    // Faces the direction of `target` and walks there at `speed`.
    kivo::RefPtr<kivo::FiniteTimeAction> walkto(const kivo::Vec2& target, float speed);
    kivo::RefPtr<kivo::FiniteTimeAction> popup();
    void showbubble(int number, float seconds);

    kivo::RefPtr<kivo::Node> _frontlayer;
    kivo::RefPtr<Tobbguy> _mascot;
    kivo::RefPtr<kivo::Sprite> _bubbles[3];
    std::function<void()> _refresh;
    Tobbguyaction _action = Tobbguyaction::Tobbguyaction_none;
};

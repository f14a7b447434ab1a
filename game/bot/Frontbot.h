// Frontbot: how the player bot goes through the title and the prepare scene — a person who wants
// to play. It reads only what the screen shows (which buttons are up, what the alert says, the
// numbers on the labels) and taps with injected touches, half a second apart.
//
// Alerts: a notice is confirmed; a question is declined (help, review, tournament, video)
// unless saying yes brings the next play closer (no life: exchange candies or buy some).
// Title: once the start button shows and no alert is up, start.
// Prepare: pick the offered items, left to right, that the shown coins still pay for (at most
// two, so coins stay for later games); then start. Without a life it trades one candy for a
// paid life, buying candies first when it has none.
#pragma once

#include <string>

namespace kivo {
class Node;
}
class Masterscene;
class SceneTitle;
class ScenePrepare;

class Frontbot {
public:
    void steptitle(SceneTitle* title, float dt);
    void stepprepare(ScenePrepare* prepare, float dt);
    // The running scene is neither: the next prepare scene is a new visit.
    void elsewhere() { _chosen = false; }

    // A label's number as shown ("#1,234" -> 1234); 0 without digits.
    static long long shownnumber(const std::string& text);

private:
    // True while the bot waits: a scene change runs, or the last tap is too recent.
    bool waiting(Masterscene* scene, float dt);
    // Answers the alert on screen; false when none is up.
    bool answeralert(Masterscene* scene);
    // Works the shop popup that is open; false when none is.
    bool shop(Masterscene* scene);
    void tap(kivo::Node* node);

    // Seconds since the last tap.
    float _idle = 0;
    // The items of this visit to the prepare scene are chosen.
    bool _chosen = false;
};

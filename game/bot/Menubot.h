// Menubot: how the player bot answers alerts on any scene and taps on through the result.
//
// It reads what the scene shows (the alert's title and button labels, the candies on the
// display's profile, the result's buttons) and acts with a tap, after a pause a reader would
// take. Its answers: extended time yes when 3 candies are there, else no; no sharing; the pause
// menu's go-to-title question is cancelled; every other alert is confirmed. On the result it
// waits for the printing, then retries while more games are wanted, else goes to the title.
// With the setting "botbuyscandies" it takes the extended time even when short of candies, and
// in the candy popup that then opens it buys the first product and closes the popup.
#pragma once

#include <functional>

class Masterscene;
class SceneResultofgame;

class Menubot {
public:
    // Handles the scene's alert when one shows; false when there is none.
    bool answeralert(Masterscene* scene);
    // Taps a way out of the result once it is printed; true on the frame it taps.
    bool leaveresult(SceneResultofgame* result, bool again);
    // Buys in the candy popup when one shows, then closes it; false when there is none.
    bool buycandies(Masterscene* scene);

    // Frames a reader takes before pressing (half a second at 60 frames per second).
    static constexpr int readingframes = 30;

private:
    int _waited = 0;
    // The popup now showing has had its purchase: what is left is to close it.
    bool _bought = false;
};

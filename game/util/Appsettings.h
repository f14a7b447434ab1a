// Screen facts fixed by the resolution set-up and read by every scene.
#pragma once

struct Appsettings {
    // True when the design height exceeds 480 points (always, with the game's design sizes).
    static inline bool tallscreen = false;
};

// The two world-ranking boards. Shared by the profile and the platform services.
#pragma once

enum Leaderboardx : int {
    Leaderboardx_bestscore = 0,   // best single-play score
    Leaderboardx_totalscore = 1,  // total score over all plays
};

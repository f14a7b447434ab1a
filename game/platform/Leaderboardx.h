// The two world-ranking boards, as the platform services report to them and the profile names them.
#pragma once

enum Leaderboardx : int {
    Leaderboardx_bestscore = 0,   // best single-play score
    Leaderboardx_totalscore = 1,  // total score over all plays
};

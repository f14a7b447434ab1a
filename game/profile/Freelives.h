// Freelives: the free lives that come back over server time, one per User::timelifeinterval()
// up to the maximum, also for the time the game was closed. The due time of the next one is in
// the profile; only the server clock (Nkourtime) is trusted, never the device's.
#pragma once

class User;

class Freelives {
public:
    // Grants every life due by now and sets the due time of the next; does nothing while there
    // is no server time.
    static void checkIfWeShouldReceiveTimelives(User& user);
};

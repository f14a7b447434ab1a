#include "game/profile/Freelives.h"

#include "game/profile/Nkourtime.h"
#include "game/profile/User.h"

void Freelives::checkIfWeShouldReceiveTimelives(User& user) {
    const int maximum = User::maxofproperty(Userproperty::livesfree);
    // Each pass grants one life and moves the due time 600 s on, so this ends after at most
    // five passes.
    while (user.getProperty(Userproperty::livesfree) < maximum) {
        Nkdate now = Nkourtime::sharedInstance()->dateReal();
        if (!now.isvalid()) return;
        Nkdate next = user.nextfreelife();
        if (!next.isvalid()) {
            user.startLifetimerifneeded();
            return;
        }
        // Play never sets a due time more than one interval ahead of real time; one further
        // ahead comes from a damaged or edited profile and would stop the lives for good, so
        // the wait starts again from now.
        if (next.timeintervalsincedate(now) > User::timelifeinterval()) {
            user.masterSetLifeReceiveStamp(Nkdate());
            return;
        }
        if (now.timeintervalsincedate(next) < 0) return;
        user.setProperty(Userproperty::livesfree, user.getProperty(Userproperty::livesfree) + 1);
        if (user.getProperty(Userproperty::livesfree) >= maximum) {
            user.unsettimestampwhentoreceivelife();
            return;
        }
        user.masterSetLifeReceiveStamp(next);
        user.startLifetimerifneeded();
    }
}

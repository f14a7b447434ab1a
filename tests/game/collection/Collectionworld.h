// The collection scenes' tests: the front-end scene helpers, plus a scripted random source that
// makes the gacha draw the my-coins a test names.
#pragma once

#include <deque>

#include "../scenes/Frontendworld.h"
#include "game/profile/User.h"
#include "game/util/Nkrandom.h"

class Collectionworld : public Frontendworld {
protected:
    void SetUp() override {
        Frontendworld::SetUp();
        // Draws not scripted come out as 0: the first outcome, or "true" for a coin toss.
        Nkrandom::setsourcefortesting([this]() -> uint32_t {
            if (draws.empty()) return 0;
            uint32_t next = draws.front();
            draws.pop_front();
            return next;
        });
    }

    static User* user() { return Engine::sharedInstance()->user(); }

    // The next gacha draw gives `mycoin`: a number in the middle of its share of the weights.
    void drawnext(int mycoin) {
        static const int weights[] = {0, 100, 75, 55, 30};
        double below = 0, total = 0;
        for (int index : User::allmycoinindexes()) {
            int weight = weights[User::rareindexformycoin(index)];
            if (index < mycoin) below += weight;
            total += weight;
        }
        double middle = below + weights[User::rareindexformycoin(mycoin)] / 2.0;
        draws.push_back(static_cast<uint32_t>(middle / total * 4294967296.0));
    }

    std::deque<uint32_t> draws;
};

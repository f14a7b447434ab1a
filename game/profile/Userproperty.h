// The profile's countable properties, the form of every reward, and the profile's listener.
#pragma once

#include <map>
#include <string>

#include "game/platform/Leaderboardx.h"
#include "game/profile/Nkvariable.h"

// The enumerators live in a namespace of their own and are always written Userproperty::coins:
// declared in the listener, they would be names of every scene that listens, hiding its own
// `coins` and `candies`.
namespace Userpropertyvalues {
// Saved under their numbers ("1".."8"); a property never written reads 0.
enum Userproperty : int {
    coins = 1,                  // soft currency, 0..99,999,999
    candies = 2,                // premium currency, 0..9,999 (bought candies may exceed it)
    livesfree = 3,              // come back over time, 0..5
    livespaid = 4,              // bought or won, never regenerate, 0..999
    totalscore = 5,             // sum of a tenth of each game's final score
    stamprally1stage = 6,       // stage now to be cleared, 1..61 (61: all 60 cleared)
    stamprally1shownstage = 7,  // where the rally map last showed its walker, 1..60
    gamesplayed = 8,            // finished games
};
}  // namespace Userpropertyvalues
using Userproperty = Userpropertyvalues::Userproperty;

class Protocol_user {
public:
    using Userproperty = ::Userproperty;

    virtual ~Protocol_user() = default;
    virtual void userPropertyUpdated(Userproperty) {}
    // The player's own world score arrived (or the local best stands in for it).
    virtual void myscoreisin(const std::string& /*text*/, const Nkvariable& /*rank*/) {}
    virtual void topworldscoreisin(const std::string& /*text*/) {}
};

// Property -> amount; every reward of the game in one form (only coins, candies and paid lives).
using Prizes = std::map<Userproperty, int>;
// The three prizes at 0: what a table row that gives nothing, or an unknown row, pays.
inline Prizes noprizes() {
    return Prizes{{Userproperty::coins, 0}, {Userproperty::candies, 0}, {Userproperty::livespaid, 0}};
}

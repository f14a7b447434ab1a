// Resultofgame: the record of one finished play. The session fills it while the player plays
// and at the end; the result scene prints it as a receipt and the stage missions are judged
// on it. A plain value: copied from the session to the result scene.
#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "game/platform/Nkosplugin.h"

// The keys of the figure map. Every figure is an int; one never written reads 0.
enum class Resultfigure : int {
    score = 1,           // normal and extended play (the stage shows it live)
    lastbonusscore = 2,  // earned during the last bonus
    shufflepenalty = 3,  // zero or negative
    splitpenalty = 4,    // total deducted for reverse conversions, zero or positive
    finalscore = 5,
    shuffles = 6,
    coinsearned = 7,         // before the item bonus
    coinsbonus = 8,          // added by the coin item
    coinstotal = 9,          // paid to the profile
    xpbefore = 10,           // my-coin experience before the play
    xpgained = 11,           // before item bonuses
    xpgainedwithitems = 12,  // actually added
    xpnextlevel = 13,        // total experience at which the next level starts; 0 at the top
    xpcurrentlevel = 14,     // total experience at which the current level started
    xpafter = 15,
    totalscorebefore = 16,
    totalscoreadded = 17,
};

class Resultofgame {
public:
    // 0 for a figure never written.
    int figure(Resultfigure key) const;
    void setfigure(Resultfigure key, int value) { figures[key] = value; }
    void addtofigure(Resultfigure key, int amount) { figures[key] = figure(key) + amount; }

    // How many yen coins of every value were cleared, over all values.
    int totalcoinsremoved() const;

    int reverseconversionsused = 0;
    // Times the player tapped the my-coin to use its skill.
    int mycoinuses = 0;
    int extendedtimepurchases = 0;
    std::map<Resultfigure, int> figures;
    // Chain length at a release of the finger -> number of releases with that length.
    std::map<int, int> streakcounts;
    // Yen value -> coins cleared; the six values are present from set-up on.
    std::unordered_map<int, int> coinsremovedbyvalue;
    // The items selected for the play, ascending.
    std::vector<int> items;
    // The percentage drawn for the coin item; 0 when it was not used.
    float coinsmultiplier = 0;
    int mycoinlevelbefore = 0;
    int mycoinlevelafter = 0;
    // Collector-coin index -> number collected during the play.
    std::unordered_map<int, int> collectcoins;
    bool recording = false;
    bool tournament = false;
    // What the profile's score report answered (4: a new personal best).
    int reportstatus = 0;
    Adnativeresult adnativeresult;
};

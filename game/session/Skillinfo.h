// The my-coin skills: their numbers, the text the prepare scene and the collection book show,
// and the names of the mark picture and sound the stage uses for each.
#pragma once

#include <string>

// The number a my-coin carries in its catalogue entry. 16 and 17 are reserved: no my-coin
// carries them, and they describe as "?". Always written with their type (Skill::Skill_blast):
// the numbers are the catalogue's, compared with and stored as ints, so a namespace holds them
// rather than a scoped enum.
namespace Skills {
enum Skill : int {
    Skill_blast = 1,       // clears the coins around the my-coin
    Skill_extratime = 2,   // lengthens the play time
    Skill_extrascore = 3,  // more score for a few seconds
    Skill_convert = 4,     // converts some coins on the stage
    Skill_remove1 = 5,     // removes some coins of one yen value: 1 ...
    Skill_remove5 = 6,
    Skill_remove10 = 7,
    Skill_remove50 = 8,
    Skill_remove100 = 9,
    Skill_remove500 = 10,  // ... to 500
    Skill_sweepfrombelow = 11,
    Skill_sweepfromside = 12,
    Skill_removecentre = 13,
    Skill_crossupright = 14,
    Skill_crossdiagonal = 15,
    Skill_reserved16 = 16,
    Skill_reserved17 = 17,
    Skill_removerandom = 18,
    Skill_gather = 19,  // gathers coins of one value at the bottom
};
}  // namespace Skills
using Skill = Skills::Skill;

class Skillinfo {
public:
    // "?" for a number outside 1..19.
    static std::string descriptionForSkill(Skill skill);
    // N in the mark picture "game_skill_mark_N.png": the skill number, except that the sweeps,
    // area removals and the random removal (11 to 18) share one mark, 11.
    static int marknumberforskill(Skill skill);
    // The sound played when the my-coin is used, without folder and extension: "skill-" + the
    // sound name + ".ogg". From level 30 on every my-coin cheers the same way.
    static std::string soundnameforskill(Skill skill, int mycoinlevel);
    static std::string soundfileforskill(Skill skill, int mycoinlevel);
};

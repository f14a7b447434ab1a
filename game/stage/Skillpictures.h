// Skillpictures: what the stage builds once for its my-coin's skill, and the state of a use
// while it runs. Built and driven by Stageskills.
#pragma once

#include <string>

#include "kivo/scene/Node.h"
#include "kivo/scene/Sprite.h"

struct Skillpictures {
    // The skill of the profile's current my-coin when the stage was built, and its level then.
    int skill = 0;
    int level = 0;
    // "skill-" + sound name + ".ogg".
    std::string soundfile;

    // Inside the mark frame; opacity 0 while no skill works.
    kivo::RefPtr<kivo::Sprite> mark;
    // Shown over the clock at the tap; hidden otherwise.
    kivo::RefPtr<kivo::Sprite> logo;
    // Skills 11 and 12 only: "tap to use" badge, and the big snack from level 15.
    kivo::RefPtr<kivo::Sprite> attention;
    kivo::RefPtr<kivo::Sprite> bigsnack;
    // Rare my-coins with both pictures only; the band enters from the right when `cutinright`.
    kivo::RefPtr<kivo::Sprite> cutin1;
    kivo::RefPtr<kivo::Sprite> cutin2;
    bool cutinright = false;
    // From level 7: particles behind the coins while the mark is on.
    kivo::RefPtr<kivo::Node> basketeffect;
    // As large as the front layer; the big-mark intro plays in it.
    kivo::RefPtr<kivo::Node> bigmarkoverlay;
    // The sweeping stick while it is in the effects layer.
    kivo::RefPtr<kivo::Sprite> stick;
    // The sound an intro started, stopped when the intro ends; 0 for none.
    unsigned introsound = 0;
};

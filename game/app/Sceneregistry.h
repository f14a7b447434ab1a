// The picture files each scene loads as it is built and enters, in one place, so that the scene
// before it can have them decoded ahead on kivo's worker (TextureCache::prefetchImages) while
// the player is still looking at it: a scene change then makes textures, it decodes nothing.
//
// A test builds every scene from empty caches and fails when one loads a file its list here
// forgot. What a scene picks at random while it is built (a play's collector coins) cannot be
// known ahead and is left to the build.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "kivo/render/ImagePrefetcher.h"

class Scenepictures {
public:
    // The first scene, the scenes of a play and the collection screens the title leads to most;
    // the others are rarer and decode when they are built, rather than keep pictures waiting in
    // memory.
    enum Scene : int { versioncheck, title, prepare, loadinggame, stage, receipt, mycoinbook, collectorbook, gacha };

    // File names in the order the scene loads them (the order they decode in); the parts that
    // follow the profile (the current my-coin and its skill) as the profile stands now.
    static std::vector<std::string> of(Scene scene);
    // The pictures of the scenes that may come next, replacing the last such request; urgent
    // only where a frame waits for them (the launch), one at a time otherwise.
    static void decodeahead(std::initializer_list<Scene> next, kivo::DecodePace pace = kivo::DecodePace::background);
};

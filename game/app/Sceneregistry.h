// Sceneregistry: the one table of every scene of the game, one row each: its tracking name, how
// a debug start builds it, the pictures it loads and the scenes it has decoded ahead once it has
// entered. The host's --scene, the scene base's named scenes and back stack, the picture
// prefetch, the benches and the tests all read it, so no scene below this layer names another.
//
// Pictures are decoded ahead on kivo's worker (TextureCache::prefetchImages) while the player is
// still looking at the scene before, so a scene change makes textures and decodes nothing. A
// test builds every scene from empty caches and fails when one loads a file its row forgot.
// What a scene picks at random while it is built (a play's collector coins) cannot be known
// ahead and is left to the build.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "kivo/base/Ref.h"
#include "kivo/render/ImagePrefetcher.h"

namespace kivo {
class Scene;
}

struct Scenerow {
    // The scene's `scenenamefortracking`, which is also the name --scene takes.
    const char* name;
    // The scene as a debug start (--scene) builds it; null when it cannot be built now (a play
    // with no life left).
    kivo::RefPtr<kivo::Scene> (*create)();
    // File names in the order the scene loads them (the order they decode in), the parts that
    // follow the profile (the current my-coin and its skill) as the profile stands now; null
    // for the rarer scenes, which decode as they are built rather than keep pictures waiting.
    std::vector<std::string> (*pictures)();
    // The tracking names of the scenes that may come next, as the profile stands now; null when
    // the scene has nothing decoded ahead.
    std::vector<std::string> (*next)();
};

class Sceneregistry {
public:
    // Every scene, in the order --scene lists them.
    static const std::vector<Scenerow>& rows();
    // The row of the scene with this tracking name; null for a name no scene has.
    static const Scenerow* find(const std::string& name);

    // Lets the scene base build the scenes its named scenes and back stack stand for, and decode
    // ahead what each scene's row names. Every application and every test world installs it
    // before the first scene.
    static void install();

    // The pictures of the scenes named, replacing the last such request; urgent only where a
    // frame waits for them (the launch), one at a time otherwise. Unknown names add nothing.
    static void decodeahead(std::initializer_list<std::string> names,
                            kivo::DecodePace pace = kivo::DecodePace::background);
    static std::vector<std::string> picturesof(const std::string& name);

    // A normal play with `items` (item number -> chosen), paid with a life; null when no life is
    // left.
    static kivo::RefPtr<kivo::Scene> paidplay(const std::map<int, bool>& items);
};

// SceneStamprally1: the map of 20 stages holding the stage now to be cleared — stamps on the
// cleared ones, locks on the later ones, and the walker, who walks from the last stage shown to
// the new one once per advance. The whole rally cleared shows the third map with the completion
// pictures and confetti.
#pragma once

#include <vector>

#include "game/collection/Character.h"
#include "game/collection/Collectionscene.h"
#include "kivo/scene/Sprite.h"
#include "kivo/ui/Button.h"

// One point of a map's path: a stage (1..20 within a map) or a turn between two (0).
struct Waypoint {
    kivo::Vec2 position;
    int stage = 0;
};

class SceneStamprally1 : public Collectionscene {
public:
    static kivo::RefPtr<kivo::Scene> createScene();
    std::string scenenamefortracking() const override { return "Stamprally1"; }

    // The path of one map, in walking order.
    static const std::vector<Waypoint> g_waypoints;
    // Where the icon of `stage` (of any map) lies; `count` is the stages of a map.
    static kivo::Vec2 positionForIconAtStage(int stage, int count);
    // The first waypoint of a stage within the map, (0, 0) when there is none.
    static kivo::Vec2 positionForCharacterAtStage(int stage);
    // From the waypoint of stage `from` through the turns after it to the waypoint of `to`.
    static std::vector<Waypoint> getallwaypointsfromstagetostage(int from, int to);
    // Shows or hides the two top buttons, with a springy scale when animated.
    void toggleui(bool show, bool animated);

    Character* character() const { return _character; }

private:
    SceneStamprally1() : Collectionscene("screenstamprally1", "stamp.ogg", true) {}
    bool init();
    void placecharacter(int stage);
    void walk(int stage);

    std::vector<kivo::RefPtr<kivo::Button>> _uibuttons;
    kivo::RefPtr<Character> _character;
};

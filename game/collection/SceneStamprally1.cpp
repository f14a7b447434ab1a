/*
 * Builds the map that holds the current rally stage and moves a character along it. Set-up picks
 * the map by twenties of stages, lays stamps before the current stage and locks after it, then
 * either stands the character on its stage or walks it there from the stage before. Routes come
 * from one fixed waypoint table shared by the maps, in which turns carry stage 0. The profile's
 * shown stage chooses between standing and walking, and it is raised only on arrival, or at once
 * on a map's first stage.
 */
#include "game/collection/SceneStamprally1.h"

#include "game/profile/Engine.h"
#include "game/util/Nkkivohelper.h"
#include "game/widget/Nksound.h"
#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/scene/ParticleSystem.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

User* user() { return Engine::sharedInstance()->user(); }

constexpr int kStagesofamap = 20;
// The walker's pace, points per second.
constexpr float kWalkspeed = 25;
// Rows of four stages run left to right, then right to left: facing right on even rows.
float facingforstage(int stageinmap) { return ((stageinmap - 1) / 4) % 2 == 0 ? 1.0f : -1.0f; }

}  // namespace

// ---- the map ----

const std::vector<Waypoint> SceneStamprally1::g_waypoints = {
    {{9, 315}, 1},    {{80, 315}, 2},   {{155, 315}, 3}, {{230, 315}, 4},  {{305, 315}, 0},  {{305, 246}, 5},
    {{240, 246}, 6},  {{165, 246}, 7},  {{90, 246}, 8},  {{15, 246}, 0},   {{9, 177}, 9},    {{80, 177}, 10},
    {{155, 177}, 11}, {{230, 177}, 12}, {{305, 177}, 0}, {{305, 108}, 13}, {{240, 108}, 14}, {{165, 108}, 15},
    {{90, 108}, 16},  {{9, 108}, 0},    {{9, 38}, 17},   {{80, 38}, 18},   {{155, 38}, 19},  {{230, 38}, 20},
};

// The x values snake, four going right and then four going left: stage 6 has k = 5 and lies at
// (202, 248). Adding `count` before the second remainder keeps k from going negative when `stage`
// is 0 or less.
Vec2 SceneStamprally1::positionForIconAtStage(int stage, int count) {
    static const float xs[] = {44, 119, 194, 269, 277, 202, 127, 52};
    static const float ys[] = {317, 248, 179, 110, 41};
    int k = ((stage - 1) % count + count) % count;
    return Vec2(xs[k % 8], ys[std::min(k / 4, 4)]);
}

Vec2 SceneStamprally1::positionForCharacterAtStage(int stage) {
    for (const Waypoint& point : g_waypoints)
        if (point.stage == stage) return point.position;
    return Vec2::ZERO;
}

// Scans the table forward, so `from` has to come before `to`. Stages 4 to 5 give (230, 315), the
// turn (305, 315) and (305, 246). The path is empty when `from` is not in the table.
std::vector<Waypoint> SceneStamprally1::getallwaypointsfromstagetostage(int from, int to) {
    std::vector<Waypoint> path;
    bool taking = false;
    for (const Waypoint& point : g_waypoints) {
        if (point.stage == from) taking = true;
        if (!taking || (point.stage != 0 && point.stage != from && point.stage != to)) continue;
        path.push_back(point);
        if (point.stage == to) break;
    }
    return path;
}

RefPtr<Scene> SceneStamprally1::createScene() {
    RefPtr<SceneStamprally1> layer(new SceneStamprally1());
    layer->init();
    return scenewithlayer(layer, "SceneStamprally1");
}

bool SceneStamprally1::init() {
    Engine::sharedInstance()->setLaststamprally(1);
    int stage = user()->getProperty(Userproperty::stamprally1stage);
    bool cleared = user()->clearedstamprally1();
    // Subtracting 1 first keeps stage 20 on map 1, while stage 21 gives 20 / 20 + 1 = 2.
    int map = cleared ? 3 : (stage - 1) / kStagesofamap + 1;
    bool built = buildframe(
        {}, "res/stamprally1/stamprally1.plist",
        "standaloneimages/stamprally1_back" + Nkkivohelper::to_string_with_leading_characters(map, '0', 2) + ".png");
    Node* back = background();

    RefPtr<Button> totitle = placebutton(back, "stamprally1_stamprally_off.png", Vec2(294, 401), [this] {
        Nksound::gotitle();
        transitiondefault(Namedscene::title);
    });
    totitle->setName("title");
    RefPtr<Button> torally2 = placebutton(back, "stamprally1_change_2_off.png", Vec2(27, 401), [this] {
        Nksound::pon();
        transitiondefault(Namedscene::stamprally2);
    });
    torally2->setName("stamprally2");
    _uibuttons = {totitle, torally2};

    for (int s = kStagesofamap * map - kStagesofamap + 1; s <= kStagesofamap * map; ++s) {
        // The current stage gets no icon because the character stands there.
        if (s == stage) continue;
        placesprite(back, s < stage ? "stamprally1_rally1_sumi.png" : "stamprally1_lock.png",
                    positionForIconAtStage(s, kStagesofamap))
            ->setName(s < stage ? "stamp" : "lock");
    }

    if (cleared) {
        placesprite(back, "stamprally1_complete_01.png", Vec2(162, 225))->setName("complete");
        placesprite(back, "stamprally1_complete_02.png", Vec2(250, 75));
        placesprite(back, "stamprally1_complete_03.png", Vec2(160, 421));
        if (RefPtr<ParticleSystem> confetti = ParticleSystem::create("particles/particle_confetti.plist")) {
            confetti->setName("confetti");
            confetti->setPosition(back->getContentSize().width / 2, getContentSize().height + 10);
            addChild(confetti);
        }
        // Returning here leaves `_character` null on the completed map.
        return built;
    }

    int k = (stage - 1) % kStagesofamap;
    _character = Character::create();
    _character->setName("character");
    back->addChild(_character);
    if (user()->getProperty(Userproperty::stamprally1shownstage) >= stage) {
        placecharacter(k + 1);
    } else if (k == 0) {
        // A map's first stage has no earlier waypoint to walk from, so it counts as shown at once.
        user()->setProperty(Userproperty::stamprally1shownstage, stage);
        placecharacter(1);
    } else {
        // Needs `_character` and `_uibuttons` already filled, as the walk moves the one and hides
        // the others.
        walk(stage);
    }
    return built;
}

void SceneStamprally1::placecharacter(int stageinmap) {
    _character->setPosition(positionForCharacterAtStage(stageinmap));
    _character->setScaleX(facingforstage(stageinmap));
    _character->goState(Character::Charstate::stop);
}

void SceneStamprally1::walk(int stage) {
    toggleui(false, false);
    _character->goState(Character::Charstate::walk);
    int k = (stage - 1) % kStagesofamap;
    // k is the stage before this one within the map: stage 26 gives k = 5 and a walk from 5 to 6,
    // whatever stage was last shown. It is at least 1, since `init` handles 0 itself.
    std::vector<Waypoint> path = getallwaypointsfromstagetostage(k, k + 1);
    if (path.empty()) return;
    _character->setPosition(path.front().position);
    std::vector<RefPtr<FiniteTimeAction>> steps;
    for (size_t i = 1; i < path.size(); ++i) {
        const Vec2 from = path[i - 1].position, to = path[i].position;
        // The last leg already takes the facing of the stage reached. From 8 to 9 it runs from x
        // 15 to x 9, which alone would face left, but row three faces right.
        float facing = i + 1 == path.size() ? facingforstage(k + 1) : (to.x > from.x ? 1.0f : -1.0f);
        Character* character = _character;
        steps.push_back(CallFunc::create([character, facing] { character->setScaleX(facing); }));
        // Dividing distance by pace keeps the speed even over legs of unequal length: 75 points
        // take 3 seconds.
        steps.push_back(MoveTo::create(from.distance(to) / kWalkspeed, to));
    }
    steps.push_back(CallFunc::create([this, stage] {
        _character->goState(Character::Charstate::stop);
        // Written only on arrival, so a walk cut short is played again on the next visit.
        user()->setProperty(Userproperty::stamprally1shownstage, stage);
        toggleui(true, true);
    }));
    _character->runAction(Sequence::create(steps));
}

void SceneStamprally1::toggleui(bool show, bool animated) {
    for (const RefPtr<Button>& button : _uibuttons) {
        button->setEnabled(show);
        if (!animated) {
            button->setScale(show ? 1 : 0);
            button->setVisible(show);
            continue;
        }
        // Made visible before scaling so that the animation can be seen; when hiding, the closing
        // `Hide` takes it away again.
        button->setVisible(true);
        button->runAction(Sequence::create(
            EaseElasticOut::create(ScaleTo::create(0.65f, show ? 1 : 0), 2),
            show ? RefPtr<FiniteTimeAction>(Show::create()) : RefPtr<FiniteTimeAction>(Hide::create())));
    }
}

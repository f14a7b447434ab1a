// Lastbonustour: the last bonus's tour of the coins and its cash-in. Apart from the scene so
// the sequence, its light and its drum are read in one place; the steps run as actions of the
// scene, so they stop with it.
#include "game/stage/Lastbonustour.h"

#include <cfloat>

#include "game/stage/Chainrules.h"
#include "game/stage/Collectcoin.h"
#include "game/stage/LightEffect.h"
#include "game/stage/Mycoin.h"
#include "game/stage/SceneGame.h"
#include "game/stage/Tinkcoin.h"
#include "game/util/Nkrandom.h"
#include "game/widget/Nksound.h"
#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

namespace {

// Seconds between the stops of the last bonus's light, and the stops of the tour.
constexpr float kTourstep = 0.25f;
// At a quarter of a second per stop, 20 stops make a tour of 5 seconds.
constexpr int kTourlength = 20;
// The tour's light hangs this low over the coins (points), so it lights one coin, not the basket.
constexpr float kTourlightheight = 10;

}  // namespace

// Fixes the value, then queues the drum, the tour and the cash-in as one sequence on the scene.
// The session's last bonus ends either right here or at the end of finishlastbonus(), so if the
// scene's actions are stopped midway, that closing call does not come.
void Lastbonustour::startlastbonus() {
    Node* stagenode = _stage.stagenode();
    // The coin nearest to the middle of the basket's floor decides the value.
    Vec2 floor(stagenode->getContentSize().width / 2, 0);
    Node* nearest = nullptr;
    float best = FLT_MAX;
    // Children of every kind compete, and on a tie the earlier one stays. Distance is measured to
    // a single point: with the floor's middle at (160, 0), a coin at (160, 100) beats one lying in
    // the corner at (20, 15), which is about 141 away.
    for (const RefPtr<Node>& child : stagenode->getChildren()) {
        float distance = child->getPosition().distance(floor);
        if (distance < best) {
            best = distance;
            nearest = child;
        }
    }
    auto* coin = dynamic_cast<Streakcoin*>(nearest);
    // On an empty stage the cast of null gives null, and the test stops before `nearest` is used.
    // If something else lies nearest, the next coin is not tried.
    if (!coin || nearest->getTag() != SceneGame::Stagetype::Stagetype_tinkcoin) {
        _session.notelastbonusended();
        return;
    }
    int value = coin->value();
    _stage.playprecachedsound("omake0.ogg");
    Sprite* banner = _stage.lastbonuspicture();
    Size parent = banner->getParent()->getContentSize();
    // With the stage node at y 40 and a banner 100 high, this gives -40 - 50 = -90. The point is
    // kept because the banner returns to it after the tour.
    Vec2 start(banner->getPosition().x, -stagenode->getPosition().y - banner->getContentSize().height / 2);
    banner->stopAllActions();
    banner->setPosition(start);
    banner->setVisible(true);
    banner->runAction(EaseInOut::create(MoveTo::create(0.5f, Vec2(start.x, parent.height / 2)), 2));

    std::vector<RefPtr<Tinkcoin>> ordinary, ofvalue;
    for (const RefPtr<Node>& child : stagenode->getChildren()) {
        auto* tink = dynamic_cast<Tinkcoin*>(child.get());
        if (!tink || child->getTag() != SceneGame::Stagetype::Stagetype_tinkcoin || tink->abouttodisappear()) continue;
        tink->setEffectSprite();
        ordinary.push_back(tink);
    }
    std::vector<int> candidatesofvalue;
    // Positions in `ordinary` are collected, not coins, because the tour is a list of such
    // positions: for coins worth 10, 50, 10 and a value of 10 the candidates are 0 and 2.
    for (size_t i = 0; i < ordinary.size(); ++i) {
        if (ordinary[i]->value() == value) candidatesofvalue.push_back(static_cast<int>(i));
    }
    int last = candidatesofvalue[Nkrandom::randomfromzero(static_cast<int>(candidatesofvalue.size()))];
    std::vector<int> tour = Chainrules::lastbonustour(static_cast<int>(ordinary.size()), kTourlength, last);

    // Only the look depends on the lighting; the steps below run either way, with the same sounds
    // and timing. Whatever is changed on the light here has to be set back in finishlastbonus().
    if (_stage.islightingon()) {
        // A small, bright light held low over the coins, so only the one under it shines.
        _stage.lights().front()->setLightCutoffRadius(90);
        _stage.lights().front()->setBrightness(5);
        Vec3 light = _stage.lights().front()->getLightPos();
        light.z = kTourlightheight;
        _stage.lights().front()->setLightPos(light);
        // The follower starts on the first stop, so the first step moves it nowhere and the light
        // rests there for a quarter of a second.
        _stage.lightfollower()->setPosition(ordinary[tour.front()]->getPosition());
        _stage.lightfollower()->setVisible(true);
        togglespecialcoinslighting(true);
    }
    std::vector<RefPtr<FiniteTimeAction>> steps;
    steps.push_back(CallFunc::create([this] { _drum = _stage.playprecachedsound("drum1.ogg", true); }));
    for (int stop : tour) {
        // The counted reference keeps the coin alive until its step has run, even if it leaves the
        // stage before then.
        RefPtr<Tinkcoin> target = ordinary[stop];
        // The move is created inside the callback so that it aims at the coin's place at that
        // moment, not where it lay when the sequence was built. The follower runs the move itself,
        // so the delay of equal length holds back the next stop until it arrives.
        steps.push_back(Sequence::create(CallFunc::create([this, target] {
                                             _stage.lightfollower()->stopAllActions();
                                             _stage.lightfollower()->runAction(
                                                 MoveTo::create(kTourstep, target->getPosition()));
                                         }),
                                         DelayTime::create(kTourstep)));
    }
    steps.push_back(CallFunc::create([this, start] {
        Nksound::stopeffect(_drum);
        _drum = 0;
        _stage.playprecachedsound("drum2.ogg");
        _stage.lastbonuspicture()->runAction(EaseInOut::create(MoveTo::create(0.5f, start), 2));
    }));
    // The banner's way back takes 0.5 of these seconds, which leaves 1.4 before the cash-in.
    steps.push_back(DelayTime::create(1.9f));
    steps.push_back(CallFunc::create([this, value] { finishlastbonus(value); }));
    _stage.runAction(Sequence::create(steps));
}

// Goes by the children present at the call, so a coin that arrived after the lighting went on is
// still switched back with the others.
void Lastbonustour::togglespecialcoinslighting(bool on) {
    for (const RefPtr<Node>& child : _stage.stagenode()->getChildren()) {
        if (auto* collector = dynamic_cast<Collectcoin*>(child.get())) collector->toggleLighting(on);
        if (auto* mycoin = dynamic_cast<Mycoin*>(child.get())) mycoin->toggleLighting(on);
    }
}

// Searches the stage anew instead of reusing the tour's list, so coins that have gone since are
// not paid.
void Lastbonustour::finishlastbonus(int value) {
    _stage.playprecachedsound("doon.ogg");
    _stage.lightfollower()->setVisible(false);
    if (_stage.islightingon()) {
        // These are fixed numbers, not the ones the light had before the tour, and they differ
        // from LightEffect's own defaults of 500 and 1.
        _stage.lights().front()->setLightCutoffRadius(1000);
        _stage.lights().front()->setBrightness(1.2f);
        _stage.lights().front()->setLightPos(_stage.defaultpositionforlight());
        togglespecialcoinslighting(false);
    }
    std::vector<Streakcoin*> coins;
    std::vector<int> values;
    for (const RefPtr<Node>& child : _stage.stagenode()->getChildren()) {
        // Streakcoin also covers collector coins, so one with the right tag and value is cashed in
        // although the tour passes over it.
        auto* coin = dynamic_cast<Streakcoin*>(child.get());
        if (!coin || child->getTag() != SceneGame::Stagetype::Stagetype_tinkcoin || coin->abouttodisappear() ||
            coin->value() != value) {
            continue;
        }
        coins.push_back(coin);
        // One entry per coin: three coins of 50 are handed over as 50, 50, 50.
        values.push_back(value);
    }
    int added = _stage.cashinoncoinvalues_lastbonus(values);
    _stage.animateremovalofcoinsnormal(coins);
    // The lucky sound comes after one second, from exactly 500 upwards, and the session's last
    // bonus ends three seconds later, whatever was added.
    _stage.runAction(Sequence::create(DelayTime::create(1), CallFunc::create([this, added] {
                                          if (added >= 500) _stage.playprecachedsound("lucky.ogg");
                                      }),
                                      DelayTime::create(3),
                                      CallFunc::create([this] { _session.notelastbonusended(); })));
}

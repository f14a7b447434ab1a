// SceneGame: the chain under the finger, its release, cash-in, conversion and splits, the
// removal animations and the score pop-ups. The scene's own job, not a part: every other part
// (the skills, the last bonus) cashes in and removes coins through these.
#include <algorithm>
#include <cmath>

#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/stage/Chainrules.h"
#include "game/stage/Collectcoin.h"
#include "game/stage/SceneGame.h"
#include "game/stage/Stageskills.h"
#include "game/stage/Tinkcoin.h"
#include "game/util/Nkkivohelper.h"
#include "game/util/Nkrandom.h"
#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/scene/DrawNode.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/ParticleSystem.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

namespace {

// Seconds a flung coin lives; seconds a new piece of a split cannot be touched.
constexpr float kFlungseconds = 5;
constexpr float kUntouchableseconds = 0.5f;
// The chain highlight's scale.
constexpr float kHighlightscale = 1.2f;
// Score pop-ups: seconds of the fade and rise, points of the rise.
constexpr float kPopupseconds = 1.25f;
constexpr float kPopuprise = 15;

}  // namespace

// ---- chains ----

bool SceneGame::matchStreakcoins(const Streakcoin* a, const Streakcoin* b) { return a->value() == b->value(); }

// Makes or undoes the highlight of a chain coin. addtostreak and resetstreak call it in pairs, so
// at most the newest coin of the chain is enlarged. A Tinkcoin is scaled through its own setter,
// other chain coins through setVisibleScale.
void SceneGame::togglescaleofstreakcoin(Streakcoin* coin, bool on) {
    float scale = on ? kHighlightscale : 1.0f;
    if (auto* tinkcoin = dynamic_cast<Tinkcoin*>(coin)) {
        tinkcoin->setTinkcoinScale(scale);
    } else {
        coin->setVisibleScale(scale, true);
    }
    // Worked out afresh from the default for the coin's tag, not added to the present order, so
    // repeated switching cannot pile up: on gives default + 2, off gives the default again.
    int zorder = defaultlocalzorderforstagetype(static_cast<Stagetype>(coin->getTag())) + (on ? 2 : 0);
    coin->setLocalZOrder(zorder);
}

// Decides whether a touched node starts or extends the chain. A mycoin is accepted as the first
// coin and never joins a chain already begun; tinkcoins and collectcoins may do both. Nodes with
// other tags are ignored.
void SceneGame::touchednode(Node* node) {
    if (!_gameinterfaceon) return;
    auto* coin = dynamic_cast<Streakcoin*>(node);
    // A null node or one that is no coin fails the cast. A coin marked as about to disappear is
    // refused, so one that is already being removed cannot be chained and cashed in a second time.
    if (!coin || coin->abouttodisappear()) return;
    switch (node->getTag()) {
        case Stagetype::Stagetype_mycoin:
            if (_streak.empty()) addtostreak(coin);
            return;
        case Stagetype::Stagetype_tinkcoin:
            // Pieces of a split stay untouchable for a moment; see splitupthesecoins.
            if (!static_cast<Tinkcoin*>(coin)->touchable()) return;
            break;
        case Stagetype::Stagetype_collectcoin: break;
        default: return;
    }
    if (_streak.empty()) {
        addtostreak(coin);
        return;
    }
    // Without this test a finger resting on a coin would add it again and again, and its value
    // would be counted each time.
    if (std::find(_streak.begin(), _streak.end(), coin) != _streak.end()) return;
    // Comparing with the last coin is enough: each earlier one passed the same test of equal value
    // when it joined.
    if (!matchStreakcoins(coin, _streak.back())) return;
    // The reach is measured between node positions, in widths of the joining coin. Being near any
    // member will do, not just the last, so a chain may branch off from its middle.
    float reach = Chainrules::joindistanceinwidths * coin->getContentSize().width;
    for (const RefPtr<Streakcoin>& member : _streak) {
        if (member->getPosition().distance(coin->getPosition()) <= reach) {
            addtostreak(coin);
            return;
        }
    }
}

// The old last coin loses its highlight before the push, because afterwards back() is the new
// coin.
void SceneGame::addtostreak(Streakcoin* coin) {
    playprecachedsound("tap.ogg");
    if (!_streak.empty()) togglescaleofstreakcoin(_streak.back(), false);
    _streak.push_back(coin);
    togglescaleofstreakcoin(coin, true);
}

// Only the last coin can be highlighted, so only that one is scaled back. Clearing drops the
// chain's references; a caller that still needs a coin must hold its own RefPtr. Harmless on an
// empty chain.
void SceneGame::resetstreak() {
    if (!_streak.empty()) togglescaleofstreakcoin(_streak.back(), false);
    _streak.clear();
}

// Settles the chain by its length: a lone tinkcoin may be split, a lone mycoin starts the skill,
// two or more coins may convert, and three or more that do not convert are flung off. Whatever is
// left is just released.
void SceneGame::touchended() {
    if (!_gameinterfaceon) return;
    // The length is taken once, here. Removing coins empties _streak further down, yet the score
    // and the pop-up still need the original length.
    int n = static_cast<int>(_streak.size());
    _session.notestreakcount(n);

    // A quick second tap on one coin splits it.
    if (n == 1 && _session.reverseconversionsremaining() > 0 && _streak[0]->getTag() == Stagetype::Stagetype_tinkcoin &&
        Chainrules::splitpiecevalue(_streak[0]->value()) != 0) {
        // Held separately, since resetstreak drops the chain's reference before the coin is split.
        RefPtr<Streakcoin> coin = _streak[0];
        float now = _session.timepassedincurrentstate();
        // Both taps must hit the same coin, the second strictly within the time limit. A first
        // tap, a late one or one on another coin becomes the new first tap in the else branch.
        if (coin == _lasttapcoin && now - _lasttaptime < Chainrules::doubletapseconds) {
            _session.useReverseConversion();
            _lasttapcoin = nullptr;
            resetstreak();
            splitupthesecoins({static_cast<Tinkcoin*>(coin.get())}, true);
        } else {
            _lasttapcoin = coin;
            _lasttaptime = now;
            resetstreak();
        }
        return;
    }
    // Any other release forgets the first tap, so a chain drawn between two taps on a coin keeps
    // them from counting as a double tap.
    _lasttapcoin = nullptr;

    std::vector<int> values;
    bool popup = false;
    Vec2 position;
    if (n == 1 && _streak[0]->getTag() == Stagetype::Stagetype_mycoin) {
        RefPtr<Streakcoin> mycoin = _streak[0];
        // The mycoin's own value is cashed in below with a chain length of 1. No pop-up is asked
        // for, so position stays unused.
        values.push_back(mycoin->value());
        finishchainwithmycoin(mycoin);
    } else if (n >= 2) {
        playprecachedsound(Chainrules::streaksoundforlength(n));
        Streakcoin* first = _streak.front();
        bool converted = false;
        if (first->mayconvert()) {
            for (int groupsize : Chainrules::conversiongroupsizes(first->value())) {
                // Group sizes are tried in the order given and the first that fits wins. With a
                // group size of 5, a chain of 7 makes 7 / 5 = 1 new coin out of 5 coins and leaves
                // 2 over.
                if (n < groupsize) continue;
                std::tie(values, position) =
                    doconversion(first->value(), groupsize, n / groupsize, groupsize * (n / groupsize));
                converted = popup = true;
                // The loop must end here: doconversion has emptied the chain, and `first` may no
                // longer point to a live coin.
                break;
            }
        }
        // A chain of two that does not convert stays on the stage.
        if (!converted && n >= 3) {
            for (const RefPtr<Streakcoin>& coin : _streak) {
                values.push_back(coin->value());
                if (coin->getTag() != Stagetype::Stagetype_collectcoin) continue;
                // The sound and the mascot's reaction follow only when the session answers true
                // for this index.
                if (_session.notecollectcoinindex(coin->index())) {
                    playprecachedsound("collector.ogg");
                    if (Tobbguyband* mascot = tobbguy()) mascot->notenewcollectcoin();
                }
            }
            position = _streak.back()->getPosition();
            std::vector<Streakcoin*> coins;
            // A separate list is needed because moving the first coin to the effects layer clears
            // _streak while the removal is still looping.
            for (const RefPtr<Streakcoin>& coin : _streak) coins.push_back(coin);
            animateremovalofcoinsnormal(coins);
            popup = true;
        }
    }
    // A chain that stays on the stage leaves values empty and scores 0. After a conversion, values
    // covers the whole chain, leftovers included.
    int score = cashinoncoinvalues_normal(values, n);
    if (popup) showtinkscoresat(position, n, score);
    resetstreak();
}

// Starts the skill of a tapped mycoin. The coin is marked first, so it cannot be touched again
// while the sequence runs.
void SceneGame::finishchainwithmycoin(Streakcoin* mycoin) {
    mycoin->setabouttodisappear();
    _session.usedMycoinInSession();
    _skills->refreshskillmark(true);
    // Both flags are read before semipause, so the skill sequence receives the state from before
    // the pause.
    bool physicswason = _physicsrunning;
    bool interfacewason = _gameinterfaceon;
    semipause();
    _skills->showskilllogo();
    _skills->startskillsequence(physicswason, interfacewason, mycoin);
}

// Redraws the chain's line and markers from the coins' present positions, so they follow coins
// that are still moving. With fewer than two coins there is nothing to join and all is hidden.
void SceneGame::refreshsegmentsinupdate() {
    if (_streak.size() < 2) {
        if (!_chainline->getVertices().empty()) _chainline->clear();
        for (const RefPtr<Sprite>& marker : _chainmarkers) marker->setVisible(false);
        return;
    }
    _chainline->clear();
    // One marker on every chain coin; the markers are kept for the next chain.
    while (_chainmarkers.size() < _streak.size()) {
        RefPtr<Sprite> marker = Sprite::createWithSpriteFrameName("game_coin.png");
        // A blank sprite stands in when the frame is missing, so marker k still belongs to chain
        // coin k and no null enters the list.
        if (!marker) marker = Sprite::create();
        _chainlinelayer->addChild(marker, 1);
        _chainmarkers.push_back(marker);
    }
    // Runs over all markers, not just the chain: after a chain of 5, one of 3 must hide markers 3
    // and 4.
    for (size_t k = 0; k < _chainmarkers.size(); ++k) {
        bool used = k < _streak.size();
        _chainmarkers[k]->setVisible(used);
        if (used) _chainmarkers[k]->setPosition(_streak[k]->getPosition());
    }
    // Segments join the coins in the order of touching: 4 coins give 3 lines, coloured by their
    // index 0 to 2. Writing k + 1 < size avoids an unsigned underflow on an empty chain.
    for (size_t k = 0; k + 1 < _streak.size(); ++k) {
        _chainline->drawLine(_streak[k]->getPosition(), _streak[k + 1]->getPosition(),
                             Chainrules::chainlinecolour(static_cast<int>(k)));
    }
}

// ---- cash-in, conversion and splits ----

int SceneGame::cashinoncoinvalues_shared(const std::vector<int>& values, bool& allsame) {
    // Set before the early return, so the caller gets a defined answer for an empty list too.
    allsame = false;
    if (values.empty()) return 0;
    addcoinsofvalue(values);
    // For 50, 50, 50 allsame is true and the sum 150; for 50, 50, 100 it is false and the sum 200.
    allsame = std::all_of(values.begin(), values.end(), [&](int v) { return v == values.front(); });
    int sum = 0;
    for (int v : values) sum += v;
    return sum;
}

void SceneGame::addcoinsofvalue(const std::vector<int>& values) {
    for (int v : values) _session.addonetoremovecoincountthissessionforcoinofvalue(v);
}

// Cash-in for chains, conversions and flung coins. The multiplier applies only when all values are
// equal. The result is what addScore returned, and that is the figure the pop-up shows.
int SceneGame::cashinoncoinvalues_normal(const std::vector<int>& values, int chainlength) {
    bool allsame = false;
    int sum = cashinoncoinvalues_shared(values, allsame);
    // With nothing removed, neither the score, the mycoin meter nor the mascot is touched.
    if (values.empty()) return 0;
    if (allsame) sum *= Chainrules::chainmultiplier(values.front(), chainlength);
    int added = _session.addScore(sum);
    _skills->noteremovedcoinsformycoinmeter(static_cast<int>(values.size()));
    // There is no mascot while the display does not exist. It is told how many of the coins were
    // worth 500, which may be 0.
    if (Tobbguyband* mascot = tobbguy())
        mascot->notecashin(static_cast<int>(std::count(values.begin(), values.end(), 500)));
    return added;
}

// Adds a bonus for the number of coins instead of the chain multiplier, so allsame goes unused.
// Unlike the normal cash-in it feeds neither the mycoin meter nor the mascot.
int SceneGame::cashinoncoinvalues_lastbonus(const std::vector<int>& values) {
    bool allsame = false;
    int sum = cashinoncoinvalues_shared(values, allsame);
    return _session.addScore(sum + Chainrules::lastbonusforcount(static_cast<int>(values.size())));
}

// Turns the first `used` coins of the chain into `newcoins` coins of value * groupsize. For a
// chain of 12 tens and a group size of 5: used is 10, newcoins is 2, two coins of 50 appear and
// the last 2 tens are flung away.
std::pair<std::vector<int>, Vec2> SceneGame::doconversion(int value, int groupsize, int newcoins, int used) {
    if (_streak.empty()) return {};
    std::vector<int> values;
    for (const RefPtr<Streakcoin>& coin : _streak) values.push_back(coin->value());
    // Held here: taking coins off the stage resets the chain.
    std::vector<RefPtr<Streakcoin>> chain = _streak;
    std::vector<Streakcoin*> converted, leftover;
    for (size_t k = 0; k < chain.size(); ++k) (static_cast<int>(k) < used ? converted : leftover).push_back(chain[k]);

    int newvalue = value * groupsize;
    RefPtr<Tinkcoin> measure = getmeanewtinkcoinofvalue(newvalue, false);
    // The old coins grow or shrink to the width of the new one while they slide together: from
    // width 40 to 50 the ratio is 1.25. The measuring coin serves no other purpose.
    float ratio = measure->getContentSize().width / chain.front()->getContentSize().width;
    measure = nullptr;
    // Read before the removal below, which sets the coins in motion.
    Vec2 position = chain.back()->getPosition();
    animateremovalofcoinsconversion(converted, position, 0.1f);
    for (Streakcoin* coin : converted) coin->runAction(ScaleTo::create(0.1f, ratio));
    animateremovalofcoinsnormal(leftover);
    for (int k = 0; k < newcoins; ++k) {
        // The new coins exist at once but stay hidden for 0.1 seconds, the time the old ones take
        // to reach the same spot.
        Streakcoin* coin = addonecoinofvalue(newvalue, position);
        coin->setVisible(false);
        coin->runAction(Sequence::create(DelayTime::create(0.1f), Show::create()));
    }
    return {values, position};
}

// Replaces each coin by pieces of equal total value at its position, if its value divides evenly.
// With a piece value of 100, a 500 becomes 500 / 100 = 5 coins. A piece value of 0 means the coin
// cannot be split; it is left alone and costs nothing.
void SceneGame::splitupthesecoins(const std::vector<Tinkcoin*>& coins, bool withdeduction) {
    playprecachedsound("register.ogg");
    Vec2 sum;
    int total = 0, split = 0;
    for (Tinkcoin* coin : coins) {
        int piece = Chainrules::splitpiecevalue(coin->value());
        if (piece == 0) continue;
        RefPtr<Tinkcoin> keep = coin;
        Vec2 position = coin->getPosition();
        sum = sum + position;
        ++split;
        if (withdeduction) {
            int deduction = Chainrules::splitdeduction(coin->value());
            // The score is reduced coin by coin, while the pop-up shows the total once.
            _session.removeScoreBecauseCoinWasSplit(deduction);
            total += deduction;
        }
        int pieces = coin->value() / piece;
        removestreakcoinfromparentnode(coin);
        for (int k = 0; k < pieces; ++k) {
            auto* newcoin = static_cast<Tinkcoin*>(addonecoinofvalue(piece, position));
            // A finger still on the spot would otherwise chain the pieces at once; touchednode
            // checks this flag. The action that lifts it runs on the very coin it captures.
            newcoin->setTouchable(false);
            newcoin->runAction(Sequence::create(DelayTime::create(kUntouchableseconds),
                                                CallFunc::create([newcoin] { newcoin->setTouchable(true); })));
        }
    }
    // Shown at the mean position of the coins split: x of 100 and 300 gives 200. Testing split > 0
    // keeps the division from a zero divisor.
    if (withdeduction && total >= 1 && split > 0) shownegativetinkscoresat(sum / static_cast<float>(split), total);
}

void SceneGame::removestreakcoinfromparentnode(Streakcoin* coin) {
    // Both resetstreak and removeFromParent may drop the last reference, so one is held until the
    // method ends.
    RefPtr<Streakcoin> keep = coin;
    coin->setabouttodisappear();
    // The whole chain is given up, not just this coin, so the chain never holds a coin that has
    // left the stage.
    if (std::find(_streak.begin(), _streak.end(), coin) != _streak.end()) resetstreak();
    coin->removeFromParent();
}

// Cashes in coins that were removed without being chained, hence the chain length of 0. The values
// are copied before the coins are sent flying.
void SceneGame::flingandcashin(const std::vector<Tinkcoin*>& coins) {
    std::vector<int> values;
    std::vector<Streakcoin*> removed;
    for (Tinkcoin* coin : coins) {
        values.push_back(coin->value());
        removed.push_back(coin);
    }
    animateremovalofcoinsnormal(removed);
    cashinoncoinvalues_normal(values, 0);
}

// Drops the chain even when none of the given coins belonged to it.
void SceneGame::cashinonspecifictinkcoinsandremovethemfromstageandresetstreak(const std::vector<Tinkcoin*>& coins) {
    flingandcashin(coins);
    resetstreak();
}

// Searches the direct children of the stage node; a coin exactly at the radius counts. Coins
// already leaving are passed over, so two overlapping blasts cannot cash in the same coin twice.
std::vector<Tinkcoin*> SceneGame::getcoinswithinradiusfrompoint(const Vec2& point, float radius) const {
    std::vector<Tinkcoin*> coins;
    for (const RefPtr<Node>& child : _stagenode->getChildren()) {
        auto* coin = dynamic_cast<Tinkcoin*>(child.get());
        if (coin && child->getTag() == Stagetype::Stagetype_tinkcoin && !coin->abouttodisappear() &&
            coin->getPosition().distance(point) <= radius) {
            coins.push_back(coin);
        }
    }
    return coins;
}

void SceneGame::exploderemoveandcashinoncoinsatpositionwithradius(const Vec2& point, float radius) {
    // Collected into a list first, because flinging takes children away from the stage node that
    // was searched.
    std::vector<Tinkcoin*> coins = getcoinswithinradiusfrompoint(point, radius);
    if (!coins.empty()) flingandcashin(coins);
    // Without the particle effect the coins are still cashed in and the light is still added.
    if (RefPtr<ParticleSystem> ring = ParticleSystem::create("particles/ExplodingRing.plist")) {
        User* user = Engine::sharedInstance()->user();
        int level = user->levelForMycoin(user->mycoin());
        ring->setPosition(point);
        ring->setAutoRemoveOnFinish(true);
        ring->setLifeVar(getvalueforlevel(level, 0.25f, 1));
        ring->setStartSize(getvalueforlevel(level, 34, 100));
        ring->runAction(Sequence::create(DelayTime::create(3), RemoveSelf::create()));
        _effectslayer->addChild(ring);
    }
    _skills->addlightatpositionwithlifetime(point, 0.5f);
}

// ---- removal animations ----

void SceneGame::movetoeffectslayer(Streakcoin* coin) {
    // Between leaving the stage and joining the effects layer the coin has no parent, so this
    // reference keeps it alive.
    RefPtr<Streakcoin> keep = coin;
    coin->setabouttodisappear();
    if (std::find(_streak.begin(), _streak.end(), coin) != _streak.end()) resetstreak();
    // Same geometry on both layers: the coin keeps its place, its actions and its body.
    coin->removeFromParent(false);
    _effectslayer->addChild(coin, 0, coin->getTag());
}

void SceneGame::animateremovalofcoinsnormal(const std::vector<Streakcoin*>& coins) {
    for (Streakcoin* coin : coins) {
        movetoeffectslayer(coin);
        // A coin without a body is not thrown, but the timed removal below still takes it away.
        if (PhysicsBody* body = coin->body()) {
            body->setCategoryBitmask(categoryflung);
            // A collision mask of 0 lets the flung coin pass through the coins and walls it would
            // otherwise hit, and no contacts are asked for.
            body->setCollisionBitmask(0);
            body->setContactTestBitmask(0);
            float side = Nkrandom::randomfromzero(2) == 0 ? 1.0f : -1.0f;
            // Across, then up, in this order (not as two arguments of one call).
            float across = side * static_cast<float>(200 + Nkrandom::randomfromzero(30));
            float up = static_cast<float>(150 + Nkrandom::randomfromzero(130));
            body->setVelocity(Vec2(across, up));
            body->setAngularDamping(0);
            // Subtracting 18 lets the coin spin either way: a draw of 10 gives -8.
            body->setAngularVelocity(static_cast<float>(Nkrandom::randomfromzero(36) - 18));
        }
        coin->runAction(Sequence::create(DelayTime::create(kFlungseconds), RemoveSelf::create()));
    }
}

void SceneGame::animateremovalofcoinsconversion(const std::vector<Streakcoin*>& coins, const Vec2& target,
                                                float seconds) {
    for (Streakcoin* coin : coins) {
        movetoeffectslayer(coin);
        // The body must leave the world, since the move action now sets the position and physics
        // would pull against it.
        if (coin->body()) coin->body()->removeFromWorld();
        coin->runAction(Sequence::create(EaseIn::create(MoveTo::create(seconds, target), 2), RemoveSelf::create()));
    }
}

void SceneGame::animateremovalofcoinshitbysomething(const std::vector<Streakcoin*>& coins, float seconds,
                                                    const Vec2& hitter) {
    for (Streakcoin* coin : coins) {
        movetoeffectslayer(coin);
        if (coin->body()) coin->body()->removeFromWorld();
        // Throws the coin away from the hitter: a coin at x 120 hit from 100 goes right, one at 80
        // goes left, as does one at equal x. The sign mirrors the curve across and leaves its
        // heights alone.
        float s = coin->getPositionX() > hitter.x ? 1.0f : -1.0f;
        BezierConfig curve{Vec2(50 * s, 100), Vec2(75 * s, 0), Vec2(100 * s, -500)};
        coin->runAction(Sequence::create(BezierBy::create(seconds, curve), RemoveSelf::create()));
    }
}

// ---- score pop-ups ----

namespace {

// A transparent holder at `point` with `labels` stacked bottom up, each fading out while the
// holder rises and finally goes.
void popup(Node* layer, const Vec2& point, const std::vector<RefPtr<Node>>& labels) {
    RefPtr<Node> holder = Node::create();
    holder->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    float width = 0, height = 0;
    for (const RefPtr<Node>& label : labels) {
        label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        // Each label sits on top of those before it: with heights 20 and 16 they stand at 0 and
        // 20, and the holder becomes 36 high.
        label->setPosition(0, height);
        height += label->getContentSize().height;
        width = std::max(width, label->getContentSize().width);
        label->runAction(EaseIn::create(FadeOut::create(kPopupseconds), 2));
        holder->addChild(label);
    }
    // Known only after the loop. With the middle anchor it centres the whole stack on the point.
    holder->setContentSize(Size(width, height));
    holder->setPosition(point);
    holder->runAction(Sequence::create(MoveBy::create(kPopupseconds, Vec2(0, kPopuprise)), RemoveSelf::create()));
    layer->addChild(holder);
}

// An empty node when the font is missing.
RefPtr<Node> bitmaplabel(const std::string& font, const std::string& text) {
    RefPtr<Label> label = Label::createWithBMFont(font, text);
    // popup uses its labels without a null test, so a missing font must still yield a node.
    return label ? RefPtr<Node>(label) : Node::create();
}

}  // namespace

void SceneGame::showtinkscoresat(const Vec2& point, int chainlength, int score) {
    // Up to 99 is blue, 100 to 999 green, from 1000 red. The chain length has its own steps: up to
    // 6 white, 7 to 9 yellow, from 10 red.
    std::string yenfont = score <= 99 ? "fonts/yenblue.fnt" : score <= 999 ? "fonts/yengreen.fnt" : "fonts/tinkred.fnt";
    std::string lengthfont = chainlength < 7    ? "fonts/tinkwhite.fnt"
                             : chainlength <= 9 ? "fonts/tinkyellow.fnt"
                                                : "fonts/tinkred.fnt";
    // The score comes first and so stands at the bottom: 300 from a chain of 5 shows ¥300 with 5j
    // above it.
    popup(_effectslayer, point,
          {bitmaplabel(yenfont, "¥" + std::to_string(score)),
           bitmaplabel(lengthfont, std::to_string(chainlength) + "j")});
}

// Takes the amount as a positive number; the minus sign is added here.
void SceneGame::shownegativetinkscoresat(const Vec2& point, int amount) {
    popup(_effectslayer, point, {bitmaplabel("fonts/yenpurple.fnt", "-¥" + std::to_string(amount))});
}

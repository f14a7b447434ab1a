#include "game/bot/Stagebot.h"

#include <algorithm>

#include "game/stage/Chainrules.h"
#include "game/stage/SceneGame.h"
#include "game/stage/Tinkcoin.h"
#include "kivo/core/Director.h"
#include "kivo/ui/Button.h"

using namespace kivo;

namespace {

// The bot's finger; the mouse is 0.
constexpr int kFinger = 9;
// Frames to let the coins settle after a chain, and after a shuffle.
constexpr int kSettleframes = 18;
constexpr int kShuffleframes = 60;
// Frames between the two taps of a split (well inside the half second).
constexpr int kDoubletapframes = 6;

// Coins a finger can chain now: ordinary coins that can be touched and collector coins, not
// going, and shown inside the basket (not still sliding down a hopper off the screen).
std::vector<Streakcoin*> chainablecoins(SceneGame* stage) {
    std::vector<Streakcoin*> coins;
    float top = stage->stagenode()->getContentSize().height;
    for (const RefPtr<Node>& child : stage->stagenode()->getChildren()) {
        auto* coin = dynamic_cast<Streakcoin*>(child.get());
        if (!coin || coin->abouttodisappear() || !coin->isVisible() || coin->getPositionY() > top) continue;
        if (child->getTag() == SceneGame::Stagetype::Stagetype_collectcoin) {
            coins.push_back(coin);
        } else if (child->getTag() == SceneGame::Stagetype::Stagetype_tinkcoin &&
                   static_cast<Tinkcoin*>(coin)->touchable()) {
            coins.push_back(coin);
        }
    }
    return coins;
}

bool joins(const Streakcoin* coin, const Streakcoin* chaincoin) {
    return coin->value() == chaincoin->value() && coin->getPosition().distance(chaincoin->getPosition()) <=
                                                      Chainrules::joindistanceinwidths * coin->getContentSize().width;
}

// A chain grows by any coin of its value within reach of a coin already in it, so walking
// outwards from the first coin, breadth first, gives an order a finger can follow.
std::vector<Streakcoin*> growfrom(Streakcoin* first, const std::vector<Streakcoin*>& coins) {
    std::vector<Streakcoin*> chain = {first};
    std::vector<bool> taken(coins.size(), false);
    for (size_t k = 0; k < coins.size(); ++k) taken[k] = coins[k] == first;
    for (size_t at = 0; at < chain.size(); ++at) {
        for (size_t k = 0; k < coins.size(); ++k) {
            if (!taken[k] && joins(coins[k], chain[at])) {
                taken[k] = true;
                chain.push_back(coins[k]);
            }
        }
    }
    return chain;
}

bool converts(const std::vector<Streakcoin*>& chain) {
    if (!chain.front()->mayconvert()) return false;
    const std::vector<int>& sizes = Chainrules::conversiongroupsizes(chain.front()->value());
    return std::any_of(sizes.begin(), sizes.end(), [&](int size) { return static_cast<int>(chain.size()) >= size; });
}

Vec2 screenpoint(Node* node) {
    return node->convertToWorldSpace(Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
}

}  // namespace

std::vector<Streakcoin*> Stagebot::bestchain(SceneGame* stage) {
    std::vector<Streakcoin*> coins = chainablecoins(stage);
    std::vector<Streakcoin*> best;
    bool bestconverts = false;
    std::vector<bool> seen(coins.size(), false);
    for (size_t k = 0; k < coins.size(); ++k) {
        if (seen[k]) continue;
        std::vector<Streakcoin*> group = growfrom(coins[k], coins);
        for (Streakcoin* coin : group) seen[std::find(coins.begin(), coins.end(), coin) - coins.begin()] = true;
        // Led by an ordinary coin the chain may convert; a collector coin in front never does.
        auto leader = std::find_if(group.begin(), group.end(), [](Streakcoin* c) { return c->mayconvert(); });
        if (leader != group.end() && leader != group.begin()) group = growfrom(*leader, coins);
        bool groupconverts = converts(group);
        if (!groupconverts && group.size() < 3) continue;
        if (std::make_pair(groupconverts, group.size()) > std::make_pair(bestconverts, best.size())) {
            best = group;
            bestconverts = groupconverts;
        }
    }
    return best;
}

void Stagebot::step(SceneGame* stage, float) {
    if (_next < _events.size()) {
        if (_wait < _events[_next].waitframes) {
            ++_wait;
            return;
        }
        _wait = 0;
        play(stage, _events[_next++]);
        return;
    }
    if (stage->isgameinterfaceon()) plan(stage);
}

void Stagebot::play(SceneGame*, const Touchevent& event) {
    Director* director = Director::getInstance();
    Vec2 point = event.node ? screenpoint(event.node) : event.point;
    switch (event.kind) {
        case Touchevent::Kind::began: director->injectTouchBegan(kFinger, point); break;
        case Touchevent::Kind::moved: director->injectTouchMoved(kFinger, point); break;
        case Touchevent::Kind::ended: director->injectTouchEnded(kFinger, point); break;
        case Touchevent::Kind::rest: break;
    }
}

void Stagebot::plan(SceneGame* stage) {
    _events.clear();
    _next = 0;
    _wait = 0;
    if (Node* mycoin = stage->stagenode()->getChildByTag(SceneGame::Stagetype::Stagetype_mycoin)) {
        auto* coin = static_cast<Streakcoin*>(mycoin);
        if (!coin->abouttodisappear() && coin->getPositionY() <= stage->stagenode()->getContentSize().height) {
            tap(coin, 0);
            _events.push_back({Touchevent::Kind::rest, nullptr, {}, kSettleframes});
            return;
        }
    }
    std::vector<Streakcoin*> chain = bestchain(stage);
    if (trysplit(stage, chain.size())) return;
    if (!chain.empty()) {
        drag(chain);
        return;
    }
    Button* shuffle = stage->shufflebutton();
    if (shuffle && shuffle->isEnabled()) {
        tap(shuffle, 0);
        _events.push_back({Touchevent::Kind::rest, nullptr, {}, kShuffleframes});
    }
}

void Stagebot::tap(Node* node, int waitframes) {
    _events.push_back({Touchevent::Kind::began, node, {}, waitframes});
    _events.push_back({Touchevent::Kind::ended, node, {}, 0});
}

void Stagebot::drag(const std::vector<Streakcoin*>& chain) {
    _events.push_back({Touchevent::Kind::began, chain.front(), {}, 0});
    for (size_t k = 1; k < chain.size(); ++k) _events.push_back({Touchevent::Kind::moved, chain[k], {}, 0});
    _events.push_back({Touchevent::Kind::ended, chain.back(), {}, 0});
    _events.push_back({Touchevent::Kind::rest, nullptr, {}, kSettleframes});
}

bool Stagebot::trysplit(SceneGame* stage, size_t bestlength) {
    if (stage->session().reverseconversionsremaining() <= 0) return false;
    std::vector<Streakcoin*> coins = chainablecoins(stage);
    Streakcoin* pick = nullptr;
    size_t pickgain = std::max<size_t>(bestlength, 2);
    for (Streakcoin* coin : coins) {
        if (coin->getTag() != SceneGame::Stagetype::Stagetype_tinkcoin) continue;
        int piece = Chainrules::splitpiecevalue(coin->value());
        if (piece == 0) continue;
        // A finger on its middle must reach this coin alone: where another coin's box covers
        // it, the second tap may land on that one and the split would never happen.
        bool covered = std::any_of(coins.begin(), coins.end(), [coin](Streakcoin* other) {
            return other != coin && other->getBoundingBox().containsPoint(coin->getPosition());
        });
        if (covered) continue;
        // The pieces land where the coin lay, among the neighbours of their value.
        size_t length = static_cast<size_t>(coin->value() / piece);
        float reach = 2 * Chainrules::joindistanceinwidths * coin->getContentSize().width;
        for (Streakcoin* other : coins) {
            if (other->value() == piece && other->getPosition().distance(coin->getPosition()) <= reach) ++length;
        }
        if (length > pickgain + 2) {
            pick = coin;
            pickgain = length;
        }
    }
    if (!pick) return false;
    tap(pick, 0);
    tap(pick, kDoubletapframes);
    _events.push_back({Touchevent::Kind::rest, nullptr, {}, kSettleframes + 30});
    return true;
}

/*
 * Keeps asking for a host's promotion node until the promotion client has its document, then
 * passes the finished node to the callback and the parent. Bands made on the way gather in
 * _telops, which grows with each prepared screen, so starttelops and stoptelops reach the bands of
 * earlier screens too.
 */
#include "game/promo/Nkpromo.h"

#include "game/promo/NkpromoKivo2dxtools.h"
#include "game/promo/Telopx.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"

using namespace kivo;

Nkpromo::Nkpromo() = default;
Nkpromo::~Nkpromo() = default;

void Nkpromo::applySet(int /*slot*/, const Nkadset& /*set*/) {}

void Nkpromo::prepareAsScreen(const std::string& screenname, const Size& size, Node* parent,
                              Preparedcallback callback) {
    RefPtr<Node> screen = NkpromoKivo2dxtools::prepareScreen(this, screenname, _telops, size);
    // A node without items also counts as an answer: a name that matches no screen ends the retry
    // here.
    if (screen) {
        if (callback) callback(screen.get());
        parent->addChild(screen);
        return;
    }
    Node* host = nodeforactions();
    // The wait holds the parent unless the parent is the host itself, which would then keep
    // itself alive through its own action.
    RefPtr<Node> heldparent(parent != host ? parent : nullptr);
    host->runAction(Sequence::create(DelayTime::create(1.0f),
                                     CallFunc::create([this, screenname, size, parent, heldparent, callback] {
                                         prepareAsScreen(screenname, size, parent, callback);
                                     })));
}

void Nkpromo::starttelops() {
    for (const auto& telop : _telops) telop->starttelops();
}

void Nkpromo::stoptelops() {
    for (const auto& telop : _telops) telop->stop();
}

RefPtr<NkpromoNode> NkpromoNode::create() { return RefPtr<NkpromoNode>(new NkpromoNode()); }

// Nkpromo: a promotion host. Every scene is one (through NkpromoLayer); prepareAsScreen builds
// the promotion items of the screens matching a name into one node over the host.
//
// NkpromoNode is a plain node that hosts; NkpromoLayer (NkpromoLayer.h) a colour layer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/platform/Nkosplugin.h"
#include "kivo/base/Geometry.h"
#include "kivo/scene/Node.h"

class Telopx;

class Nkpromo {
public:
    // Out of line, where the bands' type is complete.
    Nkpromo();
    virtual ~Nkpromo();

    // Each ad set of a matching screen's "adratios", by slot. No host uses them.
    virtual void applySet(int slot, const Nkadset& set);
    // The node the retry runs on; it stops when that node goes.
    virtual kivo::Node* nodeforactions() = 0;

    using Preparedcallback = std::function<void(kivo::Node*)>;
    // Builds the items of every screen matching `screenname` into one node of `size` and adds
    // it to `parent` (after calling `callback` with it, when one is given). Until the promotion
    // document is there, asks again every second.
    void prepareAsScreen(const std::string& screenname, const kivo::Size& size, kivo::Node* parent,
                         Preparedcallback callback);

    // The ticker bands built for this host, oldest first.
    const std::vector<kivo::RefPtr<Telopx>>& telops() const { return _telops; }
    void starttelops();
    void stoptelops();

private:
    std::vector<kivo::RefPtr<Telopx>> _telops;
};

class NkpromoNode : public kivo::Node, public Nkpromo {
public:
    static kivo::RefPtr<NkpromoNode> create();
    kivo::Node* nodeforactions() override { return this; }

private:
    NkpromoNode() = default;
};

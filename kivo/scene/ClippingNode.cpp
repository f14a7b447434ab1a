/*
 * Limits where a node's children draw, by a stencil shape or by a rectangle. Each visit opens a
 * clip on the renderer, lets Node::visit draw the subtree, and closes the clip again, so these
 * calls must stay paired. With no stencil, or with clipping disabled, the plain visit runs
 * instead. ClippingNode also forwards the stage callbacks to its stencil, which no parent would
 * otherwise drive.
 */
#include "kivo/scene/ClippingNode.h"

#include "kivo/render/Renderer.h"

namespace kivo {

RefPtr<ClippingNode> ClippingNode::create() { return RefPtr<ClippingNode>(new ClippingNode()); }

RefPtr<ClippingNode> ClippingNode::create(Node* stencil) {
    RefPtr<ClippingNode> node = create();
    node->setStencil(stencil);
    return node;
}

ClippingNode::~ClippingNode() {
    // Others may still hold the stencil, so it is taken off stage here rather than left running
    // without its owner.
    if (_stencil && _stencil->isRunning()) _stencil->onExit();
}

// The stencil is not a child, so it shares the clipping node's life cycle explicitly: its actions
// and schedules run while the clipping node is on stage.
void ClippingNode::setStencil(Node* stencil) {
    if (_stencil == stencil) return;
    if (_stencil && _stencil->isRunning()) _stencil->onExit();
    _stencil = stencil;
    if (_stencil && isRunning()) {
        _stencil->onEnter();
        // A stencil set late has missed both callbacks, so it gets the second one too if the
        // transition is already over.
        if (isTransitionFinished()) _stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (_stencil) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (_stencil) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (_stencil) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    // Leaving mirrors entering: the stencil goes first here and comes last in onEnter, so it is on
    // stage only while this node is.
    if (_stencil) _stencil->onExit();
    Node::onExit();
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    if (!isVisible()) return;
    if (!_stencil) {
        Node::visit(renderer, parentToWorld, parentFlags);
        return;
    }
    // Only the stencil needs this product. Node::visit below gets parentToWorld, because it
    // applies this node's own transform itself.
    AffineTransform nodeToWorld = getNodeToParentTransform().concat(parentToWorld);
    renderer.beginStencilMask(_alphaThreshold, _inverted);
    // An invisible stencil still marks: visibility of the stencil node is about the picture,
    // and the picture is never shown anyway.
    bool stencilVisible = _stencil->isVisible();
    _stencil->setVisible(true);
    _stencil->visit(renderer, nodeToWorld, parentFlags);
    // Restored at once, so callers of isVisible keep seeing their own setting.
    _stencil->setVisible(stencilVisible);
    renderer.beginStencilContent();
    Node::visit(renderer, parentToWorld, parentFlags);
    renderer.endStencil();
}

RefPtr<ScissorNode> ScissorNode::create() { return RefPtr<ScissorNode>(new ScissorNode()); }

RefPtr<ScissorNode> ScissorNode::create(const Rect& clippingRegion) {
    RefPtr<ScissorNode> node = create();
    node->setClippingRegion(clippingRegion);
    return node;
}

void ScissorNode::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) {
    if (!isVisible()) return;
    if (!_clippingEnabled) {
        Node::visit(renderer, parentToWorld, parentFlags);
        return;
    }
    AffineTransform nodeToWorld = getNodeToParentTransform().concat(parentToWorld);
    // The region becomes an axis-aligned box in world space: a 100 by 100 square turned by 45
    // degrees clips to a box about 141 wide.
    renderer.pushScissor(nodeToWorld.apply(_clippingRegion));
    Node::visit(renderer, parentToWorld, parentFlags);
    renderer.popScissor();
}

}  // namespace kivo

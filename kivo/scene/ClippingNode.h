// ClippingNode: its children show only where its stencil node draws (or only where it does not,
// when inverted). The stencil is any node, typically a sprite; with an alpha threshold below 1
// only the stencil's pixels whose alpha is above the threshold count, so a sprite clips to its
// opaque shape rather than its rectangle. Uses the 8-bit stencil buffer; clips nest 8 deep.
//
// The stencil is drawn in the clipping node's coordinates and is never visible itself. Without a
// stencil the children draw unclipped.
#pragma once

#include "kivo/scene/Node.h"

namespace kivo {

class ClippingNode : public Node {
public:
    static RefPtr<ClippingNode> create();
    static RefPtr<ClippingNode> create(Node* stencil);

    Node* getStencil() const { return _stencil; }
    void setStencil(Node* stencil);
    // 1 (the default) lets every fragment of the stencil count.
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float threshold) { _alphaThreshold = threshold; }
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) override;

protected:
    ClippingNode() = default;
    ~ClippingNode() override;

private:
    RefPtr<Node> _stencil;
    float _alphaThreshold = 1;
    bool _inverted = false;
};

// ScissorNode: its children show only inside a rectangle of its own coordinates (scroll views).
// The rectangle is clipped axis-aligned in the window, so a rotated ScissorNode clips to the
// bounding box of its turned rectangle. Nested ones clip to the intersection.
class ScissorNode : public Node {
public:
    static RefPtr<ScissorNode> create();
    static RefPtr<ScissorNode> create(const Rect& clippingRegion);

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& region) { _clippingRegion = region; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }

    void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint32_t parentFlags) override;

protected:
    ScissorNode() = default;

private:
    Rect _clippingRegion;
    bool _clippingEnabled = true;
};

}  // namespace kivo

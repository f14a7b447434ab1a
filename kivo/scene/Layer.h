// Layers: a full-screen grouping node, a filled rectangle, and a two-colour gradient.
#pragma once

#include "kivo/scene/Node.h"

namespace kivo {

// Covers the design area; positioned from its bottom-left corner like a scene.
class Layer : public Node {
public:
    static RefPtr<Layer> create();

protected:
    Layer();
};

// A rectangle of one colour over its content size. Its colour is the node colour and its alpha
// the node opacity; the four corner colours below are what the renderer draws.
class LayerColor : public Layer {
public:
    // Covers the design area.
    static RefPtr<LayerColor> create(const Color4B& color);
    static RefPtr<LayerColor> create(const Color4B& color, float width, float height);
    static RefPtr<LayerColor> create() { return create(Color4B(0, 0, 0, 0)); }

    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);

    // Corners in node space and their displayed colours: bottom-left, bottom-right, top-left,
    // top-right.
    const Vec2* getSquareVertices() const { return _squareVertices; }
    const Color4F* getSquareColors() const { return _squareColors; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;

protected:
    LayerColor();
    void updateColor() override;
    void contentSizeChanged() override;

    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
};

// A gradient from a start colour to an end colour along a vector; the default vector (0, -1)
// runs from the top (start) to the bottom (end).
class LayerGradient : public LayerColor {
public:
    static RefPtr<LayerGradient> create(const Color4B& start, const Color4B& end);
    static RefPtr<LayerGradient> create(const Color4B& start, const Color4B& end, const Vec2& vector);

    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const { return _startColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }

protected:
    LayerGradient() = default;
    void updateColor() override;

private:
    Color3B _startColor;
    Color3B _endColor;
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector{0, -1};
};

}  // namespace kivo

// DrawNode: lines, dots, rectangles, polygons and circles, kept as triangles in node space and
// drawn in one go. Colours are straight (not premultiplied) RGBA in 0..1.
//
// Line width is in pixels, as GL's line width is (the classic API): drawLine with width 15 on a
// "2x" device is 7.5 points wide. Segments and dots take a radius in points instead.
#pragma once

#include <cstdint>
#include <vector>

#include "kivo/base/BlendFunc.h"
#include "kivo/render/RenderTypes.h"
#include "kivo/scene/Node.h"

namespace kivo {

class DrawNode : public Node {
public:
    static RefPtr<DrawNode> create();

    void setLineWidth(float pixels) { _lineWidth = pixels > 0 ? pixels : 0; }
    float getLineWidth() const { return _lineWidth; }

    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    // A thick line with round ends.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    // Outline of the rectangle with corners `origin` and `destination`, at the line width.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawPoly(const Vec2* vertices, size_t count, bool closed, const Color4F& color);
    // A convex polygon, filled, with an optional border `borderWidth` points wide.
    void drawPolygon(const Vec2* vertices, size_t count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidPoly(const Vec2* vertices, size_t count, const Color4F& color) {
        drawPolygon(vertices, count, color, 0, color);
    }
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);
    // `angle` turns the first vertex (radians); `segments` at least 3.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color);
    void clear();

    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // Node-space triangles (three indices each) as drawn.
    const std::vector<V2F_C4B_T2F>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;

protected:
    DrawNode() = default;

private:
    // A quad covering the line from `a` to `b`, `halfWidth` points to either side.
    void addQuadLine(const Vec2& a, const Vec2& b, float halfWidth, const Color4B& color);
    void addFan(const std::vector<Vec2>& convex, const Color4B& color);
    bool roomFor(size_t vertices) const;

    std::vector<V2F_C4B_T2F> _vertices;
    std::vector<uint16_t> _indices;
    std::vector<V2F_C4B_T2F> _world;  // scratch for draw()
    float _lineWidth = 1;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

}  // namespace kivo

/*
 * Turns every shape into triangles appended to one vertex list and one index list, which draw
 * hands to the renderer in a single call. Two builders do the work, a quad for a line and a fan
 * for a convex outline, while the public calls work out points, widths and premultiplied colours
 * for them. Shapes pile up in call order until clear. A quad or fan that no longer fits the 16-bit
 * indices is left out whole.
 */
#include "kivo/scene/DrawNode.h"

#include <cmath>

#include "kivo/core/Director.h"
#include "kivo/render/Renderer.h"

namespace kivo {

namespace {

constexpr float kPi = 3.14159265358979f;
// Dots and round caps: enough segments that a coin-sized dot looks round.
constexpr unsigned kRoundSegments = 24;
// The renderer's indices are 16-bit.
constexpr size_t kMaxVertices = 65535;

// The first point is not repeated at the end; callers close the ring themselves. Four segments of
// radius 10 at angle 0 give about (10, 0), (0, 10), (-10, 0) and (0, -10) around the centre.
std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, unsigned segments) {
    std::vector<Vec2> points;
    points.reserve(segments);
    for (unsigned i = 0; i < segments; ++i) {
        float a = angle + 2 * kPi * float(i) / float(segments);
        points.push_back(center + Vec2(std::cos(a), std::sin(a)) * radius);
    }
    return points;
}

}  // namespace

RefPtr<DrawNode> DrawNode::create() { return RefPtr<DrawNode>(new DrawNode()); }

// Checked before anything is appended, so the casts to uint16_t cannot wrap. With 65531 vertices a
// quad still fits; with 65532 it is refused.
bool DrawNode::roomFor(size_t vertices) const { return _vertices.size() + vertices <= kMaxVertices; }

void DrawNode::addQuadLine(const Vec2& a, const Vec2& b, float halfWidth, const Color4B& color) {
    Vec2 d = (b - a).getNormalized();
    // A line without length has no direction to widen across, so it adds nothing.
    if (d == Vec2::ZERO || halfWidth <= 0 || !roomFor(4)) return;
    // The direction turned a quarter and scaled to half the width. From (0, 0) to (10, 0) with
    // half width 2 it is (0, 2), giving corners at y = 2 and y = -2.
    Vec2 n(-d.y * halfWidth, d.x * halfWidth);
    auto base = uint16_t(_vertices.size());
    for (Vec2 p : {a + n, a - n, b + n, b - n}) _vertices.push_back({p, color, {0, 0}});
    for (int i : {0, 1, 2, 2, 1, 3}) _indices.push_back(uint16_t(base + i));
}

// Every triangle shares the first point: five points give (0,1,2), (0,2,3) and (0,3,4). This
// covers the outline exactly only when it is convex.
void DrawNode::addFan(const std::vector<Vec2>& convex, const Color4B& color) {
    if (convex.size() < 3 || !roomFor(convex.size())) return;
    auto base = uint16_t(_vertices.size());
    for (const Vec2& p : convex) _vertices.push_back({p, color, {0, 0}});
    for (size_t i = 1; i + 1 < convex.size(); ++i) {
        _indices.push_back(base);
        _indices.push_back(uint16_t(base + i));
        _indices.push_back(uint16_t(base + i + 1));
    }
}

// Width 15 at scale 2 is 7.5 points, so 3.75 to either side. The width is fixed when the line is
// added; a later setLineWidth does not alter it.
void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    float scale = Director::getInstance()->getContentScaleFactor();
    float halfWidth = _lineWidth / (scale > 0 ? scale : 1) / 2;
    addQuadLine(from, to, halfWidth, premultiplied(color));
}

// The caps are full circles around both ends. When the ends coincide the quad is left out and the
// caps still show a dot.
void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Color4B c = premultiplied(color);
    addQuadLine(from, to, radius, c);
    addFan(circlePoints(from, radius, 0, kRoundSegments), c);
    addFan(circlePoints(to, radius, 0, kRoundSegments), c);
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    addFan(circlePoints(position, radius, 0, kRoundSegments), premultiplied(color));
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // Listed around the outline, not row by row, so consecutive corners form edges. Any two
    // opposite corners will do.
    Vec2 corners[4] = {origin, {destination.x, origin.y}, destination, {origin.x, destination.y}};
    drawPoly(corners, 4, true, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    addFan({origin, {destination.x, origin.y}, destination, {origin.x, destination.y}}, premultiplied(color));
}

// Writing i + 1 < count avoids the wrap that count - 1 would have at zero. Two points are not
// closed, as that would draw the same line twice.
void DrawNode::drawPoly(const Vec2* vertices, size_t count, bool closed, const Color4F& color) {
    for (size_t i = 0; i + 1 < count; ++i) drawLine(vertices[i], vertices[i + 1], color);
    if (closed && count > 2) drawLine(vertices[count - 1], vertices[0], color);
}

void DrawNode::drawPolygon(const Vec2* vertices, size_t count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (count < 3) return;
    // Filled before the border, so the border lies on top. The border is centred on the edge: a
    // width of 4 reaches 2 points inwards and 2 outwards.
    if (fillColor.a > 0) addFan(std::vector<Vec2>(vertices, vertices + count), premultiplied(fillColor));
    if (borderWidth > 0 && borderColor.a > 0) {
        Color4B c = premultiplied(borderColor);
        for (size_t i = 0; i < count; ++i) addQuadLine(vertices[i], vertices[(i + 1) % count], borderWidth / 2, c);
    }
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    addFan({p1, p2, p3}, premultiplied(color));
}

// Raising the segments to 3 also ensures points[0] exists for the line to the centre, which shows
// how far the circle is turned.
void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                          const Color4F& color) {
    if (segments < 3) segments = 3;
    std::vector<Vec2> points = circlePoints(center, radius, angle, segments);
    drawPoly(points.data(), points.size(), true, color);
    if (drawLineToCenter) drawLine(points[0], center, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color) {
    if (segments < 3) segments = 3;
    addFan(circlePoints(center, radius, angle, segments), premultiplied(color));
}

// Line width and blend function are kept for the shapes drawn next.
void DrawNode::clear() {
    _vertices.clear();
    _indices.clear();
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t) {
    if (_indices.empty()) return;
    // The transform is applied to a copy; changing the stored vertices would add it again on every
    // draw. Reusing the member saves an allocation once it has grown.
    _world = _vertices;
    for (V2F_C4B_T2F& v : _world) v.vertices = nodeToWorld.apply(v.vertices);
    renderer.drawTriangles({.texture = nullptr, .blend = _blendFunc}, _world.data(), _world.size(), _indices.data(),
                           _indices.size());
}

}  // namespace kivo

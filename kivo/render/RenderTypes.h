// The vocabulary shared by nodes and the renderer: vertices and quads (blend functions are in
// kivo/base/BlendFunc.h).
//
// Nodes build their geometry in these types (in world points, after their node-to-world transform)
// and hand it to `Renderer`; nothing here touches GL, so headless code can build and inspect
// geometry freely.
#pragma once

#include <cstdint>

#include "kivo/base/BlendFunc.h"
#include "kivo/base/Color.h"
#include "kivo/base/Geometry.h"

namespace kivo {

// A point with depth, for lights that sit above the picture plane.
struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr bool operator==(const Vec3&) const = default;
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Vec4&) const = default;
};

struct Tex2F {
    float u = 0;
    float v = 0;
    constexpr bool operator==(const Tex2F&) const = default;
};

// One vertex as the GPU reads it: 20 bytes, position in points, colour (premultiplied by the
// renderer's convention when the texture is), texture coordinate with v = 0 at the top row.
struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Corner order is the classic one; the renderer draws (tl, bl, tr) and (tr, bl, br).
struct V2F_C4B_T2F_Quad {
    V2F_C4B_T2F tl;
    V2F_C4B_T2F bl;
    V2F_C4B_T2F tr;
    V2F_C4B_T2F br;
};

}  // namespace kivo

// The vocabulary shared by nodes and the renderer: vertices, quads, blend functions.
//
// Nodes build their geometry in these types (in world points, after their node-to-world transform)
// and hand it to `Renderer`; nothing here touches GL, so headless code can build and inspect
// geometry freely.
#pragma once

#include <cstdint>

#include "kivo/base/Color.h"
#include "kivo/base/Geometry.h"

namespace kivo {

// A point with depth, for lights that sit above the picture plane.
struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;
    constexpr bool operator==(const Vec3&) const = default;
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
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

// Blend factors are the GL ES enumerants, written out so that headers need no GL include.
struct BlendFunc {
    uint32_t src = 1;       // GL_ONE
    uint32_t dst = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA

    constexpr bool operator==(const BlendFunc&) const = default;

    static const BlendFunc DISABLE;
    // For textures whose colour is already multiplied by alpha (every texture we load).
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // For straight-alpha colours: untextured geometry and particle files that ask for it.
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;
};
namespace gl_enum {
inline constexpr uint32_t ZERO = 0, ONE = 1;
inline constexpr uint32_t SRC_COLOR = 0x0300, ONE_MINUS_SRC_COLOR = 0x0301;
inline constexpr uint32_t SRC_ALPHA = 0x0302, ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr uint32_t DST_ALPHA = 0x0304, ONE_MINUS_DST_ALPHA = 0x0305;
inline constexpr uint32_t DST_COLOR = 0x0306, ONE_MINUS_DST_COLOR = 0x0307;
}  // namespace gl_enum
inline constexpr BlendFunc BlendFunc::DISABLE{gl_enum::ONE, gl_enum::ZERO};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{gl_enum::ONE, gl_enum::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{gl_enum::SRC_ALPHA,
                                                              gl_enum::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ADDITIVE{gl_enum::SRC_ALPHA, gl_enum::ONE};

}  // namespace kivo

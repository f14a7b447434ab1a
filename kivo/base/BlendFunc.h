// How a drawn pixel is combined with what is already in the frame buffer, as the two blend
// factors of the GL blend equation. The values are the GL enumerants themselves, kept as plain
// integers so that nothing outside the renderer needs a GL header.
#pragma once

#include <cstdint>

namespace kivo {

struct BlendFunc {
    static constexpr uint32_t GL_ZERO_ = 0;
    static constexpr uint32_t GL_ONE_ = 1;
    static constexpr uint32_t GL_SRC_ALPHA_ = 0x0302;
    static constexpr uint32_t GL_ONE_MINUS_SRC_ALPHA_ = 0x0303;
    static constexpr uint32_t GL_DST_COLOR_ = 0x0306;

    uint32_t src = GL_ONE_;
    uint32_t dst = GL_ONE_MINUS_SRC_ALPHA_;

    constexpr bool operator==(const BlendFunc&) const = default;

    // Pictures whose colours are already multiplied by their alpha (every texture we load).
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    // Glows and sparks: adds light, never darkens.
    static const BlendFunc ADDITIVE;
    // Overwrites the destination.
    static const BlendFunc DISABLE;
};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{GL_ONE_, GL_ONE_MINUS_SRC_ALPHA_};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{GL_SRC_ALPHA_, GL_ONE_MINUS_SRC_ALPHA_};
inline constexpr BlendFunc BlendFunc::ADDITIVE{GL_SRC_ALPHA_, GL_ONE_};
inline constexpr BlendFunc BlendFunc::DISABLE{GL_ONE_, GL_ZERO_};

}  // namespace kivo

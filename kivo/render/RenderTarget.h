// An off-screen colour buffer with its own stencil, drawn into between
// Renderer::beginRenderTexture and endRenderTexture. The colour lands in `texture`, which sprites
// can show like any other (its CPU pixels stay transparent; only the GPU copy holds the picture).
//
// The GL objects are made by the renderer on first use and made again after a lost context (the
// old picture is gone then; the target starts transparent).
#pragma once

#include <cstdint>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"
#include "kivo/render/Texture2D.h"

namespace kivo {

struct RenderTarget {
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    // Deletes the GL objects if they belong to the current context.
    ~RenderTarget();

    RefPtr<Texture2D> texture;
    int widthPixels = 0;
    int heightPixels = 0;
    // The drawing area in points, mapped onto the whole target.
    Size points;

    // Owned by the renderer.
    uint32_t fbo = 0;
    uint32_t stencil = 0;
    uint32_t colorTexture = 0;
    uint32_t generation = 0;
};

}  // namespace kivo

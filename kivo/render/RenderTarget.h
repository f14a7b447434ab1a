// An off-screen colour buffer with its own stencil, drawn into between
// Renderer::beginRenderTexture and endRenderTexture. The colour lands in `texture`, which sprites
// can show like any other (its CPU pixels stay transparent; only the GPU copy holds the picture).
//
// The GL objects are made by the renderer on first use and made again after a lost context. The
// picture survives the loss only when the renderer was told in time (preserveRenderTargets, while
// the old context still works); otherwise the target starts transparent again.
#pragma once

#include <cstdint>
#include <vector>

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
    // The picture as GL stores it (bottom row first), kept across a context loss.
    std::vector<uint8_t> preserved;

    // Targets whose GL objects exist, by their texture (the renderer registers them).
    static RenderTarget* forTexture(const Texture2D* texture);
    static void registerLive(RenderTarget* target);
    static const std::vector<RenderTarget*>& live();
};

}  // namespace kivo

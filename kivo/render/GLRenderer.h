// The OpenGL ES 2 renderer: batches quads and triangles in world points, owns the GPU copies of
// textures and programs, and does stencil clipping, scissor clipping and render targets.
//
// Sections: frame and projection; batching; textures; stencil and scissor; render targets and
// read-back; context loss.
//
// Needs a current GL ES 2 context (the desktop host's window or a test's offscreen one) for
// everything except construction. Consecutive draws that share texture, program state, blend
// function and clipping state become one draw call; anything else flushes the batch first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kivo/base/Color.h"
#include "kivo/base/Geometry.h"
#include "kivo/render/DrawBatcher.h"
#include "kivo/render/GLProgramState.h"
#include "kivo/render/RenderTarget.h"
#include "kivo/render/RenderTypes.h"
#include "kivo/render/Renderer.h"

namespace kivo {

class Texture2D;

// Sent through the Director's event dispatcher once a new GL context is ready again; effects with
// their own GL state rebuild it then.
inline constexpr const char* kEventRendererRecreated = "event_renderer_recreated";

class GLRenderer : public Renderer {
public:
    GLRenderer();
    ~GLRenderer() override;

    // Creates the built-in programs and buffers in the current context. False with a reason when
    // the context cannot run them (no ES 2, shader compiler missing).
    bool initialize(std::string* error = nullptr);

    // ---- frame and projection
    // The window's drawable size in pixels, and the design size in points stretched over it
    // (exact fit: both axes scale independently). The design area fills the whole drawable
    // until setWindowViewport narrows it.
    void setFramebufferSize(int widthPixels, int heightPixels);
    // The part of the drawable the design area fills (pixels, origin at the bottom left); every
    // frame the rest is cleared to `surround`, the inside to the clear colour. Call after
    // setFramebufferSize.
    void setWindowViewport(int x, int y, int widthPixels, int heightPixels, Color4F surround);
    void setDesignSize(Size points);
    Size getDesignSize() const { return _designSize; }
    void setClearColor(Color4F color) { _clearColor = color; }

    void beginFrame() override;
    void endFrame() override;

    // Draw calls issued since beginFrame, and in the last finished frame.
    unsigned getDrawCalls() const override { return _drawCalls; }
    bool uploadsTextures() const override { return true; }
    void releaseUnusedTextures() override;
    unsigned getDrawCallsLastFrame() const { return _drawCallsLastFrame; }

    // ---- batching
    void drawQuads(const DrawState& state, const V2F_C4B_T2F_Quad* quads, size_t count) override;
    void drawQuadsWithExtras(const DrawState& state, const V2F_C4B_T2F_Quad* quads, const Vec4* extras,
                             size_t count) override;
    void drawTriangles(const DrawState& state, const V2F_C4B_T2F* vertices, size_t vertexCount, const uint16_t* indices,
                       size_t indexCount) override;
    void flush() override;

    // ---- stencil and scissor
    void beginStencilMask(float alphaThreshold, bool inverted) override;
    void beginStencilContent() override;
    void endStencil() override;
    void pushScissor(const Rect& worldRect) override;
    void popScissor() override;

    // ---- render targets and read-back
    bool beginRenderTexture(RenderTarget& target, const Color4F* clearColor) override;
    void endRenderTexture() override;
    // Pixels of the current target, rows top first, straight (not premultiplied) RGBA.
    std::vector<uint8_t> readPixels(int x, int y, int width, int height) override;
    // The current target's size in pixels (for the window, its viewport's).
    int getTargetWidth() const;
    int getTargetHeight() const;

    // ---- context loss
    // The context is about to go (the app's surface is being destroyed): copy every render
    // texture's picture to memory so that it comes back with the new context.
    void preserveRenderTargets();
    // The context is gone: forget every GL name without deleting (there is nothing to delete).
    void contextLost();
    // A new context is current: rebuild programs, buffers and render targets; textures upload
    // again on their next use. Then "event_renderer_recreated" is dispatched.
    bool contextRecreated(std::string* error = nullptr);

    // Called after contextRecreated() rebuilt everything, before the event is dispatched.
    void setRecreatedCallback(std::function<void()> callback) { _onRecreated = std::move(callback); }

    // The GL name for a texture, uploading its CPU pixels first when needed.
    uint32_t prepareTexture(Texture2D* texture);

private:
    // The renderer's hold on a texture it drew (see Texture2D::addRendererHold).
    struct TextureEntry {
        TextureEntry() = default;
        TextureEntry(const TextureEntry&) = delete;
        TextureEntry& operator=(const TextureEntry&) = delete;
        ~TextureEntry() {
            if (texture) texture->removeRendererHold();
        }
        void hold(Texture2D* held) {
            if (texture.get() == held) return;
            if (texture) texture->removeRendererHold();
            texture = held;
            if (texture) texture->addRendererHold();
        }
        RefPtr<Texture2D> texture;
        bool renderTarget = false;
    };
    struct Scissor {
        bool enabled = false;
        int x = 0, y = 0, w = 0, h = 0;
    };
    struct Target {
        RenderTarget* target = nullptr;  // null: the window
        int x = 0, y = 0;                // the window's viewport origin in the drawable; 0 for FBOs
        int width = 0, height = 0;       // pixels
        Size points;
        // The clips of the target underneath, restored when this one ends.
        int outerStencilLayer = 0;
        bool outerMaskPhase = false;
        bool outerInverted = false;
        float outerThreshold = 1;
        std::vector<Scissor> outerScissors;
    };

    void drawBatch(const DrawBatch& batch);
    void applyTarget(const Target& target);
    void applyScissor();
    void applyStencil();
    Target windowTarget() const;
    void applyUniforms(GLProgram* program, GLProgramState* state);
    void createSharedObjects();
    void sweepTextures();
    void ensureTarget(RenderTarget& target);

    bool _initialized = false;
    uint32_t _vbo = 0, _extraVbo = 0, _ibo = 0, _whiteTexture = 0;
    RefPtr<GLProgram> _standard, _alphaOnly, _alphaTest;

    Size _designSize{320, 568};
    int _fbWidth = 1, _fbHeight = 1;
    // The design area's part of the drawable.
    int _viewX = 0, _viewY = 0, _viewWidth = 1, _viewHeight = 1;
    Color4F _clearColor{0, 0, 0, 1};
    Color4F _surroundColor{0, 0, 0, 1};

    DrawBatcher _batcher;

    std::unordered_map<Texture2D*, TextureEntry> _textures;
    unsigned _framesSinceSweep = 0;

    unsigned _drawCalls = 0;
    unsigned _drawCallsLastFrame = 0;

    // Stencil layers in use (each takes one bit of the 8-bit stencil buffer).
    int _stencilLayer = 0;
    bool _stencilMaskPhase = false;
    bool _stencilInverted = false;
    float _stencilAlphaThreshold = 1;
    std::vector<Scissor> _scissors;
    std::vector<Target> _targets;
    std::function<void()> _onRecreated;
};

}  // namespace kivo

#include "kivo/render/GLRenderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/render/RenderTarget.h"
#include "kivo/render/Texture2D.h"

namespace kivo {

namespace {

constexpr unsigned kFramesBetweenSweeps = 60;
// One bit of the 8-bit stencil buffer per nested clip.
constexpr int kStencilLayers = 8;

// Column-major orthographic projection of [0, w] x [0, h] onto clip space.
void ortho(float w, float h, float out[16]) {
    std::memset(out, 0, sizeof(float) * 16);
    out[0] = 2.0f / w;
    out[5] = 2.0f / h;
    out[10] = -1;
    out[12] = -1;
    out[13] = -1;
    out[15] = 1;
}

}  // namespace

GLRenderer::GLRenderer() = default;

GLRenderer::~GLRenderer() {
    // With the context still current (the normal order of teardown) the GPU copies go too;
    // render targets delete their own objects.
    for (auto& [texture, entry] : _textures) {
        GLuint name = texture->getGpuName();
        if (_initialized && name && !entry.renderTarget) glDeleteTextures(1, &name);
        if (!entry.renderTarget) texture->setGpuName(0);
    }
    if (_initialized) {
        glDeleteBuffers(1, &_vbo);
        glDeleteBuffers(1, &_extraVbo);
        glDeleteBuffers(1, &_ibo);
        glDeleteTextures(1, &_whiteTexture);
    }
}

bool GLRenderer::initialize(std::string* error) {
    _standard = GLProgram::createWithSources(GLProgram::standardVertexShader(), GLProgram::standardFragmentShader());
    _alphaOnly = GLProgram::createWithSources(GLProgram::standardVertexShader(), GLProgram::alphaOnlyFragmentShader());
    _alphaTest = GLProgram::createWithSources(GLProgram::standardVertexShader(), GLProgram::alphaTestFragmentShader());
    for (GLProgram* program : {_standard.get(), _alphaOnly.get(), _alphaTest.get()}) {
        if (!program->build()) {
            if (error) *error = program->getError();
            return false;
        }
    }
    createSharedObjects();
    _initialized = true;
    return true;
}

void GLRenderer::createSharedObjects() {
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_extraVbo);
    glGenBuffers(1, &_ibo);
    glGenTextures(1, &_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, _whiteTexture);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// ---- frame and projection

void GLRenderer::setFramebufferSize(int widthPixels, int heightPixels) {
    _fbWidth = std::max(1, widthPixels);
    _fbHeight = std::max(1, heightPixels);
    _viewX = _viewY = 0;
    _viewWidth = _fbWidth;
    _viewHeight = _fbHeight;
}

void GLRenderer::setWindowViewport(int x, int y, int widthPixels, int heightPixels, Color4F surround) {
    _viewX = std::clamp(x, 0, _fbWidth - 1);
    _viewY = std::clamp(y, 0, _fbHeight - 1);
    _viewWidth = std::clamp(widthPixels, 1, _fbWidth - _viewX);
    _viewHeight = std::clamp(heightPixels, 1, _fbHeight - _viewY);
    _surroundColor = surround;
}

void GLRenderer::setDesignSize(Size points) {
    if (points.width > 0 && points.height > 0) _designSize = points;
}

void GLRenderer::beginFrame() {
    _drawCalls = 0;
    _batcher.clear();
    _stencilLayer = 0;
    _stencilMaskPhase = false;
    _scissors.clear();
    _targets.clear();
    _targets.push_back(windowTarget());
    applyTarget(_targets.back());
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glClearStencil(0);
    const bool surrounded = _viewWidth < _fbWidth || _viewHeight < _fbHeight;
    if (surrounded) {
        glClearColor(_surroundColor.r, _surroundColor.g, _surroundColor.b, _surroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(_viewX, _viewY, _viewWidth, _viewHeight);
    }
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (surrounded) glDisable(GL_SCISSOR_TEST);
}

void GLRenderer::endFrame() {
    flush();
    // A node tree that forgot to close a clip must not leak it into the next frame.
    if (_stencilLayer > 0) glDisable(GL_STENCIL_TEST);
    if (!_scissors.empty()) glDisable(GL_SCISSOR_TEST);
    while (_targets.size() > 1) endRenderTexture();
    _drawCallsLastFrame = _drawCalls;
    if (++_framesSinceSweep >= kFramesBetweenSweeps) {
        _framesSinceSweep = 0;
        sweepTextures();
    }
}

void GLRenderer::applyTarget(const Target& target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.target ? target.target->fbo : 0);
    glViewport(target.x, target.y, target.width, target.height);
}

GLRenderer::Target GLRenderer::windowTarget() const {
    Target window;
    window.x = _viewX;
    window.y = _viewY;
    window.width = _viewWidth;
    window.height = _viewHeight;
    window.points = _designSize;
    return window;
}

int GLRenderer::getTargetWidth() const { return _targets.empty() ? _fbWidth : _targets.back().width; }
int GLRenderer::getTargetHeight() const { return _targets.empty() ? _fbHeight : _targets.back().height; }

// ---- batching

void GLRenderer::drawQuads(const DrawState& state, const V2F_C4B_T2F_Quad* quads, size_t count) {
    drawQuadsWithExtras(state, quads, nullptr, count);
}

void GLRenderer::drawQuadsWithExtras(const DrawState& state, const V2F_C4B_T2F_Quad* quads, const Vec4* extras,
                                     size_t count) {
    if (count == 0) return;
    _batcher.addQuads({prepareTexture(state.texture), state.programState, state.blend, extras != nullptr}, quads,
                      extras, count);
}

void GLRenderer::drawTriangles(const DrawState& state, const V2F_C4B_T2F* vertices, size_t vertexCount,
                               const uint16_t* indices, size_t indexCount) {
    if (vertexCount == 0 || indexCount == 0) return;
    _batcher.addTriangles({prepareTexture(state.texture), state.programState, state.blend}, vertices, vertexCount,
                          indices, indexCount);
}

void GLRenderer::flush() {
    if (_initialized) {
        for (const DrawBatch& batch : _batcher) drawBatch(batch);
    }
    _batcher.clear();
}

void GLRenderer::drawBatch(const DrawBatch& batch) {
    if (batch.indices.empty()) return;
    GLProgram* program = nullptr;
    bool alphaTest = false;
    if (batch.key.state && batch.key.state->getProgram()) {
        program = batch.key.state->getProgram();
    } else if (_stencilMaskPhase && _stencilAlphaThreshold < 1) {
        program = _alphaTest.get();
        alphaTest = true;
    } else {
        program = _standard.get();
    }
    if (!program->use()) program = _standard.get(), program->use();

    float mvp[16];
    // Drawing outside a frame (a render texture painted from a callback) targets the window.
    if (_targets.empty()) _targets.push_back(windowTarget());
    const Target& target = _targets.back();
    ortho(target.points.width, target.points.height, mvp);
    glUniformMatrix4fv(program->getUniformLocation("u_MVPMatrix"), 1, GL_FALSE, mvp);
    // Uniform textures first: uploading one binds it on unit 0 for a moment.
    if (batch.key.state) applyUniforms(program, batch.key.state);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batch.key.texture ? static_cast<GLuint>(batch.key.texture) : _whiteTexture);
    glUniform1i(program->getUniformLocation("u_texture"), 0);
    if (alphaTest) glUniform1f(program->getUniformLocation("u_alphaValue"), _stencilAlphaThreshold);

    if (batch.key.blend == BlendFunc::DISABLE) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(batch.key.blend.src, batch.key.blend.dst);
    }

    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.vertices.size() * sizeof(V2F_C4B_T2F)), batch.vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(batch.indices.size() * sizeof(uint16_t)), batch.indices.data(),
                 GL_STREAM_DRAW);
    const GLsizei stride = sizeof(V2F_C4B_T2F);
    glEnableVertexAttribArray(GLProgram::ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::ATTRIB_TEX_COORD);
    glVertexAttribPointer(GLProgram::ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(V2F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(V2F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(V2F_C4B_T2F, texCoords)));
    if (batch.key.extras) {
        glBindBuffer(GL_ARRAY_BUFFER, _extraVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.extras.size() * sizeof(Vec4)), batch.extras.data(),
                     GL_STREAM_DRAW);
        glEnableVertexAttribArray(GLProgram::ATTRIB_EXTRA);
        glVertexAttribPointer(GLProgram::ATTRIB_EXTRA, 4, GL_FLOAT, GL_FALSE, sizeof(Vec4), nullptr);
    } else {
        // A disabled array reads the attribute's constant value instead.
        glDisableVertexAttribArray(GLProgram::ATTRIB_EXTRA);
        glVertexAttrib4f(GLProgram::ATTRIB_EXTRA, 0, 0, 0, 1);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(batch.indices.size()), GL_UNSIGNED_SHORT, nullptr);
    ++_drawCalls;
}

void GLRenderer::applyUniforms(GLProgram* program, GLProgramState* state) {
    int unit = 1;
    for (const auto& [name, value] : state->getUniforms()) {
        int location = program->getUniformLocation(name);
        if (location < 0) continue;
        if (auto* f = std::get_if<float>(&value)) {
            glUniform1f(location, *f);
        } else if (auto* v2 = std::get_if<Vec2>(&value)) {
            glUniform2f(location, v2->x, v2->y);
        } else if (auto* v3 = std::get_if<Vec3>(&value)) {
            glUniform3f(location, v3->x, v3->y, v3->z);
        } else if (auto* v4 = std::get_if<Vec4>(&value)) {
            glUniform4f(location, v4->x, v4->y, v4->z, v4->w);
        } else if (auto* i = std::get_if<int>(&value)) {
            glUniform1i(location, *i);
        } else if (auto* t = std::get_if<RefPtr<Texture2D>>(&value)) {
            glActiveTexture(GL_TEXTURE0);
            uint32_t name2 = prepareTexture(t->get());
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, name2 ? name2 : _whiteTexture);
            glUniform1i(location, unit);
            ++unit;
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

// ---- textures

uint32_t GLRenderer::prepareTexture(Texture2D* texture) {
    if (!texture || !_initialized) return 0;
    // Fast path: an uploaded picture whose pixels have not changed since.
    if (texture->isGpuCopyCurrent()) return texture->getGpuName();
    GLuint name = texture->getGpuName();
    // A render texture's picture lives only on the GPU: (re)make its target rather than upload
    // the transparent CPU copy. That needs the window bound again afterwards.
    if (RenderTarget* target = RenderTarget::forTexture(texture)) {
        ensureTarget(*target);
        applyTarget(_targets.empty() ? windowTarget() : _targets.back());
        return texture->getGpuName();
    }
    auto [it, inserted] = _textures.try_emplace(texture);
    if (inserted) it->second.hold(texture);
    // The texture outlived its render target, which left the picture in the CPU pixels: from
    // now on it is an ordinary texture.
    it->second.renderTarget = false;
    // A picture whose pixels went after an upload to a lost context decodes its file again;
    // one that cannot be had draws untextured rather than from memory that is not there.
    if (!texture->ensurePixels()) return 0;
    // A picture changed since its upload (a glyph atlas page that grew) keeps its name.
    if (!name) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
    switch (texture->getPixelFormat()) {
        case PixelFormat::RGBA8888: break;
        case PixelFormat::RGB565: format = GL_RGB, type = GL_UNSIGNED_SHORT_5_6_5; break;
        case PixelFormat::RGBA4444: type = GL_UNSIGNED_SHORT_4_4_4_4; break;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), texture->getPixelsWide(), texture->getPixelsHigh(), 0,
                 format, type, texture->getPixels().data());
    // The GPU holds the picture now; one with a file behind it comes back from there if needed.
    texture->releasePixels();
    GLint filter = texture->isAntiAliased() ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Sheets are rarely powers of two; GL ES 2 samples those only with clamping and no mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture->setGpuName(name);
    return name;
}

void GLRenderer::releaseUnusedTextures() {
    if (_initialized) sweepTextures();
}

void GLRenderer::sweepTextures() {
    // A texture nobody but us holds any more is released on the GPU too.
    for (auto it = _textures.begin(); it != _textures.end();) {
        Texture2D* texture = it->first;
        if (texture->getReferenceCount() == 1) {
            GLuint name = texture->getGpuName();
            if (name && !it->second.renderTarget) glDeleteTextures(1, &name);
            if (!it->second.renderTarget) texture->setGpuName(0);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- stencil and scissor

void GLRenderer::beginStencilMask(float alphaThreshold, bool inverted) {
    flush();
    ++_stencilLayer;
    // Out of stencil bits: deeper clips draw their content unclipped rather than not at all.
    if (_stencilLayer > kStencilLayers) return;
    GLuint layer = 1u << (_stencilLayer - 1);
    glEnable(GL_STENCIL_TEST);
    // Clear only this layer's bit: to 1 where an inverted mask keeps content, else 0.
    glStencilMask(layer);
    glClearStencil(inverted ? 0xFF : 0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    _stencilMaskPhase = true;
    _stencilInverted = inverted;
    _stencilAlphaThreshold = alphaThreshold;
    applyStencil();
}

void GLRenderer::beginStencilContent() {
    flush();
    _stencilMaskPhase = false;
    applyStencil();
}

void GLRenderer::endStencil() {
    flush();
    _stencilMaskPhase = false;
    if (_stencilLayer > 0) --_stencilLayer;
    applyStencil();
}

void GLRenderer::applyStencil() {
    int level = std::min(_stencilLayer, kStencilLayers);
    if (level == 0) {
        glDisable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        return;
    }
    GLuint layer = 1u << (level - 1);
    glEnable(GL_STENCIL_TEST);
    if (_stencilMaskPhase && _stencilLayer <= kStencilLayers) {
        // Every fragment of the mask that survives the alpha test writes the layer bit, no colour.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilMask(layer);
        glStencilFunc(GL_NEVER, _stencilInverted ? 0 : layer, layer);
        glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
        return;
    }
    // Content: inside this layer and every enclosing one.
    GLuint layerAndBelow = layer | (layer - 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, layerAndBelow, layerAndBelow);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void GLRenderer::pushScissor(const Rect& worldRect) {
    flush();
    if (_targets.empty()) _targets.push_back(windowTarget());
    const Target& target = _targets.back();
    float sx = target.width / target.points.width;
    float sy = target.height / target.points.height;
    Scissor s;
    s.enabled = true;
    // Scissor boxes are in the framebuffer's pixels: the window's viewport origin counts.
    int x0 = target.x + int(std::floor(worldRect.getMinX() * sx));
    int y0 = target.y + int(std::floor(worldRect.getMinY() * sy));
    int x1 = target.x + int(std::ceil(worldRect.getMaxX() * sx));
    int y1 = target.y + int(std::ceil(worldRect.getMaxY() * sy));
    if (!_scissors.empty()) {
        // Nested clips only ever shrink.
        const Scissor& p = _scissors.back();
        x0 = std::max(x0, p.x);
        y0 = std::max(y0, p.y);
        x1 = std::min(x1, p.x + p.w);
        y1 = std::min(y1, p.y + p.h);
    }
    s.x = x0;
    s.y = y0;
    s.w = std::max(0, x1 - x0);
    s.h = std::max(0, y1 - y0);
    _scissors.push_back(s);
    applyScissor();
}

void GLRenderer::popScissor() {
    flush();
    if (!_scissors.empty()) _scissors.pop_back();
    applyScissor();
}

void GLRenderer::applyScissor() {
    if (_scissors.empty()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const Scissor& s = _scissors.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(s.x, s.y, s.w, s.h);
}

// ---- render targets and read-back

void GLRenderer::ensureTarget(RenderTarget& target) {
    if (target.fbo && target.generation == GLProgram::contextGeneration()) return;
    target.generation = GLProgram::contextGeneration();
    GLuint texture = 0, fbo = 0, stencil = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A picture kept across a lost context comes back; otherwise the target starts transparent.
    const bool restore = target.preserved.size() == size_t(target.widthPixels) * target.heightPixels * 4;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, target.widthPixels, target.heightPixels, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 restore ? target.preserved.data() : nullptr);
    target.preserved.clear();
    target.preserved.shrink_to_fit();
    RenderTarget::registerLive(&target);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &stencil);
    glBindRenderbuffer(GL_RENDERBUFFER, stencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, target.widthPixels, target.heightPixels);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
    target.fbo = fbo;
    target.stencil = stencil;
    target.colorTexture = texture;
    if (target.texture) {
        // Shown before it was ever drawn into, the texture got an upload of its CPU pixels.
        GLuint uploaded = target.texture->getGpuName();
        if (uploaded && uploaded != texture) glDeleteTextures(1, &uploaded);
        target.texture->setGpuName(texture);
        TextureEntry& entry = _textures[target.texture.get()];
        entry.hold(target.texture.get());
        entry.renderTarget = true;
    }
    // Clears must reach the whole new target, whatever clip is active where we were called.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glClearStencil(0);
    if (!restore) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else {
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    applyStencil();
    applyScissor();
}

bool GLRenderer::beginRenderTexture(RenderTarget& target, const Color4F* clearColor) {
    if (!_initialized || target.widthPixels <= 0 || target.heightPixels <= 0) return false;
    flush();
    if (_targets.empty()) _targets.push_back(windowTarget());
    ensureTarget(target);
    // The target has its own stencil and no clips of its own yet: the window's clips stay with
    // the window and come back at endRenderTexture.
    Target entry;
    entry.target = &target;
    entry.width = target.widthPixels;
    entry.height = target.heightPixels;
    entry.points = target.points;
    entry.outerStencilLayer = _stencilLayer;
    entry.outerMaskPhase = _stencilMaskPhase;
    entry.outerInverted = _stencilInverted;
    entry.outerThreshold = _stencilAlphaThreshold;
    entry.outerScissors = std::move(_scissors);
    _scissors.clear();
    _stencilLayer = 0;
    _stencilMaskPhase = false;
    _targets.push_back(std::move(entry));
    applyTarget(_targets.back());
    applyStencil();
    applyScissor();
    if (clearColor) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(clearColor->r, clearColor->g, clearColor->b, clearColor->a);
        glStencilMask(0xFF);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    return true;
}

void GLRenderer::endRenderTexture() {
    flush();
    if (_targets.size() <= 1) return;
    Target done = std::move(_targets.back());
    _targets.pop_back();
    _stencilLayer = done.outerStencilLayer;
    _stencilMaskPhase = done.outerMaskPhase;
    _stencilInverted = done.outerInverted;
    _stencilAlphaThreshold = done.outerThreshold;
    _scissors = std::move(done.outerScissors);
    applyTarget(_targets.back());
    applyStencil();
    applyScissor();
}

std::vector<uint8_t> GLRenderer::readPixels(int x, int y, int width, int height) {
    flush();
    std::vector<uint8_t> pixels;
    if (!_initialized || width <= 0 || height <= 0) return pixels;
    pixels.resize(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom first; files and callers want the top row first.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> swap(row);
    for (int r = 0; r < height / 2; ++r) {
        uint8_t* a = pixels.data() + r * row;
        uint8_t* b = pixels.data() + (height - 1 - r) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    // Blending premultiplies what lands in the buffer; callers want straight alpha.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        unsigned a = pixels[i + 3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) pixels[i + c] = uint8_t(std::min(255u, (pixels[i + c] * 255u + a / 2) / a));
    }
    return pixels;
}

// ---- context loss

void GLRenderer::preserveRenderTargets() {
    if (!_initialized) return;
    flush();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (RenderTarget* target : RenderTarget::live()) {
        if (!target->fbo || target->generation != GLProgram::contextGeneration()) continue;
        target->preserved.resize(size_t(target->widthPixels) * target->heightPixels * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
        glReadPixels(0, 0, target->widthPixels, target->heightPixels, GL_RGBA, GL_UNSIGNED_BYTE,
                     target->preserved.data());
    }
    applyTarget(_targets.empty() ? windowTarget() : _targets.back());
}

void GLRenderer::contextLost() {
    for (auto& [texture, entry] : _textures) {
        (void)entry;
        texture->setGpuName(0);
    }
    _textures.clear();
    _vbo = _extraVbo = _ibo = _whiteTexture = 0;
    _initialized = false;
    _batcher.clear();
}

bool GLRenderer::contextRecreated(std::string* error) {
    GLProgram::nextContextGeneration();
    if (!initialize(error)) return false;
    if (_onRecreated) _onRecreated();
    if (Director* director = Director::peekInstance())
        director->getEventDispatcher()->dispatchCustomEvent(kEventRendererRecreated);
    return true;
}

namespace {
std::vector<RenderTarget*>& liveTargets() {
    static std::vector<RenderTarget*> targets;
    return targets;
}
}  // namespace

RenderTarget* RenderTarget::forTexture(const Texture2D* texture) {
    for (RenderTarget* target : liveTargets())
        if (target->texture.get() == texture) return target;
    return nullptr;
}

void RenderTarget::registerLive(RenderTarget* target) {
    auto& targets = liveTargets();
    if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
}

const std::vector<RenderTarget*>& RenderTarget::live() { return liveTargets(); }

RenderTarget::~RenderTarget() {
    auto& targets = liveTargets();
    targets.erase(std::remove(targets.begin(), targets.end(), this), targets.end());
    // Names from a lost context were never ours to delete in this one.
    if (generation != GLProgram::contextGeneration()) return;
    // Someone still shows the picture (a sprite frame made from it): keep it in the texture's
    // CPU pixels, in GL's row order so that it samples exactly as the GPU copy did.
    if (fbo && texture && texture->getReferenceCount() > 1) {
        std::vector<uint8_t> picture(size_t(widthPixels) * heightPixels * 4);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, widthPixels, heightPixels, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        texture->setPixels(std::move(picture));
    }
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (stencil) glDeleteRenderbuffers(1, &stencil);
    if (colorTexture) glDeleteTextures(1, &colorTexture);
    if (texture && texture->getGpuName() == colorTexture) texture->setGpuName(0);
}

}  // namespace kivo

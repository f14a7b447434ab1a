// GPU programs (GLSL ES 1.00) and the engine's built-in ones.
//
// Every program shares the standard vertex stage, so a custom effect only writes a fragment
// shader. The contract a fragment shader can rely on:
//
//   varying vec4 v_fragmentColor;   // vertex colour, premultiplied by alpha
//   varying vec2 v_texCoord;        // texture coordinate, v = 0 at the texture's top row
//   varying vec4 v_extra;           // the vertex's own four values (Renderer::drawQuadsWithExtras),
//                                   // interpolated; (0, 0, 0, 1) for geometry drawn without them
//   uniform sampler2D u_texture;    // the node's texture, unit 0 (a 1x1 white one if it has none)
//
// and must declare its own `precision mediump float;`. Other sampler uniforms get units 1, 2, ...
// in the order they are first set on a program state.
//
// A program is only source text until the renderer first uses it, so headless runs (no GL at all)
// can create program states freely. It is built in the current GL context on first use and again
// after a lost context (the renderer bumps the context generation).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "kivo/base/Ref.h"

namespace kivo {

class GLProgram : public Ref {
public:
    // Attribute locations, fixed for every program so one vertex layout serves all.
    enum Attribute : uint32_t { ATTRIB_POSITION = 0, ATTRIB_COLOR = 1, ATTRIB_TEX_COORD = 2, ATTRIB_EXTRA = 3 };

    static const char* standardVertexShader();
    // Texture times vertex colour.
    static const char* standardFragmentShader();
    // The same, but fragments with alpha at or below u_alphaValue are discarded (stencil masks).
    static const char* alphaTestFragmentShader();
    // For alpha-only textures (glyph atlases): the vertex colour with the texture's alpha.
    static const char* alphaOnlyFragmentShader();

    static RefPtr<GLProgram> createWithSources(std::string vertexSource, std::string fragmentSource);
    // A fragment shader file (through the file search paths) with the standard vertex stage;
    // empty when the file cannot be read.
    static RefPtr<GLProgram> createWithFragmentFile(const std::string& fragmentFile);

    ~GLProgram() override;

    // Compiles and links in the current context unless already built there. False (with the
    // driver's log in getError()) when either stage fails; a failed program is not retried until
    // the next context.
    bool use();
    bool build() { return ensureBuilt(); }
    const std::string& getError() const { return _error; }

    uint32_t getName() const { return _program; }
    // -1 when the program has no active uniform of that name (never declared, or dropped by the
    // driver as unused); setting it is then a harmless no-op.
    int getUniformLocation(const std::string& name);
    const std::string& getFragmentSource() const { return _fragmentSource; }

    // Every program built before the new context is stale; called by the renderer when a GL
    // context is (re)created.
    static void nextContextGeneration();
    // Starts at 1; GL names made in an older generation are stale.
    static uint32_t contextGeneration();

private:
    GLProgram(std::string vertexSource, std::string fragmentSource)
        : _vertexSource(std::move(vertexSource)), _fragmentSource(std::move(fragmentSource)) {}
    bool ensureBuilt();
    bool buildInCurrentContext();

    std::string _vertexSource;
    std::string _fragmentSource;
    std::string _error;
    uint32_t _program = 0;
    uint32_t _generation = 0;  // context generation _program belongs to; 0 = never built
    bool _failed = false;
    std::unordered_map<std::string, int> _uniforms;
};

// Reads a shader file through FileUtils' search paths (a plain path works too).
bool readShaderFile(const std::string& name, std::string* out);

}  // namespace kivo

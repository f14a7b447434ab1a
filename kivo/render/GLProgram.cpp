/*
 * Turns shader source text into linked GL programs on demand and keeps them valid across context
 * loss. Use, build and uniform lookups pass through ensureBuilt(), which compares the program's
 * generation with a file-wide counter and rebuilds from the retained sources when they differ.
 * Raising that counter is therefore enough to make every existing program stale. GL calls need a
 * current context, and the counter has to move before anything is built in a new one.
 */
#include "kivo/render/GLProgram.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <vector>

#include "kivo/io/FileUtils.h"

namespace kivo {

// The renderer supplies only x and y for a_position; GL fills in z = 0 and w = 1, so the matrix's
// translation column still applies.
const char* GLProgram::standardVertexShader() {
    return R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute vec4 a_extra;
uniform mat4 u_MVPMatrix;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec4 v_extra;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_extra = a_extra;
}
)";
}

const char* GLProgram::standardFragmentShader() {
    return R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_fragmentColor;
}
)";
}

// The comparison is inclusive: with u_alphaValue at 0.5, a texel of alpha 0.5 is discarded and
// 0.51 kept; at 0 only fully transparent texels go. The texture's alpha is tested before the
// vertex colour scales it, so a faded node masks the same shape.
const char* GLProgram::alphaTestFragmentShader() {
    return R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_alphaValue;
void main() {
    vec4 color = texture2D(u_texture, v_texCoord);
    if (color.a <= u_alphaValue) discard;
    gl_FragColor = color * v_fragmentColor;
}
)";
}

const char* GLProgram::alphaOnlyFragmentShader() {
    return R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord).a;
}
)";
}

namespace {

// Returns 0 on failure with the shader object already deleted, so the caller cleans up only what
// succeeded.
GLuint compile(GLenum stage, const std::string& source, std::string* error) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zero byte, so log.data() is a valid empty string when the driver reports no
        // log.
        std::vector<char> log(length > 0 ? length : 1, '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        if (error) *error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

namespace {
// Starts above the 0 of a never-built program, so the first ensureBuilt() sees a mismatch and
// builds.
uint32_t s_contextGeneration = 1;
}

void GLProgram::nextContextGeneration() { ++s_contextGeneration; }
uint32_t GLProgram::contextGeneration() { return s_contextGeneration; }

RefPtr<GLProgram> GLProgram::createWithSources(std::string vertexSource, std::string fragmentSource) {
    return RefPtr<GLProgram>(new GLProgram(std::move(vertexSource), std::move(fragmentSource)));
}

RefPtr<GLProgram> GLProgram::createWithFragmentFile(const std::string& fragmentFile) {
    std::string source;
    if (!readShaderFile(fragmentFile, &source)) return nullptr;
    return createWithSources(standardVertexShader(), std::move(source));
}

GLProgram::~GLProgram() {
    // A name from an older context may now belong to a different object, so deleting it could
    // destroy someone else's program.
    if (_program && _generation == s_contextGeneration) glDeleteProgram(_program);
}

bool GLProgram::use() {
    if (!ensureBuilt()) return false;
    glUseProgram(_program);
    return true;
}

bool GLProgram::ensureBuilt() {
    if (_generation == s_contextGeneration) return !_failed;
    if (buildInCurrentContext()) return true;
    // Once per context: the renderer falls back to the standard program, and a developer should
    // learn why the effect is missing.
    std::fprintf(stderr, "kivo: shader program not built: %s\n", _error.c_str());
    return false;
}

bool GLProgram::buildInCurrentContext() {
    // Whatever name we held belonged to a context that is gone.
    _program = 0;
    _uniforms.clear();
    // Recorded before compiling, together with _failed, so that an early return below still counts
    // as this context's one attempt.
    _generation = s_contextGeneration;
    _failed = true;
    _error.clear();
    GLuint vs = compile(GL_VERTEX_SHADER, _vertexSource, &_error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, _fragmentSource, &_error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute bindings take effect only at link time, so these must precede glLinkProgram.
    glBindAttribLocation(program, ATTRIB_POSITION, "a_position");
    glBindAttribLocation(program, ATTRIB_COLOR, "a_color");
    glBindAttribLocation(program, ATTRIB_TEX_COORD, "a_texCoord");
    glBindAttribLocation(program, ATTRIB_EXTRA, "a_extra");
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here and are freed along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(length > 0 ? length : 1, '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        _error = std::string("link: ") + log.data();
        glDeleteProgram(program);
        return false;
    }
    _program = program;
    _failed = false;
    return true;
}

int GLProgram::getUniformLocation(const std::string& name) {
    if (!ensureBuilt()) return -1;
    auto it = _uniforms.find(name);
    if (it != _uniforms.end()) return it->second;
    int location = glGetUniformLocation(_program, name.c_str());
    // A result of -1 is cached too, so absent uniforms don't query the driver on each draw.
    _uniforms.emplace(name, location);
    return location;
}

bool readShaderFile(const std::string& name, std::string* out) {
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(name);
    if (path.empty()) return false;
    *out = files->getStringFromFile(path);
    // An empty file counts as unreadable.
    return !out->empty();
}

}  // namespace kivo

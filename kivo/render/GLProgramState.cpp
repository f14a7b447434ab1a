/*
 * Stores uniform values by name beside their program and makes no GL calls; setting a name again
 * replaces its value, even with another type.
 */
#include "kivo/render/GLProgramState.h"

#include "kivo/render/Texture2D.h"

namespace kivo {

GLProgramState::GLProgramState(GLProgram* program) : _program(program) {}
GLProgramState::~GLProgramState() = default;

RefPtr<GLProgramState> GLProgramState::create(GLProgram* program) {
    if (!program) return nullptr;
    return RefPtr<GLProgramState>(new GLProgramState(program));
}

RefPtr<GLProgramState> GLProgramState::createWithFragmentFile(const std::string& fragmentFile) {
    RefPtr<GLProgram> program = GLProgram::createWithFragmentFile(fragmentFile);
    // An unreadable file arrives here as a null program, which create() passes on as a null state.
    return create(program);
}

void GLProgramState::setUniformTexture(const std::string& name, Texture2D* texture) {
    // A null texture is still stored, so getUniform() then returns an entry holding an empty
    // reference, not null.
    _uniforms[name] = RefPtr<Texture2D>(texture);
}

const GLProgramState::UniformValue* GLProgramState::getUniform(const std::string& name) const {
    auto it = _uniforms.find(name);
    return it == _uniforms.end() ? nullptr : &it->second;
}

}  // namespace kivo

// A program plus the values of its named uniforms, held per node (or shared by nodes that look
// alike). The renderer applies the values when the batch that uses this state is drawn, so a node
// that changes values between two draws must flush the renderer after its own draw (a lit sprite
// does).
//
// Works headless: values are only stored until a renderer draws with the state.
#pragma once

#include <map>
#include <string>
#include <variant>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"
#include "kivo/render/GLProgram.h"
#include "kivo/render/RenderTypes.h"

namespace kivo {

class Texture2D;

class GLProgramState : public Ref {
public:
    // One uniform's value; a texture is bound to its own unit (1, 2, ...) when drawn.
    using UniformValue = std::variant<float, Vec2, Vec3, Vec4, int, RefPtr<Texture2D>>;

    static RefPtr<GLProgramState> create(GLProgram* program);
    // The standard vertex stage with the fragment shader in `fragmentFile`; empty when the file
    // cannot be read.
    static RefPtr<GLProgramState> createWithFragmentFile(const std::string& fragmentFile);

    ~GLProgramState() override;

    GLProgram* getProgram() const { return _program.get(); }

    void setUniformFloat(const std::string& name, float value) { _uniforms[name] = value; }
    void setUniformVec2(const std::string& name, Vec2 value) { _uniforms[name] = value; }
    void setUniformVec3(const std::string& name, Vec3 value) { _uniforms[name] = value; }
    void setUniformVec4(const std::string& name, Vec4 value) { _uniforms[name] = value; }
    void setUniformInt(const std::string& name, int value) { _uniforms[name] = value; }
    void setUniformTexture(const std::string& name, Texture2D* texture);

    // Null when never set.
    const UniformValue* getUniform(const std::string& name) const;
    const std::map<std::string, UniformValue>& getUniforms() const { return _uniforms; }

private:
    explicit GLProgramState(GLProgram* program);

    RefPtr<GLProgram> _program;
    std::map<std::string, UniformValue> _uniforms;
};

}  // namespace kivo

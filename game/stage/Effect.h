// Effect: a GPU program state made of the engine's standard vertex stage and a fragment shader
// file, for sprites that draw with their own program (the lit coins).
//
// The program state is rebuilt from the file whenever the renderer reports a new GL context
// ("event_renderer_recreated"), and subclasses set their uniforms on it again then. Headless
// runs build it too (a program is only source text until a renderer draws with it).
#pragma once

#include <string>

#include "kivo/base/Ref.h"
#include "kivo/core/EventListener.h"
#include "kivo/render/GLProgramState.h"

class Effect : public kivo::Ref {
public:
    ~Effect() override;

    // Null while the fragment file cannot be read; whatever uses the effect then draws unlit.
    kivo::GLProgramState* getGLProgramState() const { return _programState.get(); }
    const std::string& getFragmentFile() const { return _fragmentFile; }

protected:
    Effect() = default;
    // False when the file cannot be read (the effect stays usable and draws nothing special).
    bool initGLProgramState(const std::string& fragmentFile);
    // The program state was just built or rebuilt: put every uniform on it.
    virtual void programStateBuilt() {}

private:
    void buildProgramState();

    std::string _fragmentFile;
    kivo::RefPtr<kivo::GLProgramState> _programState;
    kivo::RefPtr<kivo::EventListenerCustom> _recreatedListener;
};

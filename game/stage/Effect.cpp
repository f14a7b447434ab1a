// Effect: a sprite's own GPU program state, rebuilt from its shader file on a new GL context.
#include "game/stage/Effect.h"

#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/render/GLRenderer.h"

Effect::~Effect() {
    if (!_recreatedListener) return;
    if (kivo::Director* director = kivo::Director::peekInstance())
        director->getEventDispatcher()->removeEventListener(_recreatedListener.get());
}

bool Effect::initGLProgramState(const std::string& fragmentFile) {
    _fragmentFile = fragmentFile;
    buildProgramState();
    // A second call switches the file but keeps the one listener, which reads _fragmentFile afresh
    // at each rebuild.
    if (!_recreatedListener) {
        // The dispatcher holds the listener, not us: the callback may name `this` because the
        // destructor removes it.
        _recreatedListener = kivo::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            kivo::kEventRendererRecreated, [this](kivo::EventCustom*) { buildProgramState(); });
    }
    return _programState != nullptr;
}

void Effect::buildProgramState() {
    _programState = kivo::GLProgramState::createWithFragmentFile(_fragmentFile);
    // The hook runs only with a state in place, so overrides need no null check.
    if (_programState) programStateBuilt();
}

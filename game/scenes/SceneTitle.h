// SceneTitle: the game's hub.
//
// PLACEHOLDER: the title scene is not built yet. This stand-in shows the title background and
// says so, so that the version check has somewhere to go; its factory has the title's final form.
#pragma once

#include "game/frame/Masterscene.h"

class SceneTitle : public Masterscene {
public:
    // `fromgame`: the scene follows a finished play; `withintro`: play the opening animation.
    static kivo::RefPtr<kivo::Scene> createScene(bool fromgame, bool withintro);
    std::string scenenamefortracking() const override { return "title"; }

private:
    SceneTitle() = default;
    bool init();
};

// SceneStaff: the staff list and the application's version, reached from the title's credits
// button. Each visit counts as a stamp-rally-2 mission.
#pragma once

#include "game/frame/Masterscene.h"

class SceneStaff : public Masterscene {
public:
    static kivo::RefPtr<kivo::Scene> createScene();
    std::string scenenamefortracking() const override { return "staff"; }
    void onEnterTransitionDidFinish() override;

private:
    SceneStaff() = default;
    bool init();
};

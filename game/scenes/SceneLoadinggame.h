// SceneLoadinggame: where a play is paid for, and the short loading picture before the stage.
//
// Its factory builds the session, takes one life (none in a tournament) and the chosen items'
// coins, and refuses (no scene, nothing spent) when no life is left. Once shown, the scene
// frees unused pictures and fades to the stage.
#pragma once

#include <map>

#include "game/frame/Masterscene.h"
#include "game/session/Tinksession.h"

class SceneLoadinggame : public Masterscene {
public:
    // `items`: item number -> chosen. Null when the play cannot be paid for.
    static kivo::RefPtr<kivo::Scene> createScene(Tinksession::Mode mode, const std::map<int, bool>& items,
                                                 bool recording, bool tournament);
    // Pays for `session`: a life unless it is a tournament play, then the chosen items' coins
    // (never below 0). False, with nothing spent, when no life is left.
    static bool payforsession(Tinksession& session);

    void setTinksession(const Tinksession& session) { _session = session; }
    const Tinksession& tinksession() const { return _session; }
    std::string scenenamefortracking() const override { return "Loadinggame"; }
    void onEnterTransitionDidFinish() override;

private:
    SceneLoadinggame() = default;
    bool init();
    void gotostage();

    Tinksession _session{Tinksession::Mode::Mode_normal, false, false};
};

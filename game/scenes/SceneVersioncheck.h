// SceneVersioncheck: the first scene. It asks the version server for the newest version of the
// game and goes on to the title, asks for an update, or offers a retry when it cannot tell.
#pragma once

#include "game/frame/Masterscene.h"

namespace kivo {
class Sprite;
}

class SceneVersioncheck : public Masterscene {
public:
    enum class Versioncheckresult : int { uptodate = 0, outdated = 1, checkfailed = 2 };

    static kivo::RefPtr<kivo::Scene> createScene();
    std::string scenenamefortracking() const override { return "Versioncheck"; }

    void docheck();
    void handlecorrectversionresult(Versioncheckresult result);
    void goontonextscene();

    // The reply of the version server against the installed version: anything but a 200 with
    // a JSON object whose "v" is a text of at least two dotted parts, as many as the installed
    // version has, is a failed check — it never counts as newer.
    static Versioncheckresult resultforreply(int status, const std::string& body, const std::string& installed);

    void onEnterTransitionDidFinish() override;

private:
    SceneVersioncheck() = default;
    ~SceneVersioncheck() override;
    bool init();

    kivo::RefPtr<kivo::Sprite> _loading;
    unsigned _request = 0;
};

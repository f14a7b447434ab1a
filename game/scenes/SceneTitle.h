// SceneTitle: the game's hub — the logo with its opening animation, lives and total score, the
// start button (or the two tournament buttons), and the way to every other scene.
//
// Sections: factory · listener operations · the opening · the notice chain · refreshes.
//
// After the opening a fixed chain of notices runs, each after the previous alert closed: the
// first-visit help prompt, the login bonus, the stamp-rally-2 rewards, the server-time warning
// and (after a finished game only) the review request.
#pragma once

#include <vector>

#include "game/frame/Masterscene.h"
#include "game/profile/Engine.h"
#include "game/session/Tinksession.h"
#include "game/shop/Lifecountdown.h"
#include "game/shop/Setuppopup.h"

#include "game/collection/Character.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Sprite.h"
#include "kivo/ui/Button.h"

class SceneTitle : public Masterscene,
                   public Protocol_user,
                   public Protocol_engine,
                   public Protocol_nkosplugin,
                   public Protocol_setuppopup {
public:
    // `fromgame`: the scene follows a finished play (only then may it ask for a review);
    // `withintro`: play the opening animation.
    static kivo::RefPtr<kivo::Scene> createScene(bool fromgame, bool withintro);
    std::string scenenamefortracking() const override { return "title"; }

    // Normal play: a fade to the prepare scene.
    void startmode(Tinksession::Mode mode);

    // ---- listener operations ----
    void userPropertyUpdated(Userproperty property) override;
    void urltaptimesUpdated() override { refreshoshirase(); }
    void adstirvideoUpdated() override { refreshadstirbutton(); }
    void rankerscompetitionavailable(const std::string& endtime) override;
    void rankersstartcompetitiongame() override;
    void closingsetuppopup() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void update(float dt) override;

    bool openingfinished() const { return _openingfinished; }
    Setuppopup* setuppopup() const { return _setuppopup; }

private:
    SceneTitle(bool fromgame, bool withintro) : _fromgame(fromgame), _withintro(withintro) {}
    ~SceneTitle() override;
    bool init();
    void buildbuttons(kivo::Node* back);
    void buildlives(kivo::Node* back);

    // ---- the opening ----
    void popinpiece(size_t index);
    // Sends the small logo pieces home; returns the longest of their flight times (seconds).
    float flysmallpieceshome();
    void openinganimationsended();
    // Walks the character to a random x, rests a moment, and again, for ever.
    void characterdosomething();

    // ---- the notice chain ----
    void noticeloginbonus();
    void noticestamprally2();
    void noticeservertime();
    void noticereview();

    // ---- refreshes ----
    void refreshproperties();
    void refreshoshirase();
    void refreshadstirbutton();

    bool _fromgame;
    bool _withintro;
    bool _openingfinished = false;
    bool _newsrefreshenabled = false;
    bool _listening = false;

    kivo::RefPtr<kivo::Sprite> _back;
    kivo::RefPtr<kivo::Button> _start;
    kivo::RefPtr<kivo::Button> _tournamenton;
    kivo::RefPtr<kivo::Button> _tournamentoff;
    kivo::RefPtr<kivo::Button> _videoad;
    kivo::RefPtr<kivo::Button> _news;
    kivo::RefPtr<kivo::Sprite> _newsbadge;
    kivo::RefPtr<kivo::Label> _livesfree;
    kivo::RefPtr<kivo::Label> _livespaid;
    kivo::RefPtr<Setuppopup> _setuppopup;
    kivo::RefPtr<kivo::Node> _bannerhost;
    kivo::RefPtr<kivo::Sprite> _biglogo;
    kivo::RefPtr<kivo::Sprite> _logopart;
    kivo::RefPtr<kivo::Sprite> _ground;
    kivo::RefPtr<Character> _character;
    std::vector<kivo::RefPtr<kivo::Sprite>> _popinpieces;
    // Each piece with its home position.
    std::vector<std::pair<kivo::RefPtr<kivo::Sprite>, kivo::Vec2>> _smallpieces;
    // Made visible when the opening ends.
    std::vector<kivo::RefPtr<kivo::Node>> _reveal;
    Lifecountdown _countdown;
};

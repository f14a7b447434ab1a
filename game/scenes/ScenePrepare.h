// ScenePrepare: the last screen before a play — coins, candies, lives with the countdown, the best
// score, the chosen my-coin, the stamp-rally-1 stage, and the five items on offer. The player
// picks items (paid in coins when the play starts) and presses start; with no life left the
// scene offers candies for lives or a candy purchase instead.
//
// Sections: factory · buttons · listener operations · life cycle · state read by tests and the bot.
#pragma once

#include <map>

#include "game/frame/Masterscene.h"
#include "game/profile/User.h"
#include "game/session/Tinksession.h"
#include "game/shop/Lifecountdown.h"

#include "kivo/scene/Label.h"
#include "kivo/scene/Sprite.h"
#include "kivo/ui/Button.h"

class ScenePrepare : public Masterscene, public Protocol_user, public Protocol_nkosplugin {
public:
    // Every caller passes the normal mode and no recording.
    static kivo::RefPtr<kivo::Scene> createScene(Tinksession::Mode mode, bool recording);
    std::string scenenamefortracking() const override { return "Prepare"; }

    // Selects or deselects item `n`; a selection the local coins cannot pay stays off. Returns
    // whether the item is selected now.
    bool toggleitem(int n);
    // Asks the loading scene for a play; without a life, offers an exchange or a purchase.
    void trytostartmode(Tinksession::Mode mode);
    static std::string descriptionForItem(int n);

    // ---- listener operations ----
    void userPropertyUpdated(Userproperty property) override;
    void myscoreisin(const std::string& text, const Nkvariable& rank) override;
    void recordingavailabilityupdated() override { refreshrecordingvisibility(); }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void update(float dt) override;

    // ---- state ----
    int localcoins() const { return _localcoins; }
    const std::map<int, bool>& selecteditems() const { return _selected; }
    bool isstarting() const { return _starting; }

private:
    ScenePrepare(Tinksession::Mode mode, bool recording) : _mode(mode), _recording(recording) {}
    ~ScenePrepare() override;
    bool init();
    void buildheader(kivo::Node* back);
    void buildmycoin(kivo::Node* back);
    void builditems(kivo::Node* back);
    void buildrally(kivo::Node* back);

    void refreshcoinslocaltothisscene();
    void refreshcoins();
    void refreshcandies();
    void refreshlivesfree();
    void refreshlivespaid();
    void refreshcandychance();
    void refreshrecordingvisibility();
    void refreshrecordingbutton();
    void recordingpressed();

    Tinksession::Mode _mode;
    bool _recording;
    bool _starting = false;
    bool _leavingforsession = false;
    bool _listeninguser = false;
    bool _listeningplatform = false;
    int _localcoins = 0;
    std::map<int, bool> _selected;
    // Item -> its button.
    std::map<int, kivo::RefPtr<kivo::Button>> _itembuttons;

    kivo::RefPtr<kivo::Label> _coins;
    kivo::RefPtr<kivo::Label> _candies;
    kivo::RefPtr<kivo::Label> _livesfree;
    kivo::RefPtr<kivo::Label> _livespaid;
    kivo::RefPtr<kivo::Label> _bestscore;
    kivo::RefPtr<kivo::Label> _itemdescription;
    kivo::RefPtr<kivo::Sprite> _candychance;
    kivo::RefPtr<kivo::Button> _recordingbutton;
    kivo::RefPtr<kivo::Button> _recordinghelp;
    Lifecountdown _countdown;
};

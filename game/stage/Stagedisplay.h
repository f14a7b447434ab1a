// Stagedisplay: the stage's heads-up display — score, coins, candies, lives, the clock and its
// last-seconds countdown, the start countdown, the score milestones' voices, the collector
// notice, the my-coin panel and its meter, the pause button and popup, and the mascot.
//
// Apart from the scene because it only shows what the session and the profile say: it listens
// to the profile and to the pause popup itself, and reaches the stage only through its public
// methods (the pause, the way to the title, the coins on the stage node).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game/profile/Userproperty.h"
#include "game/stage/Gamepausepopup.h"
#include "game/stage/Tobbguy.h"
#include "kivo/scene/Node.h"

namespace kivo {
class Button;
class Label;
class Sprite;
}  // namespace kivo

class SceneGame;

class Stagedisplay : public Protocol_user, public Protocol_sessiongamepausepopup {
public:
    // The layers the display is built on; the scene keeps them private.
    struct Layers {
        kivo::Node* frontlayer = nullptr;  // every figure, over the basket
        kivo::Node* backlayer = nullptr;   // the basket's layer, for the collector notice
        kivo::Sprite* basket = nullptr;    // a collector coin counts once over the basket
    };
    // `stage` outlives the display (the scene owns it).
    Stagedisplay(SceneGame& stage, const Layers& layers);
    ~Stagedisplay() override;
    Stagedisplay(const Stagedisplay&) = delete;
    Stagedisplay& operator=(const Stagedisplay&) = delete;

    // Builds the figures, the mascot, the pause popup and the start pictures, and listens to
    // the profile.
    void builddisplay();

    // ---- what each state shows (the scene's flow says when) ----
    void hidepausebutton();
    // Slides in from the right edge to its place.
    void slideinpausebutton();
    void showclock();
    void showtimeup(bool on);
    // The two-picture start countdown; `then` runs at its end.
    void doyoidonandthen(std::function<void()> then);
    void refreshdisplayforpause(bool paused);

    // ---- clock and labels ----
    void refreshcountdownafterstart();
    void refreshscore();
    void refreshcoins();
    void refreshcandies();
    void refreshlives();
    void refreshcollectorcoinnotice();
    void refreshreverseconversionicons();
    // The panel's bar shows meter / 30, growing over 0.5 s when animated.
    void refreshmycoinmeter(bool animated);
    void userPropertyUpdated(Userproperty property) override;

    // ---- the pause popup's two buttons ----
    void closinggamepausepopup() override;
    void pausewantstogototitle() override;

    // ---- mascot ----
    void dotobbguyaction(Tobbguyaction action);
    void refreshtobbguyaction();

    // ---- reading the display ----
    kivo::Label* clocklabel() const { return _clock; }
    kivo::Label* bigcountdownlabel() const { return _bigcountdown; }
    kivo::Label* scorelabel() const { return _score; }
    kivo::Sprite* timeuppicture() const { return _timeup; }
    kivo::Sprite* lastbonuspicture() const { return _lastbonus; }
    kivo::Button* pausebutton() const { return _pausebutton; }
    Gamepausepopup* pausepopup() const { return _pausepopup; }
    Tobbguyband* tobbguy() const { return _tobbguy.get(); }

private:
    SceneGame& _stage;
    Layers _layers;
    // The profile is listened to from building on.
    bool _listening = false;
    kivo::RefPtr<kivo::Label> _score, _coins, _candies, _livesfree, _livespaid;
    kivo::RefPtr<kivo::Label> _clock, _bigcountdown, _mycoinlevel;
    std::string _clockfont;
    kivo::RefPtr<kivo::Sprite> _notice1, _notice2, _timeup, _lastbonus;
    std::vector<kivo::RefPtr<kivo::Sprite>> _exchangeicons;
    kivo::RefPtr<kivo::Button> _pausebutton;
    kivo::Vec2 _pausebuttonhome;
    kivo::RefPtr<kivo::Node> _meter;
    kivo::RefPtr<Gamepausepopup> _pausepopup;
    std::unique_ptr<Tobbguyband> _tobbguy;
    kivo::RefPtr<kivo::Sprite> _startpicture1;
    kivo::RefPtr<kivo::Sprite> _startpicture2;
    // Milestones already voiced this play, so each speaks once.
    std::vector<int> _voicedmilestones;
};

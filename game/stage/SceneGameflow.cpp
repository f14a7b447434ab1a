// SceneGame: the play's flow — what the stage does on entering each state of the session (the
// display's part is Stagedisplay's, the last bonus Lastbonustour's), the extended-time offer,
// the way to the title from the pause, the end-of-game advert and the hand-over to the result.
//
// Sections: state reactions · extended time · the way to the title · advert · hand-over.
#include "game/platform/Nkosplugin.h"
#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/stage/Lastbonustour.h"
#include "game/stage/Mycoin.h"
#include "game/stage/SceneGame.h"
#include "game/stage/Stagedisplay.h"
#include "game/stage/Stageskills.h"
#include "game/util/Appconfig.h"
#include "game/util/Nkkivohelper.h"
#include "game/widget/Nksound.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"

using namespace kivo;

namespace {

// One observer shared by all game scenes, created on first use. It is returned by reference so
// that setendedobserver can assign through it, and it stays set from one play to the next.
std::function<void(const SceneGame&)>& endedobserver() {
    static std::function<void(const SceneGame&)> observer;
    return observer;
}

User* user() { return Engine::sharedInstance()->user(); }

}  // namespace

// The platform side's answer to the end-of-game advert's request; it listens from building on.
struct SceneGame::Adlistener : Protocol_nkosplugin {
    // Listening lasts exactly as long as this object: the constructor registers it and the
    // destructor takes it off again.
    explicit Adlistener(SceneGame& scene) : stage(scene) { Nkosplugin::sharedInstance()->addListener(this); }
    ~Adlistener() override { Nkosplugin::sharedInstance()->removeListener(this); }
    // A copy would never have been registered, yet its destructor would still call removeListener,
    // so copying is ruled out.
    Adlistener(const Adlistener&) = delete;
    Adlistener& operator=(const Adlistener&) = delete;
    void adnativeresult(const Adnativeresult& result) override { stage.adnativeresult(result); }

    // Only a reference, so the scene must outlive its listener.
    SceneGame& stage;
    // The request's tag; 0 while none was made.
    int adtag = 0;
};

// Defined here because deleting needs the full type, which is known only from the struct above.
void SceneGame::Adlistenerdeleter::operator()(Adlistener* listener) const { delete listener; }

// ---- state reactions ----

void SceneGame::refreshdisplayforstate(Tinksession::State state) {
    // Before the display is built a state is neither shown nor recorded.
    if (!_display) return;
    // A state reported twice in a row is recorded once, though its reactions below run again:
    // preparationstostart, started, started leaves two entries.
    if (_statesentered.empty() || _statesentered.back() != state) _statesentered.push_back(state);
    switch (state) {
        case Tinksession::State::State_beforestart: _display->hidepausebutton(); break;
        case Tinksession::State::State_preparationstostart:
            _display->refreshcountdownafterstart();
            _display->showclock();
            break;
        case Tinksession::State::State_started:
            _display->refreshcountdownafterstart();
            _display->slideinpausebutton();
            break;
        case Tinksession::State::State_timesup:
            _display->refreshcountdownafterstart();
            _display->showtimeup(true);
            extrascorethroughskillended();
            _display->dotobbguyaction(Tobbguyaction::Tobbguyaction_leave);
            break;
        case Tinksession::State::State_askingforextendedtime:
            // The time-up picture from State_timesup is taken down before the question is put to
            // the player.
            _display->showtimeup(false);
            playprecachedsound("encho.ogg");
            askforextendedtime();
            break;
        case Tinksession::State::State_countdowntoextendedtime:
            _display->refreshcountdownafterstart();
            _display->dotobbguyaction(Tobbguyaction::Tobbguyaction_enter);
            break;
        case Tinksession::State::State_extendedtime:
            _display->refreshcountdownafterstart();
            _display->showtimeup(false);
            break;
        case Tinksession::State::State_endedextendedtime:
            // The stage holds other nodes too, so the cast picks out the mycoins; those still
            // lying there stop glowing once play is over.
            for (const RefPtr<Node>& child : _stagenode->getChildren()) {
                if (auto* mycoin = dynamic_cast<Mycoin*>(child.get())) mycoin->stopGlow();
            }
            _display->refreshcountdownafterstart();
            _display->showtimeup(true);
            extrascorethroughskillended();
            _display->dotobbguyaction(Tobbguyaction::Tobbguyaction_leave);
            break;
        case Tinksession::State::State_afterextendedtime:
            _display->showtimeup(false);
            for (const RefPtr<Node>& child : _stagenode->getChildren()) {
                if (auto* mycoin = dynamic_cast<Mycoin*>(child.get())) mycoin->stopGlow();
            }
            _display->refreshcountdownafterstart();
            _display->dotobbguyaction(Tobbguyaction::Tobbguyaction_leave);
            // Told last, so the display is up to date before the session hears that this state is
            // finished.
            _session.noteafterextendedtimeFinished();
            break;
        case Tinksession::State::State_lastbonus: _lastbonus->startlastbonus(); break;
        case Tinksession::State::State_ended: handovertoresult(); break;
    }
}

const std::vector<Tinksession::State>& SceneGame::statesentered() const { return _statesentered; }

// A later call replaces the earlier observer; an empty function switches it off, as
// handovertoresult tests before calling.
void SceneGame::setendedobserver(std::function<void(const SceneGame&)> observer) {
    endedobserver() = std::move(observer);
}

void SceneGame::scoreUpdated() {
    // The score may change while no display exists, hence the guard.
    if (_display) _display->refreshscore();
}

void SceneGame::sessionPropertyUpdated(Sessionproperty property) {
    // Other properties have no icon to refresh here and are passed over.
    if (_display && property == Sessionproperty::Sessionproperty_reverseconversionsremaining)
        _display->refreshreverseconversionicons();
}

// ---- extended time ----

void SceneGame::askforextendedtime() {
    // Price and duration in the text come from Tinksession, the same source
    // trytogowithextendedtime checks against, so the offer and the test cannot drift apart.
    std::string candies = User::textforproperty(Userproperty::candies, true);
    alertWithTitleAndMessageAndConfirmlambda(
        "延長戦",
        Nkkivohelper::to_string(Tinksession::priceofextendedtime()) + candies + "で" +
            Nkkivohelper::to_string(static_cast<int>(Tinksession::defaultmaxtimeofextendedtime())) +
            "秒間の延長戦に突入することができます。延長戦に突入しますか？",
        "はい", "いいえ", [this](bool yes) {
            // Yes does not enter extended time directly: the candies are checked first. No is
            // passed to the session after 0.2 seconds, by an action running on this scene.
            if (yes) {
                trytogowithextendedtime();
                return;
            }
            runAction(Sequence::create(DelayTime::create(0.2f),
                                       CallFunc::create([this] { _session.answerenterextendedtime(false); })));
        });
}

// Reached both from the player's yes and from the callback of the candy purchase, so it starts
// from scratch each time.
void SceneGame::trytogowithextendedtime() {
    // The purchase can call back late; if the session has left the asking state by then, the
    // answer is dropped.
    if (_session.state() != Tinksession::State::State_askingforextendedtime) return;
    // Holding exactly the price is enough. The candies are compared here, not deducted.
    if (user()->getProperty(Userproperty::candies) >= Tinksession::priceofextendedtime()) {
        _session.answerenterextendedtime(true);
        return;
    }
    std::string candies = User::textforproperty(Userproperty::candies, true);
    alertWithTitleAndMessageAndConfirmlambda(candies + "不足",
                                             candies + "がないので延長戦に入れません。" + candies + "を購入しますか？",
                                             "購入する", "購入しない", [this](bool buy) {
                                                 // A stage without a shop to open would wait for ever: ask again instead.
                                                 if (buy && purchasepopup(Popuptype::candy)) {
                                                     // After the purchase the same check runs again, so a
                                                     // player who still has too few candies gets the
                                                     // shortage message once more.
                                                     opencandypurchase([this] { trytogowithextendedtime(); });
                                                 } else {
                                                     // Declining to buy leads back to the first question,
                                                     // where the player can still say no; the session
                                                     // waits in its asking state until one of the two
                                                     // answers reaches it.
                                                     askforextendedtime();
                                                 }
                                             });
}

// ---- the way to the title ----

void SceneGame::pausewantstogototitle() {
    // Mind the order of the buttons: the first one, which answers true, is the cancel button. True
    // therefore means staying in the game, and false leaves for the title.
    alertWithTitleAndMessageAndConfirmlambda(
        "タイトルに戻りますか？",
        "ここでタイトル画面に戻ると、経験値、コイン、トッベル等は付与されませんが、本当に良いですか？", "取り消し",
        "タイトルに戻る", [this](bool stay) {
            if (stay) return;
            Nkosplugin::sharedInstance()->stoprecording(false);
            Nksound::gotitle();
            // The play is abandoned: no result, no pay-out; the life stays spent.
            transitiondefault(Namedscene::title);
        });
}

// ---- advert ----

void SceneGame::listenforendofgamead() { _adlistener.reset(new Adlistener(*this)); }

// Does nothing unless listenforendofgamead has run before, because the answer would have no
// listener.
void SceneGame::requestendofgamead() {
    if (!_adlistener) return;
    Nkvariable wanted = readpromotionvariable("endofgamead");
    // The advert is requested only if the promotion variable has a text that reads as the number
    // 1; a missing or different value means no request.
    if (!wanted.hastext() || Nkkivohelper::stoi(wanted.text) != 1) return;
    _adlistener->adtag = Nkosplugin::sharedInstance()->getimobilenative(Appconfig::shared().imobilespotid);
}

void SceneGame::adnativeresult(const Adnativeresult& result) {
    // Results for other requests reach this listener too, so the tags must match. Tag 0 is refused
    // explicitly: adtag starts at 0, and such a result would otherwise match before any request
    // was made.
    if (_adlistener && result.tag != 0 && result.tag == _adlistener->adtag) _session.noteadnativeresult(result);
}

// ---- hand-over ----

void SceneGame::handovertoresult() {
    // State_ended is entered once per play; the guard keeps a second result scene impossible
    // even if the flow were asked again.
    if (_handedover) return;
    // Set before the observer and the transition run, so a call that comes back here from either
    // of them ends at the guard.
    _handedover = true;
    // The observer is called before the transition starts, while this scene can still be read in
    // its final state.
    if (endedobserver()) endedobserver()(*this);
    transitiontoresultofgame(_session.getResult());
}

// ---- reading the display ----

Label* SceneGame::clocklabel() const { return _display ? _display->clocklabel() : nullptr; }
// Like its neighbours, returns null while there is no display, so callers must test the result.
Label* SceneGame::bigcountdownlabel() const { return _display ? _display->bigcountdownlabel() : nullptr; }
Label* SceneGame::scorelabel() const { return _display ? _display->scorelabel() : nullptr; }
Sprite* SceneGame::timeuppicture() const { return _display ? _display->timeuppicture() : nullptr; }
Sprite* SceneGame::lastbonuspicture() const { return _display ? _display->lastbonuspicture() : nullptr; }
Button* SceneGame::pausebutton() const { return _display ? _display->pausebutton() : nullptr; }
Gamepausepopup* SceneGame::pausepopup() const { return _display ? _display->pausepopup() : nullptr; }
// The cash-in and collectcoin code test this for null, which lets chains be scored without a
// mascot.
Tobbguyband* SceneGame::tobbguy() const { return _display ? _display->tobbguy() : nullptr; }

// Gamepausepopup: the stage's pause panel — the current stamp-rally-1 mission, the two volume
// sliders and the ways back to the game or to the title. Built hidden with the stage; the stage
// shows it while the player pauses.
//
// The popup only reports the two buttons to its listener; the stage decides what they do.
#pragma once

#include "game/profile/Nksettings.h"
#include "game/widget/Popuplayer.h"

namespace kivo {
class Button;
class Label;
class Slider;
}  // namespace kivo

class Protocol_sessiongamepausepopup {
public:
    virtual ~Protocol_sessiongamepausepopup() = default;
    // "Back to the game" was released.
    virtual void closinggamepausepopup() = 0;
    // "Back to the title" was released.
    virtual void pausewantstogototitle() = 0;
};

class Gamepausepopup : public Popuplayer {
public:
    // The panel centred in `size`; needs the "res/game/game.plist" sheet loaded. Null when the
    // fonts cannot be read.
    static kivo::RefPtr<Gamepausepopup> create(const kivo::Size& size);
    // Not owned; the listener clears itself (setListener(nullptr)) before it goes.
    void setListener(Protocol_sessiongamepausepopup* listener) { _listener = listener; }
    // The mission of the stage now to be cleared; both texts empty once the rally is finished.
    void refreshdetails();

    // Both volumes from a fresh read of the stored settings, quartered while paused.
    static void refreshvolumeforpausedstate(bool paused);

    kivo::Label* stagelabel() const { return _stagelabel; }
    kivo::Label* missionlabel() const { return _missionlabel; }
    kivo::Slider* effectsslider() const { return _effectsslider; }
    kivo::Slider* musicslider() const { return _musicslider; }
    kivo::Button* titlebutton() const { return _titlebutton; }
    kivo::Button* gamebutton() const { return _gamebutton; }

private:
    explicit Gamepausepopup(const kivo::Size& size);
    bool build();

    Nksettings _settings;
    Protocol_sessiongamepausepopup* _listener = nullptr;
    kivo::RefPtr<kivo::Label> _stagelabel;
    kivo::RefPtr<kivo::Label> _missionlabel;
    kivo::RefPtr<kivo::Slider> _effectsslider;
    kivo::RefPtr<kivo::Slider> _musicslider;
    kivo::RefPtr<kivo::Button> _titlebutton;
    kivo::RefPtr<kivo::Button> _gamebutton;
};

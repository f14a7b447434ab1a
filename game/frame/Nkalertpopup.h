// Nkalertpopup: the one message box of a scene. It shows one Nkalert at a time as a stack of up
// to three blocks (title, message, buttons) built from the "res/alert/alert.plist" sheet.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>

#include "game/frame/Nkalert.h"
#include "game/widget/Popuplayer.h"

class Protocol_nkalertpopup {
public:
    virtual ~Protocol_nkalertpopup() = default;
    // A button of the popup was released; the alert's callback runs right after.
    virtual void closingnkalert() = 0;
};

class Nkalertpopup : public Popuplayer {
public:
    static kivo::RefPtr<Nkalertpopup> createWithSize(const kivo::Size& size);

    void addListener(Protocol_nkalertpopup* listener) { _listeners.insert(listener); }
    void removeListener(Protocol_nkalertpopup* listener) { _listeners.erase(listener); }

    // Replaces what the popup shows with the blocks of `alert`.
    void show(const Nkalert& alert);
    const Nkalert& currentalert() const { return _current; }
    kivo::LayerColor* container() const { return _container; }

    // Hears every alert as it is shown (the desktop host's run report); one at a time.
    static void setshowobserver(std::function<void(const Nkalert&)> observer);

    // The button picture of each label the game uses; "?" for any other label.
    static const std::string& imageforbuttonlabel(const std::string& label);

    static constexpr float kFontsize = 16;
    static constexpr const char* kFont = "fonts/rounded-x-mplus-2p-bold.ttf";

private:
    explicit Nkalertpopup(const kivo::Size& size);
    void buttonreleased(bool ok);

    kivo::RefPtr<kivo::LayerColor> _container;
    Nkalert _current;
    std::unordered_set<Protocol_nkalertpopup*> _listeners;
};

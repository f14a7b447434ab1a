// Purchasepopupbase: what every shop popup shares — a hidden modal panel with the player's coins,
// candies, lives and next-life countdown and a close button, the scene as its listener, and the
// callback to run once it closes.
//
// The popups never change the profile themselves: every purchase and exchange goes to the scene
// through Protocol_purchasepopupbase, and the labels follow the profile's change notices.
#pragma once

#include <functional>
#include <string>

#include "game/profile/Userproperty.h"
#include "game/shop/Lifecountdown.h"
#include "game/widget/Popuplayer.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Sprite.h"

class Purchasepopupbase;

// Implemented by every scene: the popups hand each purchase, exchange and alert to it.
class Protocol_purchasepopupbase {
public:
    virtual ~Protocol_purchasepopupbase() = default;
    virtual void closingpurchasepopup(Purchasepopupbase* popup) = 0;
    virtual void popupAlertWithTitleAndMessageAndConfirmlambda(const std::string& title, const std::string& message,
                                                               const std::string& ok, const std::string& cancel,
                                                               std::function<void(bool)> callback) = 0;
    virtual void popupAlertWithTitleAndMessageAndOkAndLambda(const std::string& title, const std::string& message,
                                                             const std::string& ok, std::function<void()> callback) = 0;
    // 0 asked, 1 not enough of `from`, 2 `to` would pass its maximum.
    virtual int initiatepropertyexchange(Userproperty from, Userproperty to, int cost, int gain) = 0;
    virtual void initiatecandypurchase(const std::string& productid) = 0;
    virtual void notenoughcandiessobuysomeafterclosingpopup(Purchasepopupbase* popup) = 0;
    virtual void popupAsktowatchvideoad() = 0;
};

class Purchasepopupbase : public Popuplayer, public Protocol_user {
public:
    void setListener(Protocol_purchasepopupbase* listener) { _listener = listener; }
    Protocol_purchasepopupbase* listener() const { return _listener; }

    void setafterclosing(std::function<void()> then) {
        _afterclosing = then ? std::move(then) : [] {};
    }
    void runafterclosing() {
        // The callback may replace itself; run a copy.
        auto then = _afterclosing;
        then();
    }

    // The sprite name of the popup's title picture.
    virtual std::string titlename() const = 0;

    void userPropertyUpdated(Userproperty property) override;
    void update(float dt) override { _countdown.update(dt); }
    void onExitTransitionDidStart() override;

    // Empty until buildpanel ran.
    kivo::Sprite* panel() const { return _panel; }

protected:
    explicit Purchasepopupbase(const kivo::Size& size) : Popuplayer(128, size) {}
    ~Purchasepopupbase() override;
    // The shared panel, centred; starts listening to the profile and runs every frame. Each
    // popup calls it first and then adds its own buttons to panel().
    void buildpanel();
    // A black word on one of the popup's buttons, its right edge `x` points from the button's
    // left, centred in its height.
    static kivo::RefPtr<kivo::Label> placebuttonlabel(kivo::Node* button, const std::string& text, float x);

private:
    void refreshlabel(Userproperty property);

    Protocol_purchasepopupbase* _listener = nullptr;
    std::function<void()> _afterclosing = [] {};
    kivo::RefPtr<kivo::Sprite> _panel;
    kivo::RefPtr<kivo::Label> _coins;
    kivo::RefPtr<kivo::Label> _candies;
    kivo::RefPtr<kivo::Label> _livesfree;
    kivo::RefPtr<kivo::Label> _livespaid;
    Lifecountdown _countdown;
    bool _listening = false;
};

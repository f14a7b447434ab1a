// Purchasepopupbase: what every shop popup shares with the scene that hosts it — a hidden modal
// panel, the scene as its listener, and the callback to run once it closes.
#pragma once

#include <functional>
#include <string>

#include "game/frame/Popuplayer.h"
#include "game/profile/Userproperty.h"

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

class Purchasepopupbase : public Popuplayer {
public:
    void setListener(Protocol_purchasepopupbase* listener) { _listener = listener; }
    Protocol_purchasepopupbase* listener() const { return _listener; }

    void setafterclosing(std::function<void()> then) { _afterclosing = then ? std::move(then) : [] {}; }
    void runafterclosing() {
        // The callback may replace itself; run a copy.
        auto then = _afterclosing;
        then();
    }

    // The sprite name of the popup's title picture.
    virtual std::string titlename() const = 0;

protected:
    explicit Purchasepopupbase(const kivo::Size& size) : Popuplayer(128, size) {}

private:
    Protocol_purchasepopupbase* _listener = nullptr;
    std::function<void()> _afterclosing = [] {};
};

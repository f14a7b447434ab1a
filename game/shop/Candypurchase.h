// Candypurchase: the candy store — six store products with their titles and prices from the
// platform's store, the shop's legal notice, and the rewarded-video offer when a video is ready.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/platform/Nkosplugin.h"
#include "game/profile/Engine.h"
#include "game/shop/Purchasepopupbase.h"
#include "kivo/ui/Button.h"

class Candypurchase : public Purchasepopupbase, public Protocol_engine, public Protocol_nkosplugin {
public:
    static kivo::RefPtr<Candypurchase> createWithSize(const kivo::Size& size);
    std::string titlename() const override { return "purchase_candy_kakin.png"; }

    // The configured prefix followed by the six endings, in the order of the buttons.
    static std::vector<std::string> productids();

    // True while the store has not delivered the product's title and price ("接続中・・・").
    bool refreshiapbutton(const std::string& productid);
    void refreshalliapbuttons();

    void productisavailable(const std::string& productid) override { refreshiapbutton(productid); }
    void adstirvideoUpdated() override;
    void onExitTransitionDidStart() override;

    kivo::Button* buttonforproduct(const std::string& productid) const;
    kivo::Button* videoadbutton() const { return _videoad; }

private:
    explicit Candypurchase(const kivo::Size& size) : Purchasepopupbase(size) {}
    ~Candypurchase() override;
    void build();
    void stoplistening();

    std::map<std::string, kivo::RefPtr<kivo::Button>> _buttons;
    kivo::RefPtr<kivo::Button> _videoad;
    bool _listening = false;
};

/*
 * Builds the rows of an exchange popup and carries a tapped row to the scene. The two subclasses
 * supply only a target property, a price table and a look; their factories construct the popup and
 * then call the shared build, which turns each table entry into a button. A tap passes that
 * entry's two numbers to tryexchange, which asks the listener and reacts only to a shortage of
 * candies. The balance is never touched here.
 */
#include "game/shop/Exchangepurchase.h"

#include "game/profile/User.h"
#include "game/widget/Nksound.h"
#include "kivo/scene/Label.h"
#include "kivo/ui/Button.h"

using namespace kivo;

void Exchangepurchase::build(const Look& look) {
    buildpanel();
    int row = 0;
    for (const auto& [candies, gain] : _table) {
        RefPtr<Button> button = Button::create(look.normal, look.pressed, look.pressed, Button::TextureResType::PLIST);
        button->setName("exchange" + std::to_string(candies));
        // Rows go down in steps of 40 in the map's ascending key order: the first at y 287, the
        // fourth at 287 - 120 = 167.
        button->setPosition(161, 287 - 40 * static_cast<float>(row++));
        placebuttonlabel(button, "× " + std::to_string(candies), look.candiesx);
        placebuttonlabel(button, "× " + std::to_string(gain), look.gainx);
        // Plain copies, because before C++20 a lambda cannot capture structured bindings.
        int c = candies, g = gain;
        button->addClickEventListener([this, c, g](Ref*) { tryexchange(c, g); });
        panel()->addChild(button);
    }
    if (RefPtr<Sprite> back = Sprite::createWithSpriteFrameName(look.back)) {
        back->setPosition(look.backposition);
        panel()->addChild(back);
    }
}

void Exchangepurchase::tryexchange(int candies, int gain) {
    Protocol_purchasepopupbase* scene = listener();
    if (!scene) return;
    // Only 1, too few candies, goes on to the offer. Both 0 (asked) and 2 (over the target's
    // maximum) end here without an alert from the popup.
    if (scene->initiatepropertyexchange(Userproperty::candies, _target, candies, gain) != 1) return;
    std::string name = User::textforproperty(Userproperty::candies, true);
    scene->popupAlertWithTitleAndMessageAndConfirmlambda(
        name + "不足", name + "が足りません。" + name + "を購入しますか？", "購入する", "購入しない",
        [this, scene](bool yes) {
            if (yes) {
                scene->notenoughcandiessobuysomeafterclosingpopup(this);
            } else {
                Nksound::cancel();
            }
        });
}

Lifepurchase::Lifepurchase(const Size& size)
    : Exchangepurchase(size, Userproperty::livespaid, {{1, 1}, {5, 6}, {10, 13}, {30, 40}}) {}

RefPtr<Lifepurchase> Lifepurchase::createWithSize(const Size& size) {
    // Building waits until the constructor is done: buildpanel calls the virtual titlename, which
    // would not reach the subclass from a base constructor.
    RefPtr<Lifepurchase> popup(new Lifepurchase(size));
    popup->build({"purchase_candy-life_button00_off.png", "purchase_candy-life_button00_on.png", 119, 215,
                  "purchase_candy-life_back.png", Vec2(168, 72)});
    return popup;
}

// Bigger rows give more per candy: 10 candies buy 1100 coins each, 400 buy 1400 each.
Coinpurchase::Coinpurchase(const Size& size)
    : Exchangepurchase(size, Userproperty::coins, {{10, 11000}, {50, 60000}, {100, 125000}, {400, 560000}}) {}

RefPtr<Coinpurchase> Coinpurchase::createWithSize(const Size& size) {
    RefPtr<Coinpurchase> popup(new Coinpurchase(size));
    popup->build({"purchase_candy-coin_button00_off.png", "purchase_candy-coin_button00_on.png", 129, 255,
                  "purchase_candy-coin_back.png", Vec2(162, 72)});
    return popup;
}

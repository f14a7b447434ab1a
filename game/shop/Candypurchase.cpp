/*
 * Fills a popup with one buy button per store product, plus a legal-notice button and a video-ad
 * button. Building creates the buttons first, then registers for engine and platform events, then
 * asks the platform for titles and prices. Products without details show a pending text, and a
 * delayed request asks the platform for them again. Later events refresh a single product button
 * or show and hide the video button. Taps on a product are passed to the popup's listener, which
 * starts the purchase.
 */
#include "game/shop/Candypurchase.h"

#include "game/util/Appconfig.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/scene/Label.h"

using namespace kivo;

namespace {

// The one pending "ask the store again" of this popup.
constexpr int kRefreshtag = 777;
const char* kPending = "接続中・・・";

Nkosplugin* platform() { return Nkosplugin::sharedInstance(); }

}  // namespace

RefPtr<Candypurchase> Candypurchase::createWithSize(const Size& size) {
    RefPtr<Candypurchase> popup(new Candypurchase(size));
    popup->build();
    return popup;
}

Candypurchase::~Candypurchase() { stoplistening(); }

std::vector<std::string> Candypurchase::productids() {
    const std::string& prefix = Appconfig::shared().productprefix;
    std::vector<std::string> ids;
    // The endings skip 3 and 7, so an id cannot be worked out from its row number. Each full id is
    // both the platform's lookup key and the key in _buttons.
    for (const char* ending : {"_candy_1", "_candy_2", "_candy_4", "_candy_5", "_candy_6", "_candy_8"}) {
        ids.push_back(prefix + ending);
    }
    return ids;
}

void Candypurchase::build() {
    buildpanel();
    std::vector<std::string> ids = productids();
    for (size_t i = 0; i < ids.size(); ++i) {
        RefPtr<Button> button = Button::create("purchase_button00_off.png", "purchase_button00_on.png",
                                               "purchase_button00_on.png", Button::TextureResType::PLIST);
        button->setName(ids[i]);
        // Rows are 40 units apart going down: the first sits at y = 287, the sixth at 287 - 40 x 5
        // = 87.
        button->setPosition(161, 287 - 40 * static_cast<float>(i));
        // Both labels start empty; refreshiapbutton finds them by these names, so the names must
        // match there.
        placebuttonlabel(button, "", 141)->setName("left");
        placebuttonlabel(button, "", button->getContentSize().width - 41)->setName("right");
        std::string id = ids[i];
        button->addClickEventListener([this, id](Ref*) {
            Nksound::pon();
            if (listener()) listener()->initiatecandypurchase(id);
        });
        panel()->addChild(button);
        _buttons[id] = button;
    }

    RefPtr<Button> legal = Shrinkbutton::createShrinkbutton("purchase_kakin_attention_off.png");
    legal->setName("legal");
    legal->setPosition(237, 35);
    legal->addClickEventListener([](Ref*) {
        Nksound::pon();
        platform()->openwebview(Appconfig::shared().legalurl);
    });
    panel()->addChild(legal);

    _videoad = Shrinkbutton::createShrinkbutton("purchase_kakin_doga_off.png");
    _videoad->setName("videoad");
    _videoad->setPosition(96, 35);
    _videoad->addClickEventListener([this](Ref*) {
        Nksound::pon();
        // Availability is checked again at the tap, since it may have changed since the button was
        // last shown.
        if (platform()->adstirvideoavailable() && listener()) listener()->popupAsktowatchvideoad();
    });
    panel()->addChild(_videoad);
    // Needs _videoad to be set, because it is dereferenced without a check.
    adstirvideoUpdated();

    Engine::sharedInstance()->addListener(this);
    platform()->addListener(this);
    _listening = true;
    refreshalliapbuttons();
}

Button* Candypurchase::buttonforproduct(const std::string& productid) const {
    auto found = _buttons.find(productid);
    return found == _buttons.end() ? nullptr : found->second.get();
}

bool Candypurchase::refreshiapbutton(const std::string& productid) {
    Button* button = buttonforproduct(productid);
    // An unknown id counts as not pending, so it never causes another request.
    if (!button) return false;
    auto* left = static_cast<Label*>(button->getChildByName("left"));
    auto* right = static_cast<Label*>(button->getChildByName("right"));
    Nkiapdetails details = platform()->getIapdetailsForIap(productid);
    if (details.failed()) {
        left->setString(kPending);
        right->setString(kPending);
        return true;
    }
    left->setString(details.title);
    right->setString(details.price);
    return false;
}

void Candypurchase::refreshalliapbuttons() {
    bool pending = false;
    // The call stands left of || so that every button is refreshed; the other way round, the first
    // pending product would stop the rest from updating.
    for (const auto& entry : _buttons) pending = refreshiapbutton(entry.first) || pending;
    if (!pending) return;
    // Dropping the earlier request first restarts the one-second wait instead of stacking
    // requests.
    stopActionByTag(kRefreshtag);
    Action* ask =
        runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([] { platform()->refreshIapDetails(); })));
    ask->setTag(kRefreshtag);
}

void Candypurchase::adstirvideoUpdated() { _videoad->setVisible(platform()->adstirvideoavailable()); }

void Candypurchase::stoplistening() {
    // Runs from both the exit transition and the destructor; the flag makes the second call do
    // nothing.
    if (!_listening) return;
    Engine::sharedInstance()->removeListener(this);
    platform()->removeListener(this);
    _listening = false;
}

void Candypurchase::onExitTransitionDidStart() {
    stoplistening();
    Purchasepopupbase::onExitTransitionDidStart();
}

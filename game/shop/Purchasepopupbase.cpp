/*
 * Builds the panel common to the shop popups and keeps its numbers equal to the profile's. Once a
 * subclass calls buildpanel, the labels are created empty, filled once from the current values,
 * and then rewritten one at a time as change notices arrive. The popup is registered as a listener
 * from that moment until it starts to leave the scene or is destroyed, whichever comes first.
 * Closing is left to the scene, which the close button merely notifies.
 */
#include "game/shop/Purchasepopupbase.h"

#include "game/profile/Engine.h"
#include "game/util/Nkkivohelper.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/render/SpriteFrameCache.h"

using namespace kivo;

namespace {

User* user() { return Engine::sharedInstance()->user(); }

RefPtr<Label> placenumber(Node* parent, const Vec2& position, const Vec2& anchor) {
    RefPtr<Label> label = Label::createWithBMFont("fonts/gamefontbig.fnt", "");
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    parent->addChild(label);
    return label;
}

}  // namespace

RefPtr<Label> Purchasepopupbase::placebuttonlabel(Node* button, const std::string& text, float x) {
    RefPtr<Label> label = Label::createWithTTF(text, "fonts/rounded-x-mplus-2p-bold.ttf", 15);
    label->setTextColor(Color4B(0, 0, 0, 255));
    label->setAnchorPoint(Vec2(1, 0.5f));
    label->setPosition(x, button->getContentSize().height / 2);
    button->addChild(label);
    return label;
}

Purchasepopupbase::~Purchasepopupbase() {
    // Covers a popup destroyed without having left a scene; after a normal exit the flag is
    // already false and nothing is removed twice.
    if (_listening) user()->removeListener(this);
}

void Purchasepopupbase::buildpanel() {
    // The frames must be in the cache before the sprites below ask for them by name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/purchase/purchase.plist");
    _panel = Sprite::createWithSpriteFrameName("purchase_kakin_back.png");
    // An empty sprite stands in for a missing picture, so the labels and buttons still have a
    // parent.
    if (!_panel) _panel = Sprite::create();
    _panel->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    addChild(_panel);

    auto placesprite = [this](const std::string& frame, const Vec2& position) {
        if (RefPtr<Sprite> sprite = Sprite::createWithSpriteFrameName(frame)) {
            sprite->setPosition(position);
            _panel->addChild(sprite);
        }
    };
    placesprite(titlename(), Vec2(142, 398));
    _coins = placenumber(_panel, Vec2(22, 360), Vec2(0, 0.5f));
    _coins->setName("coins");
    _candies = placenumber(_panel, Vec2(292, 360), Vec2(1, 0.5f));
    _candies->setName("candies");
    placesprite("purchase_life_change.png", Vec2(226, 327));
    _livespaid = placenumber(_panel, Vec2(226 + 47, 327), Vec2::ANCHOR_MIDDLE);
    _livespaid->setName("livespaid");
    placesprite("purchase_life.png", Vec2(46, 327));
    _livesfree = placenumber(_panel, Vec2(76, 327), Vec2::ANCHOR_MIDDLE);
    _livesfree->setName("livesfree");
    // The countdown sits low beside the free lives in a 50 x 10 group; at the number font's full
    // size it rose into the coin count above, so it is drawn at a size that keeps below it.
    _countdown.build(_panel, "purchase_life02.png", Vec2(86, 317), 0.6f, Size(50, 10));

    RefPtr<Button> close = Shrinkbutton::createShrinkbutton("purchase_game_back_off.png");
    close->setName("close");
    close->setPosition(294, 398);
    close->addClickEventListener([this](Ref*) {
        Nksound::cancel();
        // The listener is looked up at the tap, so the scene may set it after the panel is built.
        if (_listener) _listener->closingpurchasepopup(this);
    });
    _panel->addChild(close);

    // Notices report changes only, so the labels need this first fill to show the present values.
    for (Userproperty property :
         {Userproperty::coins, Userproperty::candies, Userproperty::livesfree, Userproperty::livespaid}) {
        refreshlabel(property);
    }
    user()->addListener(this);
    _listening = true;
    scheduleUpdate();
}

void Purchasepopupbase::userPropertyUpdated(Userproperty property) { refreshlabel(property); }

void Purchasepopupbase::refreshlabel(Userproperty property) {
    int value = user()->getProperty(property);
    switch (property) {
        case Userproperty::coins:
            if (!_coins) return;
            // Back to full size before measuring: a scale left from a longer number would
            // otherwise stay on a shorter one.
            _coins->setScale(1.0f);
            _coins->setString("#" + Nkkivohelper::commafy(value));
            // Coins start at x 22 and candies end at x 292 on the same line. A limit of 160 ends
            // the coins by 182, leaving 110 for the candies.
            Nkkivohelper::shrinklabelfromfullsizeuntilitfitsmaxwidth(_coins, 160, 0.05f);
            break;
        case Userproperty::candies:
            if (_candies) _candies->setString("@" + Nkkivohelper::commafy(value));
            break;
        case Userproperty::livesfree:
            if (_livesfree) _livesfree->setString(Nkkivohelper::commafy(value));
            break;
        case Userproperty::livespaid:
            if (_livespaid) _livespaid->setString(Nkkivohelper::commafy(value));
            break;
        // Notices for properties without a label here are ignored.
        default: break;
    }
}

void Purchasepopupbase::onExitTransitionDidStart() {
    if (_listening) user()->removeListener(this);
    // Cleared so that the destructor does not remove the listener a second time.
    _listening = false;
    Popuplayer::onExitTransitionDidStart();
}

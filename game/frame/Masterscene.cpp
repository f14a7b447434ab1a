/*
 * Lays out a full-screen scene and runs what its scenes have in common: popups, scene changes,
 * adverts and sounds. initWithColorback has to run first, because the alert, layout and background
 * code uses the canvas and alert popup it creates without checking for them. Shop popups call back
 * into the scene, which checks balances and limits and then asks, reports or buys through the same
 * alert popup. Leaving goes through one guarded fade, with the target scenes built by functions
 * installed from outside and shared by all scenes. Advert sets collected beforehand are handed
 * over once the entering transition has finished, and cached sounds are released when the leaving
 * one starts.
 */
#include "game/frame/Masterscene.h"

#include <algorithm>

#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/shop/Candypurchase.h"
#include "game/shop/Exchangepurchase.h"
#include "game/util/Appsettings.h"
#include "game/util/Nkkivohelper.h"
#include "game/util/Nkrandom.h"
#include "game/widget/Nksound.h"
#include "kivo/core/Director.h"
#include "kivo/core/Transition.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

namespace {

// The shop's own popups, unless a test installed others.
RefPtr<Purchasepopupbase> shoppopup(Masterscene::Popuptype type, const Size& size) {
    switch (type) {
        case Masterscene::Popuptype::candy: return Candypurchase::createWithSize(size);
        case Masterscene::Popuptype::life: return Lifepurchase::createWithSize(size);
        case Masterscene::Popuptype::coin: return Coinpurchase::createWithSize(size);
    }
    return nullptr;
}

Masterscene::Purchasepopupfactory& purchasepopupfactory() {
    // Built on first use and shared by all scenes, so a replacement affects the scenes initialised
    // after it, not popups that already exist.
    static Masterscene::Purchasepopupfactory factory = shoppopup;
    return factory;
}

User* user() { return Engine::sharedInstance()->user(); }

Masterscene::Scenelinks& scenelinks() {
    // Starts with every function empty, which is why each use tests its function before calling
    // it.
    static Masterscene::Scenelinks links;
    return links;
}

RefPtr<Scene> linkedscene(Masterscene::Namedscene scene, std::vector<Masterscene::Namedscene> rest) {
    // Null when no creator is installed; transitiondefault then ignores the request and the
    // current scene stays usable.
    return scenelinks().create ? scenelinks().create(scene, std::move(rest)) : nullptr;
}

// Seconds of every scene change.
constexpr float kTransitionseconds = 0.5f;
// Above everything else of the scene.
constexpr int kBlockingcoverz = 100000;

}  // namespace

Masterscene::~Masterscene() {
    // Null if initWithColorback never ran. Otherwise the popup must forget this layer, since it
    // could outlive it through another reference and would call a destroyed listener.
    if (_alertpopup) _alertpopup->removeListener(this);
}

void Masterscene::setscenelinks(Scenelinks links) { scenelinks() = std::move(links); }

void Masterscene::setpurchasepopupfactory(Purchasepopupfactory factory) {
    // An empty factory brings back the shop's own popups, so the stored function can be called
    // without a check.
    purchasepopupfactory() = factory ? std::move(factory) : shoppopup;
}

RefPtr<Scene> Masterscene::scenewithlayer(Masterscene* layer, const std::string& name) {
    RefPtr<Scene> scene = Scene::create();
    scene->setName(name);
    layer->setName(name);
    scene->addChild(layer);
    return scene;
}

bool Masterscene::isTallScreen() { return Appsettings::tallscreen; }

bool Masterscene::initWithColorback(const Color4B& colour, const std::vector<Popuptype>& popups,
                                    const std::vector<Masteradtype>& adtypes) {
    // Before the scene loads anything, its purchase popups below included.
    if (scenelinks().decodeaheadbefore) scenelinks().decodeaheadbefore(scenenamefortracking());
    Size full = Director::getInstance()->getWinSize();
    setColor(Color3B{colour.r, colour.g, colour.b});
    setOpacity(colour.a);
    setContentSize(full);

    // Each listed band shortens the canvas, and only the bottom ones raise it. On a scene 568 high
    // with all three, the height is 568 - 44 - 44 - 50 = 430 and the offset 44 + 50 = 94, which
    // leaves 44 free at the top. The banner adds to the offset, so it stacks on the bottom space
    // instead of replacing it.
    auto listed = [&](Masteradtype type) { return std::find(adtypes.begin(), adtypes.end(), type) != adtypes.end(); };
    float height = full.height, offset = 0;
    if (listed(Masteradtype::topspace)) height -= 44;
    if (listed(Masteradtype::bottomspace)) {
        height -= 44;
        offset = 44;
    }
    if (listed(Masteradtype::banner)) {
        height -= 50;
        offset += 50;
    }
    _canvas = LayerColor::create(Color4B(0, 0, 0, 0), full.width, height);
    _canvas->setName("canvas");
    _canvas->setPosition(0, offset);
    addChild(_canvas);

    // Only listed kinds are built. The slot of an unlisted kind, or of one the factory returns
    // null for, stays null, and the opening methods then do nothing.
    for (Popuptype type : {Popuptype::candy, Popuptype::life, Popuptype::coin}) {
        if (std::find(popups.begin(), popups.end(), type) == popups.end()) continue;
        RefPtr<Purchasepopupbase> popup = purchasepopupfactory()(type, full);
        if (!popup) continue;
        // Full size over the whole screen, bands included: raised by the bands' offset its panel
        // (centred in it) would reach past the top of the screen and cut off its ribbon.
        popup->setPosition(0, 0);
        popup->setListener(this);
        popup->setVisible(false);
        addChild(popup);
        // The kind's enum value is the slot, so the values must stay within 0 to 2, the size of
        // the array.
        _purchasepopups[static_cast<int>(type)] = popup;
    }

    _alertpopup = Nkalertpopup::createWithSize(full);
    _alertpopup->setPosition(0, offset);
    _alertpopup->addListener(this);
    addChild(_alertpopup);
    // With nothing pending this only hides the new popup.
    refreshnkalerts();
    return true;
}

float Masterscene::extraspacedowntobottomofscreen() const { return _canvas->getPositionY(); }

float Masterscene::extraspaceuptotopofscreen() const {
    // What remains of the scene's height above the canvas: 568 - 94 - 430 = 44 with all three
    // bands listed.
    return getContentSize().height - _canvas->getPositionY() - _canvas->getContentSize().height;
}

Sprite* Masterscene::addbackground(const std::string& framename) {
    RefPtr<Sprite> back = Sprite::createWithSpriteFrameName(framename);
    if (!back) return nullptr;
    back->setPosition(_canvas->getContentSize().width / 2, _canvas->getContentSize().height / 2);
    _canvas->addChild(back);

    // The bands around the canvas continue the picture's own top and bottom edges, stretched
    // out to the screen's edges: a zoomed copy of the whole picture would show its content
    // (a stamp-rally map's last row of stops) a second time, larger, in a band. In the canvas,
    // behind its content (the scene's own colour is drawn after the scene's children below
    // zero), reaching out over the whole scene.
    const Size& full = getContentSize();
    RefPtr<Node> bands = Node::create();
    bands->setContentSize(full);
    // Cancels the canvas's own offset, so the strips below can be placed in scene coordinates with
    // y = 0 at the screen's bottom edge.
    bands->setPosition(0, -_canvas->getPositionY());
    bands->setName("bands");
    _canvas->addChild(bands, -1);
    // A frame made for this sprite (not one of the cache), so it is held here.
    RefPtr<SpriteFrame> frame = back->getSpriteFrame();
    const Size& picture = back->getContentSize();
    // The picture's edges in scene coordinates. For a scene 568 high with only a banner, the
    // canvas starts at 50 and is 518 high, so a picture 480 high is centred at 259: bottom = 50 +
    // 259 - 240 = 69 and top = 549. The strips then cover 0 to 69 and 549 to 568.
    const float bottom = _canvas->getPositionY() + back->getPositionY() - picture.height / 2;
    const float top = bottom + picture.height;
    // The strips are cut straight from the texture, which works only if the frame lies upright
    // there and its rectangle matches the picture's size. Otherwise the picture is shown without
    // bands. The width test also keeps the later division from hitting zero.
    if (!frame || frame->isRotated() || frame->getRect().size != picture || picture.width <= 0) return back;
    // Points of the picture's edge that are stretched; enough to carry its colour and texture.
    constexpr float kEdge = 2;
    const Rect& rect = frame->getRect();
    // Texture y grows downwards while scene y grows upwards, so the picture's bottom edge is at
    // the far end of the texture rectangle and its top edge at the origin.
    const struct {
        float y, height;
        Rect texture;
    } strips[] = {
        {0, bottom, Rect(rect.origin.x, rect.origin.y + rect.size.height - kEdge, rect.size.width, kEdge)},
        {top, full.height - top, Rect(rect.origin.x, rect.origin.y, rect.size.width, kEdge)},
    };
    for (const auto& strip : strips) {
        // A picture reaching the screen's edge or past it leaves nothing to fill on that side, and
        // the height comes out as zero or negative.
        if (strip.height <= 0) continue;
        RefPtr<Sprite> band = Sprite::createWithTexture(frame->getTexture(), strip.texture);
        if (!band) continue;
        // Anchored at the lower left corner, so position and scale alone span the strip.
        band->setAnchorPoint(Vec2::ZERO);
        band->setPosition(0, strip.y);
        // Stretches the two-point edge over the whole gap: a strip 69 high gets a vertical scale
        // of 34.5, one 19 high gets 9.5.
        band->setScale(full.width / rect.size.width, strip.height / kEdge);
        // A step darker than the picture itself, so the bands read as the frame around the play.
        band->setColor(Color3B(176, 168, 196));
        bands->addChild(band);
    }
    return back;
}

// ---- navigation ----

void Masterscene::transitiondefault(Scene* scene) {
    // A null scene returns before the flag is set, so a failed lookup does not block a later
    // change. Once set, the flag is not cleared again: a layer starts at most one change.
    if (_transitioning || !scene) return;
    _transitioning = true;
    // Added before the scene is replaced, so touches during the fade cannot start anything in the
    // scene being left.
    addChild(Invisibleblockingpopup::createWithSize(getContentSize()), kBlockingcoverz);
    Director::getInstance()->replaceScene(TransitionFade::create(kTransitionseconds, scene));
}

void Masterscene::transitiondefault(Namedscene scene) {
    // Only scenes that need no back stack are reached here. The my-coin book and the prepare scene
    // fall to the default and are ignored; transitionback is their way in. The temporary reference
    // holds the new scene until the called overload returns.
    switch (scene) {
        case Namedscene::title:
        case Namedscene::titlewithintro:
        case Namedscene::stamprally1:
        case Namedscene::stamprally2: transitiondefault(linkedscene(scene, {}).get()); break;
        default: break;
    }
}

void Masterscene::transitiontoresultofgame(const Resultofgame& result) {
    if (scenelinks().resultofgame) transitiondefault(scenelinks().resultofgame(result).get());
}

void Masterscene::transitionback(std::vector<Namedscene> stack) {
    if (stack.empty()) return;
    // The last entry is the target and is taken off before the rest is passed on. With {title,
    // prepare} the prepare scene is built with {title}, so going back from there can lead to the
    // title. Targets in the default branch get no stack and the remainder is dropped. An empty
    // stack does nothing.
    Namedscene last = stack.back();
    stack.pop_back();
    switch (last) {
        case Namedscene::zukanmycoin:
        case Namedscene::prepare: transitiondefault(linkedscene(last, std::move(stack)).get()); break;
        default: transitiondefault(last); break;
    }
}

// ---- alerts ----

void Masterscene::alertWithTitleAndMessageAndConfirmlambda(const std::string& title, const std::string& message,
                                                           const std::string& ok, const std::string& cancel,
                                                           std::function<void(bool)> callback, bool flip) {
    _pendingalerts.emplace_back(title, message, ok, cancel, std::move(callback), flip);
    refreshnkalerts();
}

void Masterscene::alertWithTitleAndMessageAndOkAndLambda(const std::string& title, const std::string& message,
                                                         const std::string& ok, std::function<void()> callback) {
    // Reuses the two-button path with a wrapper that ignores the answer and tolerates an empty
    // callback.
    alertWithTitleAndMessageAndConfirmlambda(
        title, message, ok, "",
        [callback](bool) {
            if (callback) callback();
        },
        false);
}

void Masterscene::refreshnkalerts() {
    _alertpopup->setVisible(!_pendingalerts.empty());
    if (_pendingalerts.empty()) return;
    // The alert is taken off the list before it is shown, so the list holds only alerts still
    // waiting. One already on screen is therefore gone for good when a newer one replaces it.
    // Closing comes back here and shows the next waiting alert or hides the popup.
    Nkalert newest = _pendingalerts.back();
    _pendingalerts.pop_back();
    _alertpopup->show(newest);
}

void Masterscene::closingnkalert() { refreshnkalerts(); }

// ---- purchase popups ----

Purchasepopupbase* Masterscene::purchasepopup(Popuptype type) const { return _purchasepopups[static_cast<int>(type)]; }

void Masterscene::openlifepurchase() {
    if (_purchasepopups[static_cast<int>(Popuptype::life)])
        _purchasepopups[static_cast<int>(Popuptype::life)]->setVisible(true);
}

void Masterscene::opencoinpurchase() {
    if (_purchasepopups[static_cast<int>(Popuptype::coin)])
        _purchasepopups[static_cast<int>(Popuptype::coin)]->setVisible(true);
}

void Masterscene::opencandypurchase(std::function<void()> then) {
    if (!_purchasepopups[static_cast<int>(Popuptype::candy)]) return;
    // Set on every opening, also when empty, so that an action from an earlier opening is not
    // carried into this one.
    _purchasepopups[static_cast<int>(Popuptype::candy)]->setafterclosing(std::move(then));
    _purchasepopups[static_cast<int>(Popuptype::candy)]->setVisible(true);
}

void Masterscene::closingpurchasepopup(Purchasepopupbase* popup) {
    // A popup that is already hidden is ignored, so a second close does not run the follow-up
    // action again.
    if (!popup || !popup->isVisible()) return;
    // Hidden first, because the follow-up action may open this popup again; hiding it afterwards
    // would undo that.
    popup->setVisible(false);
    popup->runafterclosing();
}

void Masterscene::notenoughcandiessobuysomeafterclosingpopup(Purchasepopupbase* popup) {
    // Closing comes first so that its follow-up action has run before the candy popup is opened.
    closingpurchasepopup(popup);
    opencandypurchase();
}

void Masterscene::popupAlertWithTitleAndMessageAndConfirmlambda(const std::string& title, const std::string& message,
                                                                const std::string& ok, const std::string& cancel,
                                                                std::function<void(bool)> callback) {
    alertWithTitleAndMessageAndConfirmlambda(title, message, ok, cancel, std::move(callback), false);
}

void Masterscene::popupAlertWithTitleAndMessageAndOkAndLambda(const std::string& title, const std::string& message,
                                                              const std::string& ok, std::function<void()> callback) {
    alertWithTitleAndMessageAndOkAndLambda(title, message, ok, std::move(callback));
}

void Masterscene::showexchangelimitalert(Userproperty to) {
    std::string name = User::textforproperty(to, true);
    alertWithTitleAndMessageAndOkAndLambda(name + "上限", name + "の数が保有可能個数に達したため、これ以上増えません。",
                                           "確認", [] { Nksound::pon(); });
    Nksound::cancel();
}

void Masterscene::initiatecandypurchase(const std::string& productid) {
    // Products that give no candies are dropped silently.
    int candies = Nkosplugin::sharedInstance()->candiesForIap(productid);
    if (candies < 1) return;
    // A store that has not named the product (none there, or not reachable) cannot sell it.
    if (Nkosplugin::sharedInstance()->getIapdetailsForIap(productid).failed()) {
        alertWithTitleAndMessageAndOkAndLambda("通信不能", "通信状態をご確認の上、再度お試しください。", "確認",
                                               [] { Nksound::pon(); });
        return;
    }
    // Checked before buying, so that nobody pays for candies that would not fit. Reaching the
    // limit exactly is allowed: were it 999, 990 held plus 9 would pass and plus 10 would be
    // refused. The sum is widened so it cannot overflow an int.
    if (static_cast<long long>(user()->getProperty(Userproperty::candies)) + candies >
        User::maxofproperty(Userproperty::candies)) {
        showexchangelimitalert(Userproperty::candies);
        return;
    }
    Nkosplugin::sharedInstance()->buyItem(productid);
}

// Returns 1 when the player holds too little of `from`, 2 when the gain would exceed the limit of
// `to`, and 0 once the question is on screen. So 0 does not mean the exchange has happened: that
// depends on the answer, which arrives later in the callback.
int Masterscene::initiatepropertyexchange(Userproperty from, Userproperty to, int cost, int gain) {
    if (user()->getProperty(from) < cost) return 1;
    if (static_cast<long long>(user()->getProperty(to)) + gain > User::maxofproperty(to)) {
        showexchangelimitalert(to);
        return 2;
    }
    Nksound::pon();
    std::string fromname = User::textforproperty(from, true);
    std::string toname = User::textforproperty(to, true);
    std::string amounts = fromname + std::to_string(cost) + "個を" + toname + std::to_string(gain) + "個に";
    alertWithTitleAndMessageAndConfirmlambda(
        toname + "に交換", amounts + "交換しますか？", "交換する", "交換しない",
        [this, from, to, cost, gain, toname, amounts](bool ok) {
            if (!ok) {
                Nksound::cancel();
                return;
            }
            Nksound::pon();
            User* profile = user();
            // The player may have spent the currency while the question was open.
            if (profile->getProperty(from) < cost) return;
            {
                // The price and what it bought in one save.
                Profilechange change(*profile);
                profile->addtoproperty(from, -cost);
                profile->addtoproperty(to, gain);
            }
            popupAlertWithTitleAndMessageAndOkAndLambda(toname + "に交換完了", amounts + "交換しました。", "確認",
                                                        [] { Nksound::pon(); });
            // Only exchanges paid with candies count for these missions, and this point is reached
            // only after the amounts were booked.
            if (from == Userproperty::candies && to == Userproperty::coins) profile->noteCompletedStamprally2mission(3);
            if (from == Userproperty::candies && to == Userproperty::livespaid) {
                profile->noteCompletedStamprally2mission(4);
            }
        },
        false);
    return 0;
}

void Masterscene::asktowatchvideoad() {
    std::string coins = User::textforproperty(Userproperty::coins, true);
    // No coins are credited here; agreeing only stops the music and starts the video. The callback
    // captures nothing, so it does not depend on this scene.
    alertWithTitleAndMessageAndConfirmlambda(
        "動画を見て" + coins + "獲得！",
        "動画を最後まで見ていただいた方に" + coins + "をプレゼントさせていただきます！動画を御覧になりますか？",
        "動画を見る", "また今度",
        [](bool ok) {
            if (ok) {
                Nksound::pon();
                Nksound::bgmstop();
                Nkosplugin::sharedInstance()->adstirRunvideoad();
            } else {
                Nksound::cancel();
            }
        },
        true);
}

// ---- banners ----

bool Masterscene::showbanner() {
    // The percent chance that this scene shows the banner; no document, no banner.
    Nkvariable percent = readpromotionvariable("banner");
    // The text test comes first, so a missing value is never parsed as a number.
    return percent.hastext() && Nkrandom::randompartoutof(Nkkivohelper::stoi(percent.text), 100);
}

void Masterscene::handlebannersthroughnkpromo(const std::string& screenname, Node* node) {
    // The set is only stored here and is used when the entering transition finishes, so this has
    // to be called before then to have an effect in this scene.
    if (showbanner()) addUnnamedAdset({{NKAdtype_banner, 1}});
    // Without a node of its own, the promotion layer is sized to and placed on the canvas, clear
    // of the reserved bands.
    Node* over = node ? node : _canvas.get();
    prepareAsScreen(screenname, over->getContentSize(), over, nullptr);
}

// ---- life timer ----

void Masterscene::starttimelifechecks() {
    // Drops an earlier timer of the same key, so repeated calls leave a single check per second.
    unschedule("lifetimecheck");
    schedule([](float) { Engine::sharedInstance()->checkIfWeShouldReceiveTimelives(); }, 1.0f, "lifetimecheck");
}

// ---- sounds ----

void Masterscene::precachesound(const std::string& name) {
    Nksound::precacheeffect(name);
    _precachedsounds.push_back(name);
}

unsigned Masterscene::playprecachedsound(const std::string& name, bool loop) {
    // A sound not cached yet is loaded on first play and recorded, so it is released with the
    // others. Caching it beforehand avoids that load at the moment of playing.
    if (std::find(_precachedsounds.begin(), _precachedsounds.end(), name) == _precachedsounds.end()) {
        precachesound(name);
    }
    return Nksound::playeffect(name, 1.0f, loop);
}

void Masterscene::unloadprecachedsounds() {
    for (const std::string& name : _precachedsounds) Nksound::unloadeffect(name);
    _precachedsounds.clear();
}

// ---- shared dialogs ----

void Masterscene::showmycoinlevelledupandthen(int from, int to, std::function<void()> then) {
    Nksound::playeffect("levelup1.ogg", 1.0f);
    alertWithTitleAndMessageAndOkAndLambda(
        "レベルアップ！",
        "マイコインのレベルが上がりました！(Lv." + std::to_string(from) + " → Lv." + std::to_string(to) + ")", "確認",
        [then] {
            Nksound::pon();
            if (then) then();
        });
}

void Masterscene::showmycoinlevelledupsimpleandthen(std::function<void()> then) {
    Nksound::playeffect("levelup1.ogg", 1.0f);
    alertWithTitleAndMessageAndOkAndLambda("レベルアップ！", "マイコインのレベルが上がりました！", "確認", [then] {
        Nksound::pon();
        if (then) then();
    });
}

bool Masterscene::getstamprally2rewards(std::function<void()> then) {
    Stamprally2reward reward = user()->trytogetrewardsforstamprally2mission();
    // The end of the chain: nothing is left to claim, so `then` runs right here, before the
    // return.
    if (!reward.got) {
        if (then) then();
        return false;
    }
    alertWithTitleAndMessageAndOkAndLambda(
        "スタンプラリー(2)",
        "スタンプラリー(2)のミッション「" + User::titleforstamprally2missionindex(reward.mission) +
            "」をクリアしました。\n" + User::prizestostring(reward.prizes) + "を獲得しました！" +
            "\n他のミッションもクリアしましょう！",
        "確認", [this, then] {
            Nksound::pon();
            // Claims the next reward and shows its notice. Only the call that finds none returns
            // false, so with two rewards the first button opens the second notice and the second
            // button runs `then` and may show the closing one. The order of the test matters: the
            // claim must run even when not all missions are cleared.
            if (!getstamprally2rewards(then) && user()->didclearallstamprally2missions()) {
                alertWithTitleAndMessageAndOkAndLambda(
                    "スタンプラリー(2)クリア",
                    "スタンプラリー(2)のミッションを全てクリアしました！おめでとうございます！", "確認",
                    [] { Nksound::pon(); });
            }
        });
    return true;
}

// ---- life cycle ----

void Masterscene::onEnter() {
    NkpromoLayer::onEnter();
    Nkosplugin::sharedInstance()->reportScene(scenenamefortracking());
    // Hides the banner while the scene changes.
    Nkosplugin::sharedInstance()->refreshads({}, true);
}

void Masterscene::onEnterTransitionDidFinish() {
    NkpromoLayer::onEnterTransitionDidFinish();
    // The list starts with an empty set, followed by those the scene collected. This waits for the
    // end of the transition because onEnter has just cleared the adverts for its duration.
    std::vector<Nkadset> sets{Nkadset{}};
    sets.insert(sets.end(), _unnamedadsets.begin(), _unnamedadsets.end());
    Nkosplugin::sharedInstance()->refreshads(sets, true);
    if (scenelinks().decodeaheadafter) scenelinks().decodeaheadafter(scenenamefortracking());
}

void Masterscene::onExitTransitionDidStart() {
    // Released as soon as leaving starts, not when the layer is destroyed, so the memory is free
    // while the next scene comes in.
    unloadprecachedsounds();
    NkpromoLayer::onExitTransitionDidStart();
}

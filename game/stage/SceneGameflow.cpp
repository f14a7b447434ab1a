// The stage's display and the play's flow: the heads-up display, the clock and its
// last-seconds countdown, score milestones, the collector notice, time up, the extended-time
// offer, the pause popup, the mascot's triggers, the end-of-game advert and the hand-over to the
// result scene. The last bonus is a part of its own (Lastbonustour).
//
// Sections: the display's parts · building · state reactions · clock and labels · extended time ·
// pause and the way to the title · mascot · advert · hand-over.
#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/stage/Chainrules.h"
#include "game/stage/Collectcoin.h"
#include "game/stage/Lastbonustour.h"
#include "game/stage/LightEffect.h"
#include "game/stage/Mycoin.h"
#include "game/stage/SceneGame.h"
#include "game/stage/Tinkcoin.h"
#include "game/util/Appconfig.h"
#include "game/util/Nkkivohelper.h"
#include "game/util/Nkrandom.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/core/Director.h"
#include "kivo/scene/ClippingNode.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"
#include "kivo/ui/Button.h"

using namespace kivo;

namespace {

constexpr const char* kNumberfont = "fonts/gamefontbig.fnt";
constexpr const char* kClockfont = "fonts/time.fnt";
constexpr const char* kClockredfont = "fonts/timered.fnt";
// The last seconds the clock shows in red, with the big countdown.
constexpr float kRedseconds = 4;
// The coin label never grows wider than this (points), shrunk in steps of 0.05.
constexpr float kCoinlabelwidth = 132;

std::function<void(const SceneGame&)>& endedobserver() {
    static std::function<void(const SceneGame&)> observer;
    return observer;
}

User* user() { return Engine::sharedInstance()->user(); }

RefPtr<Sprite> picture(const std::string& name) {
    RefPtr<Sprite> sprite = Sprite::createWithSpriteFrameName(name);
    return sprite ? sprite : Sprite::create();
}

RefPtr<Label> numberlabel(Node* parent, const Vec2& position, float scale = 1) {
    RefPtr<Label> label = Label::createWithBMFont(kNumberfont, "");
    if (!label) return nullptr;
    label->setAnchorPoint(Vec2(0, 0.5f));
    label->setPosition(position);
    label->setScale(scale);
    parent->addChild(label);
    return label;
}

void settext(Label* label, const std::string& text) {
    if (label) label->setString(text);
}

}  // namespace

// ---- the display's parts ----

struct SceneGame::Display {
    SceneGame* scene = nullptr;
    RefPtr<Label> score, coins, candies, livesfree, livespaid;
    RefPtr<Label> clock, bigcountdown, mycoinlevel;
    std::string clockfont = kClockfont;
    RefPtr<Sprite> notice1, notice2, timeup, lastbonus;
    std::vector<RefPtr<Sprite>> exchangeicons;
    RefPtr<Button> pausebutton;
    Vec2 pausebuttonhome;
    RefPtr<Node> meter;
    RefPtr<Gamepausepopup> pausepopup;
    std::unique_ptr<Tobbguyband> tobbguy;
    std::vector<int> voicedmilestones;
    std::vector<Tinksession::State> states;
    int adtag = 0;
    bool handedover = false;

    ~Display() {
        user()->removeListener(scene);
        Nkosplugin::sharedInstance()->removeListener(scene);
        if (pausepopup) pausepopup->setListener(nullptr);
    }
};

void SceneGame::Displaydeleter::operator()(Display* display) const { delete display; }

// ---- building ----

void SceneGame::builddisplay() {
    _display.reset(new Display());
    Display& d = *_display;
    d.scene = this;
    user()->addListener(this);
    Nkosplugin::sharedInstance()->addListener(this);
    Node* front = _frontlayer;

    d.score = numberlabel(front, Vec2(7, 51));
    front->addChild(picture("game_coin.png"));
    front->getChildren().back()->setPosition(172, 51);
    d.coins = numberlabel(front, Vec2(188, 51));
    front->addChild(picture("game_candy.png"));
    front->getChildren().back()->setPosition(167, 20);
    d.candies = numberlabel(front, Vec2(188, 20));
    front->addChild(picture("game_life.png"));
    front->getChildren().back()->setPosition(25, 20);
    d.livesfree = numberlabel(front, Vec2(54, 20), 0.87f);
    front->addChild(picture("game_life_change.png"));
    front->getChildren().back()->setPosition(89, 20);
    d.livespaid = numberlabel(front, Vec2(113, 20), 0.87f);

    d.notice1 = picture("game_coin_appearance01.png");
    d.notice2 = picture("game_coin_appearance02.png");
    for (auto [notice, y] : {std::pair{d.notice1.get(), 386.0f}, std::pair{d.notice2.get(), 375.0f}}) {
        notice->setAnchorPoint(Vec2(0, 0.5f));
        notice->setPosition(6, y);
        notice->setVisible(false);
        front->addChild(notice);
    }
    d.clock = Label::createWithBMFont(kClockfont, "", TextHAlignment::CENTER);
    if (d.clock) {
        d.clock->setPosition(160, 395);
        d.clock->setVisible(false);
        front->addChild(d.clock);
    }
    d.bigcountdown = Label::createWithBMFont(kClockredfont, "", TextHAlignment::CENTER);
    if (d.bigcountdown) {
        d.bigcountdown->setScale(4);
        d.bigcountdown->setOpacity(127);
        d.bigcountdown->setVisible(false);
        front->addChild(d.bigcountdown);
        Nkkivohelper::centerinparent(d.bigcountdown);
    }

    for (Vec2 at : {Vec2(303, 381), Vec2(277, 381), Vec2(303, 356), Vec2(277, 356)}) {
        RefPtr<Sprite> icon = picture("game_exchange.png");
        icon->setPosition(at);
        front->addChild(icon);
        d.exchangeicons.push_back(icon);
    }
    if (_session.isTournament()) {
        RefPtr<Sprite> strip = picture("game_tournament.png");
        strip->setPosition(195, 447);
        front->addChild(strip);
    } else {
        std::vector<int> items = _session.getallitems();
        for (size_t k = 0; k < items.size(); ++k) {
            RefPtr<Sprite> item = picture("game_item_" + Nkkivohelper::to_string(items[k]) + ".png");
            item->setPosition(136 + 29 * static_cast<float>(k), 447);
            front->addChild(item);
        }
    }

    // The my-coin panel with its meter, clipped to the panel's shape.
    RefPtr<Sprite> panel = picture("game_mycoin_back01.png");
    panel->setPosition(62, 452);
    front->addChild(panel);
    RefPtr<Sprite> shape = picture("game_mycoin_back01.png");
    shape->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    RefPtr<ClippingNode> clip = ClippingNode::create(shape);
    clip->setAlphaThreshold(0.9f);
    RefPtr<LayerGradient> bar = LayerGradient::create(Color4B(255, 0, 133, 255), Color4B(251, 69, 216, 255));
    bar->setContentSize(Size(82, 31));
    // The meter fills from its left end: it scales about its bottom-left corner.
    bar->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    bar->setPosition(panel->getContentSize().width - 82, 3);
    clip->addChild(bar);
    panel->addChild(clip);
    d.meter = bar;
    RefPtr<Sprite> panelfront = picture("game_mycoin_back02.png");
    panelfront->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    panel->addChild(panelfront);
    if (RefPtr<Sprite> coin = Sprite::create(Mycoin::mycoinstandalonenameforindex(user()->mycoin(), false))) {
        if (coin->getContentSize().width > 0) coin->setScale(38 / coin->getContentSize().width);
        coin->setPosition(23, 23);
        panel->addChild(coin);
    }
    front->addChild(picture("game_mycoin_level.png"));
    front->getChildren().back()->setPosition(70, 445);
    d.mycoinlevel = numberlabel(front, Vec2(92, 448), 0.87f);
    settext(d.mycoinlevel, Nkkivohelper::to_string(user()->levelForMycoin(user()->mycoin())));

    d.pausebutton = Shrinkbutton::createShrinkbutton("game_game_back_off.png");
    d.pausebuttonhome = Vec2(294, 451);
    d.pausebutton->setPosition(d.pausebuttonhome);
    d.pausebutton->setVisible(false);
    d.pausebutton->setName("pause");
    d.pausebutton->addClickEventListener([this](Ref*) {
        Nksound::cancel();
        toggletinkpause();
    });
    front->addChild(d.pausebutton);

    d.timeup = picture("game_time_up.png");
    d.lastbonus = picture("game_last_bonus.png");
    for (Sprite* sprite : {d.timeup.get(), d.lastbonus.get()}) {
        sprite->setVisible(false);
        front->addChild(sprite);
        Nkkivohelper::centerinparent(sprite);
    }

    d.tobbguy = std::make_unique<Tobbguyband>(front, isTallScreen(), [this] { refreshtobbguyaction(); });

    d.pausepopup = Gamepausepopup::create(canvas()->getContentSize());
    if (d.pausepopup) {
        d.pausepopup->setVisible(false);
        d.pausepopup->setListener(this);
        // Over the whole display, under the scene's alert (which asks about the title).
        canvas()->addChild(d.pausepopup, 50);
    }

    refreshscore();
    refreshcoins();
    refreshcandies();
    refreshlives();
    refreshreverseconversionicons();
    refreshmycoinmeter(false);
    refreshvolumeforpausedstate(false);
}

// ---- state reactions ----

void SceneGame::refreshdisplayforstate(Tinksession::State state) {
    if (!_display) return;
    Display& d = *_display;
    if (d.states.empty() || d.states.back() != state) d.states.push_back(state);
    switch (state) {
        case Tinksession::State_beforestart: d.pausebutton->setVisible(false); break;
        case Tinksession::State_preparationstostart:
            refreshcountdownafterstart();
            if (d.clock) d.clock->setVisible(true);
            break;
        case Tinksession::State_started: {
            refreshcountdownafterstart();
            Size parent = d.pausebutton->getParent()->getContentSize();
            d.pausebutton->stopAllActions();
            d.pausebutton->setPosition(parent.width + d.pausebutton->getContentSize().width, d.pausebuttonhome.y);
            d.pausebutton->setVisible(true);
            d.pausebutton->runAction(MoveTo::create(0.125f, d.pausebuttonhome));
            break;
        }
        case Tinksession::State_timesup:
            refreshcountdownafterstart();
            d.timeup->setVisible(true);
            extrascorethroughskillended();
            dotobbguyaction(Tobbguyaction_leave);
            break;
        case Tinksession::State_askingforextendedtime:
            d.timeup->setVisible(false);
            playprecachedsound("encho.ogg");
            askforextendedtime();
            break;
        case Tinksession::State_countdowntoextendedtime:
            refreshcountdownafterstart();
            dotobbguyaction(Tobbguyaction_enter);
            break;
        case Tinksession::State_extendedtime:
            refreshcountdownafterstart();
            d.timeup->setVisible(false);
            break;
        case Tinksession::State_endedextendedtime:
            for (const RefPtr<Node>& child : _stagenode->getChildren()) {
                if (auto* mycoin = dynamic_cast<Mycoin*>(child.get())) mycoin->stopGlow();
            }
            refreshcountdownafterstart();
            d.timeup->setVisible(true);
            extrascorethroughskillended();
            dotobbguyaction(Tobbguyaction_leave);
            break;
        case Tinksession::State_afterextendedtime:
            d.timeup->setVisible(false);
            for (const RefPtr<Node>& child : _stagenode->getChildren()) {
                if (auto* mycoin = dynamic_cast<Mycoin*>(child.get())) mycoin->stopGlow();
            }
            refreshcountdownafterstart();
            dotobbguyaction(Tobbguyaction_leave);
            _session.noteafterextendedtimeFinished();
            break;
        case Tinksession::State_lastbonus: _lastbonus->startlastbonus(); break;
        case Tinksession::State_ended: handovertoresult(); break;
    }
}

const std::vector<Tinksession::State>& SceneGame::statesentered() const {
    static const std::vector<Tinksession::State> none;
    return _display ? _display->states : none;
}

void SceneGame::setendedobserver(std::function<void(const SceneGame&)> observer) {
    endedobserver() = std::move(observer);
}

// ---- clock and labels ----

void SceneGame::refreshcountdownafterstart() {
    if (!_display || !_display->clock) return;
    Display& d = *_display;
    float t = _session.state() == Tinksession::State_endedextendedtime ? 0 : _session.currentremainingsecondsvisual();
    t = std::max(t, 0.0f);
    const char* font = t > kRedseconds ? kClockfont : kClockredfont;
    if (d.clockfont != font && d.clock->setBMFontFilePath(font)) d.clockfont = font;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(t));
    d.clock->setString(text);
    if (!d.bigcountdown) return;
    if (t > kRedseconds) {
        d.bigcountdown->setVisible(false);
        return;
    }
    int whole = static_cast<int>(t);
    std::string shown = Nkkivohelper::to_string(whole);
    d.bigcountdown->setVisible(whole != 0);
    if (d.bigcountdown->getString() == shown) return;
    d.bigcountdown->setString(shown);
    if (whole >= 1 && whole <= 3) playprecachedsound("count" + shown + ".ogg");
}

void SceneGame::refreshscore() {
    if (!_display) return;
    Display& d = *_display;
    int score = _session.score();
    for (const auto& [milestone, sound] : Chainrules::scoremilestones()) {
        if (milestone > score) break;
        if (std::find(d.voicedmilestones.begin(), d.voicedmilestones.end(), milestone) != d.voicedmilestones.end()) {
            continue;
        }
        // One voice per refresh: a higher milestone passed at once speaks on a later change.
        playprecachedsound(sound);
        d.voicedmilestones.push_back(milestone);
        break;
    }
    settext(d.score, "¥" + Nkkivohelper::commafy(score));
}

void SceneGame::refreshcoins() {
    if (!_display || !_display->coins) return;
    _display->coins->setString(Nkkivohelper::commafy(user()->getProperty(Userproperty::coins)));
    Nkkivohelper::shrinklabelfromfullsizeuntilitfitsmaxwidth(_display->coins, kCoinlabelwidth, 0.05f);
}

void SceneGame::refreshcandies() {
    if (_display) settext(_display->candies, Nkkivohelper::commafy(user()->getProperty(Userproperty::candies)));
}

void SceneGame::refreshlives() {
    if (!_display) return;
    settext(_display->livesfree, Nkkivohelper::to_string(user()->getProperty(Userproperty::livesfree)));
    settext(_display->livespaid, Nkkivohelper::to_string(user()->getProperty(Userproperty::livespaid)));
}

void SceneGame::userPropertyUpdated(Userproperty property) {
    switch (property) {
        case Userproperty::coins: refreshcoins(); break;
        case Userproperty::candies: refreshcandies(); break;
        case Userproperty::livesfree:
        case Userproperty::livespaid: refreshlives(); break;
        default: break;
    }
}

void SceneGame::sessionPropertyUpdated(Sessionproperty property) {
    if (property == Sessionproperty_reverseconversionsremaining) refreshreverseconversionicons();
}

void SceneGame::refreshreverseconversionicons() {
    if (!_display) return;
    int remaining = _session.reverseconversionsremaining();
    for (size_t i = 0; i < _display->exchangeicons.size(); ++i) {
        _display->exchangeicons[i]->setVisible(static_cast<int>(i) < remaining);
    }
}

void SceneGame::refreshmycoinmeter(bool animated) {
    if (!_display) return;
    float share = std::clamp(static_cast<float>(mycoinmeter()) / Chainrules::mycoinmeterfull, 0.0f, 1.0f);
    Node* meter = _display->meter;
    meter->stopAllActions();
    if (!animated) {
        meter->setScaleX(share);
        meter->setVisible(share > 0);
        return;
    }
    meter->setVisible(true);
    meter->runAction(Sequence::create(ScaleTo::create(0.5f, share, 1),
                                      CallFunc::create([meter, share] { meter->setVisible(share > 0); })));
}

void SceneGame::refreshcollectorcoinnotice() {
    if (!_display) return;
    bool any = false, fresh = false;
    Rect basket = _basket->getBoundingBox();
    for (const RefPtr<Node>& child : _stagenode->getChildren()) {
        if (child->getTag() != Stagetype_collectcoin) continue;
        auto* coin = dynamic_cast<Streakcoin*>(child.get());
        if (!coin || coin->abouttodisappear()) continue;
        // The stage node and the basket share the back layer's geometry once placed in it.
        Rect box = child->getBoundingBox();
        Vec2 origin = _backlayer->convertToNodeSpace(_stagenode->convertToWorldSpace(box.origin));
        if (!basket.intersectsRect(Rect(origin.x, origin.y, box.size.width, box.size.height))) continue;
        any = true;
        fresh = fresh || !_session.iscollectcoincollectedeverorinsession(coin->index());
    }
    _display->notice1->setVisible(any);
    _display->notice2->setVisible(fresh);
}

// ---- extended time ----

void SceneGame::askforextendedtime() {
    std::string candies = User::textforproperty(Userproperty::candies, true);
    alertWithTitleAndMessageAndConfirmlambda(
        "延長戦",
        Nkkivohelper::to_string(Tinksession::priceofextendedtime()) + candies + "で" +
            Nkkivohelper::to_string(static_cast<int>(Tinksession::defaultmaxtimeofextendedtime())) +
            "秒間の延長戦に突入することができます。延長戦に突入しますか？",
        "はい", "いいえ", [this](bool yes) {
            if (yes) {
                trytogowithextendedtime();
                return;
            }
            runAction(Sequence::create(DelayTime::create(0.2f),
                                       CallFunc::create([this] { _session.answerenterextendedtime(false); })));
        });
}

void SceneGame::trytogowithextendedtime() {
    if (_session.state() != Tinksession::State_askingforextendedtime) return;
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
                                                     opencandypurchase([this] { trytogowithextendedtime(); });
                                                 } else {
                                                     askforextendedtime();
                                                 }
                                             });
}

// ---- pause and the way to the title ----

void SceneGame::pausewantstogototitle() {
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

void SceneGame::refreshdisplayforpause(bool paused) {
    if (!_display) return;
    refreshvolumeforpausedstate(paused);
    if (!_display->pausepopup) return;
    if (paused) _display->pausepopup->refreshdetails();
    _display->pausepopup->setVisible(paused);
}

// ---- mascot ----

void SceneGame::dotobbguyaction(Tobbguyaction action) {
    if (_display) _display->tobbguy->dotobbguyaction(action);
}

void SceneGame::refreshtobbguyaction() {
    if (!_display) return;
    int fivehundreds = 0;
    for (const RefPtr<Node>& child : _stagenode->getChildren()) {
        auto* coin = dynamic_cast<Streakcoin*>(child.get());
        if (coin && child->getTag() == Stagetype_tinkcoin && !coin->abouttodisappear() && coin->value() == 500) {
            ++fivehundreds;
        }
    }
    _display->tobbguy->refreshtobbguyaction(_session.state() == Tinksession::State_endedextendedtime,
                                            _session.currentremainingsecondsvisual(), fivehundreds);
}

Tobbguyband* SceneGame::tobbguy() const { return _display ? _display->tobbguy.get() : nullptr; }

// ---- advert ----

void SceneGame::requestendofgamead() {
    if (!_display) return;
    Nkvariable wanted = readpromotionvariable("endofgamead");
    if (!wanted.hastext() || Nkkivohelper::stoi(wanted.text) != 1) return;
    _display->adtag = Nkosplugin::sharedInstance()->getimobilenative(Appconfig::shared().imobilespotid);
}

void SceneGame::adnativeresult(const Adnativeresult& result) {
    if (_display && result.tag != 0 && result.tag == _display->adtag) _session.noteadnativeresult(result);
}

// ---- hand-over ----

void SceneGame::handovertoresult() {
    Display& d = *_display;
    // State_ended is entered once per play; the guard keeps a second result scene impossible
    // even if the display were asked again.
    if (d.handedover) return;
    d.handedover = true;
    if (endedobserver()) endedobserver()(*this);
    transitiontoresultofgame(_session.getResult());
}

// ---- reading the display ----

Label* SceneGame::clocklabel() const { return _display ? _display->clock.get() : nullptr; }
Label* SceneGame::bigcountdownlabel() const { return _display ? _display->bigcountdown.get() : nullptr; }
Label* SceneGame::scorelabel() const { return _display ? _display->score.get() : nullptr; }
Sprite* SceneGame::timeuppicture() const { return _display ? _display->timeup.get() : nullptr; }
Sprite* SceneGame::lastbonuspicture() const { return _display ? _display->lastbonus.get() : nullptr; }
Button* SceneGame::pausebutton() const { return _display ? _display->pausebutton.get() : nullptr; }
Gamepausepopup* SceneGame::pausepopup() const { return _display ? _display->pausepopup.get() : nullptr; }

// Stagedisplay: the stage's heads-up display. Apart from the scene because it only shows: the
// figures, the clock and its countdowns, the milestones' voices, the collector notice, the
// my-coin meter, the pause button and popup, and the mascot.
//
// Sections: building · what each state shows · the start countdown · clock and labels ·
// the pause popup's buttons · mascot.
#include "game/stage/Stagedisplay.h"

#include <algorithm>
#include <cstdio>

#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/stage/Chainrules.h"
#include "game/stage/Mycoin.h"
#include "game/stage/SceneGame.h"
#include "game/stage/Streakcoin.h"
#include "game/util/Nkkivohelper.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/scene/ClippingNode.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Layer.h"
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

User* user() { return Engine::sharedInstance()->user(); }

// A missing frame gives an empty sprite instead of null, which is why the building code uses the
// result without a test. The stage then runs on with a blank spot.
RefPtr<Sprite> picture(const std::string& name) {
    RefPtr<Sprite> sprite = Sprite::createWithSpriteFrameName(name);
    return sprite ? sprite : Sprite::create();
}

// Null when the font can't be loaded, so a caller has to test the label or write to it through
// settext. The anchor at the left middle keeps the first digit in place while the number grows to
// the right.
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

// ---- building ----

Stagedisplay::Stagedisplay(SceneGame& stage, const Layers& layers)
    : _stage(stage), _layers(layers), _clockfont(kClockfont) {}

// The user is left alone if builddisplay never registered this object. The popup is a child of the
// stage's canvas and can outlive the display, so it must lose its pointer to it here.
Stagedisplay::~Stagedisplay() {
    if (_listening) user()->removeListener(this);
    if (_pausepopup) _pausepopup->setListener(nullptr);
}

// Call this once, before the other methods: they use the nodes made here, many without a null
// test. Nodes that share a layer are added from back to front, so moving a block also changes what
// covers what.
void Stagedisplay::builddisplay() {
    user()->addListener(this);
    _listening = true;
    Node* front = _layers.frontlayer;

    _score = numberlabel(front, Vec2(7, 51));
    front->addChild(picture("game_coin.png"));
    // back() is the picture added on the line before. Another addChild between the two lines would
    // move the wrong node; the same holds for the pairs below.
    front->getChildren().back()->setPosition(172, 51);
    _coins = numberlabel(front, Vec2(188, 51));
    front->addChild(picture("game_candy.png"));
    front->getChildren().back()->setPosition(167, 20);
    _candies = numberlabel(front, Vec2(188, 20));
    front->addChild(picture("game_life.png"));
    front->getChildren().back()->setPosition(25, 20);
    _livesfree = numberlabel(front, Vec2(54, 20), 0.87f);
    front->addChild(picture("game_life_change.png"));
    front->getChildren().back()->setPosition(89, 20);
    _livespaid = numberlabel(front, Vec2(113, 20), 0.87f);

    _notice1 = picture("game_coin_appearance01.png");
    _notice2 = picture("game_coin_appearance02.png");
    // Both notices start hidden; refreshcollectorcoinnotice switches each one by itself.
    for (auto [notice, y] : {std::pair{_notice1.get(), 386.0f}, std::pair{_notice2.get(), 375.0f}}) {
        notice->setAnchorPoint(Vec2(0, 0.5f));
        notice->setPosition(6, y);
        notice->setVisible(false);
        front->addChild(notice);
    }
    _clock = Label::createWithBMFont(kClockfont, "", TextHAlignment::CENTER);
    if (_clock) {
        _clock->setPosition(160, 395);
        _clock->setVisible(false);
        front->addChild(_clock);
    }
    _bigcountdown = Label::createWithBMFont(kClockredfont, "", TextHAlignment::CENTER);
    if (_bigcountdown) {
        _bigcountdown->setScale(4);
        _bigcountdown->setOpacity(127);
        _bigcountdown->setVisible(false);
        front->addChild(_bigcountdown);
        // Centring needs the parent's size, so it comes after addChild.
        Nkkivohelper::centerinparent(_bigcountdown);
    }

    // The order matters: refreshreverseconversionicons shows the first ones in this list. With two
    // conversions left, the pair at y 381 stays and the pair at y 356 goes.
    for (Vec2 at : {Vec2(303, 381), Vec2(277, 381), Vec2(303, 356), Vec2(277, 356)}) {
        RefPtr<Sprite> icon = picture("game_exchange.png");
        icon->setPosition(at);
        front->addChild(icon);
        _exchangeicons.push_back(icon);
    }
    // The tournament strip takes the place of the item row, so a tournament shows no items here.
    if (_stage.session().isTournament()) {
        RefPtr<Sprite> strip = picture("game_tournament.png");
        strip->setPosition(195, 447);
        front->addChild(strip);
    } else {
        std::vector<int> items = _stage.session().getallitems();
        for (size_t k = 0; k < items.size(); ++k) {
            RefPtr<Sprite> item = picture("game_item_" + Nkkivohelper::to_string(items[k]) + ".png");
            // Items stand 29 points apart from x 136: the third one is at 136 + 2 * 29 = 194.
            item->setPosition(136 + 29 * static_cast<float>(k), 447);
            front->addChild(item);
        }
    }

    // The my-coin panel with its meter, clipped to the panel's shape.
    RefPtr<Sprite> panel = picture("game_mycoin_back01.png");
    panel->setPosition(62, 452);
    front->addChild(panel);
    // A second sprite of the same picture serves as the stencil, since the visible panel is
    // already a child of the front layer. The high alpha threshold cuts the bar off at the soft
    // edges of the shape.
    RefPtr<Sprite> shape = picture("game_mycoin_back01.png");
    shape->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    RefPtr<ClippingNode> clip = ClippingNode::create(shape);
    clip->setAlphaThreshold(0.9f);
    RefPtr<LayerGradient> bar = LayerGradient::create(Color4B(255, 0, 133, 255), Color4B(251, 69, 216, 255));
    bar->setContentSize(Size(82, 31));
    // The meter fills from its left end: it scales about its bottom-left corner.
    bar->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // The bar is 82 wide, so at full scale its right end meets the panel's right edge.
    bar->setPosition(panel->getContentSize().width - 82, 3);
    clip->addChild(bar);
    panel->addChild(clip);
    _meter = bar;
    RefPtr<Sprite> panelfront = picture("game_mycoin_back02.png");
    panelfront->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    panel->addChild(panelfront);
    if (RefPtr<Sprite> coin = Sprite::create(Mycoin::mycoinstandalonenameforindex(user()->mycoin(), false))) {
        // Brings the picture to 38 points wide whatever its own size; the test avoids a division
        // by zero for an empty picture.
        if (coin->getContentSize().width > 0) coin->setScale(38 / coin->getContentSize().width);
        coin->setPosition(23, 23);
        panel->addChild(coin);
    }
    front->addChild(picture("game_mycoin_level.png"));
    front->getChildren().back()->setPosition(70, 445);
    _mycoinlevel = numberlabel(front, Vec2(92, 448), 0.87f);
    settext(_mycoinlevel, Nkkivohelper::to_string(user()->levelForMycoin(user()->mycoin())));

    _pausebutton = Shrinkbutton::createShrinkbutton("game_game_back_off.png");
    // Kept as a member because slideinpausebutton moves the button off the screen and needs the
    // place to bring it back to.
    _pausebuttonhome = Vec2(294, 451);
    _pausebutton->setPosition(_pausebuttonhome);
    _pausebutton->setVisible(false);
    _pausebutton->setName("pause");
    _pausebutton->addClickEventListener([this](Ref*) {
        Nksound::cancel();
        _stage.toggletinkpause();
    });
    front->addChild(_pausebutton);

    _timeup = picture("game_time_up.png");
    _lastbonus = picture("game_last_bonus.png");
    for (Sprite* sprite : {_timeup.get(), _lastbonus.get()}) {
        sprite->setVisible(false);
        front->addChild(sprite);
        Nkkivohelper::centerinparent(sprite);
    }

    // The mascot band gets a callback instead of the stage: when it calls, refreshtobbguyaction
    // gathers the current state and hands it over.
    _tobbguy = std::make_unique<Tobbguyband>(front, SceneGame::isTallScreen(), [this] { refreshtobbguyaction(); });

    _pausepopup = Gamepausepopup::create(_stage.canvas()->getContentSize());
    if (_pausepopup) {
        _pausepopup->setVisible(false);
        _pausepopup->setListener(this);
        // Over the whole display, under the scene's alert (which asks about the title).
        _stage.canvas()->addChild(_pausepopup, 50);
    }

    // The first fill, once all labels and icons exist. Later the coins, candies and lives follow
    // userPropertyUpdated, while the score, the icons and the meter change when their own refresh
    // is called. The meter is set without animation so that it doesn't grow from nothing at the
    // start.
    refreshscore();
    refreshcoins();
    refreshcandies();
    refreshlives();
    refreshreverseconversionicons();
    refreshmycoinmeter(false);
    Gamepausepopup::refreshvolumeforpausedstate(false);

    // The start countdown's two pictures, over the figures.
    _startpicture1 = Sprite::createWithSpriteFrameName("game_game_start01.png");
    _startpicture2 = Sprite::createWithSpriteFrameName("game_game_start02.png");
    // The loop goes over pointers to the members, so the empty sprite that replaces a missing
    // picture lands in the member itself. doyoidonandthen relies on both being non-null.
    for (RefPtr<Sprite>* start : {&_startpicture1, &_startpicture2}) {
        if (!*start) *start = Sprite::create();
        (*start)->setVisible(false);
        front->addChild(*start);
    }
}

// ---- what each state shows ----

void Stagedisplay::hidepausebutton() { _pausebutton->setVisible(false); }

// Starts a full button width beyond the parent's right edge, at the home height, and slides in
// within 0.125 s. Stopping older actions first keeps an unfinished slide from pulling at the same
// position.
void Stagedisplay::slideinpausebutton() {
    Size parent = _pausebutton->getParent()->getContentSize();
    _pausebutton->stopAllActions();
    _pausebutton->setPosition(parent.width + _pausebutton->getContentSize().width, _pausebuttonhome.y);
    _pausebutton->setVisible(true);
    _pausebutton->runAction(MoveTo::create(0.125f, _pausebuttonhome));
}

// The clock stays hidden from building until this call; refreshcountdownafterstart changes its
// text and font but not its visibility. The big countdown, in contrast, is shown and hidden by
// that refresh.
void Stagedisplay::showclock() {
    if (_clock) _clock->setVisible(true);
}

void Stagedisplay::showtimeup(bool on) { _timeup->setVisible(on); }

// ---- the start countdown ----

void Stagedisplay::doyoidonandthen(std::function<void()> then) {
    // The times add up: the first picture moves for 0.5 s and rests 0.45 s, the second pops up in
    // 0.25 s and stays 0.5 s, then both fade in 0.125 s. `then` runs after about 1.83 s. It is
    // called without a test, so it must not be empty.
    float width = _startpicture1->getParent()->getContentSize().width;
    // Half the picture's width beyond the right edge, so it starts just out of view.
    float x0 = width + _startpicture1->getContentSize().width / 2;
    _startpicture1->stopAllActions();
    // An earlier run ended with a fade to 0, so the opacity has to be restored before the picture
    // is shown again.
    _startpicture1->setOpacity(255);
    _startpicture1->setPosition(x0, 320);
    _startpicture1->setVisible(true);
    _stage.playprecachedsound("yohi.ogg");
    // The points follow x0, so the path fits any layer width. With a layer of 320 and a picture of
    // 200, x0 is 420 and the x values are 276.9, 245.1 and 102.
    BezierConfig curve{Vec2(102 + 0.55f * (x0 - 102), 320), Vec2(102 + 0.45f * (x0 - 102), 320), Vec2(102, 300)};
    _startpicture1->runAction(Sequence::create(
        EaseOut::create(BezierTo::create(0.5f, curve), 2), DelayTime::create(0.45f), CallFunc::create([this, then] {
            _startpicture2->stopAllActions();
            _startpicture2->setOpacity(255);
            _startpicture2->setPosition(194, 247);
            _startpicture2->setScale(0);
            _startpicture2->setVisible(true);
            _stage.playprecachedsound("don.ogg");
            // This sequence on the second picture also carries `then`: stopping the picture's
            // actions before the end would drop the call. The first picture's fade is started as
            // an action of its own, so that both fade side by side instead of one after the other.
            _startpicture2->runAction(
                Sequence::create(EaseElasticOut::create(ScaleTo::create(0.25f, 1), 2), DelayTime::create(0.5f),
                                 CallFunc::create([this] { _startpicture1->runAction(FadeOut::create(0.125f)); }),
                                 FadeOut::create(0.125f), CallFunc::create([then] { then(); })));
        })));
}

// ---- clock and labels ----

void Stagedisplay::refreshcountdownafterstart() {
    if (!_clock) return;
    // Once the extended time has ended the clock reads 0.00, whatever the session still reports as
    // remaining.
    float t = _stage.session().state() == Tinksession::State::State_endedextendedtime
                  ? 0
                  : _stage.session().currentremainingsecondsvisual();
    t = std::max(t, 0.0f);
    const char* font = t > kRedseconds ? kClockfont : kClockredfont;
    // The font is set just when it has to change, not on each refresh. _clockfont is updated only
    // if the change worked, so a failed one is tried again at the next call.
    if (_clockfont != font && _clock->setBMFontFilePath(font)) _clockfont = font;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(t));
    _clock->setString(text);
    if (!_bigcountdown) return;
    if (t > kRedseconds) {
        _bigcountdown->setVisible(false);
        return;
    }
    // The fraction is cut off: 3.99 shows 3, and 0.99 gives 0, which hides the big number. Exactly
    // 4.0 shows a 4, which has no voice.
    int whole = static_cast<int>(t);
    std::string shown = Nkkivohelper::to_string(whole);
    _bigcountdown->setVisible(whole != 0);
    // This method runs again and again within one second; the unchanged text ends it here, so each
    // number is voiced once. The text also survives hiding: if the time goes from 3.2 up to 4.2
    // and back to 3.9, the 3 shows again without a second voice.
    if (_bigcountdown->getString() == shown) return;
    _bigcountdown->setString(shown);
    if (whole >= 1 && whole <= 3) _stage.playprecachedsound("count" + shown + ".ogg");
}

void Stagedisplay::refreshscore() {
    int score = _stage.session().score();
    for (const auto& [milestone, sound] : Chainrules::scoremilestones()) {
        // Leaving the loop here needs the milestones in ascending order. The loop thus finds the
        // lowest one reached that has not been voiced.
        if (milestone > score) break;
        if (std::find(_voicedmilestones.begin(), _voicedmilestones.end(), milestone) != _voicedmilestones.end()) {
            continue;
        }
        // One voice per refresh: a higher milestone passed at once speaks on a later change.
        _stage.playprecachedsound(sound);
        _voicedmilestones.push_back(milestone);
        break;
    }
    settext(_score, "¥" + Nkkivohelper::commafy(score));
}

void Stagedisplay::refreshcoins() {
    if (!_coins) return;
    _coins->setString(Nkkivohelper::commafy(user()->getProperty(Userproperty::coins)));
    // Must follow setString, since the width depends on the new text.
    Nkkivohelper::shrinklabelfromfullsizeuntilitfitsmaxwidth(_coins, kCoinlabelwidth, 0.05f);
}

void Stagedisplay::refreshcandies() {
    settext(_candies, Nkkivohelper::commafy(user()->getProperty(Userproperty::candies)));
}

void Stagedisplay::refreshlives() {
    settext(_livesfree, Nkkivohelper::to_string(user()->getProperty(Userproperty::livesfree)));
    settext(_livespaid, Nkkivohelper::to_string(user()->getProperty(Userproperty::livespaid)));
}

// Called by the user object since builddisplay registered this display as a listener. Either kind
// of life refreshes both life labels; properties not shown here are ignored.
void Stagedisplay::userPropertyUpdated(Userproperty property) {
    switch (property) {
        case Userproperty::coins: refreshcoins(); break;
        case Userproperty::candies: refreshcandies(); break;
        case Userproperty::livesfree:
        case Userproperty::livespaid: refreshlives(); break;
        default: break;
    }
}

void Stagedisplay::refreshreverseconversionicons() {
    int remaining = _stage.session().reverseconversionsremaining();
    for (size_t i = 0; i < _exchangeicons.size(); ++i) {
        // Comparing as int matters: a negative count hides all icons, where an unsigned comparison
        // would show them. A count above four simply shows all four.
        _exchangeicons[i]->setVisible(static_cast<int>(i) < remaining);
    }
}

void Stagedisplay::refreshmycoinmeter(bool animated) {
    // The cast keeps the division from dropping the fraction, and the clamp keeps an overfull
    // meter inside the panel.
    float share = std::clamp(static_cast<float>(_stage.mycoinmeter()) / Chainrules::mycoinmeterfull, 0.0f, 1.0f);
    Node* meter = _meter;
    // A running animation would go on writing the scale and could hide the bar by its old share at
    // the end.
    meter->stopAllActions();
    if (!animated) {
        meter->setScaleX(share);
        meter->setVisible(share > 0);
        return;
    }
    // The bar is made visible before it moves and is hidden at the end if the share is 0, so that
    // emptying it can be seen. The callback may hold a plain pointer because the action runs on
    // the meter itself.
    meter->setVisible(true);
    meter->runAction(Sequence::create(ScaleTo::create(0.5f, share, 1),
                                      CallFunc::create([meter, share] { meter->setVisible(share > 0); })));
}

// Looks at the whole stage anew at each call and keeps nothing between calls. The first notice
// means that a collector coin touches the basket, the second that at least one such coin has not
// been collected before, in this session or earlier.
void Stagedisplay::refreshcollectorcoinnotice() {
    bool any = false, fresh = false;
    Rect basket = _layers.basket->getBoundingBox();
    for (const RefPtr<Node>& child : _stage.stagenode()->getChildren()) {
        if (child->getTag() != SceneGame::Stagetype::Stagetype_collectcoin) continue;
        auto* coin = dynamic_cast<Streakcoin*>(child.get());
        // A coin on its way out no longer counts, so the notice goes before the coin is removed.
        if (!coin || coin->abouttodisappear()) continue;
        // The stage node and the basket share the back layer's geometry once placed in it.
        Rect box = child->getBoundingBox();
        // The coin's box is in the stage node's space and the basket's in the back layer's, so the
        // corner goes through world space. The size is taken over as it is, which holds while the
        // two spaces have the same scale and no rotation between them.
        Vec2 origin = _layers.backlayer->convertToNodeSpace(_stage.stagenode()->convertToWorldSpace(box.origin));
        if (!basket.intersectsRect(Rect(origin.x, origin.y, box.size.width, box.size.height))) continue;
        any = true;
        // Once true, it stays true for the remaining coins, whatever their index.
        fresh = fresh || !_stage.session().iscollectcoincollectedeverorinsession(coin->index());
    }
    _notice1->setVisible(any);
    _notice2->setVisible(fresh);
}

// ---- the pause popup's buttons ----

void Stagedisplay::closinggamepausepopup() { _stage.settinkpause(false); }

// The alert and the way to the title are the play's flow, the scene's.
void Stagedisplay::pausewantstogototitle() { _stage.pausewantstogototitle(); }

// Showing and hiding the popup happens here; closinggamepausepopup just ends the pause on the
// stage. The volume is refreshed even without a popup, and the details are brought up to date
// before the popup appears.
void Stagedisplay::refreshdisplayforpause(bool paused) {
    Gamepausepopup::refreshvolumeforpausedstate(paused);
    if (!_pausepopup) return;
    if (paused) _pausepopup->refreshdetails();
    _pausepopup->setVisible(paused);
}

// ---- mascot ----

void Stagedisplay::dotobbguyaction(Tobbguyaction action) { _tobbguy->dotobbguyaction(action); }

void Stagedisplay::refreshtobbguyaction() {
    int fivehundreds = 0;
    for (const RefPtr<Node>& child : _stage.stagenode()->getChildren()) {
        auto* coin = dynamic_cast<Streakcoin*>(child.get());
        // Ordinary coins of 500 count while they are staying; other node types and coins about to
        // disappear do not.
        if (coin && child->getTag() == SceneGame::Stagetype::Stagetype_tinkcoin && !coin->abouttodisappear() &&
            coin->value() == 500) {
            ++fivehundreds;
        }
    }
    // The remaining seconds are passed on unclamped, unlike on the clock; the first argument tells
    // the band that the extended time is over.
    _tobbguy->refreshtobbguyaction(_stage.session().state() == Tinksession::State::State_endedextendedtime,
                                   _stage.session().currentremainingsecondsvisual(), fivehundreds);
}

/*
 * Builds the title screen, plays its opening and then leads the player through a chain of notices.
 * init creates the nodes at their final places and hides them when an intro is wanted. Once the
 * transition has finished, both the animated and the plain path end in openinganimationsended,
 * which starts the music and the walker, lifts the flags that hold back the news and video
 * buttons, and begins the notices. Each notice starts the next one when it is answered or has
 * nothing to say. The scene listens to the user, the engine and the platform from init until it
 * starts to leave, with _listening recording whether it still has to unregister.
 */
#include "game/scenes/SceneTitle.h"

#include <algorithm>
#include <cmath>

#include "game/collection/SceneGacha.h"
#include "game/collection/SceneStats.h"
#include "game/collection/SceneZukancollector.h"
#include "game/collection/SceneZukanmycoin.h"
#include "game/profile/Nkourtime.h"
#include "game/scenes/SceneLoadinggame.h"
#include "game/scenes/ScenePrepare.h"
#include "game/scenes/SceneStaff.h"
#include "game/util/Appconfig.h"
#include "game/util/Nkkivohelper.h"
#include "game/util/Nkrandom.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

namespace {

User* user() { return Engine::sharedInstance()->user(); }
Nkosplugin* platform() { return Nkosplugin::sharedInstance(); }

const char* kNumberfont = "fonts/gamefontbig.fnt";
// The walker's pace, points per second.
constexpr float kCharacterwalkspeed = 25;

// Scale 0.9 and back, `step` seconds each way, for ever.
void pulse(Node* node, float step, float low = 0.9f) {
    node->runAction(RepeatForever::create(Sequence::create(ScaleTo::create(step, low), ScaleTo::create(step, 1.0f))));
}

// A frame that cannot be found gives an empty sprite instead of null, so callers can position it,
// animate it or put it in _reveal without a check.
RefPtr<Sprite> placesprite(Node* parent, const std::string& frame, const Vec2& position) {
    RefPtr<Sprite> sprite = Sprite::createWithSpriteFrameName(frame);
    if (!sprite) sprite = Sprite::create();
    sprite->setPosition(position);
    parent->addChild(sprite);
    return sprite;
}

// The label starts without text; the caller or refreshproperties fills it in later.
RefPtr<Label> placenumber(Node* parent, const Vec2& position, float scale) {
    RefPtr<Label> label = Label::createWithBMFont(kNumberfont, "");
    label->setScale(scale);
    label->setPosition(position);
    parent->addChild(label);
    return label;
}

}  // namespace

RefPtr<Scene> SceneTitle::createScene(bool fromgame, bool withintro) {
    RefPtr<SceneTitle> layer(new SceneTitle(fromgame, withintro));
    layer->init();
    return scenewithlayer(layer, "SceneTitle");
}

SceneTitle::~SceneTitle() {
    // A scene dropped without ever leaving (tests, a failed start) must not stay a listener.
    if (_listening) {
        user()->removeListener(this);
        Engine::sharedInstance()->removeListener(this);
        platform()->removeListener(this);
    }
}

bool SceneTitle::init() {
    std::vector<Masteradtype> adtypes{Masteradtype::banner};
    if (isTallScreen()) adtypes.insert(adtypes.end(), {Masteradtype::topspace, Masteradtype::bottomspace});
    bool built = initWithColorback(Color4B(0, 0, 0, 255), {Popuptype::candy, Popuptype::life}, adtypes);

    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    // Frames go before textures because a cached frame keeps its texture in use; in the other
    // order the textures of the dropped frames would survive the purge. The sheets this scene
    // needs are loaded afterwards.
    frames->removeUnusedSpriteFrames();
    TextureCache::getInstance()->removeUnusedTextures();
    frames->addSpriteFramesWithFile("res/alert/alert.plist");
    frames->addSpriteFramesWithFile("res/title/title.plist");
    frames->addSpriteFramesWithFile("res/stamprally1/stamprally1.plist");
    starttimelifechecks();

    Size canvassize = canvas()->getContentSize();
    _back = addbackground("title_title_back.png");
    // The rest of the screen is attached to the background, so a missing picture is replaced by an
    // empty sprite at the canvas centre.
    if (!_back) _back = placesprite(canvas(), "", Vec2(canvassize.width / 2, canvassize.height / 2));
    Node* back = _back;

    const std::pair<const char*, Vec2> small[] = {
        {"title_title_logo_07.png", {207, 374}}, {"title_title_logo_10.png", {250, 345}},
        {"title_title_logo_11.png", {269, 311}}, {"title_title_logo_09.png", {83, 366}},
        {"title_title_logo_08.png", {115, 383}}, {"title_title_logo_06.png", {161, 396}},
    };
    for (const auto& [frame, home] : small) {
        // The six small pieces begin stacked at the big logo's position and keep their real places
        // in _smallpieces for flysmallpieceshome. Being added before the big logo, they are drawn
        // beneath it.
        RefPtr<Sprite> piece = placesprite(back, frame, Vec2(160, 286));
        piece->setVisible(false);
        _smallpieces.emplace_back(piece, home);
    }
    _biglogo = placesprite(back, "title_title_logo_01.png", Vec2(160, 286));
    // The order in this list is the order in which popinpiece drops them in.
    _popinpieces = {placesprite(back, "title_title_logo_02.png", Vec2(83, 324)),
                    placesprite(back, "title_title_logo_03.png", Vec2(100, 252)),
                    placesprite(back, "title_title_logo_03.png", Vec2(225, 252))};
    _logopart = placesprite(back, "title_title_logo_05.png", Vec2(258, 210));
    _ground = placesprite(back, "title_title_back02.png", Vec2(160, 94));

    // Covers the bottom ad area below the background.
    float bandheight = isTallScreen() ? 94 : 50;
    // The background can be narrower than the canvas: with widths of 320 and 360 the margin is 20,
    // and the band starts at x = -20 in the background's coordinates to reach the left edge of the
    // canvas.
    float margin = (canvassize.width - back->getContentSize().width) / 2;
    RefPtr<LayerColor> band = LayerColor::create(Color4B(0, 0, 0, 255), getContentSize().width, bandheight);
    band->setPosition(-margin, -bandheight);
    back->addChild(band);

    RefPtr<Sprite> copyright = placesprite(back, "title_copyright.png", Vec2(160, 424));
    RefPtr<Sprite> lifepanel = placesprite(back, "title_life_under.png", Vec2(160, 55));
    RefPtr<Sprite> lifechange = placesprite(back, "title_life_change.png", Vec2(219, 55));
    RefPtr<Sprite> lifeicon = placesprite(back, "title_life.png", Vec2(36, 55));
    // Lists what the intro hides and openinganimationsended shows again. It must be assigned
    // before buildbuttons and buildlives, which append to it; assigned later, it would lose their
    // nodes.
    _reveal = {_biglogo, _popinpieces[0], _popinpieces[1], _popinpieces[2], _logopart,
               _ground,  copyright,       lifepanel,       lifechange,      lifeicon};

    buildbuttons(back);
    buildlives(back);

    // Walks along the black strip under the ground, in front of the band.
    _character = Character::create();
    _character->setName("character");
    // Places the walker's bottom edge 50 points below the background's: with a height of 40 its
    // centre is at y = -30.
    _character->setPosition(canvassize.width / 2, _character->getContentSize().height / 2 - 50);
    back->addChild(_character);
    _reveal.push_back(_character);

    _bannerhost = Node::create();
    _bannerhost->setContentSize(canvassize);
    canvas()->addChild(_bannerhost);
    _reveal.push_back(_bannerhost);

    // The settings popup gets a z order of 10 to lie above the canvas's other children here, and
    // is closed through closingsetuppopup.
    _setuppopup = Setuppopup::createWithSize(canvassize);
    _setuppopup->setListener(this);
    canvas()->addChild(_setuppopup, 10);

    // Without an intro the nodes simply stay visible, so both lists are emptied and the reveal
    // loop at the end of the opening has nothing to do.
    if (_withintro) {
        for (Node* node : _reveal) node->setVisible(false);
    } else {
        _reveal.clear();
        _popinpieces.clear();
    }
    // Hidden with or without an intro; the reveal loop also passes over this group.
    _countdown.group()->setVisible(false);

    // Fills the two lives labels, which buildlives has left empty, so it cannot run before that
    // call.
    refreshproperties();
    scheduleUpdate();
    user()->addListener(this);
    Engine::sharedInstance()->addListener(this);
    platform()->addListener(this);
    _listening = true;
    // Asked after registering as a listener, so that a callback such as
    // rankerscompetitionavailable finds this scene even if it comes at once.
    platform()->rankersdisposescore();
    platform()->rankersupdatecompetition();
    return built;
}

void SceneTitle::buildbuttons(Node* back) {
    // The start and tournament buttons share a holder at the background's origin.
    RefPtr<Node> starts = Node::create();
    back->addChild(starts);
    // The holder is revealed, not the buttons in it. Listing the buttons themselves would make the
    // tournament pair appear at the end of the opening even with no competition running.
    _reveal.push_back(starts);

    _start = Shrinkbutton::createShrinkbutton("title_start_off.png");
    _start->setName("start");
    _start->setPosition(160, 187);
    _start->addClickEventListener([this](Ref*) {
        Nksound::pon();
        startmode(Tinksession::Mode::Mode_normal);
    });
    pulse(_start, 0.15f);
    starts->addChild(_start);

    _tournamenton = Shrinkbutton::createShrinkbutton("title_start_tournament_on_off.png");
    _tournamenton->setPosition(80, 180);
    _tournamenton->setVisible(false);
    _tournamenton->addClickEventListener([this](Ref*) {
        Nksound::pon();
        // The end time in the message is the button's own name, read at the moment of the tap.
        // rankerscompetitionavailable stores it there before it makes the button visible.
        std::string lives = User::textforproperty(Userproperty::livespaid, true);
        alertWithTitleAndMessageAndConfirmlambda(
            "大会開催中！",
            "大会で1位になった方にプレゼントを用意！(詳細は「大会について」を御覧ください。) "
            "大会はアイテムの使用ができません。また、マイコインを変更したい方は事前に「図鑑」で変更してください。"
            "開催期間は" +
                _tournamenton->getName() + "まで。\u3000※大会参加時には通常の" + lives + "は減りません。",
            "大会に参加する", "参加しない", [](bool yes) {
                if (yes) {
                    Nksound::pon();
                    // Agreeing opens the competition screen; the play itself begins in
                    // rankersstartcompetitiongame.
                    platform()->rankersshowcompetition();
                } else {
                    Nksound::cancel();
                }
            });
    });
    pulse(_tournamenton, 0.35f);
    starts->addChild(_tournamenton);

    _tournamentoff = Shrinkbutton::createShrinkbutton("title_start_tournament_off_off.png");
    _tournamentoff->setPosition(240, 180);
    _tournamentoff->setVisible(false);
    // Does the same as the start button, which is hidden while the tournament pair is shown, so
    // normal play stays reachable during a competition.
    _tournamentoff->addClickEventListener([this](Ref*) {
        Nksound::pon();
        startmode(Tinksession::Mode::Mode_normal);
    });
    pulse(_tournamentoff, 0.35f);
    starts->addChild(_tournamentoff);

    struct Entry {
        const char* name;
        const char* normal;
        const char* pressed;  // empty: a shrink button
        Vec2 position;
        std::function<void()> action;
    };
    const Entry entries[] = {
        {"buylives", "title_+_off.png", "", {295, 55}, [this] { openlifepurchase(); }},
        {"stamprally",
         "title_title_stamprally_off.png",
         "",
         {243, 18},
         [this] {
             // A stored value of 2 opens the second stamp rally; any other value opens the first.
             transitiondefault(Engine::sharedInstance()->laststamprally() == 2 ? Namedscene::stamprally2
                                                                               : Namedscene::stamprally1);
         }},
        {"settings", "title_setup_off.png", "", {249, 408}, [this] { _setuppopup->setVisible(true); }},
        {"credits", "title_credit_off.png", "", {300, 408}, [this] { transitiondefault(SceneStaff::createScene()); }},
        {"otherapps",
         "title_title_apps_off.png",
         "title_title_apps_on.png",
         {29, 127},
         [] { platform()->openurl(Appconfig::shared().otherappsurl); }},
        {"shop", "title_title_shop_off.png", "title_title_shop_on.png", {94, 127}, [this] { opencandypurchase(); }},
        {"gacha",
         "title_title_gacha_off.png",
         "title_title_gacha_on.png",
         {160, 127},
         [this] { transitiondefault(SceneGacha::createScene({Namedscene::title})); }},
        {"collection",
         "title_title_zukan_off.png",
         "title_title_zukan_on.png",
         {226, 127},
         [this] {
             // Works like the stamp rally choice: 2 leads to the collector page, anything else to
             // the coin page.
             transitiondefault(Engine::sharedInstance()->lastzukan() == 2
                                   ? SceneZukancollector::createScene()
                                   : SceneZukanmycoin::createScene({Namedscene::title}));
         }},
        {"stats",
         "title_title_seiseki_off.png",
         "title_title_seiseki_on.png",
         {293, 127},
         [this] { transitiondefault(SceneStats::createScene()); }},
    };
    for (const Entry& entry : entries) {
        // Tests the first character of the pressed image's name. An empty string starts with the
        // terminating zero and so selects a shrink button.
        RefPtr<Button> button = *entry.pressed
                                    ? Button::create(entry.normal, entry.pressed, "", Button::TextureResType::PLIST)
                                    : Shrinkbutton::createShrinkbutton(entry.normal);
        button->setName(entry.name);
        button->setPosition(entry.position);
        // The table is local and gone when this function returns, so the handler takes its own
        // copy of the action; a reference to the entry would dangle by the first tap.
        std::function<void()> action = entry.action;
        button->addClickEventListener([action](Ref*) {
            Nksound::pon();
            action();
        });
        back->addChild(button);
        _reveal.push_back(button);
    }

    _videoad = Shrinkbutton::createShrinkbutton("title_title_doga_off.png");
    _videoad->setName("videoad");
    _videoad->setPosition(40, 406);
    // Left out of _reveal on purpose of its visibility: refreshadstirbutton decides it from
    // whether a video is available.
    _videoad->setVisible(false);
    _videoad->addClickEventListener([this](Ref*) {
        Nksound::pon();
        // Availability is asked again at the tap because it may have changed since the button was
        // last refreshed. If no video is left, the tap only makes its sound.
        if (platform()->adstirvideoavailable()) asktowatchvideoad();
    });
    back->addChild(_videoad);

    const std::string& newsurl = Appconfig::shared().newspageurl;
    _news = Shrinkbutton::createShrinkbutton("title_whats_new_off.png");
    _news->setName(newsurl);
    _news->setPosition(74, 18);
    _news->setVisible(false);
    // The address is captured by value, although newsurl is a reference here, so the handler does
    // not depend on the configuration's string.
    _news->addClickEventListener([newsurl](Ref*) {
        Nksound::pon();
        Engine::sharedInstance()->storeTaptimeForUrl(newsurl);
        platform()->openwebview(newsurl);
    });
    back->addChild(_news);
    _newsbadge = Sprite::createWithSpriteFrameName("title_new.png");
    if (!_newsbadge) _newsbadge = Sprite::create();
    _newsbadge->setName("new");
    // Over the button's top left corner, half outside it; kept on the screen when the button
    // itself starts too near the edge for that (the badge would read "EW").
    float badgewidth = _newsbadge->getContentSize().width;
    float buttonleft = _news->getPositionX() - _news->getContentSize().width / 2;
    float margin = (canvas()->getContentSize().width - back->getContentSize().width) / 2;
    // The first value is the preferred place, the second the leftmost one that stays on the
    // screen. With a badge 40 wide, a button 100 wide and no margin, buttonleft is 24 and the
    // values are -20 and -4; -4 wins, and the badge's left edge meets the screen's at 24 - 4 - 20
    // = 0.
    _newsbadge->setPosition(std::max(-0.5f * badgewidth, badgewidth / 2 - buttonleft - margin),
                            _news->getContentSize().height - 5);
    _newsbadge->setVisible(false);
    // As a child of the button, the badge disappears with it and needs no separate hiding when
    // there is no news to show.
    _news->addChild(_newsbadge);
    Engine::sharedInstance()->checkchangedtimeofhtmlaturl(newsurl);
}

void SceneTitle::buildlives(Node* back) {
    _countdown.build(back, "title_life02.png", Vec2(82, 45), 0.87f);
    _reveal.push_back(_countdown.group());
    _livesfree = placenumber(back, Vec2(65, 55), 0.87f);
    _livesfree->setName("livesfree");
    RefPtr<Sprite> snackpanel = placesprite(back, "title_title_tobb_under.png", Vec2(160, 78));
    RefPtr<Sprite> snackcaption = placesprite(back, "title_title_tobb_kakutoku.png", Vec2(160, 78));
    _livespaid = placenumber(back, Vec2(261, 55), 0.87f);
    _livespaid->setName("livespaid");
    RefPtr<Label> total = placenumber(back, Vec2(206, 78), 0.72f);
    total->setName("totalscore");
    // Written once, while the scene is built; refreshproperties updates just the two lives labels.
    total->setString(Nkkivohelper::commafy(user()->getProperty(Userproperty::totalscore)));
    _reveal.insert(_reveal.end(), {_livesfree, snackpanel, snackcaption, _livespaid, total});
}

void SceneTitle::startmode(Tinksession::Mode mode) { transitiondefault(ScenePrepare::createScene(mode, false)); }

// ---- listener operations ----

void SceneTitle::userPropertyUpdated(Userproperty property) {
    // Other properties, the total score among them, leave the labels as they are.
    if (property == Userproperty::livesfree || property == Userproperty::livespaid) refreshproperties();
}

void SceneTitle::rankerscompetitionavailable(const std::string& endtime) {
    // May arrive during the opening: the three buttons sit in the hidden holder, so switching them
    // then shows nothing early, and the right ones appear when the holder is revealed.
    _start->setVisible(false);
    _tournamenton->setName(endtime);
    _tournamenton->setVisible(true);
    _tournamentoff->setVisible(true);
}

void SceneTitle::rankersstartcompetitiongame() {
    // Tournament play: no items, no recording, and no life spent.
    transitiondefault(SceneLoadinggame::createScene(Tinksession::Mode::Mode_normal, {}, false, true));
}

void SceneTitle::closingsetuppopup() { _setuppopup->setVisible(false); }

// ---- life cycle ----

void SceneTitle::onEnter() {
    Masterscene::onEnter();
    // Loaded ahead for popinpiece, which runs only with an intro, so that the first landing does
    // not have to wait for the file.
    if (_withintro) precachesound("doon.ogg");
    platform()->purgeimobileviewcache();
}

void SceneTitle::onEnterTransitionDidFinish() {
    handlebannersthroughnkpromo("screentitle", _bannerhost);
    // The tickers wait for the end of the opening.
    stoptelops();
    Masterscene::onEnterTransitionDidFinish();
    if (!_withintro) {
        // The small pieces still fly out from behind the big logo, but the returned time is
        // ignored: music, walker and notices start while they are moving.
        flysmallpieceshome();
        openinganimationsended();
        return;
    }
    // The scale is set to zero before the logo is shown, so it never flashes up at full size.
    // After growing for 1.3 seconds it starts the drop-in chain at the first piece.
    _biglogo->setScale(0);
    _biglogo->setVisible(true);
    _biglogo->runAction(Sequence::create(ScaleTo::create(1.3f, 1.0f), CallFunc::create([this] { popinpiece(0); })));
}

void SceneTitle::onExitTransitionDidStart() {
    // Unregistering as soon as the scene starts to leave keeps updates from reaching it during the
    // transition. Clearing the flag stops the destructor from removing the listeners a second
    // time.
    if (_listening) {
        user()->removeListener(this);
        Engine::sharedInstance()->removeListener(this);
        platform()->removeListener(this);
        _listening = false;
    }
    Masterscene::onExitTransitionDidStart();
    Nksound::bgmstop();
}

// Runs each frame, also during the opening; the flag tells the countdown whether that is over.
void SceneTitle::update(float dt) { _countdown.update(dt, _openingfinished); }

// ---- the walker ----

void SceneTitle::characterdosomething() {
    float x =
        static_cast<float>(Nkrandom::randomfromzero(static_cast<int>(_character->getParent()->getContentSize().width)));
    Vec2 from = _character->getPosition();
    // A negative horizontal scale mirrors the walker when the target lies to its left.
    _character->setScaleX(x > from.x ? 1.0f : -1.0f);
    _character->goState(Character::Charstate::walk);
    // Dividing the distance by the pace keeps the speed constant: 100 points take 4 seconds, and a
    // target at the present place takes none.
    _character->runAction(Sequence::create(
        MoveTo::create(std::abs(x - from.x) / kCharacterwalkspeed, Vec2(x, from.y)), CallFunc::create([this] {
            _character->goState(Character::Charstate::stop);
            // The added half second guarantees a pause even when 0 is drawn; a draw of 3 gives 3.5
            // seconds. The next walk is then started from an action callback, so the endless cycle
            // does not deepen the call stack.
            float rest = static_cast<float>(Nkrandom::random(0, 10)) + 0.5f;
            _character->runAction(
                Sequence::create(DelayTime::create(rest), CallFunc::create([this] { characterdosomething(); })));
        })));
}

// ---- the opening ----

void SceneTitle::popinpiece(size_t index) {
    // Past the last piece the chain turns to the closing part: small pieces, ground and the
    // remaining logo part. The longest flight time sets the pace for the other two.
    if (index >= _popinpieces.size()) {
        float longest = flysmallpieceshome();
        Size groundsize = _ground->getContentSize();
        Vec2 groundhome = _ground->getPosition();
        // Moved below the background before it is made visible, then raised to its saved home so
        // that it arrives with the slowest small piece.
        _ground->setPosition(groundhome.x, -2 * groundsize.height);
        _ground->setVisible(true);
        _ground->runAction(EaseOut::create(MoveTo::create(longest, groundhome), 2));
        Vec2 parthome = _logopart->getPosition();
        _logopart->setPosition(_back->getContentSize().width + _logopart->getContentSize().width, parthome.y);
        _logopart->setVisible(true);
        // The part waits beyond the right edge until the flights are over, slides in and rests for
        // half a second before the opening ends. With a longest flight of 1 second this takes 1.75
        // seconds in total.
        _logopart->runAction(Sequence::create(DelayTime::create(longest), MoveTo::create(0.25f, parthome),
                                              DelayTime::create(0.5f),
                                              CallFunc::create([this] { openinganimationsended(); })));
        return;
    }
    // Each piece shrinks from five times its size in 0.3 seconds, sounds as it lands and then
    // starts the next. The three pieces therefore take about 0.9 seconds, one after another.
    Sprite* piece = _popinpieces[index];
    piece->setScale(5.0f);
    piece->setVisible(true);
    piece->runAction(Sequence::create(ScaleTo::create(0.3f, 1.0f), CallFunc::create([this, index] {
                                          playprecachedsound("doon.ogg");
                                          popinpiece(index + 1);
                                      })));
}

// Sends the pieces home at slightly different speeds and returns the slowest time, so the caller
// can line up what follows. A draw of 7 gives (95 + 7) / 100 = 1.02 seconds.
float SceneTitle::flysmallpieceshome() {
    float longest = 0;
    for (auto& [piece, home] : _smallpieces) {
        float seconds = static_cast<float>(95 + Nkrandom::randomfromzero(10)) / 100.0f;
        longest = std::max(longest, seconds);
        piece->setVisible(true);
        piece->runAction(MoveTo::create(seconds, home));
    }
    return longest;
}

void SceneTitle::openinganimationsended() {
    Nksound::bgmplay("title.ogg", false);
    // Must be set before refreshadstirbutton is called below, which returns at once while it is
    // false.
    _openingfinished = true;
    if (!platform()->isauthedtoworldrankings()) platform()->authtoworldrankings();
    for (Node* node : _reveal) {
        // Setting the countdown group visible here would show it regardless of the countdown's
        // state.
        if (node != _countdown.group()) node->setVisible(true);
    }
    // Opens the gate in refreshoshirase, so it has to come before that call; refreshes asked for
    // during the opening have had no effect until now.
    _newsrefreshenabled = true;
    refreshoshirase();
    refreshadstirbutton();
    characterdosomething();
    starttelops();
    user()->checkformycoinswaitingtoreachtoplevel();

    // A player who has been here before goes straight to the login bonus. On a first visit the
    // question about the help page comes first and the bonus waits for the answer.
    if (Engine::sharedInstance()->visitedTitle()) {
        noticeloginbonus();
        return;
    }
    alertWithTitleAndMessageAndConfirmlambda(
        "「遊び方」について",
        "タイトル画面上部右の歯車のアイコンをタップし「遊び方」を選択すると、ルールや操作方法等を見ることができます。"
        "遊び方がわからない方は御覧ください。",
        "すぐに見る", "今は見ない", [this](bool yes) {
            // Recorded for either answer, but not before there is one.
            Engine::sharedInstance()->setVisitedTitle();
            if (yes) {
                Nksound::pon();
                platform()->openwebview(Engine::helpurl());
            } else {
                Nksound::cancel();
            }
            noticeloginbonus();
        });
}

// ---- the notice chain ----

void SceneTitle::noticeloginbonus() {
    // Without a bonus the chain moves on silently; otherwise the stamp rally rewards wait until
    // the message is confirmed, so the two never cover each other.
    Loginbonus bonus = Engine::sharedInstance()->checkIfWeShouldReceiveLoginBonus();
    if (!bonus.got) {
        noticestamprally2();
        return;
    }
    alertWithTitleAndMessageAndOkAndLambda(
        "ログインボーナス！", "ログインボーナスとして" + User::prizestostring(bonus.prizes) + "をプレゼント！", "確認",
        [this] {
            Nksound::pon();
            noticestamprally2();
        });
}

void SceneTitle::noticestamprally2() {
    // The rest of the chain is handed over as the callback, to go on after the rewards.
    getstamprally2rewards([this] { noticeservertime(); });
}

void SceneTitle::noticeservertime() {
    // With a valid real time there is nothing to report. Otherwise the player learns that free
    // lives will not refill by themselves, and the chain continues after the confirmation.
    if (Nkourtime::sharedInstance()->dateReal().isvalid()) {
        noticereview();
        return;
    }
    std::string lives = User::textforproperty(Userproperty::livesfree, true);
    alertWithTitleAndMessageAndOkAndLambda(
        "通信不能",
        "通信ができないため、" + lives + "の自動回復機能が動作しません。そのままプレイは可能ですが、" + lives +
            "を自動回復させたい場合は、端末を通信可能な状態とし当アプリを再起動してください。",
        "確認", [this] {
            Nksound::pon();
            noticereview();
        });
}

void SceneTitle::noticereview() {
    // The last link of the chain. The test for coming from a game stands first, so other visits to
    // the title do not raise the review count.
    if (!_fromgame) return;
    // Counts this return under the current application version; the result decides whether the
    // request is shown this time.
    if (!Engine::sharedInstance()->increaseReviewTickCountWithVersion(platform()->getappversion())) return;
    alertWithTitleAndMessageAndConfirmlambda("レビューに感想を！",
                                             "当アプリの感想をレビューに書き込んでいただけませんか？ "
                                             "制作者の励みになりますので、どうぞ、よろしくお願いします。",
                                             "書き込む", "書き込まない", [](bool yes) {
                                                 if (yes) {
                                                     Nksound::pon();
                                                     platform()->openurl(platform()->linkofthisapp());
                                                 } else {
                                                     Nksound::cancel();
                                                 }
                                             });
}

// ---- refreshes ----

void SceneTitle::refreshproperties() {
    _livesfree->setString(Nkkivohelper::commafy(user()->getProperty(Userproperty::livesfree)));
    _livespaid->setString(Nkkivohelper::commafy(user()->getProperty(Userproperty::livespaid)));
}

void SceneTitle::refreshoshirase() {
    if (!_newsrefreshenabled) return;
    const std::string& url = Appconfig::shared().newspageurl;
    Engine* engine = Engine::sharedInstance();
    // The button depends on a stored tap time for this address and stays hidden without one. The
    // badge is a separate question, answered by whether the content is newer.
    bool visible = engine->hasTaptimeForUrl(url);
    _news->setVisible(visible);
    if (!visible) return;
    _news->setOpacity(255);
    // An earlier blink is stopped before a new one may start, so repeated refreshes do not pile up
    // actions on the badge.
    _newsbadge->stopAllActions();
    bool newer = engine->hasNewerContentForUrl(url);
    _newsbadge->setVisible(newer);
    if (newer) Nkkivohelper::nkblinknode(_newsbadge, 1.5f, 0.5f);
}

void SceneTitle::refreshadstirbutton() {
    // Keeps the video button from appearing in the middle of the opening; openinganimationsended
    // calls this again once the flag is set.
    if (!_openingfinished) return;
    _videoad->setVisible(platform()->adstirvideoavailable());
}

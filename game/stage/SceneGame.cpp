// SceneGame: building (and composing its parts), the coin feed, physics, the per-frame update,
// pause, shuffle and the scene's own part of each state. The chain and its cash-in are in
// SceneGamechain.cpp, the rest of the play's flow in SceneGameflow.cpp.
#include "game/stage/SceneGame.h"

#include <cfloat>

#include "game/platform/Nkosplugin.h"
#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/session/Skillinfo.h"
#include "game/stage/Chainrules.h"
#include "game/stage/Collectcoin.h"
#include "game/stage/EffectSprite.h"
#include "game/stage/Lastbonustour.h"
#include "game/stage/LightEffect.h"
#include "game/stage/Mycoin.h"
#include "game/stage/Stagedisplay.h"
#include "game/stage/Stageskills.h"
#include "game/stage/Tinkcoin.h"
#include "game/util/Nkkivohelper.h"
#include "game/util/Nkrandom.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/core/Director.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/ClippingNode.h"
#include "kivo/scene/DrawNode.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"
#include "kivo/ui/Button.h"

using namespace kivo;

namespace {

// The sounds of the stage, loaded with the scene.
const char* const kStagesounds[] = {
    "collector.ogg",
    "bird.ogg",
    "bom.ogg",
    "count3.ogg",
    "count2.ogg",
    "count1.ogg",
    "tink00_6498.ogg",
    "cutin.ogg",
    "don.ogg",
    "drum1.ogg",
    "drum2.ogg",
    "encho.ogg",
    "tink_1st.ogg",
    "tink_tate2.ogg",
    "doon.ogg",
    "popcorn.ogg",
    "lucky.ogg",
    "omake0.ogg",
    "register.ogg",
    "score-omigoto0.ogg",
    "score-tob_happy0.ogg",
    "score-sasuga1.ogg",
    "score-yattane1.ogg",
    "sokomade1.ogg",
    "streak-2_tink.ogg",
    "streak-tinktink0.ogg",
    "streak-34_tink.ogg",
    "tap.ogg",
    "yohi.ogg",
};

// Points the stage node reaches past the basket picture on every side.
constexpr float kStagemargin = 60;
// The wall's thickness either side of its line, in points.
constexpr float kWallborder = 30;
// Seconds between two feed calls.
constexpr float kFeedinterval = 0.03f;
// Seconds between two refreshes of the collector notice and the mascot.
constexpr float kNoticeinterval = 0.5f;
// The basket's home and the front rim's home on the back layer.
const Vec2 kBaskethome(160, 244);
const Vec2 kBasketfronthome(160, 403);
const Vec2 kShufflebannerhome(281, 187);
// The background's play area, between its bottom strip (score, coins, lives: up to y = 70) and
// its top strip (my-coin, items, pause: from y = 434), in the 320 x 480 layers' points; kept
// clear of the figures' line boxes too (the my-coin level's reaches down to 431).
const Rect kPlayband(0, 71, 320, 360);
// The basket picture's size in points.
const Size kBasketsize(250, 300);

// Each state's own scene name for the report; also the order states come in.
bool clockruns(Tinksession::State state) {
    return state == Tinksession::State::State_started || state == Tinksession::State::State_extendedtime;
}

}  // namespace

// ---- building ----

SceneGame::SceneGame(const Tinksession& session) : _session(session) {}

SceneGame::~SceneGame() {
    // The session and the stage node both hold a plain pointer to this scene, so they are told to
    // forget it first. The stage node and the world may be null here, because init can fail before
    // it builds them.
    _session.removeListener(this);
    if (_stagenode) _stagenode->setlistener(nullptr);
    if (_world) _world->removeAllBodies();
}

RefPtr<Scene> SceneGame::createScene(const Tinksession& session) {
    RefPtr<SceneGame> layer(new SceneGame(session));
    if (!layer->init()) return nullptr;
    // The layer's name is what running() searches for, so the two strings have to stay the same.
    return scenewithlayer(layer, "SceneGame");
}

SceneGame* SceneGame::running() {
    Scene* scene = Director::getInstance()->getRunningScene();
    // Null when no scene runs, or when the running one has no child of this name and type, so
    // callers have to check.
    return scene ? dynamic_cast<SceneGame*>(scene->getChildByName("SceneGame")) : nullptr;
}

bool SceneGame::init() {
    User* user = Engine::sharedInstance()->user();
    // 1. Sounds and music.
    _physicsrunning = true;
    Nksound::bgmprecache("bgm_loop.ogg");
    Nksound::bgmstop();
    int mycoin = user->mycoin();
    Skill skill = static_cast<Skill>(User::skillOfMycoin(mycoin));
    precachesound(Skillinfo::soundnameforskill(skill, user->levelForMycoin(mycoin)) + ".ogg");
    for (const char* name : kStagesounds) precachesound(name);
    for (int length = 5; length <= 15; ++length) precachesound(Chainrules::streaksoundforlength(length));
    // The skills' own: the time intro and the big snack.
    precachesound("time.ogg");
    precachesound("tobbel1.ogg");

    // 2. Listeners. (The profile and the platform side are listened to by the display.)
    _session.addListener(this);

    // 3. Scene base and sheets.
    if (!initWithColorback(Color4B(20, 20, 50, 255), {Popuptype::candy}, {})) return false;
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/game/game.plist");
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/coin/coin.plist");
    starttimelifechecks();

    // 4. Background and the two 320 x 480 layers over it.
    Size canvassize = canvas()->getContentSize();
    if (RefPtr<Sprite> back = Sprite::create("standaloneimages/game_game_back01.png")) {
        back->setPosition(canvassize.width / 2, canvassize.height / 2);
        canvas()->addChild(back);
    }
    float raise = isTallScreen() ? 44 : 0;
    // Whatever moves behind the display (coins sliding in through the hoppers or flung away,
    // falling snacks, the stick) shows only between the background's two strips, so it never
    // runs over the clock, the counters or the bands outside the picture.
    _backlayer = ScissorNode::create(kPlayband);
    _frontlayer = Node::create();
    for (Node* layer : {_backlayer.get(), _frontlayer.get()}) {
        layer->setContentSize(Size(320, 480));
        layer->setPosition(0, raise);
    }
    canvas()->addChild(_backlayer);

    // 5. Falling snacks behind the basket.
    for (int i = 0; i < 15; ++i) {
        std::string name = "game_back_tobbelupack_0" + std::to_string(Nkrandom::random(1, 6)) + ".png";
        if (RefPtr<Sprite> snack = Sprite::createWithSpriteFrameName(name)) {
            _backlayer->addChild(snack);
            Nkkivohelper::maketobbelfall(snack);
        }
    }

    // 6. The shuffle button. (The skill mark and the rest of the display join here.)
    _shufflebutton = Shrinkbutton::createShrinkbutton("game_shuffle_off.png");
    _shufflebutton->setName("shuffle");
    _shufflebutton->setZoomScale(-0.1f);
    _shufflebutton->setPosition(Vec2(278, 99));
    _shufflebutton->addClickEventListener([this](Ref*) {
        playprecachedsound("tink_tate2.ogg");
        shuffle();
    });
    _backlayer->addChild(_shufflebutton, 1);
    _shufflebanner = Sprite::createWithSpriteFrameName("game_shuffle_01.png");
    if (!_shufflebanner) _shufflebanner = Sprite::create();
    _shufflebanner->setPosition(kShufflebannerhome);
    _shufflebanner->setVisible(false);
    _backlayer->addChild(_shufflebanner, 1);

    // 7-9. Basket, stage and wall.
    buildbasket(_backlayer);
    buildwall();
    // The parts, on the layers now built (their pictures join in the steps below).
    _skills = std::make_unique<Stageskills>(
        *this, _session,
        Stageskills::Layers{
            .backlayer = _backlayer, .frontlayer = _frontlayer, .coinlayer = _coinlayer, .basket = _basket});
    _lastbonus = std::make_unique<Lastbonustour>(*this, _session);

    // 10. Contacts.
    _world->setContactBeginCallback([this](const PhysicsContact& contact) { oncontactbegin(contact); });

    // 11. The front layer: the heads-up display, the mascot and the pause popup, and the start
    // pictures of the countdown. (The cut-ins join here.)
    canvas()->addChild(_frontlayer);
    _display = std::make_unique<Stagedisplay>(
        *this, Stagedisplay::Layers{.frontlayer = _frontlayer, .backlayer = _backlayer, .basket = _basket});
    _display->builddisplay();
    listenforendofgamead();

    // The skill mark and the skill's pictures.
    _skills->buildskillpictures();

    // 12. The feed.
    playprecachedsound("tink_1st.ogg");
    startaddingcoinsifneededrepetition();
    if (_session.addmycoinatstart()) _skills->addpendingmycoin();

    // 13. One light over the whole stage, lighting the basket (and the coins a skill lights).
    // The oldest phone the game knew could not afford it.
    if (Nkosplugin::sharedInstance()->getMachineName() != "iPhone4,1 - iPhone 4S") {
        RefPtr<LightEffect> light = LightEffect::create();
        light->setLightPos(defaultpositionforlight());
        light->setLightCutoffRadius(1000);
        light->setBrightness(1.2f);
        _lights.push_back(light);
        _lightingon = true;
        if (auto* basket = dynamic_cast<EffectSprite*>(_basket.get()))
            basket->setEffects(_lights, "res/game/game_n.png");
    }
    _lightfollower = Node::create();
    _lightfollower->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    _lightfollower->setVisible(false);
    _effectslayer->addChild(_lightfollower);

    // 14. The display for the session's state, and the frames.
    refreshforstate();
    scheduleUpdate();
    return true;
}

void SceneGame::buildbasket(Node* backlayer) {
    // Lit once the stage's light exists (building step 13).
    _basket = EffectSprite::createWithSpriteFrame(
        SpriteFrameCache::getInstance()->getSpriteFrameByName("game_game_back02.png"));
    if (!_basket) {
        // Without its picture the basket keeps its size, so the wall still holds the coins.
        _basket = Sprite::create();
        _basket->setContentSize(kBasketsize);
    }
    _basket->setPosition(kBaskethome);
    backlayer->addChild(_basket);
    _basketfront = Sprite::createWithSpriteFrameName("game_game_back03.png");
    if (!_basketfront) _basketfront = Sprite::create();
    _basketfront->setPosition(kBasketfronthome);
    backlayer->addChild(_basketfront);
    // The basket's lid: it fades away when the countdown begins.
    if (RefPtr<Sprite> lid = Sprite::createWithSpriteFrameName("game_game_back04.png")) {
        lid->setName("lid");
        lid->setPosition(kBaskethome);
        backlayer->addChild(lid, 2);
    }

    Size basketsize = _basket->getContentSize();
    Size stagesize(basketsize.width + kStagemargin, basketsize.height + kStagemargin);
    Vec2 centre(basketsize.width / 2, basketsize.height / 2);
    _stagenode = Swipablenode::create();
    _stagenode->setName("stage");
    _stagenode->setlistener(this);
    _coinlayer = Node::create();
    _effectslayer = Node::create();
    _chainlinelayer = Node::create();
    // Draw order: coin pictures, coins (empty, they only carry bodies and touches), removal
    // animations and pop-ups, the chain.
    for (Node* layer :
         {_coinlayer.get(), static_cast<Node*>(_stagenode.get()), _effectslayer.get(), _chainlinelayer.get()}) {
        layer->setContentSize(stagesize);
        layer->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        layer->setPosition(centre);
        _basket->addChild(layer);
    }
    _stagenodehome = _stagenode->getPosition();
    _chainline = DrawNode::create();
    _chainline->setLineWidth(15);
    _chainlinelayer->addChild(_chainline);
}

void SceneGame::buildwall() {
    _world = PhysicsWorld::create();
    _world->setGravity(Vec2(0, -980));
    _world->setAutoStep(false);
    float w = _stagenode->getContentSize().width, h = _stagenode->getContentSize().height;
    // Straight sides from h/4 to h over a three-part funnel; above the basket the wall widens
    // into a hopper on each side (where new coins appear) and closes with a ceiling.
    std::vector<Vec2> points = {
        {0, h / 4}, {0, h},     {-250, h + 250},         {-250, 5.8f * h}, {w + 250, 5.8f * h}, {w + 250, h + 250},
        {w, h},     {w, h / 4}, {3 * w / 4, h / 4 - 75}, {w / 2, 0},       {w / 4, h / 4 - 75}, {0, h / 4}};
    RefPtr<PhysicsBody> wall = PhysicsBody::createEdgeChain(points, kWallborder,
                                                            {.density = 0.1f,
                                                             .restitution = 0.5f,
                                                             .friction = 0.5f,
                                                             .categoryBitmask = categorywall,
                                                             .contactTestBitmask = categoryprojectile},
                                                            Vec2(-w / 2, -h / 2));
    _world->addBody(wall, _stagenode);
}

void SceneGame::onEnterTransitionDidFinish() {
    Masterscene::onEnterTransitionDidFinish();
    _worldtaken = true;
    _session.start();
    requestendofgamead();
}

void SceneGame::onExitTransitionDidStart() {
    Masterscene::onExitTransitionDidStart();
    // Stops session events from reaching a scene that is on its way out. The destructor removes
    // the listener too, for a scene that is destroyed without passing through here.
    _session.removeListener(this);
    Nksound::bgmstop();
}

// ---- physics and the coin feed ----

void SceneGame::togglegameinterfaceon(bool on) {
    // The pause button is null until the display has made it, while the shuffle button has to
    // exist before the first call.
    _gameinterfaceon = on;
    _shufflebutton->setEnabled(on);
    if (Button* pause = pausebutton()) pause->setEnabled(on);
}

void SceneGame::semipause() {
    // Halts the coins, the buttons and, through _halfpaused in update, the session's clock. Unlike
    // settinkpause it neither pauses the stage node nor tells the display, and it works in
    // whatever state the session is.
    _physicsrunning = false;
    togglegameinterfaceon(false);
    _halfpaused = true;
}

void SceneGame::semipauseoff(bool physics, bool interface) {
    _halfpaused = false;
    _physicsrunning = physics;
    // Asking for the interface is not enough: if the session has left its playing states in the
    // meantime, the buttons stay disabled.
    togglegameinterfaceon(interface && clockruns(_session.state()));
}

int SceneGame::countcoinsonstage(Stagetype type) const {
    int count = 0;
    for (const RefPtr<Node>& child : _stagenode->getChildren()) {
        auto* coin = dynamic_cast<Streakcoin*>(child.get());
        // The tag tells the kinds apart, so a coin has to carry it before it joins the stage.
        // Coins about to disappear are left out, which lets the feed send replacements while they
        // are still there.
        if (coin && child->getTag() == type && !coin->abouttodisappear()) ++count;
    }
    return count;
}

void SceneGame::addcoinsifneeded() {
    if (_skills->pendingmycoins() < 1) {
        if (countcoinsonstage(Stagetype::Stagetype_tinkcoin) < _session.minimumamountofcoins())
            addonecoinofrandomvalue();
        return;
    }
    User* user = Engine::sharedInstance()->user();
    RefPtr<Mycoin> mycoin = Mycoin::create(user->mycoin(), user->levelForMycoin(user->mycoin()), _lights, true);
    mycoin->setTag(Stagetype::Stagetype_mycoin);
    addcointostage(mycoin, randompositionfornewcoin(), 1, defaultlocalzorderforstagetype(Stagetype::Stagetype_mycoin));
    _skills->takependingmycoin();
}

void SceneGame::addonecoinofrandomvalue() {
    // The value is drawn before the side: two draws as arguments of one call would come in
    // whatever order the compiler picks, and a seeded play would differ between builds.
    int value = _session.getnextcoinvalue();
    Vec2 position = randompositionfornewcoin();
    addonecoinofvalue(value, position);
}

Streakcoin* SceneGame::addonecoinofvalue(int value, const Vec2& position) {
    RefPtr<Streakcoin> coin;
    Stagetype type = Stagetype::Stagetype_tinkcoin;
    if (value == -1) {
        // While a collector coin lies on the stage every new one shows the same.
        int index = 0;
        for (const RefPtr<Node>& child : _stagenode->getChildren()) {
            auto* collector = dynamic_cast<Collectcoin*>(child.get());
            if (collector && child->getTag() == Stagetype::Stagetype_collectcoin && collector->index() != 0) {
                index = collector->index();
                break;
            }
        }
        if (index == 0) index = Engine::getRandomCollectcoinIndex();
        coin = Collectcoin::create(index, Engine::valueForCollectcoinIndex(index), _lights);
        type = Stagetype::Stagetype_collectcoin;
    } else {
        coin = getmeanewtinkcoinofvalue(value, true);
    }
    coin->setTag(type);
    addcointostage(coin, position, 1, defaultlocalzorderforstagetype(type));
    playprecachedsound("tink00_6498.ogg");
    return coin;
}

RefPtr<Tinkcoin> SceneGame::getmeanewtinkcoinofvalue(int value, bool withlights) {
    return Tinkcoin::create(value, _coinlayer, withlights ? _lights : Stagelights{});
}

void SceneGame::addcointostage(Streakcoin* coin, const Vec2& position, float density, int zorder) {
    coin->setPosition(position);
    coin->setRotation(static_cast<float>(Nkrandom::randomfromzero(360)));
    _stagenode->addChild(coin, zorder, coin->getTag());
    RefPtr<PhysicsBody> body =
        PhysicsBody::createCircle(coin->getContentSize().width / 2, {.density = density,
                                                                     .restitution = 0.1f,
                                                                     .friction = 0.25f,
                                                                     .rotationEnabled = true,
                                                                     .linearDamping = 0,
                                                                     .angularDamping = 0.75f,
                                                                     .categoryBitmask = categorycoin,
                                                                     .contactTestBitmask = categoryprojectile});
    _world->addBody(body, coin);
    coin->setbody(body);
    if (auto* tinkcoin = dynamic_cast<Tinkcoin*>(coin)) tinkcoin->update(0);
}

Vec2 SceneGame::randompositionfornewcoin() const {
    const Size& size = _stagenode->getContentSize();
    // The spots lie in the hoppers of buildwall, 25 points in from their outer lines. On a stage
    // of 310 x 360 that is x 535 or -225 at y 720, above the slopes, which end at y 610.
    float x = Nkrandom::randomfromzero(2) != 0 ? size.width + 225 : -225;
    return Vec2(x, 2 * size.height);
}

void SceneGame::startaddingcoinsifneededrepetition() {
    // A feed that already runs is replaced, so calling this twice does not double the rate at
    // which coins arrive.
    stopaddingcoinsifneededrepetition();
    RefPtr<Action> feed = RepeatForever::create(
        Sequence::create(DelayTime::create(kFeedinterval), CallFunc::create([this] { addcoinsifneeded(); })));
    feed->setTag(tagcoinfeed());
    runAction(feed);
}

void SceneGame::stopaddingcoinsifneededrepetition() { stopActionByTag(tagcoinfeed()); }

void SceneGame::oncontactbegin(const PhysicsContact& contact) {
    // A projectile goes at its first touch of a coin or the wall.
    for (PhysicsBody* body : {contact.bodyA.get(), contact.bodyB.get()}) {
        // A body whose node is already gone is skipped. After one removal the contact is done
        // with, so a single contact takes away at most one projectile, bodyA being looked at
        // first.
        if (body->getCategoryBitmask() == categoryprojectile && body->getNode()) {
            body->getNode()->removeFromParent();
            return;
        }
    }
}

void SceneGame::updatePhysics(float dt) {
    float sub = dt / 3;
    if (sub > FLT_EPSILON) {
        // A running average keeps one slow frame from making the coins jump. At a steady 1/60
        // second the step is about 0.0056; a single frame of 0.1 seconds asks for 0.0333, but the
        // step only rises to about 0.0097. It then eases back over the following frames.
        _physicsstep = static_cast<float>(0.15 * static_cast<double>(sub) + 0.85 * static_cast<double>(_physicsstep));
    } else {
        // A frame without time also clears the average, so the step builds up again from zero
        // afterwards.
        _physicsstep = 0;
    }
    _world->step(_physicsstep, 3);
}

// ---- per-frame update and pause ----

void SceneGame::update(float dt) {
    _elapsedtime += dt;
    if (_physicsrunning && _worldtaken) updatePhysics(dt);
    Masterscene::update(dt);
    if (_elapsedtime - _lastnoticerefresh > kNoticeinterval) {
        _lastnoticerefresh = _elapsedtime;
        _display->refreshcollectorcoinnotice();
        _display->refreshtobbguyaction();
    }
    if (_lightingon && _lightfollower->isVisible()) {
        // The light trails the follower a little to the left and above, as if cast from
        // over the player's shoulder; the height term is fixed at the first use.
        if (!_lightfolloweroffsetknown) {
            _lightfolloweroffset = 0.47f * _effectslayer->getPositionY();
            _lightfolloweroffsetknown = true;
        }
        Vec3 position = _lights.front()->getLightPos();
        position.x = _lightfollower->getPositionX() - 32;
        position.y = _lightfollower->getPositionY() + _lightfolloweroffset;
        _lights.front()->setLightPos(position);
    }
    if (_paused || _halfpaused) return;
    Tinksession::State state = _session.state();
    if (clockruns(state)) {
        if (Tobbguyband* mascot = tobbguy()) mascot->notetimesincecoinremoval(_session.timesincecoinremoval());
        // The clock stands still while the stick sweeps: its time is the skill's, not the play's.
        if (_skills->sweepwithstick()) return;
        refreshsegmentsinupdate();
        _session.tick(dt);
        _display->refreshcountdownafterstart();
    } else if (state == Tinksession::State::State_timesup || state == Tinksession::State::State_endedextendedtime) {
        _session.tick(dt);
    }
}

void SceneGame::settinkpause(bool paused) {
    if (!clockruns(_session.state())) return;
    _paused = paused;
    _physicsrunning = !paused;
    togglegameinterfaceon(!paused);
    _display->refreshdisplayforpause(paused);
    if (paused) {
        _stagenode->pause();
    } else {
        _stagenode->resume();
    }
}

Vec3 SceneGame::defaultpositionforlight() const {
    Size size = getContentSize();
    // The middle of the scene, 100 points above the picture plane.
    return Vec3{size.width / 2, size.height / 2, 100};
}

// ---- shuffle ----

void SceneGame::shuffle() {
    _session.noteshuffle();
    // The banner may still be under way from an earlier shuffle, so it is stopped and put back
    // before it starts again.
    _shufflebanner->stopAllActions();
    _shufflebanner->setPosition(kShufflebannerhome);
    _shufflebanner->setVisible(true);
    // The banner takes 0.05 seconds up, 0.2 at the top and 0.25 down, the same times as the
    // basket's hop below. The kick thus comes as the basket reaches its highest point.
    _shufflebanner->runAction(Sequence::create(
        MoveTo::create(0.05f, Vec2(kShufflebannerhome.x, 200)), CallFunc::create([this] { kick(1000, 300, 100); }),
        DelayTime::create(0.2f), MoveTo::create(0.25f, kShufflebannerhome), Hide::create()));
    _basket->setPosition(kBaskethome);
    _stagenode->setPosition(_stagenodehome);
    _basketfront->setPosition(kBasketfronthome);
    for (Node* node : {static_cast<Node*>(_basket.get()), static_cast<Node*>(_stagenode.get()),
                       static_cast<Node*>(_basketfront.get())}) {
        node->stopAllActions();
        // The moves are relative, which is why the nodes were set to their homes above. The stage
        // node is a child of the basket, so its 13 points add to the basket's: at the top it
        // stands 26 points above its place on the back layer.
        node->runAction(Sequence::create(MoveBy::create(0.05f, Vec2(0, 13)), DelayTime::create(0.2f),
                                         MoveBy::create(0.25f, Vec2(0, -13))));
    }
}

void SceneGame::shufflefree(float strength) {
    // The kick of shuffle, scaled, without the banner, the hop or the note to the session. A
    // strength of 0.5 gives sideways speeds within about 250 either way and upward speeds from 150
    // to about 200.
    kick(static_cast<int>(1000 * strength), 300 * strength, static_cast<int>(100 * strength));
}

void SceneGame::kick(int span, float lift, int liftspan) {
    for (const RefPtr<Node>& child : _stagenode->getChildren()) {
        auto* coin = dynamic_cast<Streakcoin*>(child.get());
        // Other children of the stage node, and coins that have no body, are passed over.
        if (!coin || !coin->body()) continue;
        // Half the span is taken off to centre the range on zero: a span of 1000 gives about -500
        // to 500.
        float x = static_cast<float>(Nkrandom::randomfromzero(span)) - static_cast<float>(span) / 2;
        float y = lift + static_cast<float>(Nkrandom::randomfromzero(liftspan));
        // Replaces the coin's velocity instead of adding to it, so repeated shuffles do not pile
        // up speed. Against gravity of 980, an upward speed of 300 to 400 lifts a free coin by
        // about 46 to 82 points.
        coin->body()->setVelocity(Vec2(x, y));
        coin->body()->setAngularVelocity(static_cast<float>(Nkrandom::randomfromzero(20) - 10));
    }
}

// ---- session flow ----

void SceneGame::refreshforstate() {
    switch (_session.state()) {
        case Tinksession::State::State_beforestart:
            Nksound::bgmstop();
            togglegameinterfaceon(false);
            break;
        case Tinksession::State::State_preparationstostart:
            if (Node* lid = _backlayer->getChildByName("lid")) {
                lid->runAction(Sequence::create(FadeOut::create(3.75f), RemoveSelf::create()));
            }
            runAction(Sequence::create(DelayTime::create(3.0f), CallFunc::create([this] {
                                           _display->doyoidonandthen(
                                               [this] { _session.notepreparationsbeforestartended(); });
                                       })));
            break;
        case Tinksession::State::State_started:
        case Tinksession::State::State_extendedtime:
            Nksound::bgmplay("bgm_loop.ogg", true);
            togglegameinterfaceon(true);
            break;
        case Tinksession::State::State_timesup:
        case Tinksession::State::State_endedextendedtime:
            resetstreak();
            refreshsegmentsinupdate();
            togglegameinterfaceon(false);
            Nksound::bgmstop();
            playprecachedsound("sokomade1.ogg");
            stopaddingcoinsifneededrepetition();
            break;
        case Tinksession::State::State_countdowntoextendedtime:
            startaddingcoinsifneededrepetition();
            _display->doyoidonandthen([this] { _session.notecountdowntoextendedtimeended(); });
            break;
        case Tinksession::State::State_afterextendedtime:
            Nksound::bgmstop();
            stopaddingcoinsifneededrepetition();
            togglegameinterfaceon(false);
            break;
        case Tinksession::State::State_askingforextendedtime:
        case Tinksession::State::State_lastbonus: break;
        case Tinksession::State::State_ended: _world->setSpeed(0); break;
    }
    // What the display shows and the rest of the flow (the offer, the last bonus, the result).
    refreshdisplayforstate(_session.state());
}

void SceneGame::extrascorethroughskillended() { _skills->refreshskillmark(false); }

// ---- the parts it composes ----

void SceneGame::setstandinskill(int skill) { Stageskills::setstandinskill(skill); }

void SceneGame::setskilluseobserver(std::function<void(int)> observer) {
    Stageskills::setskilluseobserver(std::move(observer));
}

const Skillpictures& SceneGame::skillpictures() const {
    static const Skillpictures none;
    return _skills ? _skills->skillpictures() : none;
}

int SceneGame::mycoinmeter() const { return _skills ? _skills->mycoinmeter() : 0; }

int SceneGame::pendingmycoins() const { return _skills ? _skills->pendingmycoins() : 0; }

void SceneGame::refreshmycoinmeter(bool animated) {
    if (_display) _display->refreshmycoinmeter(animated);
}

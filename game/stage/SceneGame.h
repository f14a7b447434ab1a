// SceneGame: the coin stage, where one session is played.
//
// Sections: stage tags · building · physics and the coin feed · per-frame update and pause ·
// shuffle · chains (touch, release, chain line) · cash-in, conversion and splits · removal
// animations and score pop-ups · the parts it composes · session flow · reading the stage
// (tests, the bot, the report).
//
// The scene keeps its own copy of the session and drives it every frame. Coins are children of
// the stage node (a Swipablenode inside the basket picture); their pictures lie on the coin
// layer beneath it; removal animations and pop-ups play on the effects layer above it, and the
// chain is drawn on the chain-line layer above that. All four share one geometry, so a position
// means the same on each. Building, physics and the feed are in SceneGame.cpp, the chain and its
// cash-in in SceneGamechain.cpp, the play's flow in SceneGameflow.cpp. Three jobs are parts of
// their own, owned by the scene and reaching it through its public methods: the skill runner
// (Stageskills), the heads-up display (Stagedisplay) and the last bonus (Lastbonustour). The
// rules they apply are plain tables without a scene: Chainrules (chains, conversions, splits,
// the last bonus) and Skillrules (the skills).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "game/frame/Masterscene.h"
#include "game/session/Tinksession.h"
#include "game/stage/Gamepausepopup.h"
#include "game/stage/Skillpictures.h"
#include "game/stage/Streakcoin.h"
#include "game/stage/Tobbguy.h"
#include "game/widget/Swipablenode.h"
#include "kivo/physics/PhysicsWorld.h"
#include "kivo/render/RenderTypes.h"

namespace kivo {
class ActionInterval;
class Button;
class Label;
class DrawNode;
class Sprite;
}  // namespace kivo

class Lastbonustour;
class Mycoin;
class Stagedisplay;
class Stageskills;
class Tinkcoin;

// Node tags of what lies on the stage node, always written with their type
// (Stagetype::Stagetype_mycoin). Tags are plain ints to kivo (setTag, getChildByTag), compared
// with ints everywhere, so the values sit in a namespace of their own rather than a scoped enum.
namespace Stagetypes {
enum Stagetype : int {
    Stagetype_tinkcoin = 0,     // an ordinary yen coin
    Stagetype_mycoin = 1,       // the player's my-coin
    Stagetype_blastpellet = 2,  // a projectile of the blast skill
    Stagetype_collectcoin = 3,  // a collector coin
};
}  // namespace Stagetypes

class SceneGame : public Masterscene, public Protocol_swipablenode, public Protocol_tinksession {
public:
    using Stagetype = Stagetypes::Stagetype;
    // Physics categories: the wall and the coins report contacts with the blast's pellets;
    // flung coins fall through everything.
    static constexpr uint32_t categorywall = 1;
    static constexpr uint32_t categorycoin = 2;
    static constexpr uint32_t categoryprojectile = 4;
    static constexpr uint32_t categoryflung = 8;

    // ---- building ----
    // The stage for `session` (copied). Null only when the scene base cannot be built.
    static kivo::RefPtr<kivo::Scene> createScene(const Tinksession& session);
    std::string scenenamefortracking() const override { return "game"; }
    static int defaultlocalzorderforstagetype(Stagetype type) { return type == Stagetype::Stagetype_mycoin ? 1 : 0; }

    // ---- physics and the coin feed ----
    void togglephysics(bool on) { _physicsrunning = on; }
    bool isphysicsrunning() const { return _physicsrunning; }
    // Touches and the two buttons respond only while the interface is on.
    void togglegameinterfaceon(bool on);
    bool isgameinterfaceon() const { return _gameinterfaceon; }
    // Skills and cut-ins hold the stage still for a moment.
    void semipause();
    // Restores physics and the interface as they were, except that the interface stays off
    // once the clock has stopped (the play ended while a skill worked).
    void semipauseoff(bool physics, bool interface);
    bool ishalfpaused() const { return _halfpaused; }
    void addcoinsifneeded();
    void addonecoinofrandomvalue();
    // Value -1 is a collector coin. Returns the coin, already on the stage.
    Streakcoin* addonecoinofvalue(int value, const kivo::Vec2& position);
    kivo::RefPtr<Tinkcoin> getmeanewtinkcoinofvalue(int value, bool withlights);
    void addcointostage(Streakcoin* coin, const kivo::Vec2& position, float density, int zorder);
    kivo::Vec2 randompositionfornewcoin() const;
    void startaddingcoinsifneededrepetition();
    void stopaddingcoinsifneededrepetition();
    // The coin feed's action tag.
    static int tagcoinfeed() { return 666; }
    // Three sub-steps of a smoothed step length, so frame-time spikes do not shake the basket.
    void updatePhysics(float dt);
    float physicsstep() const { return _physicsstep; }
    kivo::PhysicsWorld* physicsworld() const { return _world; }

    // ---- per-frame update and pause ----
    void update(float dt) override;
    // The player's pause; acts only while the clock runs.
    void settinkpause(bool paused);
    void toggletinkpause() { settinkpause(!_paused); }
    bool istinkpaused() const { return _paused; }
    kivo::Vec3 defaultpositionforlight() const;
    bool islightingon() const { return _lightingon; }
    const Stagelights& lights() const { return _lights; }
    // While visible, the light follows it (skills and the last bonus move it).
    kivo::Node* lightfollower() const { return _lightfollower; }

    // ---- shuffle ----
    // The shuffle button's kick, with the banner and the shaking basket; counted by the session.
    void shuffle();
    // A kick of `strength` (1 is the shuffle's) without banner, shaking or counting.
    void shufflefree(float strength);

    // ---- chains: the stage node reports each coin under the finger, then the lift ----
    void touchednode(kivo::Node* node) override;
    void touchended() override;
    void addtostreak(Streakcoin* coin);
    void resetstreak();
    static bool matchStreakcoins(const Streakcoin* a, const Streakcoin* b);
    static void togglescaleofstreakcoin(Streakcoin* coin, bool on);
    void refreshsegmentsinupdate();

    // ---- cash-in, conversion and splits ----
    int cashinoncoinvalues_normal(const std::vector<int>& values, int chainlength);
    int cashinoncoinvalues_lastbonus(const std::vector<int>& values);
    int cashinoncoinvalues_shared(const std::vector<int>& values, bool& allsame);
    void addcoinsofvalue(const std::vector<int>& values);
    // Converts the first `used` chain coins, in groups of `groupsize`, into `newcoins` coins of
    // value × groupsize; returns every chain coin's value and where the new coins appear.
    std::pair<std::vector<int>, kivo::Vec2> doconversion(int value, int groupsize, int newcoins, int used);
    void splitupthesecoins(const std::vector<Tinkcoin*>& coins, bool withdeduction);
    void removestreakcoinfromparentnode(Streakcoin* coin);
    void cashinonspecifictinkcoinsandremovethemfromstageandresetstreak(const std::vector<Tinkcoin*>& coins);
    std::vector<Tinkcoin*> getcoinswithinradiusfrompoint(const kivo::Vec2& point, float radius) const;
    // A blast: cashes in and flings the ordinary coins within `radius` of `point`, with an
    // exploding ring sized by the my-coin's level.
    void exploderemoveandcashinoncoinsatpositionwithradius(const kivo::Vec2& point, float radius);
    // Skills scale with the my-coin's level: min at level 0, max at level 30.
    static float getvalueforlevel(int level, float min, float max) { return min + (max - min) / 30 * level; }

    // ---- removal animations and score pop-ups ----
    void animateremovalofcoinsnormal(const std::vector<Streakcoin*>& coins);
    void animateremovalofcoinsconversion(const std::vector<Streakcoin*>& coins, const kivo::Vec2& target,
                                         float seconds);
    void animateremovalofcoinshitbysomething(const std::vector<Streakcoin*>& coins, float seconds,
                                             const kivo::Vec2& hitter);
    void showtinkscoresat(const kivo::Vec2& point, int chainlength, int score);
    void shownegativetinkscoresat(const kivo::Vec2& point, int amount);

    // ---- the parts it composes ----
    // The skill runner (the my-coin's meter, use and skills), the heads-up display and the last
    // bonus; null only while the scene is being built.
    Stageskills* skills() const { return _skills.get(); }
    Stagedisplay* display() const { return _display.get(); }
    // Stands in for the catalogue's skill on every stage built from now on (Stageskills).
    static void setstandinskill(int skill);
    // Told the skill of every use of a my-coin, in order (the desktop's report lists them).
    static void setskilluseobserver(std::function<void(int skill)> observer);
    const Skillpictures& skillpictures() const;
    int mycoinmeter() const;
    int pendingmycoins() const;
    // The panel's bar shows meter / 30, growing over 0.5 s when animated.
    void refreshmycoinmeter(bool animated);

    // ---- session flow (SceneGameflow.cpp) ----
    void stateUpdated() override { refreshforstate(); }
    void scoreUpdated() override;
    void sessionPropertyUpdated(Sessionproperty property) override;
    void extrascorethroughskillended() override;
    void refreshforstate();
    void askforextendedtime();
    void trytogowithextendedtime();
    void refreshvolumeforpausedstate(bool paused) { Gamepausepopup::refreshvolumeforpausedstate(paused); }
    // The pause popup's "back to the title": asks, then abandons the play.
    void pausewantstogototitle();
    // The platform side's answer to the end-of-game advert (heard by the scene's ad listener).
    void adnativeresult(const Adnativeresult& result);
    kivo::Label* clocklabel() const;
    kivo::Label* bigcountdownlabel() const;
    kivo::Label* scorelabel() const;
    kivo::Sprite* timeuppicture() const;
    kivo::Sprite* lastbonuspicture() const;
    kivo::Button* pausebutton() const;
    Gamepausepopup* pausepopup() const;
    Tobbguyband* tobbguy() const;
    // The states the session entered, in order (the run report's "games").
    const std::vector<Tinksession::State>& statesentered() const;
    // Hears every play that reached State_ended, with its result (the desktop host's report).
    static void setendedobserver(std::function<void(const SceneGame&)> observer);

    // ---- reading the stage ----
    const Tinksession& session() const { return _session; }
    Swipablenode* stagenode() const { return _stagenode; }
    kivo::Node* effectslayer() const { return _effectslayer; }
    kivo::Node* chainlinelayer() const { return _chainlinelayer; }
    kivo::Button* shufflebutton() const { return _shufflebutton; }
    const std::vector<kivo::RefPtr<Streakcoin>>& streak() const { return _streak; }
    // Coins on the stage of one tag that are not about to disappear.
    int countcoinsonstage(Stagetype type) const;
    // The running stage, or null when another scene runs.
    static SceneGame* running();

    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;

protected:
    ~SceneGame() override;

private:
    explicit SceneGame(const Tinksession& session);
    bool init();
    void buildbasket(kivo::Node* backlayer);
    void buildwall();
    void oncontactbegin(const kivo::PhysicsContact& contact);
    // Sets every stage child moving: velocity (random(span) − span/2, lift + random(liftspan)).
    void kick(int span, float lift, int liftspan);
    void finishchainwithmycoin(Streakcoin* mycoin);
    // Cashes in coins without a chain (length 0) and flings them off the stage.
    void flingandcashin(const std::vector<Tinkcoin*>& coins);
    // Takes a coin off the stage into the effects layer, keeping its place on screen.
    void movetoeffectslayer(Streakcoin* coin);
    // What each state starts beyond the scene's own part: the display, the offer, the last
    // bonus, the result (SceneGameflow.cpp).
    void refreshdisplayforstate(Tinksession::State state);
    // From building on, the platform side's answer to the advert is heard.
    void listenforendofgamead();
    void requestendofgamead();
    void handovertoresult();

    Tinksession _session;
    std::vector<kivo::RefPtr<Streakcoin>> _streak;
    kivo::RefPtr<Swipablenode> _stagenode;
    kivo::RefPtr<kivo::Node> _coinlayer;
    kivo::RefPtr<kivo::Node> _effectslayer;
    kivo::RefPtr<kivo::Node> _chainlinelayer;
    kivo::RefPtr<kivo::DrawNode> _chainline;
    std::vector<kivo::RefPtr<kivo::Sprite>> _chainmarkers;
    kivo::RefPtr<kivo::Node> _backlayer;
    kivo::RefPtr<kivo::Node> _frontlayer;
    kivo::RefPtr<kivo::Sprite> _basket;
    kivo::RefPtr<kivo::Sprite> _basketfront;
    kivo::RefPtr<kivo::Sprite> _shufflebanner;
    kivo::RefPtr<kivo::Button> _shufflebutton;
    kivo::Vec2 _stagenodehome;
    Stagelights _lights;
    bool _lightingon = false;
    kivo::RefPtr<kivo::Node> _lightfollower;
    float _lightfolloweroffset = 0;
    bool _lightfolloweroffsetknown = false;
    kivo::RefPtr<kivo::PhysicsWorld> _world;
    // The world steps only once the entering transition is over.
    bool _worldtaken = false;
    bool _physicsrunning = true;
    bool _gameinterfaceon = false;
    bool _paused = false;
    bool _halfpaused = false;
    float _elapsedtime = 0;                 // seconds since building
    float _lastnoticerefresh = 0;           // elapsed time of the last half-second refresh
    float _physicsstep = 0;                 // seconds, the smoothed sub-step
    kivo::RefPtr<Streakcoin> _lasttapcoin;  // retained, so no new coin can take its address
    float _lasttaptime = 0;
    std::vector<Tinksession::State> _statesentered;
    bool _handedover = false;
    // The parts (built in init, in this order of need: the display reads the meter).
    std::unique_ptr<Stageskills> _skills;
    std::unique_ptr<Stagedisplay> _display;
    std::unique_ptr<Lastbonustour> _lastbonus;
    struct Adlistener;
    struct Adlistenerdeleter {
        void operator()(Adlistener* listener) const;
    };
    std::unique_ptr<Adlistener, Adlistenerdeleter> _adlistener;
};

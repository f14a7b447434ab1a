// Tobbguy: the mascot's sprite and animations, and Tobbguyband, the actions the stage triggers.
// Apart from the stage because the mascot never changes the game.
#include "game/stage/Tobbguy.h"

#include <cmath>
#include <string>

#include "game/util/Nkrandom.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/render/SpriteFrameCache.h"

using namespace kivo;

namespace {

SpriteFrame* frame(const std::string& name) { return SpriteFrameCache::getInstance()->getSpriteFrameByName(name); }

// Frame names and seconds per frame of the looping animation of each state 0..5.
struct Statelook {
    std::vector<std::string> frames;
    float seconds;
};
const std::vector<Statelook>& statelooks() {
    // Built once, on the first call. The order must follow the State values 0 to 5, because
    // goState uses the state as an index. The idle entry repeats its first frame five times: 5 x
    // 0.35 s = 1.75 s of rest, then 0.35 s of the other picture.
    static const std::vector<Statelook> looks = {
        {{"game_tobbguy-01_a_1.png", "game_tobbguy-01_a_1.png", "game_tobbguy-01_a_1.png", "game_tobbguy-01_a_1.png",
          "game_tobbguy-01_a_1.png", "game_tobbguy-01_a_2.png"},
         0.35f},
        {{"game_tobbguy-01_a_1.png", "game_tobbguy-01_b.png"}, 0.3f},
        {{"game_tobbguy-02_a.png", "game_tobbguy-02_b.png"}, 0.3f},
        {{"game_tobbguy-03_a.png"}, 0.3f},
        {{"game_tobbguy-03_b.png"}, 0.3f},
        {{"game_tobbguy-04_a.png", "game_tobbguy-04_b.png"}, 0.3f},
    };
    return looks;
}

// Seconds the pop-up move takes, and the delay before a bubble shows.
constexpr float kPopupseconds = 0.25f;
// Points between the popped-up mascot's right edge and its bubble.
constexpr float kBubblegap = 4;

}  // namespace

// ---- the sprite and its looping animations ----

RefPtr<Tobbguy> Tobbguy::create() {
    RefPtr<Tobbguy> mascot(new Tobbguy());
    if (!mascot->init()) return nullptr;
    return mascot;
}

bool Tobbguy::init() {
    // Only a missing first idle frame makes init fail. create then returns null and Tobbguyband
    // goes on without a mascot.
    SpriteFrame* first = frame(statelooks()[0].frames[0]);
    if (!first) return false;
    setSpriteFrame(first);
    for (const Statelook& look : statelooks()) {
        RefPtr<Animation> animation = Animation::create();
        animation->setDelayPerUnit(look.seconds);
        for (const std::string& name : look.frames) {
            // A missing frame is skipped, but the animation is still stored below, so the later
            // states keep their index.
            if (SpriteFrame* f = frame(name)) animation->addSpriteFrame(f);
        }
        _animations.push_back(animation);
    }
    // Has to follow the loop that fills _animations. _state is still State_none here, so goState
    // does not take this for a repeat and starts the loop.
    goState(State::State_idle);
    return true;
}

void Tobbguy::goState(State state) {
    // An action that repeats itself asks for the same state each round; returning here lets the
    // loop play on instead of jumping back to its first frame.
    if (state == _state) return;
    // Stops by tag, so that the movement, which runs on the same sprite under tagsequence(),
    // carries on.
    stopActionByTag(tagstateanimation());
    _state = state;
    // State_none and values outside 0 to 5 have no animation: the old loop is stopped, nothing
    // replaces it, and the index below stays in range.
    if (state < State::State_idle || state > State::State_finalfight) return;
    Action* loop = runAction(RepeatForever::create(Animate::create(_animations[static_cast<size_t>(state)]).get()));
    loop->setTag(tagstateanimation());
}

const char* Tobbguy::stringFromState(State state) {
    switch (state) {
        case State::State_none: return "State_none";
        case State::State_idle: return "State_idle";
        case State::State_excited: return "State_excited";
        case State::State_worried: return "State_worried";
        case State::State_happy: return "State_happy";
        case State::State_giggling: return "State_giggling";
        case State::State_finalfight: return "State_finalfight";
    }
    return "?";
}

// ---- the actions ----
//
// Geometry in the front layer's coordinates, with w, h the mascot's size, W the layer's width
// and b the layer's height above the screen's bottom edge: the low line is y = -h/2 (half
// hidden below the play area), the high line y = h/2 - b (standing on the screen's edge).

Tobbguyband::Tobbguyband(Node* frontlayer, bool withmascot, std::function<void()> refresh)
    : _frontlayer(frontlayer), _refresh(std::move(refresh)) {
    // Leaving here keeps _mascot null, which dotobbguyaction and refreshtobbguyaction test before
    // they do anything.
    if (!withmascot || !frontlayer) return;
    _mascot = Tobbguy::create();
    if (!_mascot) return;
    Size size = _mascot->getContentSize();
    // The bubble speaks from the band below the play area, right of the popped-up mascot
    // (x = 0.4 w), so it never covers the counters of the display's bottom strip.
    float band = frontlayer->getPositionY();
    for (int i = 0; i < 3; ++i) {
        _bubbles[i] = Sprite::createWithSpriteFrameName("game_tobbguy_hukidashi_0" + std::to_string(i + 1) + ".png");
        // An empty sprite stands in for a missing picture, so showbubble and dotobbguyaction can
        // use all three bubbles without a null test.
        if (!_bubbles[i]) _bubbles[i] = Sprite::create();
        // Centre of the bubble. With a mascot 50 wide and a bubble 60 wide: 20 + 25 + 4 + 30 = 79,
        // so the bubble's left edge is at 49, 4 points right of the mascot's edge at 45.
        float x = 0.4f * size.width + size.width / 2 + kBubblegap + _bubbles[i]->getContentSize().width / 2;
        _bubbles[i]->setPosition(x, -band / 2);
        _bubbles[i]->setVisible(false);
        frontlayer->addChild(_bubbles[i]);
    }
    // Starts outside the layer's left edge with its centre on the low line, so the enter action
    // brings it in from the left.
    _mascot->setPosition(-size.width, -size.height / 2);
    frontlayer->addChild(_mascot);
    // Comes last because dotobbguyaction touches all three bubbles and reads the mascot's position
    // for the walk.
    dotobbguyaction(Tobbguyaction::Tobbguyaction_enter);
}

// Keeps half a mascot's width free at both ends, so the whole sprite stays within the layer: for w
// = 50 and W = 320 the centre lies between 25 and 295.
float Tobbguyband::randomx() const {
    float w = _mascot->getContentSize().width;
    float W = _frontlayer->getContentSize().width;
    return static_cast<float>(Nkrandom::random(static_cast<int>(w / 2), static_cast<int>(W - w / 2)));
}

// The duration comes from the position at the time of this call, and the flip happens at once, not
// when the action starts. So build the walk only as the first step of a sequence that is run right
// away. 200 points at speed 100 take 2 s. A target straight above or below gives the mirrored
// side.
RefPtr<FiniteTimeAction> Tobbguyband::walkto(const Vec2& target, float speed) {
    Vec2 from = _mascot->getPosition();
    _mascot->setScaleX(target.x > from.x ? 1.0f : -1.0f);
    float distance = std::hypot(target.x - from.x, target.y - from.y);
    return MoveTo::create(distance / speed, target);
}

// Takes the same 0.25 s from wherever the mascot is, so its speed depends on the distance.
RefPtr<FiniteTimeAction> Tobbguyband::popup() {
    Size size = _mascot->getContentSize();
    float b = _frontlayer->getPosition().y;
    // The instant scale-to also undoes a walk's flip.
    return Sequence::create(MoveTo::create(kPopupseconds, Vec2(0.4f * size.width, size.height / 2 - b)),
                            ScaleTo::create(0, 1));
}

// `number` runs from 1 to 3. The first delay equals the pop-up time, so the bubble appears when
// the mascot has arrived. Call it after dotobbguyaction has cleared the bubbles, or the clearing
// would cancel it.
void Tobbguyband::showbubble(int number, float seconds) {
    Sprite* bubble = _bubbles[number - 1];
    bubble->runAction(
        Sequence::create(DelayTime::create(kPopupseconds), Show::create(), DelayTime::create(seconds), Hide::create()));
}

// Every change of action goes through here: hide the bubbles, build the new movement, set the
// looks, then swap the movement. Wander, excited and urge go on by calling this method again as
// their last step, so each round draws new random values.
void Tobbguyband::dotobbguyaction(Tobbguyaction action) {
    if (!_mascot) return;
    for (const RefPtr<Sprite>& bubble : _bubbles) {
        bubble->stopAllActions();
        bubble->setVisible(false);
    }
    Size size = _mascot->getContentSize();
    float b = _frontlayer->getPosition().y;
    float lowline = -size.height / 2;
    float highline = size.height / 2 - b;
    // The callback holds a plain `this`, so the band has to live as long as the mascot may run one
    // of these sequences.
    auto again = [this](Tobbguyaction next) { return CallFunc::create([this, next] { dotobbguyaction(next); }); };

    RefPtr<FiniteTimeAction> sequence;
    Tobbguy::State state = Tobbguy::State::State_idle;
    switch (action) {
        // Hides the bubbles but leaves the running movement, the state and _action as they were.
        case Tobbguyaction::Tobbguyaction_none: return;
        case Tobbguyaction::Tobbguyaction_wander:
            if (Nkrandom::randompartoutof(1, 3)) {
                sequence = Sequence::create(walkto(Vec2(randomx(), lowline), walkspeed),
                                            again(Tobbguyaction::Tobbguyaction_wander));
            } else {
                // A pause does not move the mascot: after a pop-up it stays up until a later round
                // picks the walk to the low line.
                sequence = Sequence::create(DelayTime::create(static_cast<float>(Nkrandom::random(2, 5))),
                                            again(Tobbguyaction::Tobbguyaction_wander));
            }
            break;
        case Tobbguyaction::Tobbguyaction_enter:
            sequence = Sequence::create(walkto(Vec2(randomx(), lowline), walkspeed),
                                        again(Tobbguyaction::Tobbguyaction_wander));
            break;
        case Tobbguyaction::Tobbguyaction_excited:
            state = Tobbguy::State::State_excited;
            // One round lasts 10.25 s. Bubble 2 shows from 0.25 s to 5.25 s and stays hidden for
            // the rest, until the next round shows it again.
            sequence = Sequence::create(popup(), DelayTime::create(10), again(Tobbguyaction::Tobbguyaction_excited));
            showbubble(2, 5);
            break;
        case Tobbguyaction::Tobbguyaction_urge:
            state = Tobbguy::State::State_worried;
            if (Nkrandom::randompartoutof(2, 3)) {
                // Runs along the high line at 200 points per second, with shorter pauses than
                // wandering has.
                sequence = Sequence::create(walkto(Vec2(randomx(), highline), 2 * walkspeed),
                                            again(Tobbguyaction::Tobbguyaction_urge));
            } else {
                sequence = Sequence::create(DelayTime::create(static_cast<float>(Nkrandom::random(0, 2))),
                                            again(Tobbguyaction::Tobbguyaction_urge));
            }
            break;
        case Tobbguyaction::Tobbguyaction_leave:
            // Straight down until the centre is a full height below the screen's edge, which
            // leaves the top edge half a height under it. Nothing follows the walk, so the mascot
            // stays there until another action is asked for.
            sequence = walkto(Vec2(_mascot->getPosition().x, -b - size.height), walkspeed);
            break;
        case Tobbguyaction::Tobbguyaction_happy:
        case Tobbguyaction::Tobbguyaction_giggling: {
            bool happy = action == Tobbguyaction::Tobbguyaction_happy;
            state = happy ? Tobbguy::State::State_happy : Tobbguy::State::State_giggling;
            // The order matters: the refresh ignores a mascot that is still happy or giggling, so
            // _action must be back to wander before _refresh runs.
            sequence = Sequence::create(popup(), DelayTime::create(2.5f), CallFunc::create([this] {
                                            dotobbguyaction(Tobbguyaction::Tobbguyaction_wander);
                                            if (_refresh) _refresh();
                                        }));
            showbubble(happy ? 3 : 1, 2.5f);
            break;
        }
        case Tobbguyaction::Tobbguyaction_finalfight: {
            state = Tobbguy::State::State_finalfight;
            Vec2 from = _mascot->getPosition();
            // Only the height changes, so the time comes from the vertical distance, and fabs
            // keeps it from going negative when the mascot is above the line. With h = 60 and b =
            // 50 the climb from -30 to -20 takes 10 / 200 = 0.05 s.
            sequence = MoveTo::create(std::fabs(highline - from.y) / (2 * walkspeed), Vec2(from.x, highline));
            _mascot->setScaleX(-1);
            break;
        }
    }
    _mascot->goState(state);
    // The old movement has to go first, or two sequences would pull the sprite to different
    // places.
    _mascot->stopActionByTag(tagsequence());
    Action* running = _mascot->runAction(sequence);
    running->setTag(tagsequence());
    _action = action;
}

// ---- the stage's triggers ----

Tobbguyaction Tobbguyband::wantedaction(bool endedextendedtime, float visualremaining, int fivehundredsonstage) {
    // The final fight wins over excitement: with three coins, 6.9 s left gives the final fight and
    // 7 s gives excited. Two coins give wander.
    if (endedextendedtime || visualremaining < 7) return Tobbguyaction::Tobbguyaction_finalfight;
    return fivehundredsonstage > 2 ? Tobbguyaction::Tobbguyaction_excited : Tobbguyaction::Tobbguyaction_wander;
}

void Tobbguyband::refreshtobbguyaction(bool endedextendedtime, float visualremaining, int fivehundredsonstage) {
    if (!_mascot) return;
    switch (_action) {
        // These actions are not cut short by the refresh. Urge is not among them, so a refresh
        // replaces it with the wanted action.
        case Tobbguyaction::Tobbguyaction_enter:
        case Tobbguyaction::Tobbguyaction_leave:
        case Tobbguyaction::Tobbguyaction_happy:
        case Tobbguyaction::Tobbguyaction_giggling:
        case Tobbguyaction::Tobbguyaction_finalfight: return;
        default: break;
    }
    Tobbguyaction wanted = wantedaction(endedextendedtime, visualremaining, fivehundredsonstage);
    // Without this test each refresh would restart the running action, and a walk would be broken
    // off again and again.
    if (wanted != _action) dotobbguyaction(wanted);
}

void Tobbguyband::notetimesincecoinremoval(float seconds) {
    // The call comes every frame, so starting urge again while it runs would rebuild its movement
    // each time and a pause would never end.
    if (_action == Tobbguyaction::Tobbguyaction_urge || _action == Tobbguyaction::Tobbguyaction_finalfight) return;
    if (seconds >= 3) dotobbguyaction(Tobbguyaction::Tobbguyaction_urge);
}

void Tobbguyband::notecashin(int fivehundreds) {
    // Three coins are the least that count. Giggling is not interrupted, while a second large
    // cash-in during happy starts happy over.
    if (fivehundreds > 2 && _action != Tobbguyaction::Tobbguyaction_giggling)
        dotobbguyaction(Tobbguyaction::Tobbguyaction_happy);
}

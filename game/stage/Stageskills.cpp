// Stageskills: the skill runner — the my-coin's meter, its use and the skills' effects. Apart
// from the scene so a skill's pictures and state live with the sequence that drives them.
//
// Sections: building (the mark, the skill's pictures) · the meter · the mark · the use sequence
// (logo, cut-in, big mark, sound) · the effects, one per skill row · removing coins for a skill ·
// giving the my-coin back, glow and densities.
//
// Every use runs the same sequence; only the intro and the effect differ, both chosen from the
// skill's row in Skillrules. The stage is half-paused from the tap until the intro is over, and
// again while an effect takes its time, so the clock never runs out in the middle of one (the
// sweeping stick holds the clock itself, in the per-frame update). Timed steps run as actions
// of the scene, so they stop with it.
#include "game/stage/Stageskills.h"

#include <algorithm>
#include <cmath>

#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/stage/Chainrules.h"
#include "game/stage/LightEffect.h"
#include "game/stage/Mycoin.h"
#include "game/stage/SceneGame.h"
#include "game/stage/Skillrules.h"
#include "game/stage/Tinkcoin.h"
#include "game/util/Nkrandom.h"
#include "game/widget/Nksound.h"
#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/action/Animation.h"
#include "kivo/io/FileUtils.h"
#include "kivo/scene/ParticleSystem.h"

using namespace kivo;

namespace {

int gStandinskill = 0;
// May be empty. When set, startskillsequence calls it with the skill's number before the cut-in
// starts.
std::function<void(int)> gSkilluseobserver;

// The mark frame on the back layer.
const Vec2 kMarkframeposition(42, 100);
// The logo appears over the clock.
const Vec2 kLogoposition(160, 395);
const Vec2 kAttentionposition(113, -23);
// The big snack's row, and where it stops.
constexpr float kBigsnacky = 364;
constexpr float kBigsnackx = 62;
// The middle of the big-mark overlay, where the intros play.
const Vec2 kBigmarkcentre(160, 248);
// Seconds: the logo's shrink, a blink's on and off, the mark's own end.
constexpr float kLogoseconds = 1.0f;
constexpr float kBlinkon = 0.15f, kBlinkoff = 0.075f;
constexpr float kMarkseconds = 2.0f;
// Seconds of the stick's moves, its pause at the far end and its turn at level 30.
constexpr float kStickmove = 0.5f, kStickpause = 0.3f, kStickturn = 1.0f;
// Seconds the particles of the coin hunters and the centre blast fly.
constexpr float kHunterseconds = 0.75f, kCentreseconds = 1.5f;
// Seconds a coin hit in a sequence flies.
constexpr float kHitseconds = 1.0f;
// The explosion's flash (its seconds are the caller's): brightness, and the brightness the light
// returns to.
constexpr float kFlashbrightness = 3, kLightbrightness = 1.2f;
constexpr float kFlashheight = 100;
// The level from which the stick crosses the whole stage and turns in the middle.
constexpr int kToplevel = 30;

// May give null when the picture is missing, so callers either test the result or put an empty
// sprite in its place.
RefPtr<Sprite> standalone(const std::string& name) { return Sprite::create("standaloneimages/" + name); }

// Mark 3, part 1 gives "game_skill_bigmark_3_1.png".
std::string bigmarkfile(int k, int part) {
    return "game_skill_bigmark_" + std::to_string(k) + "_" + std::to_string(part) + ".png";
}

// Shakes `node` `points` left and right of `home`, one side every 0.05 s.
RefPtr<Action> shake(const Vec2& home, float points) {
    // Both places are absolute, counted from `home`, so the node can't drift away however long it
    // shakes. The action never ends by itself: removing the node or stopping its actions ends it.
    return RepeatForever::create(
        Sequence::create(Place::create(Vec2(home.x + points, home.y)), DelayTime::create(0.05f),
                         Place::create(Vec2(home.x - points, home.y)), DelayTime::create(0.05f)));
}

// A particle effect that removes itself when done; null when the file is missing.
RefPtr<ParticleSystem> particles(const std::string& file) {
    RefPtr<ParticleSystem> system = ParticleSystem::create(file);
    if (system) system->setAutoRemoveOnFinish(true);
    return system;
}

// Missing pictures are left out instead of leaving gaps, so a caller compares the size of the
// result with what it asked for before it builds an animation from it.
std::vector<RefPtr<SpriteFrame>> framesof(const std::vector<std::string>& files) {
    std::vector<RefPtr<SpriteFrame>> frames;
    for (const std::string& file : files) {
        if (RefPtr<Sprite> sprite = standalone(file)) frames.push_back(sprite->getSpriteFrame());
    }
    return frames;
}

// The coins of the stage a skill may take: ordinary ones not yet going.
std::vector<Tinkcoin*> ordinarycoins(Node* stagenode) {
    // The pointers don't keep the coins alive. Using them within the same call is fine, but work
    // that waits for an action has to hold the coins in RefPtrs, as cashinwhenparticlesarrive and
    // removecoinsinsequence do.
    std::vector<Tinkcoin*> coins;
    for (const RefPtr<Node>& child : stagenode->getChildren()) {
        auto* coin = dynamic_cast<Tinkcoin*>(child.get());
        if (coin && child->getTag() == SceneGame::Stagetype::Stagetype_tinkcoin && !coin->abouttodisappear())
            coins.push_back(coin);
    }
    return coins;
}

void sorthighestfirst(std::vector<Tinkcoin*>& coins) {
    // A stable sort leaves coins at equal height in the order they came in, so the same stage
    // gives the same order of removal each time.
    std::stable_sort(coins.begin(), coins.end(),
                     [](const Tinkcoin* a, const Tinkcoin* b) { return a->getPositionY() > b->getPositionY(); });
}

}  // namespace

// ---- building ----

Stageskills::Stageskills(SceneGame& stage, Tinksession& session, const Layers& layers)
    : _stage(stage), _session(session), _layers(layers) {}

void Stageskills::setstandinskill(int skill) { gStandinskill = skill; }

void Stageskills::setskilluseobserver(std::function<void(int)> observer) { gSkilluseobserver = std::move(observer); }

std::string Stageskills::skillmarkname(int n) { return "game_skill_mark_" + std::to_string(n) + ".png"; }

std::string Stageskills::getsoundeffectformycoin() {
    User* user = Engine::sharedInstance()->user();
    int skill = gStandinskill != 0 ? gStandinskill : User::skillOfMycoin(user->mycoin());
    return Skillinfo::soundfileforskill(static_cast<Skill>(skill), user->levelForMycoin(user->mycoin()));
}

// Falls back to an empty sprite, so the sweep can rotate, place and move the stick without testing
// for null.
RefPtr<Sprite> Stageskills::gimmeOneTobbel() {
    RefPtr<Sprite> stick = Sprite::createWithSpriteFrameName("game_tobbelhorizontal.png");
    return stick ? stick : Sprite::create();
}

// Fixes skill, level and sound for the later steps, which read them from _skillpictures and don't
// ask the profile again. It has to run before the mark, the logo or the sequence is used:
// refreshskillmark and doskillbigmarkandthen use their nodes without a null test.
void Stageskills::buildskillpictures() {
    User* user = Engine::sharedInstance()->user();
    int mycoin = user->mycoin();
    Skillpictures& p = _skillpictures;
    p.skill = gStandinskill != 0 ? gStandinskill : User::skillOfMycoin(mycoin);
    p.level = user->levelForMycoin(mycoin);
    p.soundfile = getsoundeffectformycoin();
    _stage.precachesound(p.soundfile);

    // The mark blinks in its frame while the skill works.
    RefPtr<Sprite> frame = Sprite::createWithSpriteFrameName(skillmarkname(0));
    if (!frame) frame = Sprite::create();
    frame->setPosition(kMarkframeposition);
    _layers.backlayer->addChild(frame, 1);
    p.mark =
        Sprite::createWithSpriteFrameName(skillmarkname(Skillinfo::marknumberforskill(static_cast<Skill>(p.skill))));
    // An empty sprite stands in for a missing picture, because refreshskillmark works on the mark
    // without testing it. Logo, attention sign and snack may stay null instead, and the code that
    // shows them tests for that.
    if (!p.mark) p.mark = Sprite::create();
    // The mark is a child of the frame, so half the frame's size is the frame's middle and not a
    // place on the back layer.
    p.mark->setPosition(frame->getContentSize().width / 2, frame->getContentSize().height / 2);
    p.mark->setOpacity(0);
    frame->addChild(p.mark);

    p.logo = standalone("game_skill_logo_" + std::to_string(p.skill) + ".png");
    if (p.logo) {
        p.logo->setVisible(false);
        _layers.frontlayer->addChild(p.logo, 10);
    }
    if (p.skill == Skill::Skill_sweepfrombelow || p.skill == Skill::Skill_sweepfromside) {
        p.attention = Sprite::createWithSpriteFrameName("game_skill_attention.png");
        if (p.attention) {
            p.attention->setPosition(kAttentionposition);
            p.attention->setOpacity(0);
            _layers.frontlayer->addChild(p.attention, 10);
        }
        // The snack comes from level 15 on. Below that the pointer stays null and dotobbelskill
        // leaves the snack out.
        if (p.level > 14) {
            p.bigsnack = standalone("game_keshikeshi.png");
            if (p.bigsnack) {
                p.bigsnack->setVisible(false);
                _layers.frontlayer->addChild(p.bigsnack, 10);
            }
        }
    }
    // Only rare my-coins have cut-in pictures, and only where both were drawn.
    std::string cutin = "standaloneimages/game_skill_" + std::to_string(mycoin) + "_0";
    if (User::rareindexformycoin(mycoin) >= 3 && FileUtils::getInstance()->isFileExist(cutin + "1.png") &&
        FileUtils::getInstance()->isFileExist(cutin + "2.png")) {
        // The two pictures are set together, so domycoincutinifavailableandthen tests just the
        // first to know whether there is a cut-in.
        p.cutin1 = Sprite::create(cutin + "1.png");
        p.cutin2 = Sprite::create(cutin + "2.png");
        p.cutinright = Skillrules::cutinisrightformycoin(mycoin);
        for (Sprite* picture : {p.cutin1.get(), p.cutin2.get()}) {
            picture->setVisible(false);
            _layers.frontlayer->addChild(picture, 11);
        }
    }
    // Behind the coins, over the basket picture.
    if (p.level >= 7) {
        // Exists from level 7 on. Below that the pointer stays null, which is how refreshskillmark
        // knows to leave the basket alone.
        p.basketeffect = Node::create();
        p.basketeffect->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        p.basketeffect->setContentSize(_layers.basket->getContentSize());
        p.basketeffect->setPosition(_layers.coinlayer->getContentSize().width / 2,
                                    _layers.coinlayer->getContentSize().height / 2);
        p.basketeffect->setVisible(false);
        _layers.coinlayer->addChild(p.basketeffect, -1);
    }
    // Same size as the front layer and centred on it, so a position inside the overlay equals that
    // position on the front layer. At order 12 it covers the logo at 10 and the cut-in pictures at
    // 11.
    p.bigmarkoverlay = Node::create();
    p.bigmarkoverlay->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    p.bigmarkoverlay->setContentSize(_layers.frontlayer->getContentSize());
    p.bigmarkoverlay->setPosition(_layers.frontlayer->getContentSize().width / 2,
                                  _layers.frontlayer->getContentSize().height / 2);
    p.bigmarkoverlay->setVisible(false);
    _layers.frontlayer->addChild(p.bigmarkoverlay, 12);
}

// ---- the meter ----

void Stageskills::noteremovedcoinsformycoinmeter(int count) {
    // While a my-coin waits to be dropped or already lies on the stage, removed coins don't count.
    // The meter stands still until that my-coin is used, so a second one can't pile up behind it.
    if (_pendingmycoins > 0 || _stage.stagenode()->getChildByTag(SceneGame::Stagetype::Stagetype_mycoin)) return;
    _mycoinmeter += count;
    if (_mycoinmeter >= Chainrules::mycoinmeterfull) {
        // Back to zero, not down by the full amount, so what goes beyond full is lost. If 30 were
        // full, a meter at 28 with 5 more coins would give one my-coin and start again at 0, not
        // at 3.
        _mycoinmeter = 0;
        _pendingmycoins += 1;
    }
    _stage.refreshmycoinmeter(true);
}

// Hands out one waiting my-coin by counting it off, so a caller that gets true has to put the coin
// on the stage itself or it is lost. False leaves the count at zero.
bool Stageskills::takependingmycoin() {
    if (_pendingmycoins < 1) return false;
    _pendingmycoins -= 1;
    return true;
}

// ---- the mark ----

void Stageskills::refreshskillmark(bool on) {
    if (_skillpictures.basketeffect) dobasketbackgroundeffect(on);
    Sprite* mark = _skillpictures.mark;
    // This also drops the switch-off still waiting from an earlier call. Without it a mark turned
    // on again would go dark when the first two seconds were over.
    mark->stopAllActions();
    if (!on) {
        mark->setOpacity(0);
        return;
    }
    mark->setOpacity(255);
    // The blink works with Show and Hide, so stopping it halfway can leave the mark hidden.
    // Opacity turns the mark on and off, visibility does the blinking, and both have to be set
    // here.
    mark->setVisible(true);
    mark->runAction(RepeatForever::create(
        Sequence::create(Show::create(), DelayTime::create(kBlinkon), Hide::create(), DelayTime::create(kBlinkoff))));
    // The wait runs beside the blink as a second action on the mark. Rows that end otherwise go on
    // blinking until refreshskillmark(false) is called, as the ends of the sweep and of the
    // gathering do.
    if (Skillrules::row(_skillpictures.skill).markends == Skillrules::Markends::Markends_after2s) {
        mark->runAction(
            Sequence::create(DelayTime::create(kMarkseconds), CallFunc::create([this] { refreshskillmark(false); })));
    }
}

void Stageskills::dobasketbackgroundeffect(bool on) {
    Node* node = _skillpictures.basketeffect;
    // Clearing first means that turning the effect on twice leaves one particle system, and that
    // turning it off needs no more than this.
    node->stopAllActions();
    node->removeAllChildren();
    if (!on) return;
    std::string k = Skillrules::row(_skillpictures.skill).basketparticle;
    // A row without a particle name has no basket effect, and the node stays empty.
    if (k.empty()) return;
    if (RefPtr<ParticleSystem> effect = particles("particles/skillbasketbg_" + k + ".plist")) {
        effect->setPosition(node->getContentSize().width / 2, node->getContentSize().height / 2);
        node->addChild(effect);
    }
    node->setVisible(true);
}

// ---- the use sequence ----

void Stageskills::showskilllogo() {
    Skillpictures& p = _skillpictures;
    if (p.logo) {
        // Using the skill again while the logo still shrinks starts it over at one and a half
        // times its size. Otherwise two scalings would run against each other and the older Hide
        // would cut the new one short.
        p.logo->stopAllActions();
        p.logo->setScale(1.5f);
        p.logo->setPosition(kLogoposition);
        p.logo->setVisible(true);
        p.logo->runAction(Sequence::create(ScaleTo::create(kLogoseconds, 1.0f), Hide::create()));
    }
    // Exists for the two sweeping skills only. It stays lit until the end of dotobbelskill fades
    // it out.
    if (p.attention) p.attention->runAction(FadeIn::create(0.25f));
}

// The two flags are what ran before the stage was half-paused. They are passed in because by now
// both may be off, and they travel through cut-in and big mark so that the pause can be lifted to
// the earlier state.
void Stageskills::startskillsequence(bool physicswason, bool interfacewason, Streakcoin* mycoin) {
    // The cast isn't checked, so the caller has to pass a real Mycoin. The RefPtr is copied into
    // the callbacks and keeps the coin alive through the intro.
    RefPtr<Mycoin> coin = static_cast<Mycoin*>(mycoin);
    if (gSkilluseobserver) gSkilluseobserver(_skillpictures.skill);
    domycoincutinifavailableandthen([this, physicswason, interfacewason, coin] {
        doskillbigmarkandthen([this, physicswason, interfacewason, coin] {
            // The whistle's sound was its intro.
            if (_skillpictures.skill != Skill::Skill_gather) _stage.playprecachedsound(_skillpictures.soundfile);
            // The pause has to be lifted before the effect starts. Timed effects note whether
            // physics and interface are on and restore that at their end, so an effect started
            // under the pause would note "off" and leave the stage standing.
            _stage.semipauseoff(physicswason, interfacewason);
            tappedmycoin(coin);
            // Runs as soon as the effect's function returns. For effects that work through
            // actions, that is before their coins are cashed in.
            _stage.resetstreak();
        });
    });
}

void Stageskills::domycoincutinifavailableandthen(std::function<void()> then) {
    Skillpictures& p = _skillpictures;
    if (!p.cutin1) {
        // No cut-in means no wait: the big mark starts within the same call.
        then();
        return;
    }
    _stage.playprecachedsound("cutin.ogg");
    float w = _layers.frontlayer->getContentSize().width, y = _layers.frontlayer->getContentSize().height / 2;
    float a = p.cutin1->getContentSize().width, b = p.cutin2->getContentSize().width;
    // Picture 1 crosses the screen; picture 2 crosses it the other way, resting at the far edge.
    auto run = [](Sprite* picture, Vec2 from, Vec2 middle, Vec2 exit, RefPtr<FiniteTimeAction> after) {
        picture->stopAllActions();
        picture->setPosition(from);
        picture->setVisible(true);
        // 0.25 s in, 0.45 s at rest and 0.25 s out, so the cut-in takes 0.95 s before the sequence
        // goes on.
        std::vector<RefPtr<FiniteTimeAction>> steps = {MoveTo::create(0.25f, middle), DelayTime::create(0.45f),
                                                       MoveTo::create(0.25f, exit), Hide::create()};
        // Only the first picture gets a following step. Giving it to both would run the rest of
        // the sequence twice.
        if (after) steps.push_back(after);
        picture->runAction(Sequence::create(steps));
    };
    // Each start is half a picture outside the screen, and the exit w - x mirrors it. With w = 320
    // and a = 200, a picture from the right starts at 420, rests at 160 and leaves at -100; from
    // the left it goes from -100 to 420.
    float x1from = p.cutinright ? w + a / 2 : -a / 2;
    float x2from = p.cutinright ? -b / 2 : w + b / 2;
    run(p.cutin1, Vec2(x1from, y), Vec2(w / 2, y), Vec2(w - x1from, y), CallFunc::create(then));
    // With w = 320, b = 100 and the cut-in on the right, picture 2 starts at -50, rests at 270,
    // flush with the right edge, and leaves at 370.
    run(p.cutin2, Vec2(x2from, y), Vec2(p.cutinright ? w - b / 2 : b / 2, y), Vec2(w - x2from, y), nullptr);
}

void Stageskills::doskillbigmarkandthen(std::function<void()> then) {
    Skillpictures& p = _skillpictures;
    const Skillrules::Skill_row& row = Skillrules::row(p.skill);
    if (row.intro == Skillrules::Intro::Intro_none) {
        then();
        return;
    }
    Node* overlay = p.bigmarkoverlay;
    // Starts from an empty overlay, so nothing of an earlier intro can show under this one.
    overlay->removeAllChildren();
    overlay->setVisible(true);
    // Zero stands for "no sound to stop". Intros without a sound of their own leave it so, and the
    // end of the intro then stops nothing.
    p.introsound = 0;
    const Size size = overlay->getContentSize();
    auto add = [overlay](int k, int part, const Vec2& at) {
        RefPtr<Sprite> sprite = standalone(bigmarkfile(k, part));
        // A missing picture becomes an empty sprite, so the intro still takes its time and `then`
        // still runs.
        if (!sprite) sprite = Sprite::create();
        sprite->setPosition(at);
        overlay->addChild(sprite);
        return sprite;
    };
    switch (row.intro) {
        case Skillrules::Intro::Intro_bomb: {
            RefPtr<Sprite> bomb = add(row.bigmark, 1, kBigmarkcentre);
            bomb->runAction(shake(kBigmarkcentre, 3));
            // Runs beside the shake. Removing the bomb after a second is also what ends its
            // endless shaking.
            bomb->runAction(Sequence::create(DelayTime::create(1.0f), RemoveSelf::create()));
            RefPtr<Sprite> flash = add(row.bigmark, 2, Vec2(147, 300));
            flash->setVisible(false);
            // Stays hidden for the second the bomb shakes and shows for a quarter of a second as
            // the bomb goes.
            flash->runAction(
                Sequence::create(DelayTime::create(1.0f), Show::create(), DelayTime::create(0.25f), Hide::create()));
            break;
        }
        case Skillrules::Intro::Intro_clock: {
            add(row.bigmark, 1, kBigmarkcentre);
            RefPtr<Sprite> hand = add(row.bigmark, 2, Vec2(160, 247));
            // The anchor is the pivot. The hand turns about a point 29.49% up its height, which
            // the position puts on the clock's middle; with the default anchor it would spin about
            // its own centre.
            hand->setAnchorPoint(Vec2(0.5f, 0.2949f));
            hand->runAction(RotateBy::create(Skillrules::introseconds, -90));
            p.introsound = _stage.playprecachedsound("time.ogg");
            break;
        }
        case Skillrules::Intro::Intro_scoreup: {
            RefPtr<Sprite> sign = add(row.bigmark, 1, kBigmarkcentre);
            sign->setScale(0);
            sign->runAction(EaseOut::create(
                Spawn::create(ScaleTo::create(Skillrules::introseconds, 9), FadeOut::create(Skillrules::introseconds)),
                0.7f));
            break;
        }
        case Skillrules::Intro::Intro_popcorn:
            for (int i = 1; i <= 4; ++i) {
                if (RefPtr<ParticleSystem> popcorn =
                        particles("particles/particle_popcorn" + std::to_string(i) + ".plist")) {
                    // From the middle of the lower edge. Each of the four files is optional, and a
                    // missing one just leaves its particles out.
                    popcorn->setPosition(size.width / 2, 0);
                    overlay->addChild(popcorn);
                }
            }
            p.introsound = _stage.playprecachedsound("popcorn.ogg");
            break;
        case Skillrules::Intro::Intro_bird: {
            p.introsound = _stage.playprecachedsound("bird.ogg");
            RefPtr<Sprite> bird = add(row.bigmark, 1, Vec2());
            // From just below one lower corner up to the middle, growing as it comes nearer.
            bool left = Nkrandom::randomfromzero(2) == 0;
            float startx = left ? -10.0f : size.width + 10;
            // The sign mirrors the flight for the other corner. With a width of 320 the control
            // points' x are -10 + 288 = 278 and -10 + 32 = 22 from the left, and 330 - 288 = 42
            // and 330 - 32 = 298 from the right.
            float s = left ? 1.0f : -1.0f;
            bird->setPosition(startx, -10);
            bird->setFlippedX(!left);
            bird->setScale(0.1f);
            // The wings beat only if both pictures were found. With one missing the bird still
            // flies, as a still picture.
            std::vector<RefPtr<SpriteFrame>> frames =
                framesof({bigmarkfile(row.bigmark, 1), bigmarkfile(row.bigmark, 2)});
            if (frames.size() == 2)
                bird->runAction(
                    RepeatForever::create(Animate::create(Animation::createWithSpriteFrames(frames, 0.5f))));
            BezierConfig curve{Vec2(startx + s * size.width * 0.9f, size.height * 0.2f),
                               Vec2(startx + s * size.width * 0.1f, size.height * 0.4f), kBigmarkcentre};
            // One ease around both actions keeps growth and flight in step: the bird reaches five
            // times its size exactly at the middle.
            bird->runAction(EaseIn::create(Spawn::create(BezierTo::create(Skillrules::introseconds, curve),
                                                         ScaleTo::create(Skillrules::introseconds, 5)),
                                           2.75f));
            break;
        }
        case Skillrules::Intro::Intro_stick: {
            RefPtr<Sprite> stick = add(row.bigmark, 2, kBigmarkcentre);
            // The two pictures alternate 2, 1, 2, 1. Four frames of 0.104 s make 0.416 s, about as
            // long as the scaling below, so the stick stops changing when it reaches its own size.
            std::vector<RefPtr<SpriteFrame>> frames =
                framesof({bigmarkfile(row.bigmark, 2), bigmarkfile(row.bigmark, 1), bigmarkfile(row.bigmark, 2),
                          bigmarkfile(row.bigmark, 1)});
            if (frames.size() == 4)
                stick->runAction(Animate::create(Animation::createWithSpriteFrames(frames, 0.104f)));
            // Starts as wide as the screen and shrinks to its own size: a picture 80 wide on 320
            // starts at scale 4. The test keeps an empty sprite from dividing by zero.
            if (stick->getContentSize().width > 0) stick->setScale(size.width / stick->getContentSize().width);
            stick->runAction(ScaleTo::create(0.417f, 1));
            break;
        }
        case Skillrules::Intro::Intro_whistle: {
            add(row.bigmark, 1, kBigmarkcentre);
            RefPtr<Sprite> notes = add(row.bigmark, 2, kBigmarkcentre);
            notes->runAction(shake(kBigmarkcentre, 2));
            // The whistle plays the skill's own sound here, which is why startskillsequence leaves
            // it out later. Kept as the intro's sound, it is cut off when the intro ends.
            p.introsound = _stage.playprecachedsound(p.soundfile);
            break;
        }
        case Skillrules::Intro::Intro_none: break;
    }
    // The wait runs on the overlay and not on one of its pictures, because its end removes those
    // pictures.
    overlay->runAction(Sequence::create(DelayTime::create(Skillrules::introseconds), CallFunc::create([this, then] {
                                            Skillpictures& pictures = _skillpictures;
                                            pictures.bigmarkoverlay->removeAllChildren();
                                            pictures.bigmarkoverlay->setVisible(false);
                                            // A sound longer than the intro is cut here, so it
                                            // doesn't run into the skill's own sound, which starts
                                            // in `then`.
                                            if (pictures.introsound != 0) Nksound::stopeffect(pictures.introsound);
                                            pictures.introsound = 0;
                                            // Comes last, when overlay and sound are cleared, so
                                            // whatever `then` starts finds the intro already gone.
                                            then();
                                        })));
}

// ---- the effects ----

void Stageskills::tappedmycoin(Mycoin* mycoin) {
    using Skilleffect = void (Stageskills::*)(Mycoin*, int);
    // Skill -> effect; the skill's row says whether it is over at once.
    static const std::map<int, Skilleffect> effects = {
        {Skill::Skill_blast, &Stageskills::skillblast},
        {Skill::Skill_extratime, &Stageskills::skillextratime},
        {Skill::Skill_extrascore, &Stageskills::skillextrascore},
        {Skill::Skill_convert, &Stageskills::skillsplit},
        {Skill::Skill_remove1, &Stageskills::skillremovevalue},
        {Skill::Skill_remove5, &Stageskills::skillremovevalue},
        {Skill::Skill_remove10, &Stageskills::skillremovevalue},
        {Skill::Skill_remove50, &Stageskills::skillremovevalue},
        {Skill::Skill_remove100, &Stageskills::skillremovevalue},
        {Skill::Skill_remove500, &Stageskills::skillremovevalue},
        {Skill::Skill_sweepfrombelow, &Stageskills::skillsweep},
        {Skill::Skill_sweepfromside, &Stageskills::skillsweep},
        {Skill::Skill_removecentre, &Stageskills::skillcentreblast},
        {Skill::Skill_crossupright, &Stageskills::skillverticalband},
        {Skill::Skill_crossdiagonal, &Stageskills::skilldiagonals},
        {Skill::Skill_removerandom, &Stageskills::skillrandom},
        {Skill::Skill_gather, &Stageskills::skillgather},
    };
    // Holds the coin until the function ends, since an effect may send it away before the last
    // line here reads it again.
    RefPtr<Mycoin> keep = mycoin;
    // The skill is the one stored at building, while the strength given to the effect is the level
    // of the coin itself.
    int skill = _skillpictures.skill;
    // A skill without an entry gets skillnothing. The six skills that remove one value share an
    // effect, which looks up its value from the skill.
    auto it = effects.find(skill);
    (this->*(it == effects.end() ? &Stageskills::skillnothing : it->second))(mycoin, mycoin->level());
    // Effects that take time send the coin back themselves when they end, so here it goes only for
    // rows marked as over at once.
    if (Skillrules::row(skill).immediate) returnmycoin(mycoin);
}

void Stageskills::skillnothing(Mycoin*, int) { refreshskillmark(false); }

// Works in two parts: coins within the radius are cashed in at once, then a ring of unseen heavy
// pellets shoots outwards and knocks the remaining coins about.
void Stageskills::skillblast(Mycoin* mycoin, int level) {
    Vec2 at = mycoin->getPosition();
    _stage.exploderemoveandcashinoncoinsatpositionwithradius(at, Skillrules::blastradius(level));
    float speed = Skillrules::pelletspeed(level);
    for (int i = 0; i < Skillrules::pellets; ++i) {
        // Pellets lie 12 degrees apart, counted from straight up: number 0 flies along (0, 1) and
        // number 5, at 60 degrees, along about (0.87, 0.5). Thirty of them close the circle, so
        // another count needs another step here.
        float angle = static_cast<float>(i) * 12 * static_cast<float>(M_PI) / 180;
        RefPtr<Sprite> pellet = Sprite::create();
        // The sprite has no picture, so its size is set by hand to match the circle of radius 2
        // below.
        pellet->setContentSize(Size(4, 4));
        pellet->setVisible(false);
        pellet->setPosition(at);
        _stage.stagenode()->addChild(pellet, 0, SceneGame::Stagetype::Stagetype_blastpellet);
        // The density is huge beside a coin's 1, so a pellet pushes coins aside and is hardly
        // turned by them. It feels no gravity, so it flies straight until damping slows it, and
        // its mask names walls and coins but not other pellets.
        RefPtr<PhysicsBody> body =
            PhysicsBody::createCircle(2, {.density = 10000,
                                          .restitution = 0.99f,
                                          .friction = 0,
                                          .rotationEnabled = false,
                                          .gravityEnabled = false,
                                          .linearDamping = 10,
                                          .categoryBitmask = SceneGame::categoryprojectile,
                                          .collisionBitmask = SceneGame::categorywall | SceneGame::categorycoin,
                                          .contactTestBitmask = SceneGame::categorywall | SceneGame::categorycoin});
        _stage.physicsworld()->addBody(body, pellet);
        body->setVelocity(Vec2(std::sin(angle), std::cos(angle)) * speed);
        // The latest moment a pellet goes. One that leaves the basket earlier is taken out by
        // sweepwithstick.
        pellet->runAction(Sequence::create(DelayTime::create(Skillrules::pelletseconds), RemoveSelf::create()));
    }
}

void Stageskills::skillextratime(Mycoin*, int level) { _session.addtimefromskill(Skillrules::extratime(level)); }

void Stageskills::skillextrascore(Mycoin*, int level) {
    _session.startextrascorethroughskillwithmultiplier(Skillrules::extrascoremultiplier(level));
}

void Stageskills::skillsplit(Mycoin*, int level) {
    std::vector<Tinkcoin*> candidates = ordinarycoins(_stage.stagenode());
    candidates.erase(
        std::remove_if(candidates.begin(), candidates.end(),
                       [](const Tinkcoin* coin) { return Chainrules::splitpiecevalue(coin->value()) == 0; }),
        candidates.end());
    // A piece value of 0 marks a coin that can't be split. If none but such coins lie on the
    // stage, the skill ends here without effect.
    if (candidates.empty()) return;
    // Mixed first and cut afterwards, so the coins that stay in the list are a random choice and
    // not the first ones on the stage.
    std::shuffle(candidates.begin(), candidates.end(), Nkrandom::randomengine());
    // Capped at the number of coins, because resizing to more would fill the list with null
    // pointers.
    int count = std::min(Skillrules::splitcount(static_cast<int>(candidates.size()), level),
                         static_cast<int>(candidates.size()));
    candidates.resize(static_cast<size_t>(count));
    _stage.splitupthesecoins(candidates, false);
}

void Stageskills::skillremovevalue(Mycoin* mycoin, int level) {
    sumupcoinsofvalue(Skillrules::valueremovedbyskill(_skillpictures.skill), level, mycoin);
}

void Stageskills::sumupcoinsofvalue(int value, int level, Mycoin* mycoin) {
    // Read before semipause changes them. The same pair is given back when the particles have
    // arrived.
    bool physicswason = _stage.isphysicsrunning(), interfacewason = _stage.isgameinterfaceon();
    _stage.semipause();
    std::vector<Tinkcoin*> candidates = ordinarycoins(_stage.stagenode());
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [value](const Tinkcoin* coin) { return coin->value() != value; }),
                     candidates.end());
    std::shuffle(candidates.begin(), candidates.end(), Nkrandom::randomengine());
    // keptcount has to stay between 0 and the number it is given: a larger result would add null
    // pointers, and a negative one would turn into a huge size.
    candidates.resize(static_cast<size_t>(Skillrules::keptcount(static_cast<int>(candidates.size()), level)));
    // With no coin to take no timer is started, so the my-coin's return and the end of the
    // half-pause have to happen here.
    if (candidates.empty()) {
        returnmycoin(mycoin);
        _stage.semipauseoff(physicswason, interfacewason);
        return;
    }
    const Size& size = _stage.effectslayer()->getContentSize();
    // Its two control points at corners of the effects layer, a bottom one and a top one.
    cashinwhenparticlesarrive(
        mycoin, candidates, "particles/particle_sumupcoins.plist", kHunterseconds,
        [size](const Vec2& to) -> RefPtr<ActionInterval> {
            // Two random sides, one at the bottom and one at the top, give four possible paths to
            // the same coin, so trails to neighbouring coins spread out.
            BezierConfig curve{Vec2(Nkrandom::randomfromzero(2) == 0 ? 0 : size.width, 0),
                               Vec2(Nkrandom::randomfromzero(2) == 0 ? 0 : size.width, size.height), to};
            return EaseIn::create(BezierTo::create(kHunterseconds, curve), 0.3f);
        },
        physicswason, interfacewason);
}

void Stageskills::cashinwhenparticlesarrive(Mycoin* mycoin, const std::vector<Tinkcoin*>& coins,
                                            const std::string& particlefile, float seconds,
                                            const std::function<RefPtr<ActionInterval>(const Vec2& to)>& flight,
                                            bool physicswason, bool interfacewason) {
    std::vector<RefPtr<Tinkcoin>> kept;
    for (Tinkcoin* coin : coins) {
        // Kept before the particles are tried, so a coin is cashed in even when its trail's file
        // is missing.
        kept.push_back(coin);
        RefPtr<ParticleSystem> trail = particles(particlefile);
        if (!trail) continue;
        // Places of the stage node's children are used on the effects layer as they are, so the
        // trails meet their coins only while the two share an origin.
        trail->setPosition(mycoin->getPosition());
        _stage.effectslayer()->addChild(trail, 5);
        trail->runAction(Sequence::create(flight(coin->getPosition()), RemoveSelf::create()));
    }
    RefPtr<Mycoin> keepmycoin = mycoin;
    // One timer serves all the coins, so they are cashed in together. It knows nothing of the
    // flights: both callers give `seconds` the same constant they build the flight with, and the
    // two have to stay equal.
    _stage.runAction(Sequence::create(
        DelayTime::create(seconds), CallFunc::create([this, kept, keepmycoin, physicswason, interfacewason] {
            // Something else may have taken one meanwhile; a coin is cashed in once.
            std::vector<Tinkcoin*> still;
            for (const RefPtr<Tinkcoin>& coin : kept)
                if (!coin->abouttodisappear()) still.push_back(coin);
            // If every coin was taken meanwhile nothing is cashed in, but the pause is still
            // lifted and the my-coin still returned.
            if (!still.empty()) _stage.cashinonspecifictinkcoinsandremovethemfromstageandresetstreak(still);
            _stage.semipauseoff(physicswason, interfacewason);
            returnmycoin(keepmycoin);
        })));
}

void Stageskills::skillsweep(Mycoin* mycoin, int level) {
    RefPtr<Sprite> stick = gimmeOneTobbel();
    bool frombelow = _skillpictures.skill == Skill::Skill_sweepfrombelow;
    if (frombelow) stick->setRotation(90);
    // Measured after the turn, because the rotation swaps the box's width and height and the start
    // and end places are reckoned from it.
    Size box = stick->getBoundingBox().size;
    const Size& stage = _stage.stagenode()->getContentSize();
    Vec2 start, end;
    if (frombelow) {
        // Half a box below the edge hides the stick completely. Taking off the stage node's own y
        // as well starts it lower still, by as much as that node is raised.
        start = Vec2(stage.width / 2, -box.height / 2 - _stage.stagenode()->getPositionY());
        // Below level 30 the level sets how far the leading edge gets, and half a box is taken off
        // to find the stick's centre. On a stage 330 high at level 10 the edge reaches 30 + 10 *
        // 300 / 30 = 130. From level 30 the stick passes right out at the top.
        end = Vec2(stage.width / 2, level >= kToplevel
                                        ? stage.height + box.height / 2
                                        : 30 + static_cast<float>(level) * (stage.height - 30) / 30 - box.height / 2);
    } else {
        start = Vec2(-box.width / 2, stage.height / 2);
        // The same reckoning across the width: the right edge of the stick goes from 30 points on
        // towards the far wall as the level rises.
        end = Vec2(level >= kToplevel ? stage.width + box.width / 2
                                      : 30 + static_cast<float>(level) * (stage.width - 30) / 30 - box.width / 2,
                   stage.height / 2);
    }
    dotobbelskill(mycoin, level, stick, start, end);
}

void Stageskills::dotobbelskill(Mycoin* mycoin, int level, Sprite* stick, const Vec2& start, const Vec2& end) {
    Skillpictures& p = _skillpictures;
    if (p.bigsnack) {
        float width = p.bigsnack->getContentSize().width;
        p.bigsnack->stopAllActions();
        p.bigsnack->setPosition(-width, kBigsnacky);
        p.bigsnack->setVisible(true);
        p.bigsnack->runAction(Sequence::create(MoveTo::create(0.5f, Vec2(kBigsnackx, kBigsnacky)),
                                               CallFunc::create([this] { _stage.playprecachedsound("tobbel1.ogg"); })));
    }
    stick->setTag(SceneGame::Stagetype::Stagetype_mycoin);
    stick->setPosition(start);
    // It wears the my-coin's tag but lies on the effects layer, so searches for a my-coin among
    // the stage node's children don't find it.
    _stage.effectslayer()->addChild(stick, 1000, SceneGame::Stagetype::Stagetype_mycoin);
    // From here on sweepwithstick finds a stick and takes the coins it touches. Clearing this
    // pointer ends that.
    p.stick = stick;
    // Coins stand still while the stick passes.
    _stage.togglegameinterfaceon(false);
    _stage.togglephysics(false);

    std::vector<RefPtr<FiniteTimeAction>> moves;
    // Below level 30 the stick goes out, waits and comes back the same way, 0.5 + 0.3 + 0.5 = 1.3
    // s, so it can take coins on both ways. From 30 on it stops at the centre, turns once in a
    // random direction and leaves by the far side, 2 s in all.
    if (level < kToplevel) {
        moves = {MoveTo::create(kStickmove, end), DelayTime::create(kStickpause), MoveTo::create(kStickmove, start)};
    } else {
        const Size& size = _stage.effectslayer()->getContentSize();
        float turn = Nkrandom::randomfromzero(2) == 0 ? 360.0f : -360.0f;
        moves = {MoveTo::create(kStickmove, Vec2(size.width / 2, size.height / 2)),
                 EaseElasticOut::create(RotateBy::create(kStickturn, turn), 2), MoveTo::create(kStickmove, end)};
    }
    RefPtr<Mycoin> keepmycoin = mycoin;
    moves.push_back(CallFunc::create([this, keepmycoin] {
        Skillpictures& pictures = _skillpictures;
        // Cleared first, while the stick is still on the layer. The RemoveSelf that follows this
        // step then takes away a stick that sweepwithstick no longer uses.
        pictures.stick = nullptr;
        // Half-pause or not, this is the moment play goes on; the interface only while the
        // clock still runs.
        _stage.semipauseoff(true, true);
        returnmycoin(keepmycoin);
        refreshskillmark(false);
        if (pictures.attention) pictures.attention->runAction(FadeOut::create(0.25f));
        // The snack slides back out to the left from where it stands. Its actions are stopped
        // first so that its entry can't pull against this.
        if (pictures.bigsnack) {
            pictures.bigsnack->stopAllActions();
            pictures.bigsnack->runAction(Sequence::create(
                MoveTo::create(0.5f,
                               Vec2(-pictures.bigsnack->getContentSize().width, pictures.bigsnack->getPositionY())),
                Hide::create()));
        }
    }));
    moves.push_back(RemoveSelf::create());
    stick->runAction(Sequence::create(moves));
}

// Meant to be called once a frame. It clears stray pellets whether or not a stick is about, then
// takes the coins under the stick, and returns true as long as a stick is on its way, even when it
// touches nothing.
bool Stageskills::sweepwithstick() {
    // Pellets that got out of the basket go at once.
    const Size& size = _stage.stagenode()->getContentSize();
    // Collected first and removed afterwards, because removing a child inside the loop would
    // change the list being walked.
    std::vector<Node*> stray;
    for (const RefPtr<Node>& child : _stage.stagenode()->getChildren()) {
        if (child->getTag() != SceneGame::Stagetype::Stagetype_blastpellet) continue;
        Vec2 at = child->getPosition();
        if (at.x < 0 || at.y < 0 || at.x > size.width || at.y > size.height) stray.push_back(child);
    }
    for (Node* pellet : stray) pellet->removeFromParent();

    Sprite* stick = _skillpictures.stick;
    if (!stick) return false;
    // An upright box around the picture. While the stick turns at level 30 the box is larger than
    // the slanted stick, so coins near it are taken too.
    Rect reach = stick->getBoundingBox();
    std::vector<int> values;
    std::vector<Streakcoin*> touched;
    for (const RefPtr<Node>& child : _stage.stagenode()->getChildren()) {
        auto* coin = dynamic_cast<Streakcoin*>(child.get());
        // Collector coins are swept up along with ordinary ones, unlike in the effects that choose
        // from ordinarycoins. My-coins stay.
        bool takeable = child->getTag() == SceneGame::Stagetype::Stagetype_tinkcoin ||
                        child->getTag() == SceneGame::Stagetype::Stagetype_collectcoin;
        // A coin that was hit flies for a second, and the test for going coins keeps later frames
        // from counting it again.
        if (!coin || !takeable || coin->abouttodisappear() || !reach.intersectsRect(coin->getBoundingBox())) continue;
        values.push_back(coin->value());
        touched.push_back(coin);
    }
    if (touched.empty()) return true;
    // Knocked away by the stick itself: physics is off while it passes, so a flung coin would
    // hang where it was hit.
    _stage.animateremovalofcoinshitbysomething(touched, kHitseconds, stick->getPosition());
    // The coins touched in one frame are cashed in together as one group, and those of the next
    // frame make a new one.
    _stage.cashinoncoinvalues_normal(values, 0);
    _stage.resetstreak();
    return true;
}

void Stageskills::skillcentreblast(Mycoin* mycoin, int level) {
    const Size& stage = _stage.stagenode()->getContentSize();
    std::vector<Tinkcoin*> candidates =
        _stage.getcoinswithinradiusfrompoint(Vec2(stage.width / 2, stage.height / 2), Skillrules::centreradius(level));
    // Tested before the half-pause, so there is no pause to lift, only the my-coin to send back.
    if (candidates.empty()) {
        returnmycoin(mycoin);
        return;
    }
    bool physicswason = _stage.isphysicsrunning(), interfacewason = _stage.isgameinterfaceon();
    _stage.semipause();
    const Size& size = _stage.effectslayer()->getContentSize();
    // A corner of the effects layer, moved inwards by up to 30 points on each axis.
    auto nearcorner = [size] {
        // Four draws make one point. On a layer of 320 by 480, offsets of 12 and 30 with the right
        // and upper sides chosen give (308, 450).
        float inx = static_cast<float>(Nkrandom::randomfromzero(31)),
              iny = static_cast<float>(Nkrandom::randomfromzero(31));
        float x = Nkrandom::randomfromzero(2) == 0 ? inx : size.width - inx;
        float y = Nkrandom::randomfromzero(2) == 0 ? iny : size.height - iny;
        return Vec2(x, y);
    };
    cashinwhenparticlesarrive(
        mycoin, candidates, "particles/particle_center.plist", kCentreseconds,
        [nearcorner](const Vec2& to) -> RefPtr<ActionInterval> {
            // Each trail draws two corners of its own, so even coins side by side are reached
            // along different curves.
            Vec2 first = nearcorner();
            Vec2 second = nearcorner();
            return BezierTo::create(kCentreseconds, BezierConfig{first, second, to});
        },
        physicswason, interfacewason);
}

void Stageskills::skillverticalband(Mycoin* mycoin, int level) {
    bool physicswason = _stage.isphysicsrunning(), interfacewason = _stage.isgameinterfaceon();
    _stage.semipause();
    float middle = _stage.stagenode()->getContentSize().width / 2;
    // Half the band's width. With the middle at 160 and d at 50, coins whose centres lie from 110
    // to 210 are taken, both ends included.
    float d = SceneGame::getvalueforlevel(level, 50, _layers.basket->getContentSize().width / 2);
    std::vector<Tinkcoin*> band = ordinarycoins(_stage.stagenode());
    band.erase(std::remove_if(band.begin(), band.end(),
                              [&](const Tinkcoin* coin) { return std::fabs(coin->getPositionX() - middle) > d; }),
               band.end());
    // The band is emptied from the top down, since coins are removed in the order of the list.
    sorthighestfirst(band);
    RefPtr<Mycoin> keepmycoin = mycoin;
    // An empty band needs no case of its own: the sequence then holds just the last step, which
    // lifts the pause and returns the coin. The width is the range from which each hit's side is
    // drawn.
    removecoinsthroughskillinsequencewithrandomandthen(band, _stage.effectslayer()->getContentSize().width,
                                                       [this, keepmycoin, physicswason, interfacewason] {
                                                           _stage.semipauseoff(physicswason, interfacewason);
                                                           returnmycoin(keepmycoin);
                                                       });
}

void Stageskills::skilldiagonals(Mycoin* mycoin, int level) {
    bool physicswason = _stage.isphysicsrunning(), interfacewason = _stage.isgameinterfaceon();
    _stage.semipause();
    const Size& stage = _stage.stagenode()->getContentSize();
    float d = SceneGame::getvalueforlevel(level, 25, stage.width / 4);
    // Shared by both diagonals. What the first one takes leaves this list, so a coin near the
    // crossing is hit once.
    std::vector<Tinkcoin*> rest = ordinarycoins(_stage.stagenode());
    // The coins within d (measured across) of the line whose x at height y is `line(y)`; they
    // leave `rest`.
    auto takenear = [&](auto line) {
        std::vector<Tinkcoin*> near;
        // Coins farther away than d move to the front and near ones to the back, both in their old
        // order; the back part is then cut off and returned.
        auto far = std::stable_partition(rest.begin(), rest.end(), [&](const Tinkcoin* coin) {
            return std::fabs(coin->getPositionX() - line(coin->getPositionY())) > d;
        });
        near.assign(far, rest.end());
        rest.erase(far, rest.end());
        sorthighestfirst(near);
        return near;
    };
    // Runs from the upper left to the lower right corner, and the next line is its mirror. On a
    // stage 300 wide and 400 high, at y = 100, the first has x = 300 - 75 = 225 and the second x =
    // 75.
    std::vector<Tinkcoin*> coins = takenear([&](float y) { return stage.width - y * stage.width / stage.height; });
    std::vector<Tinkcoin*> second = takenear([&](float y) { return y * stage.width / stage.height; });
    // The first diagonal is cleared from top to bottom before the second begins, because each part
    // was sorted by itself.
    coins.insert(coins.end(), second.begin(), second.end());
    RefPtr<Mycoin> keepmycoin = mycoin;
    // A hitter at x = 0 strikes every coin from the left edge, where the upright band uses random
    // places.
    removecoinsthroughskillinsequenceandthen(coins, 0, [this, keepmycoin, physicswason, interfacewason] {
        _stage.semipauseoff(physicswason, interfacewason);
        returnmycoin(keepmycoin);
    });
}

void Stageskills::skillrandom(Mycoin*, int level) {
    std::vector<Tinkcoin*> coins = ordinarycoins(_stage.stagenode());
    std::shuffle(coins.begin(), coins.end(), Nkrandom::randomengine());
    // The cut after the shuffle makes the choice random. The count must not exceed the number of
    // coins, or null pointers would be added.
    coins.resize(static_cast<size_t>(Skillrules::randomremovecount(static_cast<int>(coins.size()), level)));
    if (!coins.empty()) _stage.cashinonspecifictinkcoinsandremovethemfromstageandresetstreak(coins);
}

void Stageskills::skillgather(Mycoin*, int level) {
    std::map<int, std::vector<Tinkcoin*>> byvalue;
    for (Tinkcoin* coin : ordinarycoins(_stage.stagenode())) byvalue[coin->value()].push_back(coin);
    // With no coins there is no timer to turn the mark off later, so it is turned off here.
    if (byvalue.empty()) {
        refreshskillmark(false);
        return;
    }
    std::map<int, int> weights;
    // Only values lying on the stage take part in the draw. With just coins of 1 and 10 there,
    // their two weights compete and the rest don't count.
    for (const auto& [value, weight] : Skillrules::gatherweights())
        if (byvalue.count(value)) weights[value] = weight;
    int value = Nkrandom::random_weighted(weights);
    // Catches a draw that names no value on the stage, for instance when none of the values there
    // has a weight. The map is sorted, so the smallest value steps in.
    if (!byvalue.count(value)) value = byvalue.begin()->first;
    // Ends an earlier gathering first, with its timer and its heavy coins. It has to come before
    // the new coins are made heavy, or it would undo them.
    resettinkcoinsdensities();
    std::vector<Tinkcoin*>& coins = byvalue[value];
    std::shuffle(coins.begin(), coins.end(), Nkrandom::randomengine());
    coins.resize(static_cast<size_t>(Skillrules::keptcount(static_cast<int>(coins.size()), level)));
    for (Tinkcoin* coin : coins) {
        // Heavy coins sink through the pile once it is loosened.
        if (coin->body()) coin->body()->setDensity(100);
        if (coin->glow()) coin->glow()->resetSystem();
        coin->setLocalZOrder(2);
    }
    _stage.shufflefree(0.1f);
    // The timer holds no coins. At its end the reset goes through whatever lies on the stage then,
    // so coins removed meanwhile do no harm.
    RefPtr<Action> end = Sequence::create(DelayTime::create(Skillrules::gatherseconds), CallFunc::create([this] {
                                              resettinkcoinsdensities();
                                              refreshskillmark(false);
                                          }));
    // The tag lets resettinkcoinsdensities find and stop this timer, so an old one can't end a
    // newer gathering early.
    end->setTag(Skillrules::taggathering);
    _stage.runAction(end);
    refreshskillmark(true);
}

// ---- removing coins for a skill ----

void Stageskills::addlightatpositionwithlifetime(const Vec2& point, float seconds) {
    if (!_stage.islightingon() || _stage.lights().empty()) return;
    LightEffect* light = _stage.lights().front();
    // The light is placed in world coordinates, while `point` is given in those of the effects
    // layer.
    Vec2 at = _stage.effectslayer()->convertToWorldSpace(point);
    // The first light of the stage is borrowed for the flash and put back by the timer below, so
    // no light has to be added or removed.
    light->setBrightness(kFlashbrightness);
    light->setLightPos(Vec3{at.x, at.y, kFlashheight});
    _stage.runAction(Sequence::create(DelayTime::create(seconds), CallFunc::create([this] {
                                          _stage.lights().front()->setBrightness(kLightbrightness);
                                          _stage.lights().front()->setLightPos(_stage.defaultpositionforlight());
                                      })));
}

void Stageskills::removecoinsthroughskillinsequenceandthen(const std::vector<Tinkcoin*>& coins, float hitterx,
                                                           std::function<void()> then) {
    // The same x for each coin, so the whole list is struck from one side.
    removecoinsinsequence(
        coins, [hitterx] { return hitterx; }, std::move(then));
}

void Stageskills::removecoinsthroughskillinsequencewithrandomandthen(const std::vector<Tinkcoin*>& coins, float range,
                                                                     std::function<void()> then) {
    removecoinsinsequence(
        coins, [range] { return static_cast<float>(Nkrandom::randomfromzero(static_cast<int>(range))); },
        std::move(then));
}

void Stageskills::removecoinsinsequence(const std::vector<Tinkcoin*>& coins, std::function<float()> hitterx,
                                        std::function<void()> then) {
    std::vector<RefPtr<FiniteTimeAction>> steps;
    for (Tinkcoin* coin : coins) {
        // A gap goes between two coins, not before the first or after the last: three coins give
        // hit, gap, hit, gap, hit and then `then`.
        if (!steps.empty()) steps.push_back(DelayTime::create(Skillrules::sequencegapseconds));
        RefPtr<Tinkcoin> keep = coin;
        steps.push_back(CallFunc::create([this, keep, hitterx] {
            // Something else may have taken it meanwhile; a coin is cashed in once.
            if (keep->abouttodisappear()) return;
            int value = keep->value();
            // The hitter is put at the coin's own height, so the blow comes from the side and its
            // x decides which side that is.
            _stage.animateremovalofcoinshitbysomething({keep.get()}, kHitseconds,
                                                       Vec2(hitterx(), keep->getPositionY()));
            _stage.cashinoncoinvalues_normal({value}, 0);
        }));
    }
    // Added even when the list is empty. The band and the diagonals rely on this step to lift
    // their half-pause.
    steps.push_back(CallFunc::create(std::move(then)));
    _stage.runAction(Sequence::create(steps));
}

// ---- giving the my-coin back, glow and densities ----

void Stageskills::returnmycoin(Mycoin* mycoin) {
    // A coin without a parent has left the stage already, so asking for its return again does
    // nothing.
    if (!mycoin->getParent()) return;
    // It flies off over the basket's top; its body would hold it back.
    if (mycoin->body()) mycoin->body()->removeFromWorld();
    mycoin->stopAllActions();
    // One turn in 0.05 s makes two turns during the flight of 0.1 s. The endless spin ends when
    // the coin is removed.
    mycoin->runAction(RepeatForever::create(RotateBy::create(0.05f, 360)));
    mycoin->runAction(Sequence::create(
        MoveTo::create(0.1f, Vec2(mycoin->getPositionX(),
                                  _stage.stagenode()->getContentSize().height + mycoin->getContentSize().height)),
        RemoveSelf::create()));
}

void Stageskills::stopglowingmycoins() {
    for (const RefPtr<Node>& child : _stage.stagenode()->getChildren()) {
        if (child->getTag() != SceneGame::Stagetype::Stagetype_mycoin) continue;
        // The tag alone doesn't prove the type, so the cast is tested before the glow is touched.
        if (auto* mycoin = dynamic_cast<Mycoin*>(child.get())) mycoin->stopGlow();
    }
}

void Stageskills::resettinkcoinsdensities() {
    // A gathering still under way ends here: its timer would do no more than this reset and turn
    // off the mark, and left running it could reach into the next gathering.
    _stage.stopActionByTag(Skillrules::taggathering);
    // Goes over all ordinary coins, so nobody has to remember which ones were made heavy. The
    // values match those of an untouched coin: order 0 and density 1.
    for (Tinkcoin* coin : ordinarycoins(_stage.stagenode())) {
        if (coin->glow()) coin->glow()->stopSystem();
        coin->setLocalZOrder(0);
        if (coin->body()) coin->body()->setDensity(1);
    }
}

/*
 * Sells random my-coins for coins and shows what came out, one at a time or up to ten together. A
 * confirmed pull locks the buttons, turns the handle, pays and draws inside one profile change,
 * and only then plays the show from the stored results. Both shows end by waiting for a tap, which
 * clears the display and calls trytopull with 0 to unlock the buttons again. _enabled spans that
 * whole stretch, so coin updates arriving in between cannot bring the pull buttons back.
 */
#include "game/collection/SceneGacha.h"

#include <algorithm>

#include "game/util/Nkkivohelper.h"
#include "game/util/Nkrandom.h"
#include "game/widget/Nksound.h"
#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/EventListener.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/ParticleSystem.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

User* user() { return Engine::sharedInstance()->user(); }

constexpr int kMostdraws = 10;
// Where a capsule leaves the machine's chute, and its size there.
const Vec2 kChute(223, 157);
constexpr float kChutescale = 0.2f;
// The dark layer's alpha while a result shows.
constexpr uint8_t kDark = 128;
constexpr float kFade = 0.5f;
// The single draw's capsule opens here.
const Vec2 kStage(160, 190);
const char* kDuplicatetitle = "ダブりボーナス！";
const char* kDuplicatemessage = "残念ながらダブってしまったので、代わりに経験値をプレゼントさせていただきます！";

// A new my-coin never counts as risen; only a duplicate whose level went up does.
bool rose(const Newmycoin& result) { return result.wasowned && result.levelafter > result.levelbefore; }

// Fades `node` out and removes it.
void fadeaway(Node* node) { node->runAction(Sequence::create(FadeOut::create(kFade), RemoveSelf::create())); }

// The font size at which a result's name fits its 97 x 33 box: a name wider than the box is
// halved until its wrapped text is no taller than the box, then grown by 2 while it is lower,
// and the last size that fitted is taken.
float fittedsize(Label* label, float start) {
    constexpr float width = 97, height = 33;
    // Measuring changes the label's size as a side effect, so the caller has to set the returned
    // size afterwards.
    auto measure = [label](float size) {
        label->setTTFFontSize(size);
        return label->getContentSize();
    };
    label->setMaxLineWidth(0);
    // A name that fits on one line keeps the start size and gets no wrapping width.
    if (measure(start).width <= width) return start;
    label->setMaxLineWidth(width);
    // If 11 is too tall it becomes 5.5, then grows to 7.5, 9.5 and so on until the text reaches 33
    // points or the size passes its limit. The loop ends one step too far, so 2 is taken off:
    // stopping at 9.5 gives 7.5. A wrapped name lower than the box at 11 grows to 13 and comes
    // back to 11.
    float size = start;
    while (measure(size).height > height && size > 1) size /= 2;
    while (measure(size).height < height && size < start + 2) size += 2;
    return std::max(1.0f, size - 2);
}

}  // namespace

RefPtr<Scene> SceneGacha::createScene(std::vector<Namedscene> backstack) {
    RefPtr<SceneGacha> layer(new SceneGacha(std::move(backstack)));
    layer->init();
    return scenewithlayer(layer, "SceneGacha");
}

SceneGacha::~SceneGacha() {
    // Leaving normally has already done this; here it covers a scene destroyed without an exit
    // transition. The tap listener's function uses this, so it must not outlive the scene.
    stoplistening();
    if (_taplistener) Director::getInstance()->getEventDispatcher()->removeEventListener(_taplistener);
}

// Coins for 12 draws give 10, and less than one price gives 0, which pull turns away.
int SceneGacha::drawsaffordable(int coins) { return std::min(coins / cost(), kMostdraws); }

// The second title goes on its own line; the separator stands only before the third. The single
// draw passes a space and the result list a line break.
std::string SceneGacha::nameofmycoin(int mycoin, const std::string& separator) {
    std::string name = User::title1OfMycoin(mycoin);
    if (std::string second = User::title2OfMycoin(mycoin); !second.empty()) name += "\n" + second;
    if (std::string third = User::title3OfMycoin(mycoin); !third.empty()) name += separator + third;
    return name;
}

// The order in which children are added matters: later ones are drawn over earlier ones. From back
// to front it is the capsule layer, machine, handle, dark layer, display and name frame.
bool SceneGacha::init() {
    bool built = buildframe({Popuptype::candy, Popuptype::coin}, "res/gacha/gacha.plist", "gacha_gacha_back.png");
    precachesound("mycoin.ogg");
    Node* back = background();
    const Size area = back->getContentSize();

    if (RefPtr<ParticleSystem> stars = ParticleSystem::create("particles/particle_gachastars.plist")) {
        stars->setPosition(area.width / 2, -30);
        stars->setPosVar(Vec2(area.width, 0));
        stars->setStartSpinVar(90);
        stars->setEndSpinVar(90);
        back->addChild(stars);
    }

    RefPtr<Button> close = placebutton(back, "gacha_gacha_back_off.png", Vec2::ZERO, [this] {
        Nksound::cancel();
        transitionback(_backstack);
    });
    close->setName("back");
    // Placed in a second step because the corner position depends on the button's own size.
    close->setPosition(cornerposition(back, close));

    _coins = placenumber(back, "", Vec2(87, 22));
    _coins->setName("coins");
    RefPtr<Button> buycoins = placebutton(back, "gacha_+_off.png", Vec2(175, 22), [this] { opencoinpurchase(); });
    buycoins->setName("buycoins");
    RefPtr<Button> buycandies = placebutton(back, "gacha_+_off.png", Vec2(307, 22), [this] { opencandypurchase(); });
    buycandies->setName("buycandies");
    _candies = placenumber(back, "", Vec2(buycandies->getPositionX() - buycandies->getContentSize().width / 2 - 5, 22));
    _candies->setName("candies");
    // Anchored at its right end, the number grows to the left and keeps its 5-point gap to the
    // plus button however many digits it has.
    _candies->setAnchorPoint(Vec2(1, 0.5f));
    // These are the buttons hidden during a draw, so the player can neither leave nor open a
    // purchase from them while a show runs.
    _topbuttons = {close, buycoins, buycandies};

    _single = placebutton(back, "gacha_gacha_01_off.png", Vec2(240, 70), [this] {
        Nksound::pon();
        pull(1);
    });
    _single->setName("single");
    _multi = placebutton(back, "gacha_gacha_xx_off.png", Vec2(80, 70), [this] {
        Nksound::pon();
        pullmany();
    });
    _multi->setName("multi");

    // Capsules in the layer drop behind the machine.
    _capsulelayer = Node::create();
    back->addChild(_capsulelayer);
    placesprite(back, "gacha_machine.png", Vec2(166, 264))->setName("machine");
    _handle = placesprite(back, "gacha_machine_handle.png", Vec2(160, 174));
    _handle->setName("handle");

    // Starts transparent; shows fade it to kDark and the closing tap fades it back. It covers the
    // machine but not the display, where the results are.
    _dark = LayerColor::create(Color4B(0, 0, 0, 0), area.width, area.height);
    _dark->setName("dark");
    back->addChild(_dark);
    _display = Node::create();
    _display->setName("display");
    back->addChild(_display);

    _nameframe = placesprite(back, "gacha_name_frame.png", Vec2(160, 50));
    _nameframe->setName("nameframe");
    _nameframe->setOpacity(0);
    // With cascading on, the name inside fades together with its frame.
    _nameframe->setCascadeOpacityEnabled(true);
    const Size frame = _nameframe->getContentSize();
    _name = placeword(_nameframe, "...", 17, textpurple(), Vec2(frame.width / 2, frame.height / 2));
    if (_name) {
        _name->setName("name");
        _name->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
    }

    // Must come before refreshpullbuttons, which keeps both pull buttons disabled while this is
    // false.
    _enabled = true;
    refreshcoins();
    refreshcandies();
    refreshpullbuttons();
    // Registered only after the labels and buttons exist, because userPropertyUpdated writes to
    // them.
    user()->addListener(this);
    _listening = true;
    return built;
}

// ---- draws ----

void SceneGacha::pull(int count) {
    int coins = user()->getProperty(Userproperty::coins);
    // Returns without any message when the count is 0 or the coins do not cover all the draws
    // asked for.
    if (count < 1 || coins / cost() < count) return;
    alertWithTitleAndMessageAndConfirmlambda(
        "マイコインガチャ",
        Nkkivohelper::commafy(static_cast<long long>(count) * cost()) + "コインでガチャを回して良いですか？", "回す",
        "回さない", [this, count](bool yes) {
            if (!yes) {
                Nksound::cancel();
                return;
            }
            togglebuttons(false);
            // Paying changes the coins, which calls refreshpullbuttons in the middle of the draw;
            // this flag keeps it from enabling the buttons then.
            _enabled = false;
            trytopull(count, true);
        });
}

void SceneGacha::pullmany() { pull(drawsaffordable(user()->getProperty(Userproperty::coins))); }

void SceneGacha::trytopull(int count, bool animate) {
    // Also the common way out of a draw: the shows call this with count 0 when they are over, and
    // it gives the buttons back. The flag is set before the refresh, which reads it.
    if (count < 1 || user()->getProperty(Userproperty::coins) < cost()) {
        togglebuttons(true);
        _enabled = true;
        refreshpullbuttons();
        return;
    }
    if (!animate) {
        trytopull2(count);
        return;
    }
    Nksound::playeffect("gachapon1.ogg", 1.0f);
    // The price is taken only in the callback after the turn, so nothing has been paid while the
    // handle moves.
    _handle->runAction(Sequence::create(EaseInOut::create(RotateBy::create(0.65f, 179), 1.3f),
                                        CallFunc::create([this, count] { trytopull2(count); })));
}

void SceneGacha::trytopull2(int count) {
    if (count == 1) {
        performpullonce();
    } else {
        performpullmany(count);
    }
}

std::vector<Newmycoin> SceneGacha::drawpaid(int count) {
    User* profile = Engine::sharedInstance()->user();
    std::vector<Newmycoin> results;
    // A kill keeps every price with what it bought, or none of them.
    Profilechange change(*profile);
    // Coins are read afresh for each draw and the loop stops when they run short, so there may be
    // fewer results than count, or none. Callers must go by the size of the list.
    for (int j = 0; j < count; ++j) {
        int coins = profile->getProperty(Userproperty::coins);
        if (coins < cost()) break;
        profile->setProperty(Userproperty::coins, coins - cost());
        results.push_back(profile->addRandomNewMycoin());
    }
    return results;
}

void SceneGacha::performpullonce() {
    std::vector<Newmycoin> drawn = drawpaid(1);
    // Nothing was paid, so there is no show to end; the buttons are released at once.
    if (drawn.empty()) {
        trytopull(0, true);
        return;
    }
    Newmycoin result = drawn.front();
    if (_name) _name->setString(nameofmycoin(result.index, " "));

    RefPtr<Capsule> capsule = Capsule::create(result.index);
    capsule->setScale(kChutescale);
    capsule->setPosition(kChute);
    _capsulelayer->addChild(capsule);
    // The distance between the closed shells' centres at full scale. With two shells 100 high it
    // is 100, and the capsule then reaches 100 above and below its own middle.
    float h = capsule->sizeInState(Capsule::Capsulestate::closed, 1).height;

    // Out of the chute, then on the display in front of the darkened machine.
    auto show = [this, capsule, h, result] {
        // The capsule moves from the layer behind the machine to the display in front of the dark
        // layer; the captured reference holds it while it has no parent.
        capsule->removeFromParent();
        _display->addChild(capsule);
        auto opened = [this, capsule, result] {
            _nameframe->runAction(FadeIn::create(kFade));
            std::string badge = "gacha_rare_" + std::to_string(User::rareindexformycoin(result.index)) + ".png";
            if (RefPtr<Sprite> rarity = Sprite::createWithSpriteFrameName(badge)) {
                rarity->setName("rarity");
                rarity->setPosition(92, 353);
                rarity->setOpacity(0);
                _display->addChild(rarity);
                rarity->runAction(FadeIn::create(kFade));
            }
            // The delayed callbacks carry a bare pointer. The capsule stays a child of _display
            // until the closing tap, so nothing else may empty the display before then.
            Capsule* shown = capsule;
            if (!result.wasowned) {
                waitfortapwithcapsuleandtimesleft(shown);
                return;
            }
            // A duplicate is shown for one second before the alert covers it, and the tap is
            // awaited only after the alerts are done.
            runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([this, shown, result] {
                                           noticeduplicatesandthen({result}, true, [this, shown] {
                                               waitfortapwithcapsuleandtimesleft(shown);
                                           });
                                       })));
        };
        // Growing to full scale and jumping below the screen happen while hidden, so neither is
        // seen. At y = -h the top of the capsule just touches the bottom edge, from where it rises
        // to kStage. The next step waits 1 second, as long as the shells take to open.
        capsule->runAction(Sequence::create(
            Hide::create(), CallFunc::create([capsule] { capsule->setScale(1); }), Place::create(Vec2(kStage.x, -h)),
            Show::create(), CallFunc::create([this] { _dark->runAction(FadeTo::create(kFade, kDark)); }),
            EaseInOut::create(MoveTo::create(1.0f, kStage), 1.3f), CallFunc::create([this, capsule] {
                capsule->goState(Capsule::Capsulestate::open, true);
                playprecachedsound("mycoin.ogg");
            }),
            DelayTime::create(1.0f), CallFunc::create(opened)));
    };
    capsule->runAction(Sequence::create(MoveTo::create(1.0f, Vec2(kChute.x, -h / 2)), CallFunc::create(show)));
}

void SceneGacha::performpullmany(int count) {
    std::vector<Newmycoin> results = drawpaid(count);
    if (results.empty()) {
        trytopull(0, true);
        return;
    }

    const Size scene = getContentSize();
    std::vector<RefPtr<Capsule>> capsules;
    for (const Newmycoin& result : results) {
        RefPtr<Capsule> capsule = Capsule::create(result.index);
        capsule->setScale(kChutescale);
        capsule->setPosition(kChute);
        _capsulelayer->addChild(capsule);
        capsules.push_back(capsule);
    }
    // Runs once, when the last capsule has landed. The my-coins then come in front of their
    // shells, and the list is built before any alert about duplicates.
    auto landed = [this, capsules, results] {
        _dark->runAction(FadeTo::create(kFade, kDark));
        for (const RefPtr<Capsule>& capsule : capsules) capsule->goState(Capsule::Capsulestate::coininfront, false);
        playprecachedsound("mycoin.ogg");
        showresultlist(results);
        noticeduplicatesandthen(results, false, [this] { waitfortapwithcapsuleandtimesleft(nullptr); });
    };
    for (size_t j = 0; j < capsules.size(); ++j) {
        Capsule* capsule = capsules[j];
        bool left = j % 2 == 0;
        // Two capsules share a row and each row is 65 points lower: for j = 5 the row is 2, so the
        // capsule lands on the right at y = 345 - 130 = 215. showresultlist repeats this grid for
        // the names, so the two must change together.
        float row = static_cast<float>(j / 2);
        BezierConfig flight{Vec2(left ? 0 : scene.width, 0), Vec2(left ? 0 : scene.width, scene.height),
                            Vec2(left ? 25 : 184, 345 - 65 * row)};
        // All flights take equally long and start 0.15 seconds apart, so the last to start is the
        // last to land: with 4 capsules it lands after 0.45 + 0.15 + 0.6 = 1.2 seconds.
        bool last = j + 1 == capsules.size();
        auto fly = [this, capsule, flight, last, landed] {
            // Holds the capsule while it changes parents, since removal drops the old parent's
            // reference.
            RefPtr<Capsule> keep(capsule);
            capsule->removeFromParent();
            _display->addChild(capsule);
            capsule->runAction(Sequence::create(BezierTo::create(0.6f, flight), CallFunc::create([last, landed] {
                                                    if (last) landed();
                                                })));
            float turn = Nkrandom::randompartoutof(1, 2) ? 360.0f : -360.0f;
            // Runs alongside the flight as a separate action. The turn takes 1.1 seconds against
            // 0.6 for the flight, so a capsule is still swinging when it lands; then it rocks by 5
            // degrees either way until it is removed.
            capsule->runAction(Sequence::create(
                EaseElasticOut::create(RotateBy::create(1.1f, turn), 0.45f), CallFunc::create([capsule] {
                    capsule->runAction(RepeatForever::create(
                        Sequence::create(RotateTo::create(0.125f, 5), RotateTo::create(0.125f, -5))));
                })));
        };
        capsule->runAction(Sequence::create(DelayTime::create(0.15f * static_cast<float>(j)),
                                            MoveTo::create(0.15f, Vec2(kChute.x, 30)), CallFunc::create(fly)));
    }
}

void SceneGacha::showresultlist(const std::vector<Newmycoin>& results) {
    for (size_t j = 0; j < results.size(); ++j) {
        const Newmycoin& result = results[j];
        float row = static_cast<float>(j / 2);
        RefPtr<Sprite> frame =
            placesprite(_display, "gacha_many-name_frame_x.png", Vec2(j % 2 == 0 ? 103 : 263, 342 - 65 * row));
        frame->setName("result");
        frame->setCascadeOpacityEnabled(true);
        const Size box = frame->getContentSize();
        if (RefPtr<Label> name = Label::createWithTTF(nameofmycoin(result.index, "\n"), wordfont(), 11)) {
            // fittedsize leaves the label at the last size it tried, so its answer has to be set
            // here.
            name->setTTFFontSize(fittedsize(name, 11));
            name->setName("name");
            name->setTextColor(textpurple());
            name->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
            name->setAnchorPoint(Vec2(0.5f, 1));
            name->setPosition(box.width / 2, box.height - 5);
            frame->addChild(name);
        }
        placesprite(frame, "gacha_many-rare-" + std::to_string(User::rareindexformycoin(result.index)) + ".png",
                    Vec2(box.width / 2, box.height))
            ->setName("rarity");
        if (rose(result)) {
            RefPtr<Sprite> levelup = placesprite(frame, "resultofgame_level_up.png", Vec2::ZERO);
            const Size badge = levelup->getContentSize();
            levelup->setName("levelup");
            // Hangs the badge over the top right corner: one of 40 x 20 has its middle 18 points
            // in and 5 down, so 2 points stick out to the right and 5 above.
            levelup->setPosition(box.width - 0.45f * badge.width, box.height - 0.25f * badge.height);
            Nkkivohelper::nkblinknode(levelup, 0.35f, 0.15f);
        }
    }
}

void SceneGacha::noticeduplicatesandthen(const std::vector<Newmycoin>& results, bool withlevels,
                                         std::function<void()> then) {
    bool duplicate = std::any_of(results.begin(), results.end(), [](const Newmycoin& r) { return r.wasowned; });
    // Without a duplicate the follow-up runs at once, inside this call; otherwise it waits until
    // the alerts are closed.
    if (!duplicate) {
        then();
        return;
    }
    auto levelup = std::find_if(results.begin(), results.end(), rose);
    bool anyrose = levelup != results.end();
    // The alert's function runs later, when the list passed by reference may be gone, so the one
    // result it needs is copied. Of several that rose, the first is used.
    Newmycoin first = anyrose ? *levelup : Newmycoin{};
    alertWithTitleAndMessageAndOkAndLambda(
        kDuplicatetitle, kDuplicatemessage, "確認", [this, anyrose, withlevels, first, then] {
            if (!anyrose) {
                then();
            } else if (withlevels) {
                showmycoinlevelledupandthen(first.levelbefore, first.levelafter, then);
            } else {
                showmycoinlevelledupsimpleandthen(then);
            }
        });
}

// ---- the end of a show ----

void SceneGacha::waitfortapwithcapsuleandtimesleft(Capsule* capsule) {
    // A set listener means a tap is already awaited, so a second call adds nothing.
    if (_taplistener) return;
    RefPtr<Capsule> keep(capsule);
    _taplistener = EventListenerTouchOneByOne::create();
    _taplistener->setSwallowTouches(true);
    _taplistener->onTouchBegan = [this, keep](Touch*, Event*) {
        // Dropping the listener drops this function too: what it needs is copied out first.
        RefPtr<Capsule> tapped = keep;
        RefPtr<EventListenerTouchOneByOne> listener = _taplistener;
        Nksound::pon();
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        // Cleared before the next step so that the following show can register its own listener.
        _taplistener = nullptr;
        removethiscapsuleandtrytopullagain(tapped);
        return true;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_taplistener, this);
}

void SceneGacha::removethiscapsuleandtrytopullagain(Capsule* capsule) {
    // The pull turned the handle by 179 degrees; starting from 0 again makes the next turn look
    // the same.
    _handle->setRotation(0);
    _dark->runAction(FadeTo::create(kFade, 0));
    // A copy with its own references, so the loops do not depend on the display's live child list.
    std::vector<RefPtr<Node>> shown(_display->getChildren().begin(), _display->getChildren().end());
    if (capsule) {
        _nameframe->runAction(FadeOut::create(kFade));
        for (const RefPtr<Node>& node : shown)
            if (node != capsule) fadeaway(node);
        // The single capsule carries the end of the show: once it has faded, the buttons return,
        // and then it removes itself. The loop above leaves it out so that it does not get a
        // second fade.
        capsule->runAction(Sequence::create(FadeOut::create(kFade), CallFunc::create([this] { trytopull(0, true); }),
                                            RemoveSelf::create()));
        return;
    }
    for (const RefPtr<Node>& node : shown) fadeaway(node);
    // Without a single capsule the scene itself waits as long as the fades last, so the buttons
    // return when the list is gone.
    runAction(Sequence::create(DelayTime::create(kFade), CallFunc::create([this] { trytopull(0, true); })));
}

// ---- refreshes ----

void SceneGacha::togglebuttons(bool show) {
    for (const RefPtr<Button>& button : _topbuttons) button->setVisible(show);
    // Showing does not enable the pull buttons, because that depends on the coins;
    // refreshpullbuttons does it afterwards.
    if (!show) {
        _single->setEnabled(false);
        _multi->setEnabled(false);
    }
}

void SceneGacha::refreshpullbuttons() {
    int n = user()->getProperty(Userproperty::coins) / cost();
    bool single = _enabled && n >= 1;
    _single->setEnabled(single);
    _single->setOpacity(single ? 255 : 128);
    // The multi draw needs coins for at least two. It gets no dimming here, since its picture
    // changes instead.
    _multi->setEnabled(_enabled && n > 1);

    std::string picture = "gacha_gacha_xx_off2.png";
    if (n > 1) {
        int m = std::min(n, kMostdraws);
        // Each number of draws has its own cached picture, for example gacha_gacha_xx_off.png_7
        // for seven. It is put together the first time it is needed and reused later.
        picture = "gacha_gacha_xx_off.png_" + std::to_string(m);
        if (!SpriteFrameCache::getInstance()->getSpriteFrameByName(picture)) {
            if (RefPtr<Sprite> base = Sprite::createWithSpriteFrameName("gacha_gacha_xx_off.png")) {
                if (RefPtr<Label> draws = Label::createWithTTF(Nkkivohelper::commafy(m), wordfont(), 30)) {
                    draws->setPosition(34, 22);
                    base->addChild(draws);
                }
                RefPtr<Node> price = Node::create();
                if (RefPtr<Sprite> coin = Sprite::createWithSpriteFrameName("gacha_coin_mini.png"))
                    price->addChild(coin);
                if (RefPtr<Label> amount = Label::createWithTTF(
                        Nkkivohelper::commafy(static_cast<long long>(m) * cost()) + "で", wordfont(), 11)) {
                    amount->setTextColor(Color4B(185, 226, 255, 255));
                    price->addChild(amount);
                }
                // A new node has no size of its own; it takes one from its children first, so that
                // the middle anchor set below centres coin and amount together.
                Nkkivohelper::adjustheightofnodetohighestchild(price, 0);
                Nkkivohelper::adjustwidthofnodetoholdchildrencentered(price, 0);
                price->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
                price->setPosition(75, 46);
                base->addChild(price);
                Nkkivohelper::rendernodetospriteframecache(base, picture);
            }
        }
    }
    _multi->loadTextures(picture, picture, picture, Button::TextureResType::PLIST);
}

void SceneGacha::refreshcoins() {
    _coins->setString("#" + Nkkivohelper::commafy(user()->getProperty(Userproperty::coins)));
    // Comes after the text is set, since the fit to 130 points depends on the new number.
    Nkkivohelper::shrinklabelfromfullsizeuntilitfitsmaxwidth(_coins, 130, 0.05f);
}

void SceneGacha::refreshcandies() {
    _candies->setString("@" + Nkkivohelper::commafy(user()->getProperty(Userproperty::candies)));
}

void SceneGacha::userPropertyUpdated(Userproperty property) {
    // Only coins decide what can be drawn, so a change in candies leaves the pull buttons alone.
    if (property == Userproperty::coins) {
        refreshcoins();
        refreshpullbuttons();
    } else if (property == Userproperty::candies) {
        refreshcandies();
    }
}

void SceneGacha::stoplistening() {
    // Called both on leaving and from the destructor; the flag lets only the first call remove the
    // listener.
    if (!_listening) return;
    user()->removeListener(this);
    _listening = false;
}

void SceneGacha::onExitTransitionDidStart() {
    // Done as the exit begins, so profile changes during the transition no longer reach this
    // scene's labels.
    stoplistening();
    Collectionscene::onExitTransitionDidStart();
}

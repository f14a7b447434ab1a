/*
 * Runs the screen on which a play is prepared: the player sees coins, candies and lives, picks
 * items and starts. init builds the widgets first, then registers for user changes and runs the
 * refreshes, which write into those widgets; later property changes go through the same refreshes.
 * Picking an item spends nothing: it only changes _selected, from which _localcoins, the balance
 * still free, is worked out. Starting passes _selected to SceneLoadinggame, which takes the life
 * and the coins, and _starting and _leavingforsession mark that hand-over for the refreshes and
 * the exit.
 */
#include "game/scenes/ScenePrepare.h"

#include <algorithm>

#include "game/collection/SceneZukanmycoin.h"
#include "game/profile/Engine.h"
#include "game/scenes/SceneLoadinggame.h"
#include "game/session/Sessionitems.h"
#include "game/session/Skillinfo.h"
#include "game/util/Nkkivohelper.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

namespace {

User* user() { return Engine::sharedInstance()->user(); }
Nkosplugin* platform() { return Nkosplugin::sharedInstance(); }

const char* kNumberfont = "fonts/gamefontbig.fnt";
const char* kTextfont = "fonts/rounded-x-mplus-2p-bold.ttf";
const Color4B kTextcolour(71, 21, 130, 255);

// A missing frame yields an empty sprite instead of null, so callers such as buildmycoin can read
// the result's size and position without a check.
RefPtr<Sprite> placesprite(Node* parent, const std::string& frame, const Vec2& position) {
    RefPtr<Sprite> sprite = Sprite::createWithSpriteFrameName(frame);
    if (!sprite) sprite = Sprite::create();
    sprite->setPosition(position);
    parent->addChild(sprite);
    return sprite;
}

RefPtr<Label> placenumber(Node* parent, const std::string& text, const Vec2& position, float scale = 1.0f) {
    RefPtr<Label> label = Label::createWithBMFont(kNumberfont, text);
    label->setScale(scale);
    label->setPosition(position);
    parent->addChild(label);
    return label;
}

RefPtr<Label> placetext(Node* parent, const std::string& text, float size, const Vec2& position) {
    RefPtr<Label> label = Label::createWithTTF(text, kTextfont, size);
    label->setTextColor(kTextcolour);
    label->setPosition(position);
    parent->addChild(label);
    return label;
}

// The action is copied into the click listener. The actions passed in this file capture the scene
// itself, which works because the buttons hang below it in the node tree.
RefPtr<Button> placebutton(Node* parent, const std::string& name, const std::string& frame, const Vec2& position,
                           std::function<void()> action) {
    RefPtr<Button> button = Shrinkbutton::createShrinkbutton(frame);
    button->setName(name);
    button->setPosition(position);
    button->addClickEventListener([action](Ref*) { action(); });
    parent->addChild(button);
    return button;
}

// One beat lasts twice `step`: 0.7 seconds for the start button's 0.35. Each beat ends at scale 1,
// so a node with another resting scale would lose it.
void pulse(Node* node, float low, float step) {
    node->runAction(RepeatForever::create(Sequence::create(ScaleTo::create(step, low), ScaleTo::create(step, 1.0f))));
}

// "Lv" with the number beside it, standing on one line.
RefPtr<Node> getlevelnodelabelwithtext(const std::string& text) {
    // An invisible container that starts without a size. The two helpers at the end size it from
    // its children, so they have to run after both are added; buildmycoin then anchors the result
    // by its top or bottom edge.
    RefPtr<LayerColor> node = LayerColor::create(Color4B(0, 0, 0, 0), 0, 0);
    node->setIgnoreAnchorPointForPosition(false);
    node->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    if (RefPtr<Sprite> lv = Sprite::createWithSpriteFrameName("prepare_lv.png")) node->addChild(lv);
    RefPtr<Label> number = Label::createWithBMFont(kNumberfont, text);
    number->setScale(0.72f);
    node->addChild(number);
    Nkkivohelper::adjustheightofnodetohighestchild(node, 0);
    Nkkivohelper::adjustwidthofnodetoholdchildrenfloored(node, 0);
    return node;
}

// The frame `base` with `image` on it, rendered once into the sprite-frame cache as `name`.
void composeframe(const std::string& base, RefPtr<Sprite> image, float scale, const Vec2& offset,
                  const std::string& name) {
    // A frame already cached under this name is reused and nothing is rendered, so `name` has to
    // tell apart every combination of base and image.
    if (SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) return;
    RefPtr<Sprite> frame = Sprite::createWithSpriteFrameName(base);
    // Nothing is cached in this case and nothing is reported; callers look `name` up afterwards
    // and fall back to a plain frame.
    if (!frame) return;
    // Without an image the bare base is still rendered and cached under `name`.
    if (image) {
        image->setScale(scale);
        frame->addChild(image);
        Nkkivohelper::centerinparent(image, offset);
    }
    Nkkivohelper::rendernodetospriteframecache(frame, name);
}

}  // namespace

RefPtr<Scene> ScenePrepare::createScene(Tinksession::Mode mode, bool recording) {
    RefPtr<ScenePrepare> layer(new ScenePrepare(mode, recording));
    layer->init();
    return scenewithlayer(layer, "ScenePrepare");
}

// Covers a scene destroyed without its exit transition having started. After a normal exit both
// flags are already false and nothing is removed twice.
ScenePrepare::~ScenePrepare() {
    if (_listeninguser) user()->removeListener(this);
    if (_listeningplatform) platform()->removeListener(this);
}

bool ScenePrepare::init() {
    std::vector<Masteradtype> adtypes;
    if (isTallScreen()) adtypes = {Masteradtype::topspace, Masteradtype::bottomspace};
    bool built =
        initWithColorback(Color4B(0, 0, 0, 255), {Popuptype::candy, Popuptype::life, Popuptype::coin}, adtypes);
    // Both sheets must be loaded before the build steps below, which look their pictures up by
    // frame name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/prepare/prepare.plist");
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/items/items.plist");

    Size canvassize = canvas()->getContentSize();
    RefPtr<Sprite> back = addbackground("prepare_item_select_back.png");
    // If the background is missing, another sprite in the middle of the canvas takes its place, so
    // that the build functions still get a parent to hang their widgets on.
    if (!back) back = placesprite(canvas(), "", Vec2(canvassize.width / 2, canvassize.height / 2));
    buildheader(back);
    buildmycoin(back);
    builditems(back);
    buildrally(back);

    // The visit is recorded only when the alert's button is pressed, so the alert comes back on
    // the next visit if the scene is left before that. buildmycoin has already read the same flag
    // above to decide on its pulse.
    if (!Engine::sharedInstance()->visitedPrepare()) {
        alertWithTitleAndMessageAndOkAndLambda(
            "マイコインについて",
            "マイコインを3枚プレゼントしました。ゲームスタート前にお好みのマイコインに変更しましょう！", "確認", [] {
                Nksound::pon();
                Engine::sharedInstance()->setVisitedPrepare();
            });
    }

    starttimelifechecks();
    scheduleUpdate();
    // Registered after the widgets are built, because userPropertyUpdated writes straight into the
    // labels. The flag tells the exit and the destructor that there is something to remove.
    user()->addListener(this);
    _listeninguser = true;
    platform()->getmyscorefromworldrankings(Leaderboardx_bestscore);
    // This has to precede refreshcoins, which prints the _localcoins worked out here.
    refreshcoinslocaltothisscene();
    refreshcoins();
    refreshcandies();
    refreshlivesfree();
    refreshlivespaid();
    refreshcandychance();
    refreshrecordingvisibility();
    return built;
}

void ScenePrepare::buildheader(Node* back) {
    placebutton(back, "back", "prepare_item_back_off.png", Vec2(294, 451), [this] {
        Nksound::gotitle();
        transitiondefault(Namedscene::title);
    });
    RefPtr<Button> start = placebutton(back, "start", "prepare_game_start_off.png", Vec2(160, 121), [this] {
        Nksound::pon();
        trytostartmode(_mode);
    });
    pulse(start, 0.9f, 0.35f);
    placebutton(back, "stamprally", "prepare_go_stamprally_off.png", Vec2(232, 23), [this] {
        Nksound::pon();
        transitiondefault(Namedscene::stamprally1);
    });

    // The number labels start empty; the refreshes at the end of init fill them in.
    _coins = placenumber(back, "", Vec2(88, 280));
    _coins->setName("coins");
    placebutton(back, "buycoins", "prepare_+_off.png", Vec2(176, 280), [this] {
        Nksound::pon();
        opencoinpurchase();
    });
    RefPtr<Button> buycandies = placebutton(back, "buycandies", "prepare_+_off.png", Vec2(300, 280), [this] {
        Nksound::pon();
        opencandypurchase();
    });
    // Right-aligned against its "+", never under it, whatever the button's size.
    float plusleft = buycandies->getPositionX() - buycandies->getContentSize().width / 2;
    // The smaller limit wins. With a button 40 wide, plusleft is 280 and the number ends at 276,
    // although a back 320 wide would allow 291.
    _candies = placenumber(back, "", Vec2(std::min(back->getContentSize().width - 29, plusleft - 4), 280));
    _candies->setName("candies");
    // With the anchor on the right edge the position is where the number ends, so more digits grow
    // to the left, away from the button.
    _candies->setAnchorPoint(Vec2(1, 0.5f));

    placesprite(back, "prepare_your_highscore.png", Vec2(160, 462));
    // The dashes stay until myscoreisin brings a text for the score requested in init.
    _bestscore = placenumber(back, "---", Vec2(160, 436));
    _bestscore->setName("bestscore");

    placesprite(back, "prepare_life_change.png", Vec2(219, 403));
    _livespaid = placenumber(back, "", Vec2(261, 403), 0.87f);
    _livespaid->setName("livespaid");
    // Placed relative to the label's centre, at 261 + 40 = 301, so the two move together when the
    // label's position is changed.
    placebutton(back, "buylives", "prepare_+_off.png", Vec2(_livespaid->getPositionX() + 40, 403), [this] {
        Nksound::pon();
        openlifepurchase();
    });
    placesprite(back, "prepare_life.png", Vec2(36, 403));
    _livesfree = placenumber(back, "", Vec2(65, 403), 0.87f);
    _livesfree->setName("livesfree");
    _countdown.build(back, "prepare_life02.png", Vec2(83, 393), 0.87f, Size(50, 10));

    // Built whether or not recording is possible; refreshrecordingvisibility shows or hides this
    // button and its help together.
    _recordingbutton =
        placebutton(back, "recording", "prepare_replaykit_off_off.png", Vec2(26, 447), [this] { recordingpressed(); });
    _recordinghelp = placebutton(back, "recordinghelp", "prepare_replaykit_help_off.png", Vec2(63, 460), [this] {
        Nksound::pon();
        alertWithTitleAndMessageAndOkAndLambda(
            "ゲーム画面録画機能について",
            "当機能をONにするとゲーム画面を録画できます。左のアイコンをタップし、英語のアラートが表示された場合、"
            "ゲーム画面とマイク音声を録画する場合は「Record Screen & "
            "Microphone」を選択。ゲーム画面のみを録画する場合は「Record Screen "
            "Only」を選択してください。なお、ゲーム画面録画中は端末のマナーモードは無効になりますので、御注意ください"
            "。",
            "確認", [] { Nksound::pon(); });
    });
}

void ScenePrepare::buildmycoin(Node* back) {
    int mycoin = user()->mycoin();
    int level = user()->levelForMycoin(mycoin);
    int maxlevel = User::maxlevelformycoin(mycoin);

    RefPtr<Sprite> line = placesprite(back, "prepare_lv_line.png", Vec2(86, 336));
    float half = line->getContentSize().height / 2;
    RefPtr<Node> levelnode = getlevelnodelabelwithtext(std::to_string(level));
    levelnode->setAnchorPoint(Vec2(0.5f, 0));
    levelnode->setPosition(line->getPositionX(), line->getPositionY() + half + 2);
    back->addChild(levelnode);
    RefPtr<Node> maxnode = getlevelnodelabelwithtext(std::to_string(maxlevel));
    maxnode->setAnchorPoint(Vec2(0.5f, 1));
    maxnode->setPosition(line->getPositionX(), line->getPositionY() - half - 2);
    back->addChild(maxnode);

    // The coin's number is part of the name, so changing the coin leads to a newly composed frame
    // and not to the cached one of the former coin.
    std::string buttonframe = "prepare_mycoin_change_off.png_" + std::to_string(mycoin);
    RefPtr<Sprite> coin = Sprite::create("standaloneimages/mycoin_" + std::to_string(mycoin) + ".png");
    RefPtr<Sprite> base = Sprite::createWithSpriteFrameName("prepare_mycoin_change_off.png");
    // Makes the coin 79% as wide as the button, whatever the picture's own size: a base 60 wide
    // and a coin 120 wide give 0.79 * 60 / 120 = 0.395. The checks keep a missing picture or a
    // zero width out of the division.
    float scale = coin && base && coin->getContentSize().width > 0
                      ? 0.79f * base->getContentSize().width / coin->getContentSize().width
                      : 1.0f;
    composeframe("prepare_mycoin_change_off.png", coin, scale, Vec2(-0.5f, 0.5f), buttonframe);
    // composeframe returns nothing, so the cache is asked whether the frame exists before the
    // button relies on it.
    bool composed = SpriteFrameCache::getInstance()->getSpriteFrameByName(buttonframe) != nullptr;
    RefPtr<Button> change = placebutton(back, "changemycoin", composed ? buttonframe : "prepare_mycoin_change_off.png",
                                        Vec2(34, 342), [this] {
                                            Nksound::pon();
                                            transitiondefault(SceneZukanmycoin::createScene({Namedscene::prepare}));
                                        });
    // Draws the eye to the button until the alert from init has been confirmed once.
    if (!Engine::sharedInstance()->visitedPrepare()) pulse(change, 0.85f, 0.55f);
    if (level >= maxlevel) placesprite(back, "prepare_lv_max.png", Vec2(34, 372));
    RefPtr<Sprite> hint = placesprite(back, "prepare_mycoin_change.png", Vec2(34, 371));
    pulse(hint, 0.85f, 1.25f);

    placetext(back, User::titleOfMycoin(mycoin), 12, Vec2(160, 371));
    RefPtr<Label> skill = placetext(
        back, Skillinfo::descriptionForSkill(static_cast<Skill>(User::skillOfMycoin(mycoin))), 14, Vec2(218, 337));
    skill->setAlignment(TextHAlignment::CENTER);
    skill->setMaxLineWidth(178);
    skill->setLineSpacing(-5);
}

void ScenePrepare::builditems(Node* back) {
    _itemdescription = placetext(back, "↓↓アイテムを選んでください。", 15, Vec2(160, 242));
    _itemdescription->setName("itemdescription");
    // Centres of the five columns, 63 points apart.
    const float xs[] = {34, 97, 160, 223, 286};
    const std::vector<int>& offer = Sessionitems::sharedInstance()->availableitems();
    // Stops at the shorter of the offer and the five columns. An item beyond the fifth gets
    // neither a button nor an entry in _selected, so toggleitem refuses it.
    for (size_t i = 0; i < offer.size() && i < std::size(xs); ++i) {
        int n = offer[i];
        // Each item shown starts unchosen. The entry itself matters too: toggleitem takes its
        // presence to mean that the item is on offer here.
        _selected[n] = false;
        std::string image = "item_" + std::to_string(n) + ".png";
        // The item's picture name is appended to the base's, so item 3 gives
        // "prepare_item_off_off.png_item_3.png". toggleitem builds the same names again, so the
        // two places must stay in step.
        std::string offframe = "prepare_item_off_off.png_" + image;
        std::string onframe = "prepare_item_on_off.png_" + image;
        // Each of the two calls gets a sprite of its own, because composeframe makes the image a
        // child of the frame it renders.
        composeframe("prepare_item_off_off.png", Sprite::createWithSpriteFrameName(image), 1.0f, Vec2(-0.25f, 1),
                     offframe);
        composeframe("prepare_item_on_off.png", Sprite::createWithSpriteFrameName(image), 1.0f, Vec2(-0.25f, 1),
                     onframe);
        if (!SpriteFrameCache::getInstance()->getSpriteFrameByName(offframe)) offframe = "prepare_item_off_off.png";
        if (!SpriteFrameCache::getInstance()->getSpriteFrameByName(onframe)) onframe = "prepare_item_on_off.png";

        RefPtr<LayerColor> node = LayerColor::create(Color4B(0, 0, 0, 0), 0, 0);
        node->setIgnoreAnchorPointForPosition(false);
        node->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        node->setName("item" + std::to_string(n));

        RefPtr<Node> cost = Node::create();
        if (RefPtr<Sprite> coin = Sprite::createWithSpriteFrameName("prepare_game_coin.png")) {
            coin->setScale(0.5f);
            cost->addChild(coin);
        }
        RefPtr<Label> price = Label::createWithTTF(Nkkivohelper::commafy(Sessionitems::costofitem(n)), kTextfont, 11);
        price->setTextColor(kTextcolour);
        cost->addChild(price);
        // The price row is measured once coin and number are both in it, and before it joins the
        // item's node, whose own size is worked out from its children further down.
        Nkkivohelper::adjustheightofnodetohighestchild(cost, 0);
        Nkkivohelper::adjustwidthofnodetoholdchildrencentered(cost, 0);
        node->addChild(cost);

        RefPtr<Button> button = Shrinkbutton::createShrinkbutton(offframe);
        button->setName("button");
        RefPtr<Sprite> on = Sprite::createWithSpriteFrameName("prepare_item_on.png");
        if (!on) on = Sprite::create();
        // toggleitem finds the mark by this name.
        on->setName("on");
        on->setPosition(3, button->getContentSize().height - 3);
        on->setVisible(false);
        button->addChild(on);
        button->addClickEventListener([this, n](Ref*) {
            // The result is the state after the press, not whether something changed. An item that
            // is too expensive stays off and so sounds like one being put back; its description is
            // shown in either case.
            bool selected = toggleitem(n);
            if (selected) {
                Nksound::pon();
            } else {
                Nksound::cancel();
            }
            _itemdescription->setString(descriptionForItem(n));
        });
        node->addChild(button);
        // Lets toggleitem reach the button by item number to exchange its picture.
        _itembuttons[n] = button;

        // Run last, since both helpers work from the children: the price row and the button have
        // to be in the node by now.
        Nkkivohelper::adjustwidthofnodetowidestchild(node);
        Nkkivohelper::adjustheightofnodetoholdchildrencentered(node, 0, false, 0, 0);
        node->setPosition(xs[i], 195);
        back->addChild(node);
    }
}

void ScenePrepare::buildrally(Node* back) {
    int stage = user()->getProperty(Userproperty::stamprally1stage);
    // Once the rally is cleared _candychance is not set here, which is why refreshcandychance
    // tests it before use.
    if (user()->clearedstamprally1()) {
        placesprite(back, "prepare_ralliy_clear.png", Vec2(160, 58));
    } else {
        _candychance = placesprite(back, "prepare_candy_chance.png", Vec2(75, 29));
        _candychance->setName("candychance");
        placesprite(back, "prepare_ralliy_challenge.png", Vec2(160, 83));
        RefPtr<Label> number = placenumber(back, std::to_string(stage), Vec2(237, 83), 0.72f);
        number->setName("rallystage");
    }
    // Shown in both cases, with the text for the stage the user's property holds.
    placetext(back, Engine::textForStage(stage), 15, Vec2(160, 57))->setName("stagetext");
}

// ---- buttons ----

bool ScenePrepare::toggleitem(int n) {
    // A number that was not offered has no entry and is turned away before _itembuttons is
    // indexed, which would otherwise add an empty entry.
    auto found = _selected.find(n);
    if (found == _selected.end()) return false;
    int cost = Sessionitems::costofitem(n);
    // Putting an item back is free of conditions; taking one needs enough of what the other chosen
    // items leave. With 500 in _localcoins an item for 500 can be taken and leaves 0, while one
    // for 501 stays off.
    if (found->second) {
        found->second = false;
    } else if (_localcoins - cost >= 0) {
        found->second = true;
    }
    // The balance is worked out afresh from the user's coins and _selected, not adjusted by the
    // cost, so repeated toggling cannot make it drift.
    refreshcoinslocaltothisscene();
    refreshcoins();
    bool selected = found->second;
    Button* button = _itembuttons[n];
    std::string image = "item_" + std::to_string(n) + ".png";
    std::string frame = (selected ? "prepare_item_on_off.png_" : "prepare_item_off_off.png_") + image;
    // The same fallback as in builditems: the plain button if the composed frame is not in the
    // cache.
    if (!SpriteFrameCache::getInstance()->getSpriteFrameByName(frame)) {
        frame = selected ? "prepare_item_on_off.png" : "prepare_item_off_off.png";
    }
    // The mark is a child of the button: keep it across the image change.
    RefPtr<Node> on = button->getChildByName("on");
    button->loadTextures(frame, frame, frame, Button::TextureResType::PLIST);
    if (on) on->setVisible(selected);
    return selected;
}

void ScenePrepare::trytostartmode(Tinksession::Mode mode) {
    // Pressed again while the fade of the first press runs: the play is already paid for.
    if (_leavingforsession || istransitioning()) return;
    // Set before the call because paying lowers the user's coins inside it. Of 1000 coins with a
    // 300 item chosen, 700 remain after paying; a refresh that still subtracted the choice would
    // show 400. The flag stays set on success, so the fade shows the right number.
    _starting = true;
    RefPtr<Scene> loading = SceneLoadinggame::createScene(mode, _selected, _recording, false);
    if (loading) {
        // Done only once the play is paid for; after a refusal the offer and the player's choice
        // stay as they were.
        Sessionitems::sharedInstance()->resetitems();
        // Blocks a second payment by another press, and tells onExitTransitionDidStart to leave a
        // running recording alone.
        _leavingforsession = true;
        transitiondefault(loading);
        return;
    }
    // Nothing was spent, so the chosen items count against the shown balance again.
    _starting = false;
    std::string lives = User::textforproperty(Userproperty::livesfree, true);
    std::string candies = User::textforproperty(Userproperty::candies, true);
    // No life was left. With at least one candy the player is offered the exchange for lives; with
    // none, the purchase of candies has to come first.
    if (user()->getProperty(Userproperty::candies) > 0) {
        alertWithTitleAndMessageAndConfirmlambda(lives + "不足",
                                                 lives + "がありません。" + candies + "を" + lives + "と交換しますか？",
                                                 "交換する", "交換しない", [this](bool yes) {
                                                     if (yes) {
                                                         Nksound::pon();
                                                         openlifepurchase();
                                                     } else {
                                                         Nksound::cancel();
                                                     }
                                                 });
    } else {
        alertWithTitleAndMessageAndConfirmlambda(
            lives + "不足", lives + "も" + candies + "もありません。" + candies + "を購入しますか？", "購入する",
            "購入しない", [this](bool yes) {
                if (yes) {
                    Nksound::pon();
                    opencandypurchase();
                } else {
                    Nksound::cancel();
                }
            });
    }
}

std::string ScenePrepare::descriptionForItem(int n) {
    static const char* const texts[] = {
        "スコア2%UP",
        "スコア5%UP",
        "スコア10%UP",
        "コイン？%UP",
        "経験値3%UP",
        "経験値5%UP",
        "経験値10%UP",
        "制限時間2秒延長",
        "制限時間5秒延長",
        "制限時間10秒延長",
        "いきなりマイコイン降下",
        "両替使用回数＋1回",
        "両替使用回数＋2回",
    };
    // Item numbers count from 1 and the array from 0: 1 gives the first text and 13 the last,
    // while 0 and 14 give "?".
    if (n < 1 || n > static_cast<int>(std::size(texts))) return "?";
    return texts[n - 1];
}

// ---- refreshes ----

void ScenePrepare::refreshcoinslocaltothisscene() {
    // Starts from the user's real balance and only subtracts in a local copy, so the chosen items
    // stay unpaid until the play starts. While _starting is set they are not subtracted, as the
    // payment takes them from the real balance.
    int coins = user()->getProperty(Userproperty::coins);
    if (!_starting) {
        for (const auto& [n, selected] : _selected) {
            if (selected) coins -= Sessionitems::costofitem(n);
        }
    }
    _localcoins = coins;
}

void ScenePrepare::refreshcoins() {
    // The scale goes back to full size first, because an earlier, longer number may have shrunk
    // the label and a shorter one would then stay small.
    _coins->setScale(1.0f);
    _coins->setString("#" + Nkkivohelper::commafy(_localcoins));
    Nkkivohelper::shrinklabelfromfullsizeuntilitfitsmaxwidth(_coins, 160, 0.05f);
}

void ScenePrepare::refreshcandies() {
    _candies->setString("@" + Nkkivohelper::commafy(user()->getProperty(Userproperty::candies)));
}

void ScenePrepare::refreshlivesfree() {
    _livesfree->setString(Nkkivohelper::commafy(user()->getProperty(Userproperty::livesfree)));
}

void ScenePrepare::refreshlivespaid() {
    _livespaid->setString(Nkkivohelper::commafy(user()->getProperty(Userproperty::livespaid)));
}

void ScenePrepare::refreshcandychance() {
    if (!_candychance) return;
    Prizes prizes = Engine::prizesforstage(user()->getProperty(Userproperty::stamprally1stage));
    auto found = prizes.find(Userproperty::candies);
    // Any earlier blinking ends first, so that refreshing again does not pile one blink on another
    // and a hidden picture is not blinked back into view.
    Nkkivohelper::nkstopblinksrecursivelyinnode(_candychance);
    // A prize entry of 0 candies counts as no prize, just like a missing entry.
    if (found != prizes.end() && found->second >= 1) {
        Nkkivohelper::nkblinknode(_candychance, 0.5f, 0.15f);
    } else {
        _candychance->setVisible(false);
    }
}

void ScenePrepare::refreshrecordingvisibility() {
    bool available = platform()->isRecordingAvailable();
    _recordingbutton->setVisible(available);
    _recordinghelp->setVisible(available);
}

// Brings the button's look and the platform's recorder into line with _recording, so callers
// change the flag first and then call this.
void ScenePrepare::refreshrecordingbutton() {
    if (!platform()->isRecordingAvailable()) {
        platform()->stoprecording(false);
        return;
    }
    std::string frame = _recording ? "prepare_replaykit_on_off.png" : "prepare_replaykit_off_off.png";
    _recordingbutton->loadTextures(frame, frame, frame, Button::TextureResType::PLIST);
    // Ends the rocking of an earlier call before a new movement starts; two rotations at once
    // would pull the button both ways.
    _recordingbutton->stopAllActions();
    if (_recording) {
        // Swings 5 degrees to either side, half a second for a full swing.
        _recordingbutton->runAction(
            RepeatForever::create(Sequence::create(RotateTo::create(0.25f, 5.0f), RotateTo::create(0.25f, -5.0f))));
        // Asks first, so refreshing while a recording already runs does not start another.
        if (!platform()->isRecording()) platform()->startrecording(true);
    } else {
        // Stopping the rocking leaves the button at whatever angle it had reached, so it is turned
        // back upright.
        _recordingbutton->runAction(RotateTo::create(0.125f, 0.0f));
        platform()->stoprecording(false);
    }
}

void ScenePrepare::recordingpressed() {
    Nksound::pon();
    // Switching off takes effect at once. Switching on waits for the player's consent, and until
    // then neither the flag nor the button changes.
    if (_recording) {
        _recording = false;
        refreshrecordingbutton();
        return;
    }
    alertWithTitleAndMessageAndConfirmlambda(
        "ゲーム画面録画",
        "ゲーム画面を録画することができます。端末をマナーモードに設定していても録画中は音が出ますので御注意ください。",
        "録画する", "録画しない", [this](bool yes) {
            if (!yes) {
                Nksound::cancel();
                return;
            }
            Nksound::pon();
            _recording = true;
            refreshrecordingbutton();
        });
}

// ---- listener operations ----

void ScenePrepare::userPropertyUpdated(Userproperty property) {
    switch (property) {
        case Userproperty::coins:
            // The chosen items stay chosen when the balance changes, for example after a purchase,
            // so the free amount is worked out again before it is printed.
            refreshcoinslocaltothisscene();
            refreshcoins();
            break;
        case Userproperty::candies: refreshcandies(); break;
        case Userproperty::livesfree:
            refreshlivesfree();
            refreshlivespaid();
            break;
        case Userproperty::livespaid: refreshlivespaid(); break;
        // Other properties change nothing that is refreshed here.
        default: break;
    }
}

void ScenePrepare::myscoreisin(const std::string& text, const Nkvariable&) {
    _bestscore->setString(text);
    _bestscore->setVisible(true);
}

// ---- life cycle ----

void ScenePrepare::onEnter() {
    Masterscene::onEnter();
    // The platform is listened to from entering until the exit transition starts, while the user
    // listener has been in place since init.
    platform()->addListener(this);
    _listeningplatform = true;
    platform()->purgeimobileviewcache();
}

void ScenePrepare::onEnterTransitionDidFinish() {
    prepareAsScreen("screenprepare", canvas()->getContentSize(), canvas(), nullptr);
    Masterscene::onEnterTransitionDidFinish();
    Nksound::bgmplay("item.ogg", true);
    // Asked again after the fade, since the answer may have changed since init.
    refreshrecordingvisibility();
}

void ScenePrepare::onExitTransitionDidStart() {
    // A recording goes on into the play when the player leaves by starting one; any other way out,
    // such as the title or the stamp rally, ends it.
    if (!_leavingforsession) platform()->stoprecording(true);
    if (_listeninguser) user()->removeListener(this);
    if (_listeningplatform) platform()->removeListener(this);
    // Cleared so that the destructor does not remove the listeners a second time.
    _listeninguser = _listeningplatform = false;
    Nksound::bgmstop();
    Masterscene::onExitTransitionDidStart();
}

// Runs each frame because init called scheduleUpdate; without that the countdown beside the lives
// would stand still.
void ScenePrepare::update(float dt) { _countdown.update(dt); }

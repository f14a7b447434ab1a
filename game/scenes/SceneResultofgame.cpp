/*
 * Shows the outcome of a finished play as a paper receipt coming out of a cash register, with
 * buttons for the title, another play and the recording preview. createScene runs init, which
 * turns the Resultofgame into stacked receipt rows, hangs the strip behind the register picture,
 * and then starts the chain of level-up notice, stamp-rally notices and share question. Movement
 * starts later: onEnterTransitionDidFinish either prints the receipt or starts a tournament game
 * that was asked for early. Printing and dragging move the same node under one action tag, so a
 * drag takes over from the print. The scene registers itself as the running one and as a platform
 * listener on entering, and undoes both on leaving.
 */
#include "game/scenes/SceneResultofgame.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "game/profile/User.h"
#include "game/scenes/SceneLoadinggame.h"
#include "game/scenes/ScenePrepare.h"
#include "game/scenes/SceneTitle.h"
#include "game/session/Sessionitems.h"
#include "game/stage/Mycoin.h"
#include "game/util/Nkkivohelper.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/core/Clock.h"
#include "kivo/core/Director.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"
#include "kivo/scene/ClippingNode.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"
#include "kivo/ui/Button.h"

using namespace kivo;

namespace {

constexpr const char* kFont = "fonts/rounded-x-mplus-2p-bold.ttf";
constexpr const char* kReceiptfont = "fonts/receiptfontpurple.fnt";
constexpr Color4B kInk(71, 21, 130, 255);
constexpr Color4B kRedink(255, 0, 0, 255);
constexpr float kDetailsize = 16;
// Shared by single lines and by the parts that hold them, so right-aligned numbers end at the same
// x in each row.
constexpr float kRowwidth = 231;
// Points per second of the printing and of the drop back to the top.
constexpr float kPrintspeed = 350;
constexpr float kDropspeed = 525;
// Final scores from this on, when they are a new best, are offered for sharing.
constexpr int kSharescore = 35000;
// What the profile's score report answers for a new personal best.
constexpr int kNewbest = 4;

// Returns a reference to a function-local static, so callers both read and assign the one pointer.
// onEnter sets it; the leaving hook and the destructor clear it only while it still points at
// their own scene, so a later scene's entry is left alone.
SceneResultofgame*& runningscene() {
    static SceneResultofgame* scene = nullptr;
    return scene;
}

User* user() { return Engine::sharedInstance()->user(); }

// A frame name that is not found yields an empty sprite instead of null. The builders rely on
// this: they read sizes and add children without checking.
RefPtr<Sprite> picture(const std::string& name) {
    RefPtr<Sprite> sprite = Sprite::createWithSpriteFrameName(name);
    return sprite ? sprite : Sprite::create();
}

// Returns a plain Node when the font cannot be loaded, so the result must not be assumed to be a
// Label; buildadvertblock casts before it sets a line width.
RefPtr<Node> inklabel(const std::string& text, float size, const Color4B& colour = kInk) {
    RefPtr<Label> label = Label::createWithTTF(text, kFont, size);
    if (!label) return Node::create();
    label->setTextColor(colour);
    label->setHorizontalAlignment(TextHAlignment::RIGHT);
    return label;
}

// An invisible box, used as a spacer or as a container. Containers are made with height 0 and get
// their real height from the adjustheight helpers once their children are in.
RefPtr<Node> transparentnode(float width, float height) {
    RefPtr<Node> node = Node::create();
    node->setContentSize(Size(width, height));
    return node;
}

bool used(const Resultofgame& result, int item) {
    return std::find(result.items.begin(), result.items.end(), item) != result.items.end();
}

// Truncates rather than rounds: a rate of 0.255 is shown as 25.
int percentof(float rate) { return static_cast<int>(rate * 100); }

// The share of an experience bar: 0 at the coin's top level (no next level).
float xpshare(int xp, int current, int next) {
    // Also keeps the division below from running with a zero or negative span. With current 150
    // and next 400, 300 points give 150 / 250 = 0.6, and 100 points give a negative share that is
    // clamped to 0.
    if (next <= current) return 0;
    return std::clamp(static_cast<float>(xp - current) / static_cast<float>(next - current), 0.0f, 1.0f);
}

}  // namespace

// ---- building ----

SceneResultofgame::SceneResultofgame(const Resultofgame& result) : _result(result) {}

// Covers a scene that goes away without the exit hook having run. The plugin and the receipt both
// hold this object as a listener, so they have to let go of it before it is gone.
SceneResultofgame::~SceneResultofgame() {
    if (runningscene() == this) runningscene() = nullptr;
    Nkosplugin::sharedInstance()->removeListener(this);
    if (_receipt) _receipt->setlistener(nullptr);
}

SceneResultofgame* SceneResultofgame::running() { return runningscene(); }

// The figures agree with each other: 41230 + 2500 - 500 - 300 = 42930, and 180 + 120 = 300
// experience. Note the signs: the shuffle penalty is stored negative, the split penalty positive.
// The values also reach the less common branches, with a level-up from 2 to 3, a new best and a
// score high enough for the share question.
Resultofgame SceneResultofgame::sampleresult() {
    Resultofgame result;
    const std::pair<Resultfigure, int> figures[] = {
        {Resultfigure::score, 41230},           {Resultfigure::lastbonusscore, 2500},
        {Resultfigure::shufflepenalty, -500},   {Resultfigure::splitpenalty, 300},
        {Resultfigure::finalscore, 42930},      {Resultfigure::shuffles, 1},
        {Resultfigure::coinsearned, 429},       {Resultfigure::coinstotal, 429},
        {Resultfigure::xpbefore, 180},          {Resultfigure::xpgained, 120},
        {Resultfigure::xpgainedwithitems, 120}, {Resultfigure::xpcurrentlevel, 150},
        {Resultfigure::xpnextlevel, 400},       {Resultfigure::xpafter, 300},
        {Resultfigure::totalscorebefore, 0},    {Resultfigure::totalscoreadded, 4293},
    };
    for (const auto& [key, value] : figures) result.setfigure(key, value);
    result.reverseconversionsused = 1;
    result.mycoinlevelbefore = 2;
    result.mycoinlevelafter = 3;
    result.reportstatus = 4;
    return result;
}

// Gives null when init fails, in which case the RefPtr releases the half-built layer.
RefPtr<Scene> SceneResultofgame::createScene(const Resultofgame& result) {
    RefPtr<SceneResultofgame> layer(new SceneResultofgame(result));
    if (!layer->init()) return nullptr;
    return scenewithlayer(layer, "Resultofgame");
}

bool SceneResultofgame::init() {
    // The two extra ad places are requested only on tall screens.
    std::vector<Masteradtype> adtypes{Masteradtype::banner};
    if (isTallScreen()) adtypes = {Masteradtype::banner, Masteradtype::topspace, Masteradtype::bottomspace};
    if (!initWithColorback(Color4B(0, 0, 0, 255), {}, adtypes)) return false;
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/resultofgame/resultofgame.plist");
    // Has to be set before refreshbuttons below, which reads it to decide on the preview button.
    _recorded = _result.recording;

    LayerColor* area = canvas();
    RefPtr<Sprite> background = picture("resultofgame_receipt_back.png");
    area->addChild(background);
    Nkkivohelper::centerinparent(background);
    Size back = background->getContentSize();
    // Black above and below the design area.
    float below = extraspacedowntobottomofscreen(), above = extraspaceuptotopofscreen();
    // The bands are children of the background and lie outside its own bounds, at a negative y
    // here and from its full height upwards in the next block.
    if (below > 0) {
        RefPtr<LayerColor> band = LayerColor::create(Color4B(0, 0, 0, 255), back.width, below);
        band->setPosition(0, -below);
        background->addChild(band);
    }
    if (above > 0) {
        RefPtr<LayerColor> band = LayerColor::create(Color4B(0, 0, 0, 255), back.width, above);
        band->setPosition(0, back.height);
        background->addChild(band);
    }
    background->addChild(LayerColor::create(Color4B(153, 153, 153, 255), 320, 25));
    RefPtr<Sprite> registerpicture = picture("resultofgame_register_01_back.png");
    Size reg = registerpicture->getContentSize();
    registerpicture->setPosition(back.width / 2, 25 + reg.height / 2);
    background->addChild(registerpicture);
    _register = registerpicture;

    // The receipt strip: its contents stacked on white paper with the jagged top above.
    RefPtr<Sprite> jagged = picture("resultofgame_register_03_juggedtopofpaper.png");
    float width = jagged->getContentSize().width;
    // Starts with height 0 because the height depends on which rows this result produces. It is
    // known only after the contents are stacked, and the paper, the jagged edge and the movement
    // range are all derived from it.
    _receipt = Dragnode::create();
    _receipt->setContentSize(Size(width, 0));
    for (const RefPtr<Node>& node : buildreceiptcontents(width)) _receipt->addChild(node);
    Nkkivohelper::adjustheightofnodetoholdchildrencentered(_receipt, 9, true, 50, 50);
    float height = _receipt->getContentSize().height;
    RefPtr<LayerColor> paper = LayerColor::create(Color4B(255, 255, 255, 255), width, height);
    // Added after the stacking, so the paper is not laid out as one more row, and at z -1 so that
    // it lies behind the rows.
    _receipt->addChild(paper, -1);
    jagged->setAnchorPoint(Vec2(0.5f, 0));
    jagged->setPosition(width / 2, height);
    paper->addChild(jagged);
    // With the anchor at the top edge, the receipt's y says how far its top stands above the
    // register's bottom. At the starting y of 5 only 5 units of paper are out; at y equal to its
    // height the whole strip is. printreceipt and movereceipt both count on this.
    _receipt->setAnchorPoint(Vec2(0.5f, 1));
    _receipt->setIgnoreAnchorPointForPosition(false);
    _receipt->setPosition(reg.width / 2, 5);
    _receipt->setlistener(this);
    // Behind the register, cut at its bottom edge: the paper comes out of its top.
    RefPtr<LayerColor> window = LayerColor::create(Color4B(255, 255, 255, 255), back.width, 2 * back.height);
    // In the register's coordinates: y 0 is the register's bottom edge, where the paper is cut,
    // and the x offset centres the window, which is as wide as the background, on the register.
    window->setPosition(reg.width / 2 - back.width / 2, 0);
    RefPtr<ClippingNode> slot = ClippingNode::create(window);
    slot->addChild(_receipt);
    // The slot goes behind the register picture, while the shade added next stays in front of the
    // paper.
    registerpicture->addChild(slot, -1);
    RefPtr<Sprite> shade = picture("resultofgame_register_02_gradientoverpaper.png");
    shade->setAnchorPoint(Vec2(0.5f, 0));
    shade->setPosition(reg.width / 2, 0);
    registerpicture->addChild(shade);

    // Buttons on the background.
    _titlebutton = Shrinkbutton::createShrinkbutton("resultofgame_receipt_title_off.png");
    _titlebutton->addClickEventListener([this](Ref*) { gototitle(); });
    _retrybutton = Shrinkbutton::createShrinkbutton("resultofgame_receipt_retry_off.png");
    _retrybutton->addClickEventListener([this](Ref*) { retry(); });
    // refreshbuttons reads this visibility to centre the title button, so it has to be settled
    // before that call.
    _retrybutton->setVisible(!_result.tournament);
    _previewbutton = Shrinkbutton::createShrinkbutton("resultofgame_receipt_replaykit_off.png");
    _previewbutton->addClickEventListener([](Ref*) {
        Nksound::pon();
        Nkosplugin::sharedInstance()->viewPreview();
    });
    // The shared x is only a start value. refreshbuttons changes x and keeps the y given here.
    for (Button* button : {_titlebutton.get(), _retrybutton.get(), _previewbutton.get()}) {
        button->setPosition(160, 21);
        background->addChild(button);
    }
    refreshbuttons(false);
    _swipehint = picture("resultofgame_swipe.png");
    _swipehint->setPosition(293, 359);
    // Stays hidden until the printed receipt has dropped back; the last step of printreceipt then
    // sets it blinking.
    _swipehint->setVisible(false);
    background->addChild(_swipehint);

    // Runs after the receipt contents are built, so the coin balance printed there was read before
    // this call. The returned status and prizes are kept for startfollowupchain.
    _stagemission = Engine::sharedInstance()->trytocompletecurrentstamprallymissionwithresultofgame(_result);
    // The level-up notice comes first and receives the rest of the chain as its continuation, so
    // the notices follow one another instead of overlapping.
    if (_result.mycoinlevelbefore < _result.mycoinlevelafter) {
        showmycoinlevelledupandthen(_result.mycoinlevelbefore, _result.mycoinlevelafter,
                                    [this] { startfollowupchain(); });
    } else {
        startfollowupchain();
    }
    return true;
}

// Returns the rows in receipt order and leaves the stacking to init. The builders it calls also
// fill members used later: the score block, the high-score stamp, the level badge and the two
// experience bars. It therefore has to run before the share picture is made or the bar scales are
// read.
std::vector<RefPtr<Node>> SceneResultofgame::buildreceiptcontents(float width) {
    const Resultofgame& r = _result;
    auto figure = [&r](Resultfigure key) { return r.figure(key); };
    auto row = [](const std::string& sprite, int number) {
        return linewithlinenodes({picture(sprite), detailscorewithnumber(number)});
    };
    std::vector<RefPtr<Node>> nodes;

    nodes.push_back(buildscoreblock(width));
    nodes.push_back(sectionspacer());
    nodes.push_back(picture("resultofgame_receipt_arrow.png"));
    nodes.push_back(sectionspacer());

    // Coins.
    nodes.push_back(picture("resultofgame_receipt_title_coin.png"));
    std::vector<RefPtr<Node>> coinrows{row("resultofgame_receipt_coin.png", figure(Resultfigure::coinsearned))};
    // The multiplier is printed as it is, as a whole percent figure, unlike the item rates, which
    // go through percentof to be multiplied by 100.
    if (used(r, Sessionitems::itemthatincreasecoins())) {
        coinrows.push_back(linewithlinenodes({itemspritefor(Sessionitems::itemthatincreasecoins()),
                                              detailpercentwithnumber(static_cast<int>(r.coinsmultiplier)),
                                              detailscorewithnumber(figure(Resultfigure::coinsbonus))}));
    }
    nodes.push_back(partfromsubparts(coinrows));
    nodes.push_back(totalwithnumber("resultofgame_receipt_total_kakutoku.png", "#", figure(Resultfigure::coinstotal)));
    // The profile's balance is taken as already holding this play's coins, so the previous balance
    // is found by subtraction: 1429 now with 429 from this play prints 1000 before and 1429 in
    // total.
    int coinsnow = user()->getProperty(Userproperty::coins);
    nodes.push_back(
        partfromsubparts({row("resultofgame_receipt_coin02.png", coinsnow - figure(Resultfigure::coinstotal))}));
    nodes.push_back(totalwithnumber("resultofgame_receipt_total_tobbelu.png", "#", coinsnow));

    // Experience.
    nodes.push_back(sectionspacer());
    nodes.push_back(picture("resultofgame_receipt_title_level.png"));
    std::vector<RefPtr<Node>> xprows{row("resultofgame_receipt_exp.png", figure(Resultfigure::xpgained))};
    // Each item's row is worked out on the base experience, not on a running sum, and cut to a
    // whole number: a rate of 0.25 on 120 shows 30. The total below is read from its own figure
    // and not added up from these rows.
    for (const auto& [item, rate] : Sessionitems::itemsthatincreasexp()) {
        if (!used(r, item)) continue;
        xprows.push_back(linewithlinenodes(
            {itemspritefor(item), detailpercentwithnumber(percentof(rate)),
             detailscorewithnumber(static_cast<int>(rate * static_cast<float>(figure(Resultfigure::xpgained))))}));
    }
    nodes.push_back(partfromsubparts(xprows));
    nodes.push_back(
        totalwithnumber("resultofgame_receipt_total_kakutoku.png", "", figure(Resultfigure::xpgainedwithitems)));
    nodes.push_back(partfromsubparts({row("resultofgame_receipt_exp02.png", figure(Resultfigure::xpbefore))}));
    nodes.push_back(totalwithnumber("resultofgame_receipt_total_tobbelu.png", "", figure(Resultfigure::xpafter)));
    nodes.push_back(buildlevelblock());
    nodes.push_back(buildmycoinblock());

    // Total score.
    nodes.push_back(sectionspacer());
    nodes.push_back(picture("resultofgame_receipt_title_tobbelu.png"));
    nodes.push_back(
        partfromsubparts({row("resultofgame_receipt_tobbelu01.png", figure(Resultfigure::totalscorebefore)),
                          row("resultofgame_receipt_tobbelu02.png", figure(Resultfigure::totalscoreadded))}));
    // This total comes from the profile, while the two rows above it come from the result.
    nodes.push_back(
        totalwithnumber("resultofgame_receipt_total_tobbelu.png", "!", user()->getProperty(Userproperty::totalscore)));

    // An empty list leaves out the heading as well, so a play without items has no item section.
    std::vector<RefPtr<Node>> items = itemnodes();
    if (!items.empty()) {
        nodes.push_back(sectionspacer());
        nodes.push_back(picture("resultofgame_receipt_title_item.png"));
        nodes.push_back(partfromsubparts(items));
    }
    nodes.push_back(sectionspacer());
    nodes.push_back(picture("resultofgame_receipt_thankyou.png"));
    if (r.adnativeresult.texture || !r.adnativeresult.text.empty()) {
        nodes.push_back(sectionspacer());
        nodes.push_back(buildadvertblock(width));
    }
    return nodes;
}

// Besides returning the block it keeps it in _scoreblock, because writeshareimage renders this
// very node into the picture to share.
RefPtr<Node> SceneResultofgame::buildscoreblock(float width) {
    const Resultofgame& r = _result;
    int score = r.figure(Resultfigure::score);
    int lastbonus = r.figure(Resultfigure::lastbonusscore);
    // An opaque white ground of its own: when the block is rendered alone for sharing, the
    // receipt's paper is not behind it.
    RefPtr<LayerColor> block = LayerColor::create(Color4B(255, 255, 255, 255), width, 0);
    block->addChild(picture("resultofgame_receipt_title.png"));
    RefPtr<Node> date = inklabel(dateline(Clock::wallSeconds()), kDetailsize);
    block->addChild(date);
    block->addChild(picture("resultofgame_receipt_receipt.png"));
    block->addChild(sectionspacer());
    RefPtr<Sprite> scoretitle = picture("resultofgame_receipt_title_score.png");
    block->addChild(scoretitle);

    std::vector<RefPtr<Node>> rows{
        linewithlinenodes({picture("resultofgame_receipt_reseipt.png"), detailscorewithnumber(score)})};
    if (lastbonus >= 1) {
        rows.push_back(
            linewithlinenodes({picture("resultofgame_receipt_omake.png"), detailscorewithnumber(lastbonus)}));
    }
    // The bonus is worked out on score plus last bonus, before penalties: a rate of 0.5 on 41230 +
    // 2500 shows 21865. These rows only explain the result; the total below is the stored final
    // score.
    for (const auto& [item, rate] : Sessionitems::itemsthatincreasescore()) {
        if (!used(r, item)) continue;
        rows.push_back(
            linewithlinenodes({itemspritefor(item), detailpercentwithnumber(percentof(rate)),
                               detailscorewithnumber(static_cast<int>(rate * static_cast<float>(score + lastbonus)))}));
    }
    // The split penalty is stored as a positive number and negated here, so 300 is printed as a
    // red minus amount.
    if (r.reverseconversionsused >= 1) {
        rows.push_back(
            linewithlinenodes({picture("resultofgame_receipt_exchange.png"),
                               detaillabelwithstring(Nkkivohelper::to_string(r.reverseconversionsused) + "回"),
                               detailscorewithnumber(-r.figure(Resultfigure::splitpenalty))}));
    }
    // The shuffle penalty is already negative in the result and is passed on unchanged; negating
    // it as above would print it as a gain.
    int shuffles = r.figure(Resultfigure::shuffles);
    if (shuffles >= 1) {
        rows.push_back(linewithlinenodes({picture("resultofgame_receipt_tyink.png"),
                                          detaillabelwithstring(Nkkivohelper::to_string(shuffles) + "回"),
                                          detailscorewithnumber(r.figure(Resultfigure::shufflepenalty))}));
    }
    block->addChild(partfromsubparts(rows));
    RefPtr<Node> total = totalwithnumber("resultofgame_receipt_total.png", "¥", r.figure(Resultfigure::finalscore));
    block->addChild(total);
    Nkkivohelper::adjustheightofnodetoholdchildrencentered(block, 9, true, 0, 0);

    // Placed only after the block has been laid out, since it takes the midpoint between the score
    // title and the total from their final positions. Being added last, it lies over the rows
    // instead of becoming one of them, and as a child of the block it also appears in the shared
    // picture.
    if (r.reportstatus == kNewbest) {
        _highscorestamp = picture("resultofgame_highscore.png");
        _highscorestamp->setPosition(width / 2, (scoretitle->getPosition().y + total->getPosition().y) / 2);
        block->addChild(_highscorestamp);
    }
    _scoreblock = block;
    return block;
}

RefPtr<Node> SceneResultofgame::buildlevelblock() {
    RefPtr<Node> block = Nkkivohelper::centernode(Size(170, 35));
    auto place = [&block](RefPtr<Node> node, Vec2 anchor, Vec2 position) {
        node->setAnchorPoint(anchor);
        node->setPosition(position);
        block->addChild(node);
        return node;
    };
    place(inklabel("Lv." + Nkkivohelper::to_string(_result.mycoinlevelbefore), kDetailsize), Vec2(0, 1), Vec2(0, 35));
    place(picture("resultofgame_receipt_font_arrow.png"), Vec2(0.5f, 1), Vec2(85, 33));
    int maxlevel = User::maxlevelformycoin(user()->mycoin());
    RefPtr<Node> max =
        place(inklabel("(MAX Lv." + Nkkivohelper::to_string(maxlevel) + ")", 9.6f), Vec2(1, 0), Vec2(170, 0));
    // Centres the new level above the "MAX" label, whose right edge is at 170. If that label is 80
    // wide, the centre is 170 - 40 = 130.
    float centre = 170 - max->getContentSize().width / 2;
    place(inklabel("Lv." + Nkkivohelper::to_string(_result.mycoinlevelafter), kDetailsize), Vec2(0.5f, 1),
          Vec2(centre, 35));

    // A level gained in this play takes precedence, so a coin that has just reached its top level
    // gets the level-up badge and not the max one. With neither case the badge stays null, which
    // is why the placing below checks it.
    if (_result.mycoinlevelbefore < _result.mycoinlevelafter) {
        _levelbadge = picture("resultofgame_level_up.png");
        Nkkivohelper::nkblinknode(_levelbadge, 0.35f, 0.15f);
    } else if (user()->levelForMycoin(user()->mycoin()) >= maxlevel) {
        _levelbadge = picture("resultofgame_level_max.png");
    }
    if (_levelbadge) place(_levelbadge, Vec2(0, 0.5f), Vec2(170, 17.5f));
    return block;
}

RefPtr<Node> SceneResultofgame::buildmycoinblock() {
    RefPtr<Sprite> back = picture("resultofgame_receipt_mycoin_back00.png");
    // The back picture serves as its own stencil, so the bars can only show inside its shape. The
    // stencil is anchored bottom left to coincide with the visible copy, since the clip sits at
    // that sprite's origin.
    RefPtr<ClippingNode> clip = ClippingNode::create(picture("resultofgame_receipt_mycoin_back00.png"));
    clip->getStencil()->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // Lets through only the nearly opaque stencil pixels, which keeps the bars off soft,
    // half-transparent edges.
    clip->setAlphaThreshold(0.99f);
    // Anchored at its left edge, so setScaleX makes the bar grow rightwards from x 43. At the full
    // width of 215, a share of 0.6 covers 129 units.
    auto bar = [](const Color4B& from, const Color4B& to) {
        RefPtr<LayerGradient> layer = LayerGradient::create(from, to);
        layer->setContentSize(Size(215, 45));
        layer->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        layer->setIgnoreAnchorPointForPosition(false);
        layer->setPosition(43, 0);
        return layer;
    };
    clip->addChild(bar(Color4B(0, 0, 0, 255), Color4B(30, 30, 30, 255)));
    // Both shares are measured against the same level bounds. After a level-up the old experience
    // may lie below the current level's start; its share is then 0 and only the blinking bar is
    // seen.
    int current = _result.figure(Resultfigure::xpcurrentlevel), next = _result.figure(Resultfigure::xpnextlevel);
    float after = xpshare(_result.figure(Resultfigure::xpafter), current, next);
    float before = xpshare(_result.figure(Resultfigure::xpbefore), current, next);
    _xpafterbar = bar(Color4B(239, 27, 32, 255), Color4B(249, 105, 216, 255));
    _xpafterbar->setScaleX(after);
    _xpafterbar->setVisible(after > 0);
    if (after > 0) {
        _xpafterbar->runAction(
            RepeatForever::create(Sequence::create(FadeOut::create(0.15f), FadeIn::create(0.15f)).get()));
    }
    clip->addChild(_xpafterbar);
    // Added after the other bar and in the same colours, so it covers the part that was there
    // before the play. What is left blinking is the gain: with shares 0.6 and 0.12, the stretch
    // between them.
    _xpbeforebar = bar(Color4B(239, 27, 32, 255), Color4B(249, 105, 216, 255));
    _xpbeforebar->setScaleX(before);
    _xpbeforebar->setVisible(before > 0);
    clip->addChild(_xpbeforebar);
    back->addChild(clip);
    RefPtr<Sprite> frame = picture("resultofgame_receipt_mycoin_back01.png");
    frame->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    back->addChild(frame);
    RefPtr<Sprite> coin = Sprite::create(Mycoin::mycoinstandalonenameforindex(user()->mycoin(), false));
    // The coin picture may be missing or have no width; the check keeps a null access and a
    // division by zero out of the scaling to 38 units.
    if (coin && coin->getContentSize().width > 0) {
        coin->setScale(38 / coin->getContentSize().width);
        coin->setPosition(22, 22);
        back->addChild(coin);
    }
    return back;
}

RefPtr<Node> SceneResultofgame::buildadvertblock(float width) {
    const Adnativeresult& ad = _result.adnativeresult;
    float blockwidth = width - 8;
    RefPtr<Node> block = transparentnode(blockwidth, 0);
    if (ad.texture) {
        RefPtr<Sprite> image = Sprite::createWithTexture(ad.texture);
        Size size = image->getContentSize();
        float larger = std::max(size.width, size.height);
        // Fits the larger side to 57 and keeps the proportions: a 114 by 57 picture is scaled by
        // 0.5. An empty picture is left unscaled rather than dividing by zero.
        if (larger > 0) image->setScale(57 / larger);
        image->setAnchorPoint(Vec2(0.5f, 1));
        image->setPosition(size.width / 2 + 5, 0);
        block->addChild(image);
    }
    std::string text = ad.text + (ad.subtext.empty() ? "" : "\n" + ad.subtext);
    RefPtr<Node> label = detaillabelwithstring(text);
    // Leaves 57 for the picture and 10 for margins, so a block 240 wide wraps its text at 173. The
    // cast fails, and wrapping is skipped, when inklabel fell back to a plain node.
    if (auto* ttf = dynamic_cast<Label*>(label.get())) ttf->setMaxLineWidth(blockwidth - 57 - 10);
    label->setAnchorPoint(Vec2(1, 1));
    label->setPosition(blockwidth - 5, 0);
    block->addChild(label);
    // The picture and the text hang from their top edges and were put at y 0 for the time being.
    // Only after the taller one has set the block's height can both be moved up to its top.
    Nkkivohelper::adjustheightofnodetohighestchild(block, 0);
    for (const RefPtr<Node>& child : block->getChildren()) {
        child->setPositionY(block->getContentSize().height);
    }
    RefPtr<Button> click = Shrinkbutton::createShrinkbutton("resultofgame_pr_off.png");
    // The handler captures its own copy of the advert, so a click does not depend on the reference
    // into this scene's result.
    Adnativeresult copy = ad;
    click->addClickEventListener([copy](Ref*) { copy.doclick(); });

    RefPtr<Node> framed = transparentnode(width - 10, 0);
    for (RefPtr<Node> node : std::vector<RefPtr<Node>>{picture("resultofgame_pr_bar_top.png"), transparentnode(5, 5),
                                                       block, transparentnode(5, 5), click, transparentnode(5, 5),
                                                       picture("resultofgame_pr_bar_under.png")}) {
        framed->addChild(node);
    }
    Nkkivohelper::adjustheightofnodetoholdchildrencentered(framed, 1, true, 5, 5);
    return framed;
}

std::vector<RefPtr<Node>> SceneResultofgame::itemnodes() const {
    std::vector<RefPtr<Node>> rows;
    // Builds one row with the icon at the left and the label at the right, both centred on the
    // taller of the two. A null label is allowed and leaves the icon alone, as for the item that
    // spawns the my-coin at once.
    auto add = [&rows](int item, RefPtr<Node> label) {
        RefPtr<Node> row = transparentnode(150, 0);
        RefPtr<Node> icon = itemspritefor(item);
        row->addChild(icon);
        if (label) row->addChild(label);
        Nkkivohelper::adjustheightofnodetohighestchild(row, 0);
        float middle = row->getContentSize().height / 2;
        icon->setAnchorPoint(Vec2(0, 0.5f));
        icon->setPosition(0, middle);
        if (label) {
            label->setAnchorPoint(Vec2(1, 0.5f));
            label->setPosition(150, middle);
        }
        rows.push_back(row);
    };
    const Resultofgame& r = _result;
    for (const auto& [item, rate] : Sessionitems::itemsthatincreasescore()) {
        if (used(r, item)) add(item, detailpercentwithnumber(percentof(rate)));
    }
    if (used(r, Sessionitems::itemthatincreasecoins())) {
        add(Sessionitems::itemthatincreasecoins(), detailpercentwithnumber(static_cast<int>(r.coinsmultiplier)));
    }
    for (const auto& [item, rate] : Sessionitems::itemsthatincreasexp()) {
        if (used(r, item)) add(item, detailpercentwithnumber(percentof(rate)));
    }
    // Seconds are cut to a whole number before they are printed.
    for (const auto& [item, seconds] : Sessionitems::itemsthatincreasetime()) {
        if (used(r, item)) add(item, detaillabelwithstring(Nkkivohelper::to_string(static_cast<int>(seconds)) + "秒"));
    }
    if (used(r, Sessionitems::itemthatspawnsmycoininstantly()))
        add(Sessionitems::itemthatspawnsmycoininstantly(), nullptr);
    for (const auto& [item, count] : Sessionitems::itemsthatincreaseconversions()) {
        if (used(r, item)) add(item, detaillabelwithstring(Nkkivohelper::to_string(count) + "回"));
    }
    return rows;
}

// ---- the receipt's vocabulary ----

RefPtr<Node> SceneResultofgame::linewithlinenodes(const std::vector<RefPtr<Node>>& nodes) {
    // Places nodes by their rank: the first at the left edge, the last at the right edge, and
    // those between on the centre. With four or more nodes the middle ones would therefore land on
    // top of each other.
    RefPtr<Node> line = transparentnode(kRowwidth, 0);
    for (const RefPtr<Node>& node : nodes) line->addChild(node);
    Nkkivohelper::adjustheightofnodetohighestchild(line, 0);
    float middle = line->getContentSize().height / 2;
    for (size_t i = 0; i < nodes.size(); ++i) {
        Node* node = nodes[i];
        // The i > 0 part makes a lone node count as the first and not the last, so it stays at the
        // left.
        bool last = i + 1 == nodes.size() && i > 0;
        if (last) {
            node->setAnchorPoint(Vec2(1, 0.5f));
            node->setPosition(kRowwidth, middle);
        } else if (i == 0) {
            node->setAnchorPoint(Vec2(0, 0.5f));
            node->setPosition(0, middle);
        } else {
            node->setAnchorPoint(Vec2(0.5f, 0.5f));
            node->setPosition(kRowwidth / 2, middle);
        }
    }
    return line;
}

RefPtr<Node> SceneResultofgame::partfromsubparts(const std::vector<RefPtr<Node>>& rows) {
    RefPtr<Node> part = transparentnode(kRowwidth, 0);
    for (const RefPtr<Node>& row : rows) part->addChild(row);
    Nkkivohelper::adjustheightofnodetoholdchildrencentered(part, 1, true, 0, 0);
    return part;
}

RefPtr<Node> SceneResultofgame::detaillabelwithstring(const std::string& text) { return inklabel(text, kDetailsize); }

RefPtr<Node> SceneResultofgame::detailscorewithnumber(int number) {
    return inklabel(Nkkivohelper::commafy(number), kDetailsize, number < 0 ? kRedink : kInk);
}

RefPtr<Node> SceneResultofgame::detailpercentwithnumber(int percent) {
    return detaillabelwithstring("+" + Nkkivohelper::to_string(percent) + "%");
}

RefPtr<Node> SceneResultofgame::itemspritefor(int item) {
    return picture("resultofgame_receipt_item_" + Nkkivohelper::to_string(item) + ".png");
}

RefPtr<Node> SceneResultofgame::sectionspacer() { return transparentnode(10, 20); }

RefPtr<Node> SceneResultofgame::totalwithnumber(const std::string& sprite, const std::string& prefix, int number) {
    RefPtr<Sprite> total = picture(sprite);
    RefPtr<Label> label = Label::createWithBMFont(kReceiptfont, prefix + Nkkivohelper::commafy(number));
    // Without the receipt font the total's picture is still returned, just without a number.
    if (label) {
        Size size = total->getContentSize();
        // Right-aligns the number with a margin of 10 by moving its centre: a label 60 wide on a
        // picture 231 wide gets its centre at 191 and ends at 221.
        label->setPosition(size.width - label->getContentSize().width / 2 - 10, size.height / 2 + 2);
        total->addChild(label);
    }
    return total;
}

std::string SceneResultofgame::dateline(double wallseconds) {
    // Starts with Sunday to match tm_wday, where 0 is Sunday and 5 gives 金. Using a table keeps
    // the weekday Japanese whatever the locale, which strftime's own weekday names would follow.
    static const char* const weekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    std::time_t seconds = static_cast<std::time_t>(wallseconds);
    std::tm local{};
    // Converts to the device's time zone, so the receipt shows the player's local date and time.
    localtime_r(&seconds, &local);
    char day[64], time[16];
    std::strftime(day, sizeof day, "%Y年%m月%d日(", &local);
    std::strftime(time, sizeof time, "%H:%M", &local);
    return std::string(day) + weekdays[local.tm_wday % 7] + ")　" + time;
}

// ---- moving the receipt ----

float SceneResultofgame::bottomyforreceipt() const { return _receipt->getContentSize().height; }

// Called by the receipt while it is dragged. The sound has to be stopped here: movereceipt cancels
// the print sequence, and with it the step that would have ended the sound. The same cancelling
// means that the swipe hint and the high-score sound do not follow.
void SceneResultofgame::moved(const Vec2& delta) {
    stoppapersound();
    movereceipt(delta.y, false);
}

void SceneResultofgame::movereceipt(float dy, bool animated) {
    // Ends a running print or an earlier animated move first; otherwise that action would keep
    // writing its own position over the new one.
    _receipt->stopActionByTag(tagreceiptmove());
    float target = _receipt->getPosition().y + dy;
    // Keeps y between the resting position and the receipt's full height. With a height of 900, a
    // drag to 950 stops at 900, where the paper's lower end meets the register's bottom edge, so
    // the strip cannot be pulled clear of the slot.
    float y = target < topyforreceipt() ? topyforreceipt() : std::min(target, bottomyforreceipt());
    Vec2 to(_receipt->getPosition().x, y);
    if (animated) {
        Action* move = _receipt->runAction(EaseInOut::create(MoveTo::create(0.25f, to), 2));
        move->setTag(tagreceiptmove());
    } else {
        _receipt->setPosition(to);
    }
}

void SceneResultofgame::stoppapersound() {
    // An id of 0 means that no paper sound is playing. This lets drags, the print sequence and the
    // exit hook all call this without knowing whether the sound has started or already ended.
    if (_papersound == 0) return;
    Nksound::stopeffect(_papersound);
    _papersound = 0;
}

void SceneResultofgame::printreceipt() {
    float x = _receipt->getPosition().x;
    float height = _receipt->getContentSize().height;
    float start = _receipt->getPosition().y;
    float top = topyforreceipt();
    // Feeds the paper out to its full height, waits, and drops it back to the resting position.
    // Durations are distance over speed, so long and short receipts move equally fast: from 5 to
    // 1055 takes 1050 / 350 = 3 seconds. The sound's id is stored when it starts, so that
    // whichever comes first, the end of the feed, a drag or leaving, can stop it.
    Action* print = _receipt->runAction(Sequence::create(
        DelayTime::create(0.5f), CallFunc::create([this] { _papersound = Nksound::playeffect("paper.ogg"); }),
        MoveTo::create(std::fabs(height - start) / kPrintspeed, Vec2(x, height)),
        CallFunc::create([this] { stoppapersound(); }), DelayTime::create(0.5f),
        MoveTo::create(std::fabs(height - top) / kDropspeed, Vec2(x, top)), CallFunc::create([this] {
            Nkkivohelper::nkblinknode(_swipehint, 1.05f, 0.15f);
            if (_result.reportstatus == kNewbest) Nksound::playeffect("hiscore1.ogg");
        })));
    // The tag is what lets movereceipt find and cancel the whole sequence.
    print->setTag(tagreceiptmove());
}

// ---- buttons and ways out ----

void SceneResultofgame::refreshbuttons(bool animated) {
    // Needs both a play that was recorded and a preview the platform has ready. Availability can
    // differ between calls, so the layout is worked out afresh each time.
    bool preview = _recorded && Nkosplugin::sharedInstance()->isPreviewAvailable();
    _previewbutton->setVisible(preview);
    auto place = [animated](Button* button, float x) {
        Vec2 to(x, button->getPosition().y);
        // A slide still running from an earlier refresh would otherwise pull the button towards
        // its old place.
        button->stopAllActions();
        if (animated) {
            button->runAction(EaseInOut::create(MoveTo::create(0.3f, to), 2));
        } else {
            button->setPosition(to);
        }
    };
    if (preview) {
        place(_titlebutton, 160);
        place(_retrybutton, 266);
        place(_previewbutton, 55);
    } else {
        place(_retrybutton, 239);
        // Without a retry button, as after a tournament, the title button takes the middle at 160
        // instead of the left place at 79.
        place(_titlebutton, _retrybutton->isVisible() ? 79 : 160);
    }
}

void SceneResultofgame::gototitle() {
    // Further presses during the transition are ignored, so the ad counter is raised once per exit
    // and a second title scene is not started.
    if (istransitioning()) return;
    Nksound::pon();
    Nkvariable every = readpromotionvariable("showinterstitial");
    // A variable without text counts as 0, which turns the ads off and leaves the counter
    // untouched. With the text "3", an exit where the counter answers 2 shows no ad; one where it
    // answers 3 shows it and starts the count again.
    int n = every.hastext() ? Nkkivohelper::stoi(every.text) : 0;
    if (n > 0) {
        Engine* engine = Engine::sharedInstance();
        if (engine->addToInterstitialCounter() >= n) {
            engine->resetInterstitialCounter();
            Nkosplugin::sharedInstance()->showInterstitialAd(NKAdtype_interstitial);
        }
    }
    transitiondefault(SceneTitle::createScene(true, false));
}

void SceneResultofgame::retry() {
    if (istransitioning()) return;
    Nksound::pon();
    // Another play goes through the prepare screen, where items are chosen, whereas a tournament
    // game goes straight to the loading scene.
    transitiondefault(ScenePrepare::createScene(Tinksession::Mode::Mode_normal, false));
}

void SceneResultofgame::rankersstartcompetitiongame() {
    // The request can arrive while this scene is still coming in, when another transition must
    // wait. It is then only noted, and onEnterTransitionDidFinish acts on it.
    if (_entered) {
        starttournamentgame();
    } else {
        _pendingtournamentstart = true;
    }
}

void SceneResultofgame::starttournamentgame() {
    transitiondefault(SceneLoadinggame::createScene(Tinksession::Mode::Mode_normal, {}, false, true));
}

// ---- the follow-up chain and sharing ----

void SceneResultofgame::startfollowupchain() {
    // The chain is built from its end: the share question is handed to the second rally as its
    // continuation, and that pair runs either at once or after the first rally's message is
    // confirmed.
    auto rally2 = [this] { getstamprally2rewards([this] { askforsharing(); }); };
    // Only status 1 is announced as a completed mission; other values go on without a message.
    if (_stagemission.status != 1) {
        rally2();
        return;
    }
    alertWithTitleAndMessageAndOkAndLambda(
        "スタンプラリー(1)",
        std::string("スタンプラリー(1)のミッションをクリアしました。\n") + "ミッションクリアの賞品として" +
            User::prizestostring(_stagemission.prizes) + "を獲得しました！" + "\n次のミッションをクリアしましょう！",
        "確認", [rally2] {
            Nksound::pon();
            rally2();
        });
}

void SceneResultofgame::askforsharing() {
    // Both conditions are needed: a new best below 35000 is not offered, nor is a higher score
    // that is no new best. Exactly 35000 qualifies.
    if (_result.figure(Resultfigure::finalscore) < kSharescore || _result.reportstatus != kNewbest) return;
    alertWithTitleAndMessageAndConfirmlambda(
        "シェアしますか？", "アナタの成績をシェアして友達に自慢しませんか？", "シェアする", "シェアしない",
        [this](bool share) {
            if (!share) {
                Nksound::cancel();
                return;
            }
            Nksound::pon();
            std::string path = writeshareimage();
            // An empty path means that the picture could not be written; the share is then dropped
            // without a message.
            if (path.empty()) return;
            Nkosplugin* platform = Nkosplugin::sharedInstance();
            platform->share("\"ティンクティンク\"自己ベスト更新！ 私に勝てる人探しています！ #トッベルティンクティンク",
                            path, platform->linkofthisapp());
        });
}

std::string SceneResultofgame::writeshareimage() {
    Size size = _scoreblock->getContentSize();
    // The picture is 10 taller than the block and the block is shifted up by 5, which leaves a
    // margin of 5 above and below: a block 200 high gives a picture 210 high.
    return Nkkivohelper::rendernodetopng(_scoreblock, Size(size.width, size.height + 10), Vec2(0, 5), shareimagename());
}

// ---- life cycle ----

void SceneResultofgame::onEnter() {
    Masterscene::onEnter();
    // Set on entering and not in init, so running() does not report a scene that was built but not
    // yet shown.
    runningscene() = this;
    Nkosplugin::sharedInstance()->addListener(this);
}

void SceneResultofgame::onEnterTransitionDidFinish() {
    handlebannersthroughnkpromo("screenresultofgame");
    Nkosplugin::sharedInstance()->stoprecording(false);
    Masterscene::onEnterTransitionDidFinish();
    // From here on a tournament request starts directly. One that came earlier is picked up below,
    // and in that case the receipt is not printed, because the scene is about to leave.
    _entered = true;
    // The stage leaves at the end of this frame; its sheets and pictures go once it has, not at
    // the next game's loading screen. The title's pictures are decoded ahead meanwhile, and with
    // the stage's still loaded beside them the receipt was the process's largest moment. The
    // stage loads its sheets again when it is built.
    runAction(Sequence::create(DelayTime::create(0.01f), CallFunc::create([] {
                                   SpriteFrameCache* frames = SpriteFrameCache::getInstance();
                                   frames->removeSpriteFramesFromFile("res/game/game.plist");
                                   frames->removeSpriteFramesFromFile("res/coin/coin.plist");
                                   // Comes after the frames are removed, since frames that still
                                   // refer to a sheet would keep its texture in use.
                                   TextureCache::getInstance()->removeUnusedTextures();
                               })));
    if (_pendingtournamentstart) {
        runAction(Sequence::create(DelayTime::create(0.01f), CallFunc::create([this] { starttournamentgame(); })));
        return;
    }
    printreceipt();
}

void SceneResultofgame::onExitTransitionDidStart() {
    // Leaving can cut the print sequence short, and the step that ends the paper sound would then
    // not run.
    stoppapersound();
    Nkosplugin* platform = Nkosplugin::sharedInstance();
    // The recording is given up with the scene, so a preview can be watched only while the receipt
    // is showing.
    platform->discardRecording();
    platform->removeListener(this);
    if (runningscene() == this) runningscene() = nullptr;
    Masterscene::onExitTransitionDidStart();
}

// ---- reading the scene ----

std::pair<float, float> SceneResultofgame::xpbarscales() const {
    // A hidden bar counts as 0 whatever its scale. The bar after the play comes first in the pair:
    // the sample result gives 0.6 and 0.12.
    auto shown = [](Node* bar) { return bar->isVisible() ? bar->getScaleX() : 0.0f; };
    return {shown(_xpafterbar), shown(_xpbeforebar)};
}

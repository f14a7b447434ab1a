/*
 * Shows the my-coins as a paged grid with a detail panel below it for the highlighted coin. The
 * Zukanbook base handles paging and calls refreshbutton for the cells it fills, while _highlighted
 * holds the coin in the panel, with 0 for none. A tap goes through didtapmycoinbutton to
 * refreshcurrentlyhighlightedindex, which rebuilds the panel and lets refreshbuttonset decide
 * whether the set button shows. Highlighting a coin does not put it to use; only the set button
 * changes the user's current coin. The back stack decides where closing leads and is passed on,
 * extended, to the gacha.
 */
#include "game/collection/SceneZukanmycoin.h"

#include <algorithm>

#include "game/collection/SceneGacha.h"
#include "game/collection/SceneZukancollector.h"
#include "game/profile/Engine.h"
#include "game/session/Skillinfo.h"
#include "game/stage/Mycoin.h"
#include "game/util/Nkkivohelper.h"
#include "game/widget/Nksound.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

User* user() { return Engine::sharedInstance()->user(); }

// Tags the set button's wobble.
constexpr int kWobbletag = 1;

}  // namespace

RefPtr<Scene> SceneZukanmycoin::createScene(std::vector<Namedscene> backstack) {
    RefPtr<SceneZukanmycoin> layer(new SceneZukanmycoin(std::move(backstack)));
    layer->init();
    return scenewithlayer(layer, "SceneZukanmycoin");
}

// Builds the page furniture, then the grid on the page of the coin in use, and last highlights
// that coin as if it had been tapped. _set and _name have to exist before that, since the
// highlight updates both.
bool SceneZukanmycoin::init() {
    bool built = buildbook({"res/mycoinatlas/mycoinatlas.plist"}, [this] {
        Nksound::cancel();
        transitionback(_backstack);
    });
    Node* back = background();
    // True only when prepare is the sole entry of the stack. The book then offers no way to the
    // collector book and is not recorded as the last one opened.
    bool fromprepare = _backstack == std::vector<Namedscene>{Namedscene::prepare};
    if (!fromprepare) {
        Engine::sharedInstance()->setLastzukan(1);
        placebutton(back, "zukan_change_collector_off.png", Vec2(27, 401), [this] {
            Nksound::pon();
            transitiondefault(SceneZukancollector::createScene());
        })->setName("collectorbook");
    }
    placebutton(back, "zukan_zukan_gacha_off.png", Vec2(80, 42), [this] {
        Nksound::pon();
        // Works on a copy, so this scene's own stack stays unchanged. A stack of title becomes
        // title, zukanmycoin, which lets the gacha come back here first.
        std::vector<Namedscene> stack = _backstack;
        stack.push_back(Namedscene::zukanmycoin);
        transitiondefault(SceneGacha::createScene(stack));
    })->setName("gacha");
    _set = placebutton(back, "zukan_mycoin_set_off.png", Vec2(240, 42), [this] {
        if (_highlighted <= 0) {
            Nksound::cancel();
            return;
        }
        Nksound::pon();
        user()->setCurrentMycoin(_highlighted);
        refreshbuttonset();
        // Redraws the page without a slide so that the "on" frame moves from the old coin's cell
        // to the new one's.
        refreshForCurrentPageAnimated(RefreshStyle::none);
    });
    _set->setName("set");
    placesprite(back, "zukan_zukan_mycoin.png", Vec2(160, 401));
    placesprite(back, "zukan_set.png", Vec2(160, 359));
    placesprite(back, "zukan_mycoin_data.png", Vec2(160, 107));
    _name = placeword(back, "", 12, textpurple(), Vec2(160, 134));
    if (_name) {
        _name->setName("name");
        _name->setVisible(false);
    }
    std::vector<int> all = User::allmycoinindexes();
    placeword(back, std::to_string(user()->ownedmycoinindexes().size()) + "/" + std::to_string(all.size()), 12,
              textpurple(), Vec2(160, 383))
        ->setName("count");

    auto current = std::find(all.begin(), all.end(), user()->mycoin());
    // The position in the list, not the coin's index, picks the page: position 50 gives 50 / 24 =
    // 2, the third page. A coin that is not in the list opens the first page. kPerpage must stay
    // equal to four rows of the base's six columns.
    int start = current == all.end() ? 0 : static_cast<int>(current - all.begin()) / kPerpage;
    _highlighted = 0;
    buildgrid(all, 4, start);
    // Keeps the set button hidden even when no cell for the current coin is found and the next
    // line does nothing.
    refreshbuttonset();
    if (Button* cell = cellformycoin(user()->mycoin())) didtapmycoinbutton(cell);
    return built;
}

// Runs before the slide starts, so the panel is already empty while the old page moves out.
void SceneZukanmycoin::setPage(int page) {
    Zukanbook::setPage(page);
    refreshcurrentlyhighlightedindex(0);
}

Button* SceneZukanmycoin::cellformycoin(int mycoin) const {
    // The visibility test matters because a hidden cell keeps its old tag. On the last page, with
    // 22 of 94 coins, the two spare cells still carry coins of an earlier page.
    for (const RefPtr<Button>& cell : cells())
        if (cell->isVisible() && cell->getTag() == mycoin) return cell;
    return nullptr;
}

// Sets up a reused cell for one coin. Level 0 means not owned: such a cell gets the empty frame,
// no badges and a disabled button.
void SceneZukanmycoin::refreshbutton(Button* button, int index) {
    button->setTag(index);
    int level = user()->levelForMycoin(index);
    bool owned = level >= 1;
    std::string picture = "zukan_zukan_choice_off.png";
    if (owned) {
        std::string base = index == user()->mycoin() ? "zukan_zukan_choice_on.png" : "zukan_zukan_choice_off.png";
        // The base name is part of the cache name, so a coin has separate pictures for the "on"
        // and "off" frames and the right one is found after the current coin changes.
        if (composeframe(base, Mycoin::mycoinspriteframenameforindex(index, false), false, 0.85f,
                         base + std::to_string(index))) {
            picture = base + std::to_string(index);
        }
    }
    button->loadTextures(picture, picture, picture, Button::TextureResType::PLIST);
    button->setEnabled(owned);
    // Badges are children of the cell and would otherwise remain from the coin it showed before,
    // also when the new coin is not owned.
    for (const char* name : {"max", "level", "new"}) button->removeChildByName(name);
    if (!owned) return;

    button->addClickEventListener([this](Ref* sender) {
        Nksound::pon();
        didtapmycoinbutton(static_cast<Button*>(sender));
    });
    const Size cell = button->getContentSize();
    RefPtr<Sprite> badge = placesprite(button, "zukan_zukan_lv.png", Vec2::ZERO);
    badge->setName("level");
    badge->setPosition(cell.width - 5, badge->getContentSize().height / 2 + 0.1f);
    if (RefPtr<Label> number = placeword(badge, std::to_string(level), 9, Color4B(72, 22, 130, 255), Vec2::ZERO)) {
        Nkkivohelper::centerinparent(number, Vec2(-1, 0));
    }
    int top = User::maxlevelformycoin(index);
    // A coin at its top level gets the "max" badge and no "new" badge, even if it has not been
    // viewed.
    if (level >= top) {
        RefPtr<Sprite> max = placesprite(button, "zukan_lv_max_mini.png", Vec2::ZERO);
        max->setName("max");
        max->setPosition(2, cell.height - 2);
    } else {
        refreshnewbadge(button, !user()->hasViewedMycoinInZukan(index));
    }
}

// Here a tap, not the mere showing of the page, marks the coin as viewed, so its badge stays until
// then.
void SceneZukanmycoin::didtapmycoinbutton(Button* button) {
    user()->setViewedMycoinInZukan(button->getTag());
    button->removeChildByName("new");
    highlightmycoin(button);
}

void SceneZukanmycoin::highlightmycoin(Button* button) { refreshcurrentlyhighlightedindex(button->getTag()); }

// Takes down the old panel and builds one for index; 0 leaves the panel empty. _detailnodes lists
// what was added to the background, so whatever is added here must also go into it or it would
// stay behind for the next coin. The name label is kept and only hidden or given new text.
void SceneZukanmycoin::refreshcurrentlyhighlightedindex(int index) {
    _highlighted = index;
    for (const RefPtr<Node>& node : _detailnodes) node->removeFromParent();
    _detailnodes.clear();
    if (_name) _name->setVisible(index >= 1);
    refreshbuttonset();
    if (index < 1) return;

    Node* back = background();
    if (_name) _name->setString(User::titleOfMycoin(index));
    std::string picture = "zukan_mycoin_change_off.png_" + std::to_string(index);
    if (composeframe("zukan_mycoin_change_off.png", Mycoin::mycoinspriteframenameforindex(index, false), false, 0.75f,
                     picture)) {
        _detailnodes.push_back(placesprite(back, picture, Vec2(34, 98)));
    }
    int level = user()->levelForMycoin(index), top = User::maxlevelformycoin(index);
    if (level >= top) _detailnodes.push_back(placesprite(back, "zukan_lv_max.png", Vec2(34, 127)));
    RefPtr<Sprite> line = placesprite(back, "zukan_lv_line.png", Vec2(86, 98));
    _detailnodes.push_back(line);
    float half = line->getContentSize().height / 2;
    RefPtr<Node> now = getlevelnodelabelwithtext(std::to_string(level));
    now->setAnchorPoint(Vec2(0.5f, 0));
    now->setPosition(line->getPositionX(), line->getPositionY() + half + 2);
    back->addChild(now);
    RefPtr<Node> most = getlevelnodelabelwithtext(std::to_string(top));
    most->setAnchorPoint(Vec2(0.5f, 1));
    most->setPosition(line->getPositionX(), line->getPositionY() - half - 2);
    back->addChild(most);
    _detailnodes.insert(_detailnodes.end(), {now, most});
    if (RefPtr<Label> skill =
            placeword(back, Skillinfo::descriptionForSkill(static_cast<Skill>(User::skillOfMycoin(index))), 14,
                      textpurple(), Vec2(218, 98))) {
        skill->setName("skill");
        skill->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
        skill->setLineSpacing(-5);
        skill->setMaxLineWidth(178);
        _detailnodes.push_back(skill);
    }
}

RefPtr<Node> SceneZukanmycoin::getlevelnodelabelwithtext(const std::string& text) {
    RefPtr<Node> node = Node::create();
    node->setIgnoreAnchorPointForPosition(false);
    node->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    if (RefPtr<Sprite> lv = Sprite::createWithSpriteFrameName("zukan_lv.png")) node->addChild(lv);
    if (RefPtr<Label> number = Label::createWithBMFont(numberfont(), text)) {
        number->setScale(0.72f);
        node->addChild(number);
    }
    // The node is sized after its children are added and the number is scaled, since both helpers
    // work from the children.
    Nkkivohelper::adjustheightofnodetohighestchild(node, 0);
    Nkkivohelper::adjustwidthofnodetoholdchildrenfloored(node, 0);
    return node;
}

// Shows the button only for a highlighted coin that is not already in use. Call it after a change
// to _highlighted or to the user's current coin.
void SceneZukanmycoin::refreshbuttonset() {
    bool show = _highlighted != 0 && _highlighted != user()->mycoin();
    _set->setEnabled(show);
    _set->setVisible(show);
    if (!show) {
        _set->stopActionByTag(kWobbletag);
        return;
    }
    // Already wobbling: a second action would compete with the first over the rotation.
    if (_set->getActionByTag(kWobbletag)) return;
    // A wobble that was stopped midway may have left the button tilted.
    _set->setRotation(0);
    // The angles are absolute, so after the first turn from 0 the button swings between 5 and -5
    // degrees, one round taking 0.4 seconds.
    RefPtr<Action> wobble =
        RepeatForever::create(Sequence::create(RotateTo::create(0.2f, 5), RotateTo::create(0.2f, -5)));
    wobble->setTag(kWobbletag);
    _set->runAction(wobble);
}

/*
 * Shows the second rally as a scrolling table with one row per mission, stamped when its
 * achievement is reached. Set-up fills the row list first, then creates the table, which asks this
 * scene for sizes and cells, and last registers with the engine. When achievements arrive, the
 * table reloads and the cells read their state afresh.
 */
#include "game/collection/SceneStamprally2.h"

#include "game/widget/Nksound.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

constexpr float kRowheight = 36;
// The platform's state of an achieved achievement.
constexpr int kAchieved = 2;

}  // namespace

RefPtr<Scene> SceneStamprally2::createScene() {
    RefPtr<SceneStamprally2> layer(new SceneStamprally2());
    layer->init();
    return scenewithlayer(layer, "SceneStamprally2");
}

// Covers a scene destroyed without an exit transition; `_listening` keeps the removal from being
// done twice.
SceneStamprally2::~SceneStamprally2() {
    if (_listening) Engine::sharedInstance()->removeListener(this);
}

bool SceneStamprally2::init() {
    Engine::sharedInstance()->setLaststamprally(2);
    bool built = buildframe({}, "res/stamprally2/stamprally2.plist", "stamprally2_stamprally2_back.png");
    Node* back = background();

    placebutton(back, "stamprally2_stamprally_off.png", Vec2(294, 401), [this] {
        Nksound::gotitle();
        transitiondefault(Namedscene::title);
    })->setName("title");
    placebutton(back, "stamprally2_change_1_off.png", Vec2(27, 401), [this] {
        Nksound::pon();
        transitiondefault(Namedscene::stamprally1);
    })->setName("stamprally1");

    // Rows hold only the mission index; title and state are looked up whenever a cell is built.
    for (int mission : User::allstamprally2missionindexes()) _rows.push_back({mission});
    _table = TableView::create(this, _tablesize);
    _table->setName("table");
    _table->setDelegate(this);
    _table->setPosition(back->getContentSize().width / 2 - _tablesize.width / 2, 0);
    back->addChild(_table);
    _table->reloadData();
    Engine::sharedInstance()->addListener(this);
    _listening = true;
    return built;
}

size_t SceneStamprally2::numberOfCellsInTableView(TableView*) { return _rows.size(); }

Size SceneStamprally2::cellSizeForTable(TableView*) { return Size(_tablesize.width, kRowheight); }

RefPtr<Node> SceneStamprally2::tableCellAtIndex(TableView* table, size_t index) {
    Size size = cellSizeForTable(table);
    RefPtr<LayerColor> cell = LayerColor::create(Color4B(0, 0, 0, 0), size.width, size.height);
    // An index past the last row gets a blank transparent cell.
    if (index >= _rows.size()) return cell;
    int mission = _rows[index].mission;

    RefPtr<Sprite> marker = placesprite(cell, "stamprally2_parts_01.png", Vec2(53, size.height / 2));
    // Anchored by its right edge at x 53, the marker ends 5 points before the title, which starts
    // at x 58 whatever the marker's width.
    marker->setAnchorPoint(Vec2(1, 0.5f));
    if (Engine::sharedInstance()->user()->getCompletedStamprally2mission(mission) == kAchieved) {
        Size box = marker->getContentSize();
        // The stamp is a child of the marker, so its centre is given in the marker's own
        // coordinates.
        placesprite(marker, "stamprally2_rally2_sumi.png", Vec2(box.width / 2, box.height / 2))->setName("stamp");
    }
    if (RefPtr<Label> heading = placeword(cell, User::titleforstamprally2missionindex(mission), 15,
                                          Color4B(0, 0, 0, 255), Vec2(58, size.height / 2))) {
        heading->setName("title");
        heading->setAnchorPoint(Vec2(0, 0.5f));
    }
    RefPtr<LayerColor> separator = LayerColor::create(Color4B(236, 194, 145, 255), 300, 1);
    // Flush with the right edge, along the bottom of the row.
    separator->setPosition(size.width - 300, 0);
    cell->addChild(separator);
    return cell;
}

void SceneStamprally2::achievementsloaded() { _table->reloadData(); }

void SceneStamprally2::onExitTransitionDidStart() {
    // Stops listening as the exit begins, so later achievement news no longer reloads a table that
    // is leaving the screen.
    if (_listening) Engine::sharedInstance()->removeListener(this);
    _listening = false;
    Collectionscene::onExitTransitionDidStart();
}

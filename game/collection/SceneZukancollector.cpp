/*
 * Shows the collector coins as a paged grid and opens a large view of a collected one when it is
 * tapped. The Zukanbook base owns the cells and the paging and calls refreshitem for a cell
 * whenever a page fills it. The large view lives in two nested layers above the grid: _detail is
 * switched visible or hidden, while _overlay stays in place and has its children rebuilt by
 * showindex for each coin. A tap on the blocker hides the view at once and clears it through
 * hidedetail afterwards.
 */
#include "game/collection/SceneZukancollector.h"

#include "game/collection/SceneZukanmycoin.h"
#include "game/profile/Engine.h"
#include "game/stage/Collectcoin.h"
#include "game/widget/Nksound.h"
#include "game/widget/Popuplayer.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

User* user() { return Engine::sharedInstance()->user(); }

const char* kCellframe = "zukan_zukan_choice_off.png";

}  // namespace

RefPtr<Scene> SceneZukancollector::createScene() {
    RefPtr<SceneZukancollector> layer(new SceneZukancollector());
    layer->init();
    return scenewithlayer(layer, "SceneZukancollector");
}

bool SceneZukancollector::init() {
    bool built = buildbook({}, [this] {
        Nksound::cancel();
        transitiondefault(Namedscene::title);
    });
    // Records this book as the last one opened; the my-coin book stores 1 in the same place.
    Engine::sharedInstance()->setLastzukan(2);
    Node* back = background();
    placebutton(back, "zukan_change_mycoin_off.png", Vec2(27, 401), [this] {
        Nksound::pon();
        transitiondefault(SceneZukanmycoin::createScene({Namedscene::title}));
    })->setName("mycoinbook");
    placesprite(back, "zukan_zukan_collectorcoin.png", Vec2(160, 401));
    std::vector<int> all = Engine::getAllCollectcoinIndexes();
    if (RefPtr<Label> count =
            placeword(back, std::to_string(user()->collectedcollectcoincount()) + "/" + std::to_string(all.size()), 12,
                      textpurple(), Vec2(160, 383))) {
        count->setName("count");
    }
    // Seven rows of the base's six columns give the 42 cells of kPerpage. With 147 coins that
    // makes four pages, the last holding 21.
    buildgrid(all, 7, 0);

    const Size area = back->getContentSize();
    _detail = LayerColor::create(Color4B(0, 0, 0, 0), area.width, area.height);
    _detail->setName("detail");
    _detail->setVisible(false);
    // Added after the grid, so that the large view is drawn above the cells.
    back->addChild(_detail);
    _overlay = LayerColor::create(Color4B(0, 0, 0, 128), area.width, area.height);
    _detail->addChild(_overlay);
    return built;
}

// Cells are reused from page to page, so the tag, picture, enabled state and badge are set anew
// here. A coin not collected gets the empty frame and a disabled button.
void SceneZukancollector::refreshitem(Button* button, int index) {
    button->setTag(index);
    bool collected = user()->iscollectcoincollected(index);
    std::string picture = kCellframe;
    if (collected) {
        // The frame cache is shared with the my-coin book, which builds names from the same base
        // frame plus a bare index. The "_collectcoin_" part keeps coin 5 of one book from showing
        // the picture of coin 5 of the other.
        std::string composed = std::string(kCellframe) + "_collectcoin_" + std::to_string(index);
        if (composeframe(kCellframe, Collectcoin::collectcoinspritenameforindex(index, false), true, 0.85f, composed)) {
            picture = composed;
        }
    }
    button->loadTextures(picture, picture, picture, Button::TextureResType::PLIST);
    button->setEnabled(collected);
    bool isnew = false;
    if (collected) {
        button->addClickEventListener([this, index](Ref*) {
            Nksound::pon();
            showindex(index);
        });
        // Read before the coin is marked as viewed on the next line; in the other order the badge
        // would never appear.
        isnew = !user()->hasViewedCollectcoinInZukan(index);
        user()->setViewedCollectcoinInZukan(index);
    }
    refreshnewbadge(button, isnew);
}

// Clears what an earlier coin left, then adds the new parts. A missing badge or coin picture is
// left out and the view still opens.
void SceneZukancollector::showindex(int index) {
    _overlay->removeAllChildren();
    std::string badge = "zukan_rare_" + std::to_string(Engine::rareForCollectcoinIndex(index)) + ".png";
    if (RefPtr<Sprite> rarity = Sprite::createWithSpriteFrameName(badge)) {
        rarity->setName("rarity");
        rarity->setPosition(92, 353);
        _overlay->addChild(rarity);
    }
    if (RefPtr<Sprite> coin =
            Sprite::create("standaloneimages/zukan_bigcollectorcoin_" + std::to_string(index) + ".png")) {
        coin->setName("coin");
        coin->setPosition(160, 200);
        _overlay->addChild(coin);
    }
    RefPtr<Sprite> frame = placesprite(_overlay, "zukan_name_frame.png", Vec2(160, 50));
    // The second title starts a new line and the third follows a space: "A", "B", "C" give "A"
    // above "B C", while an empty second title gives "A C" on one line.
    std::string name = Engine::title1OfCollectcoin(index);
    if (std::string second = Engine::title2OfCollectcoin(index); !second.empty()) name += "\n" + second;
    if (std::string third = Engine::title3OfCollectcoin(index); !third.empty()) name += " " + third;
    const Size box = frame->getContentSize();
    if (RefPtr<Label> label = placeword(frame, name, 17, textpurple(), Vec2(box.width / 2, box.height / 2))) {
        label->setName("name");
        label->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
    }
    _detail->setVisible(true);
    // Any tap closes the view, and nothing below it is reached meanwhile.
    RefPtr<Popuplayer> blocker = Invisibleblockingpopup::createWithSize(_overlay->getContentSize());
    blocker->setName("closer");
    blocker->settouchendedcallback([this](Touch*, Event*) {
        Nksound::pon();
        // The blocker is still answering this touch: it goes with the overlay a moment later.
        _detail->setVisible(false);
        // Run on the scene, not on the blocker, because hidedetail removes the blocker itself.
        runAction(CallFunc::create([this] { hidedetail(); }));
    });
    _overlay->addChild(blocker);
}

void SceneZukancollector::hidedetail() {
    _detail->setVisible(false);
    _overlay->removeAllChildren();
}

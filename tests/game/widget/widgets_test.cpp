/*
 * Exercises touch widgets and layout, blink, render and falling helpers on real node trees. The
 * touch tests inject events through the director and collect what the listener hears; the animated
 * ones run simulated time and then look at the nodes. Listeners are plain local objects, so they
 * are detached before they go out of scope.
 */
#include "game/util/Nkkivohelper.h"
#include "game/widget/Swipablenode.h"

#include <cmath>

#include "../Gametestsupport.h"
#include "kivo/action/Action.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

namespace {

struct Swipes : Protocol_swipablenode {
    // Starts with one empty round, because touchednode() appends to the last round and needs one
    // to exist before the first touch.
    std::vector<std::vector<Node*>> rounds{{}};
    int ended = 0;
    void touchednode(Node* node) override { rounds.back().push_back(node); }
    void touchended() override { ++ended; }
};

RefPtr<Node> box(float w, float h) {
    RefPtr<Node> node = Node::create();
    node->setContentSize(Size(w, h));
    return node;
}

class WidgetsTest : public Gameworld {};

}  // namespace

TEST_F(WidgetsTest, SwipingReportsEveryChildUnderTheFingerOnEveryMove) {
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Swipablenode> swipe = Swipablenode::create();
    swipe->setContentSize(Size(320, 568));
    RefPtr<Node> a = box(50, 50), b = box(50, 50), far = box(10, 10);
    // Positions are lower left corners here, so a covers 100 to 150 and b covers 120 to 170 on
    // both axes. Touches at 130 and 140 hit both, a touch at 110 hits a alone, and far is never
    // hit.
    a->setPosition(100, 100);
    b->setPosition(120, 120);
    far->setPosition(300, 500);
    for (Node* n : {a.get(), b.get(), far.get()}) swipe->addChild(n);
    Swipes heard;
    swipe->setlistener(&heard);
    scene->addChild(swipe);
    Director::getInstance()->runWithScene(scene);
    run(0.05f);

    Director* director = Director::getInstance();
    director->injectTouchBegan(1, Vec2(130, 130));
    // A new round is opened before each move, so the reports of one touch event stay apart from
    // the next. Nodes already reported are reported again while the finger remains over them.
    heard.rounds.push_back({});
    director->injectTouchMoved(1, Vec2(140, 140));
    heard.rounds.push_back({});
    director->injectTouchMoved(1, Vec2(110, 110));
    director->injectTouchEnded(1, Vec2(110, 110));
    ASSERT_EQ(heard.rounds.size(), 3u);
    EXPECT_EQ(heard.rounds[0], (std::vector<Node*>{a, b}));
    EXPECT_EQ(heard.rounds[1], (std::vector<Node*>{a, b}));
    EXPECT_EQ(heard.rounds[2], (std::vector<Node*>{a}));
    EXPECT_EQ(heard.ended, 1);
    // The widget may outlive this function's locals through the running scene, so the pointer to
    // the listener is cleared first.
    swipe->setlistener(nullptr);
}

TEST_F(WidgetsTest, ChildrenSideBySideAndStacked) {
    RefPtr<Node> row = box(0, 40);
    RefPtr<Node> c1 = box(30, 10), c2 = box(50, 20);
    row->addChild(c1);
    row->addChild(c2);
    // The width becomes 30 + 5 + 50 = 85 and the height stays 40. The children are placed by their
    // middles: 30 / 2 = 15, then 30 + 5 + 25 = 60, both at half the height.
    Nkkivohelper::adjustwidthofnodetoholdchildrencentered(row, 5);
    EXPECT_EQ(row->getContentSize(), Size(85, 40));
    EXPECT_EQ(c1->getPosition(), Vec2(15, 20));
    EXPECT_EQ(c2->getPosition(), Vec2(60, 20));
    // Floored children stand on the bottom edge, so each y is half the child's own height, 5 and
    // 10; the x positions match the centered layout.
    Nkkivohelper::adjustwidthofnodetoholdchildrenfloored(row, 5);
    EXPECT_EQ(c1->getPosition(), Vec2(15, 5));
    EXPECT_EQ(c2->getPosition(), Vec2(60, 10));

    RefPtr<Node> column = box(100, 0);
    RefPtr<Node> top = box(10, 30), bottom = box(10, 50);
    column->addChild(top);
    column->addChild(bottom);
    // Reverse: the last child stands at the bottom.
    Nkkivohelper::adjustheightofnodetoholdchildrencentered(column, 2, true, 4, 1);
    // The arguments are gap 2, reversed order, 4 above and 1 below. From the bottom up, the last
    // child's middle is at 1 + 25 = 26 and the first child's at 1 + 50 + 2 + 15 = 68.
    EXPECT_EQ(column->getContentSize(), Size(100, 1 + 50 + 2 + 30 + 4));
    EXPECT_EQ(bottom->getPosition(), Vec2(50, 26));
    EXPECT_EQ(top->getPosition(), Vec2(50, 68));

    RefPtr<Node> wide = box(200, 20);
    RefPtr<Node> parent = box(100, 100);
    parent->addChild(wide);
    // The scale goes down in steps of 0.1 until the width fits: 200 becomes 180, 160, then 140,
    // which is below 150. An exact fit would be 0.75, but the steps end at 0.7, and repeated float
    // subtraction calls for a tolerance.
    Nkkivohelper::shrinklabelfromfullsizeuntilitfitsmaxwidth(wide, 150, 0.1f);
    EXPECT_NEAR(wide->getScale(), 0.7f, 1e-4);
    // The offset is added to the parent's middle: (50, 50) + (1, -1).
    Nkkivohelper::centerinparent(wide, Vec2(1, -1));
    EXPECT_EQ(wide->getPosition(), Vec2(51, 49));
}

TEST_F(WidgetsTest, BlinkingStopsThroughTheWholeTree) {
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Node> parent = box(10, 10), child = box(5, 5);
    parent->addChild(child);
    scene->addChild(parent);
    Director::getInstance()->runWithScene(scene);
    Nkkivohelper::nkblinknode(parent, 0.5f, 0.5f);
    Nkkivohelper::nkblinknode(child, 0.2f, 0.2f);
    run(0.6f);
    // At 0.6 seconds the parent is past its first 0.5 second phase and hidden. Stopping the blink
    // does not make it visible again, so a caller who wants the node shown must do that itself.
    EXPECT_FALSE(parent->isVisible());
    // One call on the parent also stops the child's own blink; both are found by the same action
    // tag.
    Nkkivohelper::nkstopblinksrecursivelyinnode(parent);
    EXPECT_EQ(parent->getActionByTag(Nkkivohelper::tagblink()), nullptr);
    EXPECT_EQ(child->getActionByTag(Nkkivohelper::tagblink()), nullptr);
    run(1.0f);
    EXPECT_FALSE(parent->isVisible());
}

namespace {

struct Drags : Protocol_dragnode {
    std::vector<Vec2> moves;
    void moved(const Vec2& delta) override { moves.push_back(delta); }
};

}  // namespace

TEST_F(WidgetsTest, DraggingReportsEachMoveSinceThePreviousOne) {
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Dragnode> drag = Dragnode::create();
    Drags heard;
    drag->setlistener(&heard);
    scene->addChild(drag);
    Director::getInstance()->runWithScene(scene);
    run(0.05f);
    Director* director = Director::getInstance();
    director->injectTouchBegan(1, Vec2(10, 10));
    director->injectTouchMoved(1, Vec2(15, 7));
    director->injectTouchMoved(1, Vec2(15, 27));
    director->injectTouchEnded(1, Vec2(15, 27));
    // Each entry is the difference to the previous touch point, not to where the touch began: (15,
    // 7) - (10, 10) = (5, -3), then (15, 27) - (15, 7) = (0, 20). Lifting the finger adds no
    // entry.
    EXPECT_EQ(heard.moves, (std::vector<Vec2>{{5, -3}, {0, 20}}));
    drag->setlistener(nullptr);
}

TEST_F(WidgetsTest, ANodeRenderedIntoTheFrameCacheKeepsItsPlace) {
    RefPtr<Node> node = box(40, 30);
    node->setPosition(7, 9);
    node->setScale(2);
    Nkkivohelper::rendernodetospriteframecache(node, "rendered-box");
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName("rendered-box");
    ASSERT_NE(frame, nullptr);
    // The frame takes the scaled size, 40 x 30 times 2. Position, anchor setting and scale are
    // checked afterwards, since rendering must leave the node as it was in its parent.
    EXPECT_EQ(frame->getOriginalSize(), Size(80, 60));
    EXPECT_EQ(node->getPosition(), Vec2(7, 9));
    EXPECT_FALSE(node->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(node->getScaleY(), 2);
}

TEST_F(WidgetsTest, SnacksFallFromAboveTheParentAtTheirSpeed) {
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Node> parent = box(320, 568);
    scene->addChild(parent);
    Director::getInstance()->runWithScene(scene);
    RefPtr<Sprite> snack = Sprite::create();
    snack->setContentSize(Size(20, 20));
    parent->addChild(snack);
    // Every draw gives its range's top: x 319, height 568 + 300 + 599, target x + 100, 78 pt/s.
    Nkrandom::setsourcefortesting([] { return 0xFFFFFFFFu; });
    Nkkivohelper::maketobbelfall(snack);
    // 0xFFFFFFFF % 320 is 255 and % 600 is 495, so the snack starts at (255, 1363), well above the
    // parent's top edge at 568.
    EXPECT_EQ(snack->getPosition(), Vec2(0xFFFFFFFFu % 320, 568 + 300 + 0xFFFFFFFFu % 600));
    Vec2 start = snack->getPosition();
    // The drift is -100 + 99 = -1, which puts the target at (254, -20), the snack's own height
    // below the bottom edge.
    Vec2 target(start.x - 100 + static_cast<float>(0xFFFFFFFFu % 201), -20);
    // The speed factor is 0.7 + 0.56 = 1.26, times 60 gives 75.6 points per second; the duration
    // follows from the distance, so a longer way takes longer at the same speed.
    float seconds = start.distance(target) / ((0.7f + (0xFFFFFFFFu % 61) * 0.01f) * 60);
    run(seconds / 2);
    // At constant speed half the time means half the way. The tolerance of 3 points is about 0.04
    // seconds of falling.
    EXPECT_TRUE(snack->getPosition().fuzzyEquals(start.lerp(target, 0.5f), 3)) << snack->getPositionY();
    EXPECT_NE(snack->getActionByTag(1), nullptr);
}

TEST_F(WidgetsTest, ASnackOverAZeroWidthParentFallsAlongItsEdge) {
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Node> parent = box(0, 100);
    scene->addChild(parent);
    Director::getInstance()->runWithScene(scene);
    RefPtr<Sprite> snack = Sprite::create();
    snack->setContentSize(Size(20, 20));
    parent->addChild(snack);
    // 0x80000000 % 201 is 50, so the drift to the target is -100 + 50 = -50 and the snack moves to
    // the left of x 0 as it falls.
    Nkrandom::setsourcefortesting([] { return 0x80000000u; });
    Nkkivohelper::maketobbelfall(snack);
    // x from an empty range is 0; the drift of -100..+100 still applies to the target.
    EXPECT_EQ(snack->getPositionX(), 0);
    run(1);
    EXPECT_LE(std::abs(snack->getPositionX()), 100) << "the snack stays near its parent";
}

/*
 * Checks how touches on a Swipablenode reach its listener, and how the helpers in Nkkivohelper
 * place, shrink and blink nodes. Plain boxes of known size serve as children, so each expected
 * position can be worked out by hand. The swipe and blink tests need a running scene and frames;
 * the layout helpers work on nodes outside any scene.
 */
#include "game/frame/Nkkivohelper.h"
#include "game/frame/Swipablenode.h"

#include "../Gametestsupport.h"
#include "kivo/action/Action.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

namespace {

// Reported nodes go into the last round. One empty round is there from the start, and the test
// adds another before each move, which keeps the reports of each touch apart.
struct Swipes : Protocol_swipablenode {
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
    heard.rounds.push_back({});
    director->injectTouchMoved(1, Vec2(140, 140));
    heard.rounds.push_back({});
    director->injectTouchMoved(1, Vec2(110, 110));
    director->injectTouchEnded(1, Vec2(110, 110));
    ASSERT_EQ(heard.rounds.size(), 3u);
    // Box a covers 100 to 150 both ways and b 120 to 170. The points 130 and 140 lie in both, 110
    // in a alone.
    EXPECT_EQ(heard.rounds[0], (std::vector<Node*>{a, b}));
    EXPECT_EQ(heard.rounds[1], (std::vector<Node*>{a, b}));
    EXPECT_EQ(heard.rounds[2], (std::vector<Node*>{a}));
    EXPECT_EQ(heard.ended, 1);
    // The listener is a local that is destroyed before the node, so the node has to let go of it
    // first.
    swipe->setlistener(nullptr);
}

TEST_F(WidgetsTest, ChildrenSideBySideAndStacked) {
    RefPtr<Node> row = box(0, 40);
    RefPtr<Node> c1 = box(30, 10), c2 = box(50, 20);
    row->addChild(c1);
    row->addChild(c2);
    Nkkivohelper::adjustwidthofnodetoholdchildrencentered(row, 5);
    // The width is 30 + 5 + 50 = 85. The centres stand at 15 and at 30 + 5 + 25 = 60, halfway up
    // the row.
    EXPECT_EQ(row->getContentSize(), Size(85, 40));
    EXPECT_EQ(c1->getPosition(), Vec2(15, 20));
    EXPECT_EQ(c2->getPosition(), Vec2(60, 20));
    Nkkivohelper::adjustwidthofnodetoholdchildrenfloored(row, 5);
    // Floored children stand on the lower edge, so y is half of each one's own height.
    EXPECT_EQ(c1->getPosition(), Vec2(15, 5));
    EXPECT_EQ(c2->getPosition(), Vec2(60, 10));

    RefPtr<Node> column = box(100, 0);
    RefPtr<Node> top = box(10, 30), bottom = box(10, 50);
    column->addChild(top);
    column->addChild(bottom);
    // Reverse: the last child stands at the bottom.
    Nkkivohelper::adjustheightofnodetoholdchildrencentered(column, 2, true, 4, 1);
    // The margins are 4 above and 1 below. The lower centre is 1 + 25 = 26, the upper 1 + 50 + 2 +
    // 15 = 68.
    EXPECT_EQ(column->getContentSize(), Size(100, 1 + 50 + 2 + 30 + 4));
    EXPECT_EQ(bottom->getPosition(), Vec2(50, 26));
    EXPECT_EQ(top->getPosition(), Vec2(50, 68));

    RefPtr<Node> wide = box(200, 20);
    RefPtr<Node> parent = box(100, 100);
    parent->addChild(wide);
    Nkkivohelper::shrinklabelfromfullsizeuntilitfitsmaxwidth(wide, 150, 0.1f);
    // The scale falls in steps of 0.1: 0.8 still gives 160, and 0.7 gives 140, which fits.
    EXPECT_NEAR(wide->getScale(), 0.7f, 1e-4);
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
    EXPECT_FALSE(parent->isVisible());
    // Stopping removes the blink from parent and child but leaves visibility as it is, so a node
    // caught in its dark phase stays hidden.
    Nkkivohelper::nkstopblinksrecursivelyinnode(parent);
    EXPECT_EQ(parent->getActionByTag(Nkkivohelper::tagblink()), nullptr);
    EXPECT_EQ(child->getActionByTag(Nkkivohelper::tagblink()), nullptr);
    run(1.0f);
    EXPECT_FALSE(parent->isVisible());
}

// Node: drawing order, transforms and conversions, colour cascading, the life cycle, schedules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kivo/core/Scheduler.h"
#include "kivo/render/Renderer.h"
#include "kivo/scene/Layer.h"
#include "tests/kivo/core/KivoFixture.h"

namespace kivo {
namespace {

using testing::KivoTest;
using testing::LoggingNode;

// Adds nothing of its own; the director, runScene() and steps() used below are inherited.
class NodeTest : public KivoTest {};

// Reads the children in the order the parent keeps them, which is the order the tests are about.
std::vector<std::string> names(const Node& parent) {
    std::vector<std::string> out;
    for (const auto& child : parent.getChildren()) out.push_back(child->getName());
    return out;
}

// The names carry the z each child starts with, so a wrong order can be read straight from the
// failure message.
TEST_F(NodeTest, ChildrenAreOrderedByZThenArrival) {
    RefPtr<Node> parent = Node::create();
    const std::vector<std::pair<std::string, int>> adds = {{"a0", 0}, {"b-1", -1}, {"c0", 0},
                                                           {"d2", 2}, {"e-1", -1}, {"f0", 0}};
    for (auto& [name, z] : adds) parent->addChild(Node::create(), z, name);
    EXPECT_EQ(names(*parent), (std::vector<std::string>{"b-1", "e-1", "a0", "c0", "f0", "d2"}));

    // A reordered child becomes the newest arrival of its z.
    parent->getChildByName("a0")->setLocalZOrder(0);
    // Each of these three calls shows another case. a0 is given the z it already has and still
    // moves behind c0 and f0; e-1 is already the last of its z and stays put; d2 drops to -5 and
    // becomes the first of all.
    parent->reorderChild(parent->getChildByName("e-1"), -1);
    parent->getChildByName("d2")->setLocalZOrder(-5);
    EXPECT_EQ(names(*parent), (std::vector<std::string>{"d2", "b-1", "e-1", "c0", "f0", "a0"}));

    parent->removeChildByName("c0");
    parent->removeChild(parent->getChildByName("b-1"));
    EXPECT_EQ(names(*parent), (std::vector<std::string>{"d2", "e-1", "f0", "a0"}));
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

// Wrong additions and removals are ignored: they leave the tree as it was, and the test goes on
// with the same nodes.
TEST_F(NodeTest, TreeEdges) {
    RefPtr<Node> parent = Node::create(), other = Node::create(), child = Node::create();
    parent->addChild(child, 0, 42);
    EXPECT_EQ(child->getParent(), parent.get());
    EXPECT_EQ(parent->getChildByTag(42), child.get());
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    EXPECT_EQ(parent->getChildByName("missing"), nullptr);
    // A node with a parent is not taken by another; a node is not its own child.
    other->addChild(child);
    // Neither the node itself nor null is accepted, so the count below stays at the one real
    // child.
    parent->addChild(parent);
    parent->addChild(nullptr);
    EXPECT_EQ(child->getParent(), parent.get());
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    // Removing what is not a child changes nothing.
    other->removeChild(child);
    EXPECT_EQ(child->getParent(), parent.get());
    // No cycles: an ancestor cannot become a descendant.
    RefPtr<Node> grandchild = Node::create();
    child->addChild(grandchild);
    // The chain is parent, child, grandchild. Taking parent in here would close a loop, and any
    // walk up or down the tree would never end.
    grandchild->addChild(parent);
    EXPECT_EQ(parent->getParent(), nullptr);
    grandchild->removeFromParent();
    parent->removeChildByTag(42);
    EXPECT_EQ(child->getParent(), nullptr);
    // The child was just taken out by its tag, so this removal finds no parent and must do
    // nothing. Only a node without a parent can be added to other.
    child->removeFromParent();
    other->addChild(child);
    EXPECT_EQ(child->getParent(), other.get());
    // The scene is found through the ancestors: null while other stands alone, and set for the
    // child as soon as other is added to a scene.
    EXPECT_EQ(child->getScene(), nullptr);
    RefPtr<Scene> scene = Scene::create();
    scene->addChild(other);
    EXPECT_EQ(child->getScene(), scene.get());
    EXPECT_EQ(scene->getScene(), scene.get());
}

// The box is the node's content after anchor, scale and rotation, in the parent's coordinates.
// Scaled around the centre, 20 x 10 at (100, 100) with scales 2 and 3 starts at x = 100 - 0.5 * 20
// * 2 = 80 and y = 100 - 0.5 * 10 * 3 = 85.
TEST_F(NodeTest, BoundingBoxInTheParent) {
    struct Case {
        std::string name;
        Vec2 position, anchor;
        Size size;
        float scaleX, scaleY, rotation;
        // Ignoring the anchor changes only where the node is placed; scale and rotation still turn
        // about the anchor. In the scaled case the corner at (10, 10) puts the anchor at (20, 15),
        // and doubling around it moves the corner to (20 - 20, 15 - 10) = (0, 5).
        bool ignoreAnchor;
        Rect box;
    };
    const std::vector<Case> cases = {
        {"plain node", {10, 20}, {0, 0}, {30, 40}, 1, 1, 0, false, {10, 20, 30, 40}},
        {"centred anchor", {100, 100}, {0.5f, 0.5f}, {20, 10}, 1, 1, 0, false, {90, 95, 20, 10}},
        {"scaled around the anchor", {100, 100}, {0.5f, 0.5f}, {20, 10}, 2, 3, 0, false, {80, 85, 40, 30}},
        {"negative scale mirrors", {100, 100}, {0, 0}, {20, 10}, -1, 1, 0, false, {80, 100, 20, 10}},
        // 90 degrees clockwise about the centre: 20 x 10 becomes 10 x 20.
        {"quarter turn", {100, 100}, {0.5f, 0.5f}, {20, 10}, 1, 1, 90, false, {95, 90, 10, 20}},
        {"quarter turn about a corner", {0, 0}, {0, 0}, {20, 10}, 1, 1, 90, false, {0, -20, 10, 20}},
        {"half turn", {0, 0}, {0, 0}, {20, 10}, 1, 1, 180, false, {-20, -10, 20, 10}},
        // Ignoring the anchor puts the bottom-left corner at the position.
        {"anchor ignored", {10, 10}, {0.5f, 0.5f}, {20, 10}, 1, 1, 0, true, {10, 10, 20, 10}},
        {"anchor ignored, scaled", {10, 10}, {0.5f, 0.5f}, {20, 10}, 2, 2, 0, true, {0, 5, 40, 20}},
        {"empty node", {5, 6}, {0.5f, 0.5f}, {0, 0}, 1, 1, 0, false, {5, 6, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> node = Node::create();
        node->setContentSize(c.size);
        node->setAnchorPoint(c.anchor);
        node->setPosition(c.position);
        node->setScale(c.scaleX, c.scaleY);
        node->setRotation(c.rotation);
        node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        Rect box = node->getBoundingBox();
        // Rotation goes through sine and cosine, so the edges are compared with a tolerance and
        // not exactly.
        EXPECT_NEAR(box.origin.x, c.box.origin.x, 1e-3);
        EXPECT_NEAR(box.origin.y, c.box.origin.y, 1e-3);
        EXPECT_NEAR(box.size.width, c.box.size.width, 1e-3);
        EXPECT_NEAR(box.size.height, c.box.size.height, 1e-3);
    }
}

// Outer doubles and shifts, inner turns about its centre, so a wrong order of the steps gives a
// different point.
TEST_F(NodeTest, WorldConversionsThroughNestedNodes) {
    RefPtr<Node> outer = Node::create();
    outer->setPosition(100, 50);
    outer->setScale(2);
    RefPtr<Node> inner = Node::create();
    inner->setContentSize({10, 10});
    inner->setAnchorPoint({0.5f, 0.5f});
    inner->setPosition(10, 0);
    inner->setRotation(90);
    outer->addChild(inner);

    // Inner's bottom-left corner: (-5, -5) around the anchor, turned clockwise to (-5, 5),
    // moved to (10, 0) in outer, then scaled and moved by outer.
    Vec2 world = inner->convertToWorldSpace({0, 0});
    // In outer the corner lies at (-5 + 10, 5 + 0) = (5, 5); outer doubles that and adds (100,
    // 50), which gives (110, 60).
    EXPECT_NEAR(world.x, 100 + 2 * 5, 1e-3);
    EXPECT_NEAR(world.y, 50 + 2 * 5, 1e-3);
    Vec2 anchorWorld = inner->convertToWorldSpaceAR({0, 0});
    // The AR variants measure from the anchor, which rotation does not move: (10, 0) doubled plus
    // (100, 50) is (120, 50).
    EXPECT_NEAR(anchorWorld.x, 120, 1e-3);
    EXPECT_NEAR(anchorWorld.y, 50, 1e-3);
    EXPECT_NEAR(inner->convertToNodeSpaceAR({120, 50}).x, 0, 1e-3);

    // There and back must give the same point, for points outside the 10 x 10 content as well.
    for (Vec2 p : {Vec2(0, 0), Vec2(3, 7), Vec2(-20, 11.5f)}) {
        Vec2 back = inner->convertToNodeSpace(inner->convertToWorldSpace(p));
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
    // A later change of the parent shows in the child's world transform.
    outer->setPosition(0, 0);
    // The transforms were already used above, so a result kept from before the move would show
    // here as 120 instead of 10 * 2 = 20.
    EXPECT_NEAR(inner->convertToWorldSpaceAR({0, 0}).x, 20, 1e-3);
    // A node scaled to nothing has no inverse; hit tests on it must not produce NaNs.
    outer->setScale(0);
    Vec2 degenerate = inner->convertToNodeSpace({30, 30});
    EXPECT_TRUE(std::isfinite(degenerate.x) && std::isfinite(degenerate.y));
}

// A node has its own opacity and colour and the displayed ones, which also include the parent's
// displayed values where the parent cascades.
TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhenAsked) {
    RefPtr<Node> root = Node::create(), middle = Node::create(), leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);
    root->setOpacity(128);
    root->setColor({255, 128, 0});
    leaf->setOpacity(128);
    // Root is at 128 but does not cascade yet, so middle still shows its own 255.
    EXPECT_EQ(middle->getDisplayedOpacity(), 255);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);

    root->setCascadeOpacityEnabled(true);
    root->setCascadeColorEnabled(true);
    EXPECT_EQ(middle->getDisplayedOpacity(), 128);
    EXPECT_EQ(middle->getDisplayedColor(), (Color3B{255, 128, 0}));
    // Middle does not cascade: the leaf sees nothing of the root.
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);
    middle->setCascadeOpacityEnabled(true);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 64);  // 128 * 128 / 255
    // Cascading changes only the displayed value; the node's own one stays as it was set.
    EXPECT_EQ(leaf->getOpacity(), 128);

    // Changes further up reach down; a new child takes its parent's value at once.
    root->setOpacity(255);
    // Root and middle are both at 255 now, so only the leaf's own 128 is left.
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);
    RefPtr<Node> late = Node::create();
    root->setOpacity(51);
    middle->addChild(late);
    // Middle shows root's 51, and late's own opacity is 255, so it shows 51 * 255 / 255 = 51
    // without any setter being called after the addition.
    EXPECT_EQ(late->getDisplayedOpacity(), 51);
    // Taken out of the tree, a node shows its own values again.
    late->removeFromParent();
    EXPECT_EQ(late->getDisplayedOpacity(), 255);
    root->setCascadeOpacityEnabled(false);
    // Switching the cascade off has to refresh the children too, or middle would stay at 51.
    EXPECT_EQ(middle->getDisplayedOpacity(), 255);
}

// The calls depend on whether the tree is running, not on whether a node has a parent: building
// the subtree first logs nothing.
TEST_F(NodeTest, LifeCycleFollowsTheRunningTree) {
    std::vector<std::string> log;
    RefPtr<Scene> scene = runScene();
    RefPtr<LoggingNode> parent = LoggingNode::create("parent", &log);
    RefPtr<LoggingNode> child = LoggingNode::create("child", &log);
    parent->addChild(child);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(child->isRunning());

    scene->addChild(parent);
    // The scene is already running, so one addChild brings both rounds. Children come before their
    // parent, and the whole subtree has entered before the first onEnterTransitionDidFinish.
    EXPECT_EQ(log, (std::vector<std::string>{"child.onEnter", "parent.onEnter", "child.onEnterTransitionDidFinish",
                                             "parent.onEnterTransitionDidFinish"}));
    EXPECT_TRUE(child->isRunning());

    log.clear();
    parent->removeFromParent();
    // Leaving also goes in two rounds with the child first in each, so in onExit a parent finds
    // its children already stopped.
    EXPECT_EQ(log, (std::vector<std::string>{"child.onExitTransitionDidStart", "parent.onExitTransitionDidStart",
                                             "child.onExit", "parent.onExit"}));
    EXPECT_FALSE(child->isRunning());

    // Releasing the last handle destroys the subtree.
    log.clear();
    // Dropping this handle destroys nothing yet, because the parent still holds the child. The
    // parent's destruction is logged first, and the child follows when the parent's list of
    // children lets go of it.
    child = nullptr;
    parent = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"parent.destroyed", "child.destroyed"}));
}

// A node that removes a sibling, or itself, from inside its life-cycle calls.
class Meddler : public Node {
public:
    static RefPtr<Meddler> create() { return RefPtr<Meddler>(new Meddler()); }
    void onEnter() override {
        Node::onEnter();
        // The removal happens while the common parent is still bringing its children in, so that
        // walk has to cope with its list getting shorter.
        if (victim) victim->removeFromParent();
    }
    void onExit() override {
        Node::onExit();
        // Makes the parent's list grow while the parent is taking its children out. It relies on
        // getParent() still being set during onExit.
        if (addOnExit) getParent()->addChild(Node::create());
    }
    // A plain pointer that does not keep the node alive; the test sets it while the sibling is
    // still in the tree.
    Node* victim = nullptr;
    bool addOnExit = false;
};

TEST_F(NodeTest, LifeCycleCallsMayChangeTheTree) {
    RefPtr<Scene> scene = runScene();
    RefPtr<Node> holder = Node::create();
    RefPtr<Meddler> meddler = Meddler::create();
    RefPtr<Node> sibling = Node::create();
    // Meddler is added before the sibling and so enters first; the node it removes is the very
    // next one in the holder's walk.
    holder->addChild(meddler);
    holder->addChild(sibling);
    meddler->victim = sibling;
    // With this handle gone, the removal inside onEnter can also destroy the sibling in the middle
    // of the walk.
    sibling = nullptr;  // only the holder keeps it
    scene->addChild(holder);
    EXPECT_EQ(holder->getChildrenCount(), 1u);
    meddler->addOnExit = true;
    // Here addOnExit takes effect: the holder gets a new child while its children are leaving.
    scene->removeChild(holder);
    EXPECT_FALSE(meddler->isRunning());
}

// Lower priorities run first, and equal ones in the order they were scheduled.
TEST_F(NodeTest, UpdatesRunInPriorityOrderWhileRunningAndNotPaused) {
    struct Updater : Node {
        static RefPtr<Updater> create(std::string name, std::vector<std::string>* log) {
            RefPtr<Updater> u(new Updater());
            u->setName(name);
            u->log = log;
            return u;
        }
        void update(float) override { log->push_back(getName()); }
        // Points at the test's own vector, which has to be there for as long as updates run.
        std::vector<std::string>* log = nullptr;
    };
    RefPtr<Scene> scene = runScene();
    std::vector<std::string> log;
    RefPtr<Updater> late = Updater::create("late", &log), early = Updater::create("early", &log),
                    zeroA = Updater::create("zeroA", &log), zeroB = Updater::create("zeroB", &log);
    // Neither this order nor the order of the schedule calls below is the expected one, so the
    // result can only come from the priorities.
    for (auto* u : {late.get(), early.get(), zeroA.get(), zeroB.get()}) scene->addChild(u);
    late->scheduleUpdateWithPriority(5);
    zeroA->scheduleUpdate();
    early->scheduleUpdateWithPriority(-3);
    zeroB->scheduleUpdate();
    director->step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"early", "zeroA", "zeroB", "late"}));

    log.clear();
    // Three ways for updates to stop: pausing, leaving the running tree without being unscheduled
    // here, and unscheduling. Only zeroB is left untouched.
    zeroA->pause();
    late->removeFromParent(false);
    early->unscheduleUpdate();
    director->step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"zeroB"}));
}

// 120 steps give two calls of the one-second schedule, so one step stands for a sixtieth of a
// second.
TEST_F(NodeTest, KeyedSchedulesFireOnTheirInterval) {
    RefPtr<Scene> scene = runScene();
    RefPtr<Node> node = Node::create();
    scene->addChild(node);
    std::vector<float> everySecond, everyFrame, once;
    node->schedule([&](float dt) { everySecond.push_back(dt); }, 1.0f, "second");
    // Without an interval the callback runs at every step, hence 120 calls.
    node->schedule([&](float dt) { everyFrame.push_back(dt); }, "frame");
    node->scheduleOnce([&](float dt) { once.push_back(dt); }, 0.5f, "once");
    EXPECT_TRUE(node->isScheduled("second"));
    steps(120);
    EXPECT_EQ(everySecond.size(), 2u);
    EXPECT_NEAR(everySecond[0], 1.0f, 1e-4);
    EXPECT_EQ(everyFrame.size(), 120u);
    ASSERT_EQ(once.size(), 1u);
    // The callback can only run on a step, so it may come up to one frame, about 0.017 s, after
    // the half second; the tolerance allows for that.
    EXPECT_NEAR(once[0], 0.5f, 0.02f);
    EXPECT_FALSE(node->isScheduled("once"));

    // Scheduling an existing key changes only its interval.
    node->schedule([&](float) { everySecond.push_back(-1); }, 0.5f, "second");
    steps(60);
    // 60 steps are one second, and at the new interval of 0.5 that adds two calls to the first
    // two. The new callback would have pushed -1, so the values show that the first one is still
    // in use.
    EXPECT_EQ(everySecond.size(), 4u);
    EXPECT_NE(everySecond.back(), -1);
    node->unschedule("second");
    node->unscheduleAllCallbacks();
    steps(10);
    EXPECT_EQ(everySecond.size(), 4u);
    // 120 calls from before plus 60 from the second run; the last ten steps add none after
    // everything was unscheduled.
    EXPECT_EQ(everyFrame.size(), 180u);
}

TEST_F(NodeTest, ScheduleCallbacksMayRemoveTheirOwnNode) {
    RefPtr<Scene> scene = runScene();
    std::vector<std::string> log;
    RefPtr<LoggingNode> doomed = LoggingNode::create("doomed", &log);
    scene->addChild(doomed);
    log.clear();
    // The callback is stored with the node's schedules, so capturing a counted handle there would
    // keep the node alive through itself. A plain pointer is enough while the callback runs.
    Node* raw = doomed;
    doomed->schedule(
        [&log, raw](float) {
            log.push_back("tick");
            raw->removeFromParent();
            log.push_back("still here");
        },
        "bye");
    // From here the scene has the handle that keeps the node, and the callback gives it up by
    // removing the node. The log shows that the node still lives until the callback has returned:
    // "still here" comes before "doomed.destroyed".
    doomed = nullptr;
    // Several steps, so that a schedule surviving the removal would show as a second tick.
    steps(3);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "doomed.onExitTransitionDidStart", "doomed.onExit", "still here",
                                             "doomed.destroyed"}));
}

// A renderer that only records what the frame drew.
class RecordingRenderer : public Renderer {
public:
    void beginFrame() override { log.push_back("begin"); }
    void endFrame() override { log.push_back("end"); }
    std::vector<std::string> log;
};

class DrawnNode : public Node {
public:
    static RefPtr<DrawnNode> create(const std::string& name) {
        RefPtr<DrawnNode> n(new DrawnNode());
        n->setName(name);
        return n;
    }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t) override {
        // The cast holds only because the test gives the director a RecordingRenderer. The world x
        // is logged next to the name, so the log shows both the order and the transform passed
        // down.
        static_cast<RecordingRenderer&>(renderer).log.push_back(getName() + "@" + std::to_string(int(nodeToWorld.tx)));
    }
};

// Children with a negative z are drawn before their parent, the others after it.
TEST_F(NodeTest, VisitDrawsBackChildrenThenSelfThenFrontChildren) {
    RefPtr<Scene> scene = runScene();
    RecordingRenderer renderer;
    director->setRenderer(&renderer);
    RefPtr<DrawnNode> parent = DrawnNode::create("parent");
    parent->setPosition(10, 0);
    scene->addChild(parent);
    RefPtr<DrawnNode> front = DrawnNode::create("front"), back = DrawnNode::create("back"),
                      hidden = DrawnNode::create("hidden");
    // Relative to the parent at x 10, so it is drawn at world x 15.
    front->setPosition(5, 0);
    parent->addChild(front, 1);
    parent->addChild(back, -1);
    parent->addChild(hidden, 0);
    // This node is visible itself and must still be missing from the log, because a hidden node
    // takes its whole subtree with it.
    hidden->addChild(DrawnNode::create("under hidden"));
    hidden->setVisible(false);
    // A step of zero seconds still draws a full frame.
    director->step(0);
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"begin", "back@10", "parent@10", "front@15", "end"}));
    // The renderer is a local of this test, so the director has to let go of it before the end.
    // The next step must run without one, and the log stays at its five entries.
    director->setRenderer(nullptr);
    director->step(0);
    EXPECT_EQ(renderer.log.size(), 5u);
}

}  // namespace
}  // namespace kivo

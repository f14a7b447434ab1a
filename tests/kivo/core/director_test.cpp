// Director: the frame loop, scene changes with their life-cycle order, and screen geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kivo/action/ActionInterval.h"
#include "kivo/action/ActionManager.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/Scheduler.h"
#include "kivo/core/Transition.h"
#include "kivo/render/Renderer.h"
#include "kivo/scene/Layer.h"
#include "tests/kivo/core/KivoFixture.h"

namespace kivo {
namespace {

using testing::KivoTest;
using testing::LoggingNode;

// A scene that logs like LoggingNode.
class LoggingScene : public Scene {
public:
    // The log is borrowed, not owned, and must outlive the scene, because the destructor still
    // writes to it.
    static RefPtr<LoggingScene> create(std::string name, std::vector<std::string>* log) {
        RefPtr<LoggingScene> s(new LoggingScene());
        s->_label = std::move(name);
        s->_log = log;
        return s;
    }
    // The base call comes first, so children, which enter inside it, log before their scene does.
    // The other overrides keep the same order.
    void onEnter() override {
        Scene::onEnter();
        _log->push_back(_label + ".onEnter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        _log->push_back(_label + ".onEnterTransitionDidFinish");
    }
    void onExitTransitionDidStart() override {
        Scene::onExitTransitionDidStart();
        _log->push_back(_label + ".onExitTransitionDidStart");
    }
    void onExit() override {
        Scene::onExit();
        _log->push_back(_label + ".onExit");
    }
    // Shows the moment the last reference goes, which lets the tests check ownership as well as
    // life-cycle order.
    ~LoggingScene() override { _log->push_back(_label + ".destroyed"); }

private:
    std::string _label;
    std::vector<std::string>* _log = nullptr;
};

class DirectorTest : public KivoTest {
protected:
    // A fixture member rather than a local: TearDown destroys the director, and scenes it still
    // holds log their exit and destruction then.
    std::vector<std::string> log;
};

TEST_F(DirectorTest, FirstSceneEntersWithoutATransitionAtTheEndOfTheFrame) {
    RefPtr<LoggingScene> first = LoggingScene::create("A", &log);
    director->runWithScene(first);
    // runWithScene only notes the scene to come; the switch happens inside step.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_TRUE(log.empty());
    director->step(1.0f / 60);
    EXPECT_EQ(director->getRunningScene(), first.get());
    EXPECT_EQ(log, (std::vector<std::string>{"A.onEnter", "A.onEnterTransitionDidFinish"}));
    EXPECT_EQ(director->getTotalFrames(), 1u);
}

TEST_F(DirectorTest, PlainReplaceExitsTheOldSceneBeforeTheNewEnters) {
    // No local reference is kept, so the director is the only owner and "A.destroyed" can appear
    // as soon as A has exited, before B enters.
    director->runWithScene(LoggingScene::create("A", &log));
    director->step(0);
    log.clear();
    director->replaceScene(LoggingScene::create("B", &log));
    director->step(0);
    EXPECT_EQ(log, (std::vector<std::string>{"A.onExitTransitionDidStart", "A.onExit", "A.destroyed", "B.onEnter",
                                             "B.onEnterTransitionDidFinish"}));
}

TEST_F(DirectorTest, FadeTransitionLifeCycleAndTiming) {
    RefPtr<LoggingScene> a = LoggingScene::create("A", &log);
    director->runWithScene(a);
    director->step(0);
    log.clear();
    RefPtr<LoggingScene> b = LoggingScene::create("B", &log);
    RefPtr<TransitionFade> fade = TransitionFade::create(0.5f, b);
    ASSERT_TRUE(fade);
    // The outgoing scene is taken from the director when the transition is created, so A has to be
    // running by then.
    EXPECT_EQ(fade->getOutScene(), a.get());
    director->replaceScene(fade);
    // Drops the test's own reference, leaving the transition to keep A alive until the end.
    a = nullptr;

    director->step(1.0f / 60);
    // A has only been told that its exit began. Its onExit waits for the end of the fade, so both
    // scenes are live in between.
    EXPECT_EQ(log, (std::vector<std::string>{"A.onExitTransitionDidStart", "B.onEnter"}));
    EXPECT_TRUE(director->isInTransition());
    EXPECT_EQ(director->getRunningScene(), fade.get());
    // The fade layer darkens to black in the first half, the new scene shows in the second.
    LayerColor* layer = fade->getFadeLayer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->getDisplayedColor(), Color3B::BLACK);
    EXPECT_FALSE(b->isVisible());
    // The first of these frames shows t = 0, so 15 frames reach 14/60 s of the 0.25 s dark half.
    // That is about 93%, and a linear rise gives an opacity near 238, just above the limit
    // checked.
    steps(15);
    EXPECT_GT(layer->getOpacity(), 230);
    // Now at 16/60 s, past the middle at 15/60 s, where the visible scene changes over.
    steps(2);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(fade->getOutScene()->isVisible());

    // 0.5 s of frames after the frame the transition started in (its first frame shows t = 0).
    log.clear();
    // 15 + 2 + 13 = 30 frames reach 29/60 s, one short of the end. The next frame reaches 30/60 s,
    // and the fade finishes in it.
    steps(13);
    EXPECT_TRUE(log.empty());
    steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"A.onExit", "B.onEnterTransitionDidFinish"}));
    EXPECT_EQ(director->getRunningScene(), b.get());
    EXPECT_FALSE(director->isInTransition());
    // The transition held the old scene; with it goes the old scene.
    log.clear();
    fade = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"A.destroyed"}));
    EXPECT_TRUE(b->isRunning());
    // One reference is the local b and the other belongs to the director; the finished transition
    // has let go of its own.
    EXPECT_EQ(b->getReferenceCount(), 2u);
}

// A was told that its exit began before the log was cleared, so only its onExit remains. B is cut
// off while arriving: it gets both exit calls but never onEnterTransitionDidFinish. Both scenes
// are gone before C enters.
TEST_F(DirectorTest, ASceneChangeDuringAFadeTakesBothScenesOut) {
    director->runWithScene(LoggingScene::create("A", &log));
    director->step(0);
    director->replaceScene(TransitionFade::create(0.5f, LoggingScene::create("B", &log)));
    // About 0.15 s into a fade of 0.5 s, so the replacement lands well before the middle.
    steps(10);
    log.clear();
    director->replaceScene(LoggingScene::create("C", &log));
    steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"A.onExit", "B.onExitTransitionDidStart", "B.onExit", "A.destroyed",
                                             "B.destroyed", "C.onEnter", "C.onEnterTransitionDidFinish"}));
    EXPECT_FALSE(director->isInTransition());
}

TEST_F(DirectorTest, FadeFromNothingAndNestedNodesFollowTheirScene) {
    RefPtr<LoggingScene> b = LoggingScene::create("B", &log);
    RefPtr<LoggingNode> child = LoggingNode::create("b.child", &log);
    b->addChild(child);
    // Nothing is running yet, so there is no outgoing scene and only B and its child appear in the
    // log.
    director->runWithScene(TransitionFade::create(0.5f, b));
    steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b.child.onEnter", "B.onEnter"}));
    log.clear();
    // 40 frames are about 0.67 s, enough to complete the 0.5 s fade.
    steps(40);
    EXPECT_EQ(log, (std::vector<std::string>{"b.child.onEnterTransitionDidFinish", "B.onEnterTransitionDidFinish"}));
    EXPECT_EQ(director->getRunningScene(), b.get());
}

TEST_F(DirectorTest, ScenesActDuringTheFade) {
    RefPtr<Scene> a = runScene();
    RefPtr<Node> mover = Node::create();
    a->addChild(mover);
    mover->runAction(MoveBy::create(1, {60, 0}));
    RefPtr<Scene> b = Scene::create();
    RefPtr<Node> arriving = Node::create();
    b->addChild(arriving);
    arriving->runAction(MoveBy::create(1, {60, 0}));
    director->replaceScene(TransitionFade::create(0.5f, b));
    // A third of a second, so the fade is still going. At 60 points a second each node has moved a
    // little under 20 points, and the limit of 10 leaves room for the frame in which an action
    // starts.
    steps(20);
    // Both scenes run their actions while the fade is under way.
    EXPECT_GT(mover->getPositionX(), 10);
    EXPECT_GT(arriving->getPositionX(), 10);
}

TEST_F(DirectorTest, AStoppedLoopRunsNoFrames) {
    RefPtr<Scene> scene = runScene();
    RefPtr<Node> node = Node::create();
    scene->addChild(node);
    node->runAction(MoveBy::create(1, {100, 0}));
    int ticks = 0;
    node->schedule([&](float) { ++ticks; }, "tick");
    // The scheduled callback runs in both frames, but the action's first frame counts as t = 0, so
    // the node has moved for only 0.25 s, which is 25 points.
    steps(2, 0.25f);
    uint64_t frames = director->getTotalFrames();
    director->stopAnimation();
    EXPECT_FALSE(director->isAnimating());
    // The request is kept while the loop is stopped and carried out in the first frame after it
    // starts again.
    director->replaceScene(Scene::create());
    steps(10, 0.25f);
    EXPECT_EQ(director->getTotalFrames(), frames);
    EXPECT_EQ(node->getPositionX(), 25);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(director->getRunningScene(), scene.get());
    director->startAnimation();
    steps(1, 0.25f);
    // The old scene's action still advances in the frame that replaces it, because the switch
    // comes at the end of the frame. The local reference to the scene keeps it valid for the
    // comparison.
    EXPECT_EQ(node->getPositionX(), 50);
    EXPECT_NE(director->getRunningScene(), scene.get());
}

TEST_F(DirectorTest, ScreenGeometry) {
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    director->setAnimationInterval(1.0 / 30);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);

    EXPECT_EQ(director->getWinSize(), Size(320, 480));
    EXPECT_EQ(director->getVisibleSize(), Size(320, 480));
    EXPECT_EQ(director->getVisibleOrigin(), Vec2(0, 0));
    // Exact fit: each axis stretched on its own; window y runs down.
    director->setFrameSize(640, 1136);
    director->setDesignResolutionSize(320, 568, ResolutionPolicy::EXACT_FIT);
    struct Case {
        Vec2 window, design;
    };
    // Both axes have a scale of 2 and y is flipped: window (320, 568) becomes x = 320 / 2 = 160
    // and y = 568 - 568 / 2 = 284. Each pair is checked in both directions.
    for (auto [window, design] :
         std::vector<Case>{{{0, 0}, {0, 568}}, {{640, 1136}, {320, 0}}, {{320, 568}, {160, 284}}}) {
        EXPECT_EQ(director->convertToGL(window), design);
        EXPECT_EQ(director->convertToUI(design), window);
    }
    // Only the window changes; the design size stays 320 x 568. The scales are now 3.375 and about
    // 3.38, which do not divide evenly, hence the fuzzy comparison.
    director->setFrameSize(1080, 1920);
    EXPECT_TRUE(director->convertToGL({1080, 0}).fuzzyEquals({320, 568}, 1e-3f));
    // Invalid sizes and scales are ignored.
    director->setDesignResolutionSize(0, 100, ResolutionPolicy::EXACT_FIT);
    director->setContentScaleFactor(0);
    // One bad axis rejects the whole call, so the valid height of 100 is not taken either.
    EXPECT_EQ(director->getWinSize(), Size(320, 568));
    EXPECT_EQ(director->getContentScaleFactor(), 1);
    director->setContentScaleFactor(2);
    EXPECT_EQ(director->getWinSizeInPixels(), Size(640, 1136));
}

// The fixture has already set a design size, so a new director is needed to see the default: 640 x
// 960 pixels divided by the content scale of 2.
TEST_F(DirectorTest, WithoutDesignResolutionTheWindowIsMeasuredInPoints) {
    Director::destroyInstance();
    director = Director::getInstance();
    director->setFrameSize(640, 960);
    director->setContentScaleFactor(2);
    EXPECT_EQ(director->getWinSize(), Size(320, 480));
}

// Counts how often the director opens and closes a frame; the two counts must stay equal.
class CountingRenderer : public Renderer {
public:
    void beginFrame() override { ++begins; }
    void endFrame() override { ++ends; }
    int begins = 0, ends = 0;
};

TEST_F(DirectorTest, ARendererIsCalledOncePerFrame) {
    CountingRenderer renderer;
    director->setRenderer(&renderer);
    steps(2);  // no scene yet: still a frame
    runScene();
    // Two frames without a scene, plus the one that runScene steps to bring its scene in.
    EXPECT_EQ(renderer.begins, 3);
    EXPECT_EQ(renderer.ends, 3);
    // The renderer is a local and is gone before TearDown runs, so it must be detached while it
    // still exists.
    director->setRenderer(nullptr);
    steps(2);
    EXPECT_EQ(renderer.begins, 3);
}

// Records the names of the drawn nodes below.
class NameRenderer : public Renderer {
public:
    // Cleared at the start of each frame, so the list describes the latest frame only.
    void beginFrame() override { drawn.clear(); }
    void endFrame() override {}
    std::vector<std::string> drawn;
};

class NamedNode : public Node {
public:
    static RefPtr<NamedNode> create(const std::string& name) {
        RefPtr<NamedNode> n(new NamedNode());
        n->setName(name);
        return n;
    }
    void draw(Renderer& renderer, const AffineTransform&, uint32_t) override {
        // The cast is unchecked, so these nodes may be drawn only while a NameRenderer is set on
        // the director.
        static_cast<NameRenderer&>(renderer).drawn.push_back(getName());
    }
};

TEST_F(DirectorTest, TheFadeShowsTheOldSceneThenTheNew) {
    NameRenderer renderer;
    director->setRenderer(&renderer);
    RefPtr<Scene> a = runScene();
    a->addChild(NamedNode::create("old"));
    RefPtr<Scene> b = Scene::create();
    b->addChild(NamedNode::create("new"));
    // The frame inside runScene came before the child was added, so another one is needed to draw
    // it.
    director->step(0);
    EXPECT_EQ(renderer.drawn, std::vector<std::string>{"old"});
    director->replaceScene(TransitionFade::create(0.5f, b));
    // Ten frames stay in the first half of the fade and twenty pass the middle. At no point are
    // both names drawn, because the scene that is not showing is hidden. After forty frames the
    // fade is over and B runs by itself.
    steps(10);
    EXPECT_EQ(renderer.drawn, std::vector<std::string>{"old"});
    steps(10);
    EXPECT_EQ(renderer.drawn, std::vector<std::string>{"new"});
    steps(20);
    EXPECT_EQ(renderer.drawn, std::vector<std::string>{"new"});
    EXPECT_EQ(director->getRunningScene(), b.get());
    director->setRenderer(nullptr);
}

TEST_F(DirectorTest, DestroyInstanceTearsEverythingDown) {
    RefPtr<LoggingScene> scene = LoggingScene::create("S", &log);
    director->runWithScene(scene);
    director->step(0);
    // This reference lasts beyond the director, to show that a surviving node is stopped rather
    // than left running.
    RefPtr<LoggingNode> kept = LoggingNode::create("kept", &log);
    scene->addChild(kept);
    kept->runAction(MoveBy::create(10, {1, 0}));
    kept->schedule([](float) {}, "k");
    auto listener = director->getEventDispatcher()->addCustomEventListener("e", [](EventCustom*) {});
    // A node that only a callback keeps alive.
    RefPtr<LoggingNode> captured = LoggingNode::create("captured", &log);
    // The lambda holds its own copy of the reference. Once the local is cleared, the node can be
    // destroyed only if the scheduler lets go of its callbacks.
    director->getScheduler()->schedule([captured](float) {}, this, 0, false, "svc");
    captured = nullptr;
    // Leaves the director as the scene's owner, so its destruction must show up in the log.
    scene = nullptr;
    log.clear();

    // The fixture's director pointer is stale from here until a new instance is fetched below.
    Director::destroyInstance();
    // Uses peekInstance because getInstance would create a new director.
    EXPECT_EQ(Director::peekInstance(), nullptr);
    // These look for single entries instead of comparing the whole log, so the order of teardown
    // between the scene and the callback is left open.
    EXPECT_NE(std::find(log.begin(), log.end(), "S.onExit"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "S.destroyed"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "captured.destroyed"), log.end());
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_FALSE(kept->isRunning());
    // A fresh director starts from nothing.
    director = Director::getInstance();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getTotalFrames(), 0u);
    // The ten-second move on the kept node was far from finished, so a zero here means it did not
    // carry over.
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActions(), 0u);
    kept = nullptr;
    // Nothing else still holds the node: the scene, its action and its scheduled callback have all
    // released it, so clearing the local reference destroys it at once.
    EXPECT_EQ(log.back(), "kept.destroyed");
}

}  // namespace
}  // namespace kivo

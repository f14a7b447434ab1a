// Actions run by the ActionManager frame by frame: timing of composites, tags, pausing,
// ownership of targets, and changes made from inside callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/action/ActionManager.h"
#include "kivo/action/Animation.h"
#include "kivo/scene/Sprite.h"
#include "tests/kivo/core/KivoFixture.h"

namespace kivo {
namespace {

using testing::KivoTest;
using testing::LoggingNode;

// The node sits in a running scene, so its actions advance with each director step. The tests
// drive time by hand and no real clock is involved.
class RunningActions : public KivoTest {
protected:
    void SetUp() override {
        KivoTest::SetUp();
        scene = runScene();
        node = Node::create();
        scene->addChild(node);
    }
    // Positions x after each of `frames` frames of `dt`.
    std::vector<float> track(int frames, float dt) {
        std::vector<float> xs;
        for (int i = 0; i < frames; ++i) {
            // The position is read after the step, so the first entry belongs to the frame in
            // which the action starts.
            director->step(dt);
            xs.push_back(node->getPositionX());
        }
        return xs;
    }

    RefPtr<Scene> scene;
    RefPtr<Node> node;
};

void expectNear(const std::vector<float>& actual, const std::vector<float>& expected) {
    // Must be fatal, as the loop below uses the index of one vector on the other.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4) << "frame " << i;
}

// The first frame counts no time, whatever its length, so a move of 1 second at 0.25 needs five
// frames: 0, 25, 50, 75, 100. A sixth changes nothing. Quarters are exact in a float, which is why
// the values can be compared for equality.
TEST_F(RunningActions, FirstFrameShowsTheStartAndTheLastLandsExactly) {
    node->runAction(MoveBy::create(1, {100, 0}));
    EXPECT_EQ(track(6, 0.25f), (std::vector<float>{0, 25, 50, 75, 100, 100}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// With a duration of 0 there is no progress to compute by division; the end is shown in the very
// first frame and the action is done.
TEST_F(RunningActions, AZeroLengthIntervalCompletesAtOnce) {
    node->runAction(MoveTo::create(0, {40, 0}));
    EXPECT_EQ(track(1, 0.25f), (std::vector<float>{40}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(RunningActions, CompositeTimingTable) {
    // The length of xs is also the number of frames run, and doneAfter tells whether the action
    // must have left the node by then.
    struct Case {
        std::string name;
        std::function<RefPtr<Action>()> make;
        float dt;
        std::vector<float> xs;
        bool doneAfter;
    };
    const std::vector<Case> cases = {
        {"Sequence",
         [] {
             // After 1 second the first move is complete at 10; 0.25 later the second is half
             // done, 10 - 10 = 0, and at 1.5 it ends at -10.
             return Sequence::create(MoveBy::create(1, {10, 0}), MoveBy::create(0.5f, {-20, 0}));
         },
         0.25f,
         {0, 2.5f, 5, 7.5f, 10, 0, -10, -10},
         true},
        {"Sequence with delay",
         [] {
             // The delay covers the frames at 0, 0.25 and 0.5; the move then gives 4 and 8, and
             // the action ends in the last frame of the row.
             return Sequence::create(DelayTime::create(0.5f), MoveBy::create(0.5f, {8, 0}));
         },
         0.25f,
         {0, 0, 0, 4, 8},
         true},
        {"Spawn",
         [] {
             // The spawn lasts as long as its longest child. At 0.5 both have added 4, giving 8;
             // from there only the longer move goes on, to 10 and 12.
             return Spawn::create(MoveBy::create(1, {8, 0}), MoveBy::create(0.5f, {4, 0}));
         },
         0.25f,
         {0, 4, 8, 10, 12, 12},
         true},
        {"Repeat",
         [] {
             // Each round moves on from where the last one ended, so x rises evenly to 30 without
             // a pause or a jump between rounds.
             return Repeat::create(MoveBy::create(1, {10, 0}), 3);
         },
         0.5f,
         {0, 5, 10, 15, 20, 25, 30, 30},
         true},
        {"Speed 2",
         [] {
             // Double speed finishes the 1 second move in 0.5, so one frame of 0.25 covers 5. The
             // next row halves the speed and needs 2 seconds.
             return Speed::create(MoveBy::create(1, {10, 0}), 2);
         },
         0.25f,
         {0, 5, 10, 10},
         true},
        {"Speed 0.5",
         [] {
             return Speed::create(MoveBy::create(1, {10, 0}), 0.5f);
         },
         0.5f,
         {0, 2.5f, 5, 7.5f, 10},
         true},
        {"EaseIn",
         [] {
             // Squared progress times 16: 0.25 gives 1, 0.5 gives 4, 0.75 gives 9.
             return EaseIn::create(MoveBy::create(1, {16, 0}), 2);
         },
         0.25f,
         {0, 1, 4, 9, 16},
         true},
        {"RepeatForever",
         [] {
             // The frames at 0.5 and 1 fall on the end of a round and must neither stall nor jump
             // back, and the action is still running afterwards.
             return RepeatForever::create(MoveBy::create(0.5f, {10, 0}));
         },
         0.25f,
         {0, 5, 10, 15, 20, 25},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row left behind, so the count at the end speaks of this row
        // alone.
        node->stopAllActions();
        node->setPosition(0, 0);
        node->runAction(c.make());
        expectNear(track(int(c.xs.size()), c.dt), c.xs);
        EXPECT_EQ(node->getNumberOfRunningActions(), c.doneAfter ? 0u : 1u);
    }
}

TEST_F(RunningActions, InstantsInsideCompositesRunExactlyOnce) {
    struct Case {
        std::string name;
        // The counter is passed by reference and captured by the callbacks, so it has to be alive
        // whenever the action can run.
        std::function<RefPtr<Action>(int&)> make;
        float dt;
        int frames;
        int calls;
    };
    const std::vector<Case> cases = {
        {"sequence of instants only",
         [](int& n) { return Sequence::create(CallFunc::create([&n] { ++n; }), CallFunc::create([&n] { ++n; })); },
         0.25f, 4, 2},
        {"instant at the end of a sequence",
         [](int& n) { return Sequence::create(DelayTime::create(0.5f), CallFunc::create([&n] { ++n; })); }, 0.25f, 8,
         1},
        // A frame far longer than the delay still passes the callback once.
        {"instant passed over in one long frame",
         [](int& n) {
             // The first frame shows the start. The second brings 5 seconds at once to a sequence
             // of 0.2, so progress goes from 0 to 1 in one update and the callback in between must
             // still fire.
             return Sequence::create(DelayTime::create(0.1f), CallFunc::create([&n] { ++n; }), DelayTime::create(0.1f));
         },
         5.0f, 3, 1},
        // Spans whose float total rounds below their exact sum.
        {"instant after spans that do not add up in float",
         [](int& n) {
             // The counted callback stands at the very end, where a rounded split point could fall
             // past the last progress and be missed. The spans come to about 5.47 seconds, and 600
             // frames of 1/60 leave ample time to reach it.
             return Sequence::create(DelayTime::create(0.5f), CallFunc::create([] {}), DelayTime::create(1097 / 350.0f),
                                     CallFunc::create([] {}), DelayTime::create(0.5f), DelayTime::create(702 / 525.0f),
                                     CallFunc::create([&n] { ++n; }));
         },
         1.0f / 60, 600, 1},
        {"instant in a spawn",
         [](int& n) { return Spawn::create(DelayTime::create(1), CallFunc::create([&n] { ++n; })); }, 0.25f, 8, 1},
        {"repeat",
         [](int& n) {
             // The rounds end at 0.25, 0.5 and 0.75 seconds; the remaining frames must not add a
             // fourth call.
             return Repeat::create(Sequence::create(DelayTime::create(0.25f), CallFunc::create([&n] { ++n; })), 3);
         },
         0.25f, 10, 3},
        {"repeat of an instant", [](int& n) { return Repeat::create(CallFunc::create([&n] { ++n; }), 4); }, 0.25f, 3,
         4},
        // Left-over time is carried into the next round, so the rhythm holds at any frame rate.
        {"repeat forever, frames shorter than a round",
         [](int& n) {
             // Seventeen frames, the first without time, make 16 * 0.0625 = 1 second, which is 8
             // rounds of 0.125.
             return RepeatForever::create(Sequence::create(DelayTime::create(0.125f), CallFunc::create([&n] { ++n; })));
         },
         0.0625f, 17, 8},
        {"repeat forever, frames longer than a round",
         [](int& n) {
             // Two frames of 0.5 count, and each holds four whole rounds. All of them have to be
             // run in the same frame to reach 8.
             return RepeatForever::create(Sequence::create(DelayTime::create(0.125f), CallFunc::create([&n] { ++n; })));
         },
         0.5f, 3, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The actions of the previous row refer to its counter, which is gone by now, so they are
        // removed before the next step.
        node->stopAllActions();
        int calls = 0;
        node->runAction(c.make(calls));
        steps(c.frames, c.dt);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(RunningActions, TagsFindAndStopActions) {
    RefPtr<Action> a = MoveBy::create(1, {1, 0});
    RefPtr<Action> b = RotateBy::create(1, 10);
    RefPtr<Action> c = FadeOut::create(1);
    a->setTag(1);
    b->setTag(2);
    c->setTag(1);
    for (Action* action : {a.get(), b.get(), c.get()}) node->runAction(action);
    // The first and third action share tag 1. Searching or stopping by tag takes the one that was
    // added first, while stopAllActionsByTag takes every match.
    EXPECT_EQ(node->getActionByTag(2), b.get());
    EXPECT_EQ(node->getActionByTag(1), a.get());
    EXPECT_EQ(node->getActionByTag(3), nullptr);
    node->stopActionByTag(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    EXPECT_EQ(node->getActionByTag(1), c.get());
    // runAction returns the action, so a tag can still be given after it was started.
    node->runAction(RotateBy::create(1, 1))->setTag(1);
    node->stopAllActionsByTag(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAction(b);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // An action runs on one node at a time.
    RefPtr<Node> other = Node::create();
    scene->addChild(other);
    node->runAction(a);
    // The action is free again after the stop above and starts on the first node. The second
    // node's request is then refused and adds nothing.
    other->runAction(a);
    EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
}

TEST_F(RunningActions, PausedAndDetachedNodesHoldTheirActions) {
    node->runAction(MoveBy::create(1, {100, 0}));
    // Two frames give 0 and 25, because the first shows the start. The whole second spent paused
    // must not count, so one frame after resuming gives 50 and not the end.
    steps(2, 0.25f);
    node->pause();
    steps(4, 0.25f);
    EXPECT_EQ(node->getPositionX(), 25);
    node->resume();
    steps(1, 0.25f);
    EXPECT_EQ(node->getPositionX(), 50);

    // A node that is not in a running scene starts its actions once it enters.
    RefPtr<Node> waiting = Node::create();
    waiting->runAction(MoveBy::create(1, {100, 0}));
    steps(3, 0.25f);
    EXPECT_EQ(waiting->getPositionX(), 0);
    scene->addChild(waiting);
    // The three frames before entering do not count; the move begins with its start frame now and
    // stands at 0, 25 and then 50.
    steps(3, 0.25f);
    EXPECT_EQ(waiting->getPositionX(), 50);
    // Moved elsewhere without cleanup: paused while out, going on once back.
    waiting->removeFromParent(false);
    steps(2, 0.25f);
    EXPECT_EQ(waiting->getPositionX(), 50);
    // Put under another parent this time: what counts is being in the running scene, not returning
    // to the same place.
    node->addChild(waiting);
    steps(1, 0.25f);
    EXPECT_EQ(waiting->getPositionX(), 75);
    // Removed with cleanup: the actions are gone.
    waiting->removeFromParent();
    EXPECT_EQ(waiting->getNumberOfRunningActions(), 0u);
}

TEST_F(RunningActions, ARunningActionKeepsItsTargetAliveOnlyWhileItRuns) {
    std::vector<std::string> log;
    {
        // The local RefPtr ends with the block, so from then on the action manager is the only one
        // to hold the node.
        RefPtr<LoggingNode> loose = LoggingNode::create("loose", &log);
        loose->runAction(DelayTime::create(0.5f));
    }
    EXPECT_EQ(log, std::vector<std::string>{});  // held by its action
    steps(4, 0.25f);
    EXPECT_EQ(log, std::vector<std::string>{});  // paused (never entered): still held
    Director::getInstance()->getActionManager()->removeAllActions();
    EXPECT_EQ(log, std::vector<std::string>{"loose.destroyed"});

    log.clear();
    RefPtr<LoggingNode> child = LoggingNode::create("child", &log);
    scene->addChild(child);
    // Drops the events of entering the scene, leaving the ones caused by the removal.
    log.clear();
    child->runAction(Sequence::create(DelayTime::create(0.25f), FadeOut::create(0.25f), RemoveSelf::create()));
    // The scene and the running sequence are the remaining owners. RemoveSelf ends the first, and
    // the end of the sequence the second.
    child = nullptr;
    steps(2, 0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{}));
    steps(1, 0.25f);
    // Removed by its own action and released once the frame's actions are done.
    EXPECT_EQ(log, (std::vector<std::string>{"child.onExitTransitionDidStart", "child.onExit", "child.destroyed"}));
}

// Sprites that only their animation keeps alive, stopped in each way there is: the animation
// puts the original frame back while the sprite still exists, and then the sprite goes.
TEST_F(RunningActions, StoppingTheLastActionOfANodeReleasesItAfterTheStop) {
    // Two 4 by 4 frames side by side: the sprite starts with one, the animation shows the other
    // and is told to restore the first.
    RefPtr<Texture2D> texture = Texture2D::createWithPixels(std::vector<uint8_t>(8 * 4 * 4, 255), 8, 4);
    RefPtr<SpriteFrame> a = SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4));
    RefPtr<SpriteFrame> b = SpriteFrame::createWithTexture(texture, Rect(4, 0, 4, 4));
    const std::vector<std::pair<std::string, std::function<void(Node*)>>> stops = {
        {"stopAllActions", [](Node* n) { n->stopAllActions(); }},
        {"stopActionByTag", [](Node* n) { n->stopActionByTag(5); }},
        {"stopAllActionsByTag", [](Node* n) { n->stopAllActionsByTag(5); }},
        {"removeAllActions", [](Node*) { Director::getInstance()->getActionManager()->removeAllActions(); }},
    };
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        RefPtr<Animation> animation = Animation::createWithSpriteFrames({b}, 0.1f);
        animation->setRestoreOriginalFrame(true);
        RefPtr<Sprite> sprite = Sprite::createWithSpriteFrame(a);
        sprite->runAction(Animate::create(animation))->setTag(5);
        // Once sprite is cleared, this pointer is valid only as long as the manager holds the
        // node. The stop may be the node's own method, so the node must survive until that call is
        // finished.
        Node* raw = sprite;
        sprite = nullptr;
        stop(raw);
        // The manager is asked and not the node, which is gone by now.
        EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActions(), 0u);
    }
}

// Removes actions and a whole node while the manager is walking over them in the same frame.
// Neither the rest of the sequence nor the other node's callback may run afterwards.
TEST_F(RunningActions, CallbacksMayStopAndRemoveAnything) {
    RefPtr<Node> other = Node::create();
    scene->addChild(other);
    std::vector<std::string> log;
    // The node's actions come first in the frame, then the other node's.
    node->runAction(Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] {
                                         log.push_back("stop self");
                                         // Stops the sequence that is calling us, and removes another node whose actions
                                         // have not run yet this frame.
                                         node->stopAllActions();
                                         other->removeFromParent();
                                         // Gives up the test's own reference too, so nothing
                                         // outside the manager keeps the node alive for the rest
                                         // of the frame.
                                         other = nullptr;
                                     }),
                                     CallFunc::create([&] { log.push_back("never"); })));
    // Added after the sequence, so in the second frame its turn comes after the stop. In front of
    // it, it would have moved the node to 2.5 first.
    node->runAction(MoveBy::create(1, {10, 0}));
    other->runAction(Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { log.push_back("other"); })));
    other->runAction(MoveBy::create(1, {10, 0}));
    steps(6, 0.25f);
    EXPECT_EQ(log, std::vector<std::string>{"stop self"});
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // The move had shown its start only.
    EXPECT_EQ(node->getPositionX(), 0);
}

// The callback runs in the first frame; the move it adds shows its start in the second and then 5
// and 10, so four frames are just enough.
TEST_F(RunningActions, ActionsAddedDuringAFrameStartInTheNext) {
    std::vector<float> seen;
    node->runAction(CallFunc::create([&] {
        node->runAction(MoveBy::create(0.5f, {10, 0}));
        // Read right after runAction, to show that starting an action does not move the node by
        // itself.
        seen.push_back(node->getPositionX());
    }));
    steps(4, 0.25f);
    EXPECT_EQ(seen, std::vector<float>{0});
    EXPECT_EQ(node->getPositionX(), 10);
}

// The RefPtr keeps the finished action alive. The second run must count its time from zero again
// and start from x = 10, not from the start of the first run, to arrive at 20.
TEST_F(RunningActions, AStoppedActionCanRunAgain) {
    RefPtr<Action> move = MoveBy::create(0.5f, {10, 0});
    node->runAction(move);
    steps(3, 0.25f);
    EXPECT_EQ(node->getPositionX(), 10);
    node->runAction(move);
    steps(3, 0.25f);
    EXPECT_EQ(node->getPositionX(), 20);
}

}  // namespace
}  // namespace kivo

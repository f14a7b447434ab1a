// Touch dispatch: who is asked first, swallowing, delivery to the claiming listener, the rules
// for hidden, paused and detached nodes, and changes made from inside callbacks.
//
// The rules these tests pin down:
//   - fixed priority < 0, then scene-graph listeners frontmost first (drawn last), then those
//     behind the scene graph (frontmost first among them), then fixed priority > 0; equal ranks
//     in order of registration;
//   - a new touch skips listeners whose node is not running, is paused, or is hidden (itself or
//     an ancestor), and every listener while a transition runs;
//   - moves and ends go to the claimers only, even if their node has been hidden since.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/action/ActionInterval.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/Transition.h"
#include "tests/kivo/core/KivoFixture.h"

namespace kivo {
namespace {

using testing::KivoTest;

class TouchTest : public KivoTest {
protected:
    void SetUp() override {
        KivoTest::SetUp();
        scene = runScene();
        dispatcher = director->getEventDispatcher();
    }

    // A listener that logs "<name>.<phase>" and claims when `claims` says so.
    RefPtr<EventListenerTouchOneByOne> listener(const std::string& name, bool claims = true, bool swallows = false) {
        RefPtr<EventListenerTouchOneByOne> l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallows);
        l->onTouchBegan = [this, name, claims](Touch*, Event*) {
            log.push_back(name + ".began");
            return claims;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ".moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ".ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back(name + ".cancelled"); };
        return l;
    }
    RefPtr<Node> nodeWithListener(Node* parent, const std::string& name, int z, bool claims = true,
                                  bool swallows = false) {
        RefPtr<Node> node = Node::create();
        parent->addChild(node, z, name);
        dispatcher->addEventListenerWithSceneGraphPriority(listener(name, claims, swallows), node);
        return node;
    }
    void tap(Vec2 at = {10, 10}) {
        dispatcher->injectTouchBegan(1, at);
        dispatcher->injectTouchEnded(1, at);
    }

    RefPtr<Scene> scene;
    EventDispatcher* dispatcher = nullptr;
    std::vector<std::string> log;
};

TEST_F(TouchTest, FrontmostNodeIsAskedFirst) {
    RefPtr<Node> back = nodeWithListener(scene, "back", -1, false);
    RefPtr<Node> middle = nodeWithListener(scene, "middle", 0, false);
    RefPtr<Node> front = nodeWithListener(scene, "front", 5, false);
    // A child with z < 0 is drawn before its parent, so it is asked after it.
    nodeWithListener(middle, "underMiddle", -1, false);
    nodeWithListener(middle, "overMiddle", 1, false);
    // Later arrival at the same z is drawn later, so asked earlier.
    nodeWithListener(scene, "middle2", 0, false);
    dispatcher->addEventListenerWithFixedPriority(listener("fixed-5", false), -5);
    dispatcher->addEventListenerWithFixedPriority(listener("fixed-1", false), -1);
    dispatcher->addEventListenerWithFixedPriority(listener("fixed+1", false), 1);
    dispatcher->addEventListenerWithFixedPriority(listener("fixed+1b", false), 1);
    // Priority 0 belongs to the scene graph; a fixed 0 is taken as 1.
    dispatcher->addEventListenerWithFixedPriority(listener("fixed0", false), 0);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"fixed-5.began", "fixed-1.began", "front.began", "middle2.began",
                                             "overMiddle.began", "middle.began", "underMiddle.began", "back.began",
                                             "fixed+1.began", "fixed+1b.began", "fixed0.began"}));
}

// An overlay behind the scene graph is drawn over a control yet asked after it, so the
// control keeps a touch it swallows; the overlay still hears touches no one else takes.
TEST_F(TouchTest, ListenersBehindTheSceneGraphAreAskedAfterItsOwn) {
    nodeWithListener(scene, "control", 0, true, true);
    RefPtr<Node> overlay = Node::create();
    scene->addChild(overlay, 10);
    RefPtr<EventListenerTouchOneByOne> behind = listener("overlay", true, true);
    behind->setBehindSceneGraph(true);
    dispatcher->addEventListenerWithSceneGraphPriority(behind, overlay);
    dispatcher->addEventListenerWithFixedPriority(listener("fixed+1", false), 1);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"control.began", "control.ended"}));

    log.clear();
    scene->getChildByName("control")->setVisible(false);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"overlay.began", "overlay.ended"}));
    EXPECT_TRUE(behind->clone()->isBehindSceneGraph());
}

TEST_F(TouchTest, SwallowingAndClaiming) {
    struct Case {
        std::string name;
        bool frontClaims, frontSwallows;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"claims and swallows", true, true, {"front.began", "front.moved", "front.ended"}},
        // Claimed without swallowing: the touch goes on and the back claims it too.
        {"claims without swallowing",
         true,
         false,
         {"front.began", "back.began", "front.moved", "back.moved", "front.ended", "back.ended"}},
        // Not claiming: swallowing does not matter, the front hears nothing more.
        {"declines", false, true, {"front.began", "back.began", "back.moved", "back.ended"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        log.clear();
        nodeWithListener(scene, "back", 0, true, false);
        nodeWithListener(scene, "front", 1, c.frontClaims, c.frontSwallows);
        dispatcher->injectTouchBegan(1, {5, 5});
        dispatcher->injectTouchMoved(1, {6, 6});
        dispatcher->injectTouchEnded(1, {7, 7});
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(TouchTest, WhoHearsANewTouch) {
    struct Case {
        std::string name;
        std::function<void(Node& node, Node& parent)> change;
        bool hears;
    };
    const std::vector<Case> cases = {
        {"visible and running", [](Node&, Node&) {}, true},
        {"hidden", [](Node& n, Node&) { n.setVisible(false); }, false},
        {"parent hidden", [](Node&, Node& p) { p.setVisible(false); }, false},
        // Fully transparent but visible still counts: an invisible blocking popup works this way.
        {"transparent", [](Node& n, Node&) { n.setOpacity(0); }, true},
        {"paused", [](Node& n, Node&) { n.pause(); }, false},
        {"paused then resumed",
         [](Node& n, Node&) {
             n.pause();
             n.resume();
         },
         true},
        {"parent paused", [](Node&, Node& p) { p.pause(); }, true},
        {"removed from the tree", [](Node& n, Node&) { n.removeFromParent(); }, false},
        {"removed and added again",
         [](Node& n, Node& p) {
             RefPtr<Node> keep(&n);
             n.removeFromParent();
             p.addChild(&n);
         },
         true},
        {"parent not running", [](Node&, Node& p) { p.removeFromParent(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        log.clear();
        RefPtr<Node> parent = Node::create();
        scene->addChild(parent);
        RefPtr<Node> node = nodeWithListener(parent, "node", 0);
        c.change(*node, *parent);
        tap();
        EXPECT_EQ(!log.empty(), c.hears);
    }
}

TEST_F(TouchTest, TheClaimerHearsTheEndEvenWhenHiddenMeanwhile) {
    RefPtr<Node> button = nodeWithListener(scene, "button", 0);
    dispatcher->injectTouchBegan(1, {1, 1});
    button->setVisible(false);
    dispatcher->injectTouchMoved(1, {2, 2});
    dispatcher->injectTouchEnded(1, {3, 3});
    EXPECT_EQ(log, (std::vector<std::string>{"button.began", "button.moved", "button.ended"}));
    // ... but not once its node has left the tree.
    log.clear();
    button->setVisible(true);
    dispatcher->injectTouchBegan(1, {1, 1});
    button->removeFromParent();
    dispatcher->injectTouchEnded(1, {3, 3});
    EXPECT_EQ(log, (std::vector<std::string>{"button.began"}));
}

TEST_F(TouchTest, TouchesAreTrackedById) {
    RefPtr<EventListenerTouchOneByOne> l = EventListenerTouchOneByOne::create();
    std::vector<std::string> seen;
    l->onTouchBegan = [&](Touch* t, Event*) {
        seen.push_back("began " + std::to_string(t->getId()));
        return t->getId() != 3;  // touch 3 is declined
    };
    l->onTouchMoved = [&](Touch* t, Event*) {
        seen.push_back("moved " + std::to_string(t->getId()) + " by " + std::to_string(int(t->getDelta().x)) +
                       " from " + std::to_string(int(t->getStartLocation().x)));
    };
    l->onTouchEnded = [&](Touch* t, Event*) { seen.push_back("ended " + std::to_string(t->getId())); };
    l->onTouchCancelled = [&](Touch* t, Event*) { seen.push_back("cancelled " + std::to_string(t->getId())); };
    dispatcher->addEventListenerWithFixedPriority(l, 1);

    dispatcher->injectTouchBegan(1, {10, 0});
    dispatcher->injectTouchBegan(2, {50, 0});
    dispatcher->injectTouchBegan(3, {90, 0});
    dispatcher->injectTouchMoved(2, {55, 0});
    dispatcher->injectTouchMoved(3, {95, 0});  // declined: not heard
    dispatcher->injectTouchMoved(7, {1, 1});   // never began: ignored
    dispatcher->injectTouchMoved(1, {13, 0});
    dispatcher->injectTouchEnded(1, {13, 0});
    dispatcher->injectTouchEnded(1, {13, 0});  // already ended: ignored
    EXPECT_EQ(dispatcher->getActiveTouchCount(), 2u);
    // A began for an id still down cancels the old touch first.
    dispatcher->injectTouchBegan(2, {0, 0});
    dispatcher->cancelAllTouches();
    EXPECT_EQ(dispatcher->getActiveTouchCount(), 0u);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"began 1", "began 2", "began 3", "moved 2 by 5 from 50", "moved 1 by 3 from 10",
                                        "ended 1", "cancelled 2", "began 2", "cancelled 2"}));
}

TEST_F(TouchTest, WindowPixelsAreConvertedToDesignPoints) {
    std::vector<Vec2> at;
    RefPtr<EventListenerTouchOneByOne> l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        at.push_back(t->getLocation());
        at.push_back(t->getLocationInView());
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(l, 1);
    // The 640 x 960 window shows the 320 x 480 design area; window y runs down.
    dispatcher->injectTouchBegan(1, {100, 200}, true);
    dispatcher->injectTouchBegan(2, {100, 200});
    EXPECT_EQ(at, (std::vector<Vec2>{{50, 380}, {100, 200}, {100, 200}, {200, 560}}));
    // The Director forwards the same injection.
    at.clear();
    director->injectTouchBegan(3, {0, 960}, true);
    EXPECT_EQ(at.front(), Vec2(0, 0));
}

TEST_F(TouchTest, NothingIsDeliveredDuringATransition) {
    RefPtr<Node> old = nodeWithListener(scene, "old", 0);
    RefPtr<Scene> next = Scene::create();
    RefPtr<Node> fresh = Node::create();
    next->addChild(fresh);
    dispatcher->addEventListenerWithSceneGraphPriority(listener("fresh"), fresh);
    dispatcher->addEventListenerWithFixedPriority(listener("fixed", false), 1);
    // A touch that began before the change does not end during it either.
    dispatcher->injectTouchBegan(1, {1, 1});
    director->replaceScene(TransitionFade::create(0.5f, next));
    steps(1);
    tap();
    dispatcher->injectTouchEnded(1, {1, 1});
    EXPECT_EQ(log, (std::vector<std::string>{"old.began", "fixed.began"}));
    steps(40);
    log.clear();
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"fresh.began", "fixed.began", "fresh.ended"}));
}

TEST_F(TouchTest, CallbacksMayRemoveNodesListenersAndActions) {
    RefPtr<Node> front = Node::create();
    scene->addChild(front, 2);
    RefPtr<Node> middle = nodeWithListener(scene, "middle", 1);
    RefPtr<Node> back = nodeWithListener(scene, "back", 0);
    back->runAction(MoveBy::create(1, {1, 0}));
    RefPtr<EventListenerTouchOneByOne> l = EventListenerTouchOneByOne::create();
    RefPtr<EventListenerTouchOneByOne> added;
    l->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("front.began");
        // Drops every handle on the middle node (its listener goes with it), removes the front
        // node itself, stops the back node's action and registers a listener for later.
        middle->removeFromParent();
        middle = nullptr;
        front->removeFromParent();
        front = nullptr;
        back->stopAllActions();
        added = listener("added");
        dispatcher->addEventListenerWithSceneGraphPriority(added, back);
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(l, front);
    dispatcher->injectTouchBegan(1, {1, 1});
    dispatcher->injectTouchEnded(1, {1, 1});
    EXPECT_EQ(log, (std::vector<std::string>{"front.began", "back.began", "back.ended"}));
    EXPECT_FALSE(l->isRegistered());
    log.clear();
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"back.began", "added.began", "back.ended", "added.ended"}));

    // A listener removing itself (and then its node) from its own began.
    log.clear();
    RefPtr<EventListenerTouchOneByOne> once = EventListenerTouchOneByOne::create();
    once->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("once");
        dispatcher->removeEventListener(once);
        back->removeFromParent();
        back = nullptr;
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(once, -1);
    tap();
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"once"}));
}

TEST_F(TouchTest, AnEndedCallbackMayTearDownTheOtherClaimers) {
    RefPtr<Node> popup = Node::create();
    scene->addChild(popup, 1);
    RefPtr<Node> below = nodeWithListener(scene, "below", 0);
    RefPtr<EventListenerTouchOneByOne> closer = listener("popup");
    closer->onTouchEnded = [&](Touch*, Event*) {
        log.push_back("popup.ended");
        // Closing the popup also throws away the node underneath, which claimed the touch too.
        popup->removeFromParent();
        popup = nullptr;
        below->removeFromParent();
        below = nullptr;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(closer, popup);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"popup.began", "below.began", "popup.ended"}));
    EXPECT_FALSE(closer->isRegistered());
}

TEST_F(TouchTest, StopPropagationEndsTheRound) {
    RefPtr<EventListenerTouchOneByOne> stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [&](Touch*, Event* e) {
        log.push_back("stopper");
        EXPECT_EQ(e->getCurrentTarget(), nullptr);
        e->stopPropagation();
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, -1);
    nodeWithListener(scene, "node", 0);
    tap();
    EXPECT_EQ(log, std::vector<std::string>{"stopper"});
    // Disabled listeners are skipped but stay registered.
    stopper->setEnabled(false);
    tap();
    EXPECT_EQ(log.back(), "node.ended");
    EXPECT_TRUE(stopper->isRegistered());
}

TEST_F(TouchTest, RegistrationEdges) {
    RefPtr<EventListenerTouchOneByOne> l = listener("l");
    RefPtr<Node> a = Node::create(), b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    dispatcher->addEventListenerWithSceneGraphPriority(l, a);
    // A registered listener cannot be registered again; a null node is refused.
    dispatcher->addEventListenerWithSceneGraphPriority(l, b);
    dispatcher->addEventListenerWithFixedPriority(l, 3);
    dispatcher->addEventListenerWithSceneGraphPriority(listener("orphan"), nullptr);
    EXPECT_EQ(l->getAssociatedNode(), a.get());
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"l.began", "l.ended"}));
    // Removal by node, recursively.
    RefPtr<Node> child = Node::create();
    a->addChild(child);
    RefPtr<EventListenerTouchOneByOne> c = listener("c");
    dispatcher->addEventListenerWithSceneGraphPriority(c, child);
    dispatcher->removeEventListenersForTarget(a, true);
    EXPECT_FALSE(l->isRegistered());
    EXPECT_FALSE(c->isRegistered());
    EXPECT_EQ(l->getAssociatedNode(), nullptr);
    // A clone is a fresh, unregistered listener with the same callbacks.
    RefPtr<EventListener> copy = l->clone();
    EXPECT_FALSE(copy->isRegistered());
    dispatcher->addEventListenerWithSceneGraphPriority(copy, b);
    log.clear();
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"l.began", "l.ended"}));
    // Destroying the node removes its listeners.
    scene->removeChild(b);
    b = nullptr;
    EXPECT_FALSE(copy->isRegistered());
}

class CustomEventTest : public KivoTest {};

TEST_F(CustomEventTest, NamedEventsReachTheirListenersInOrder) {
    EventDispatcher* dispatcher = director->getEventDispatcher();
    std::vector<std::string> log;
    int payload = 42;
    auto first = dispatcher->addCustomEventListener("done", [&](EventCustom* e) {
        log.push_back("first " + std::to_string(*static_cast<int*>(e->getUserData())));
    });
    RefPtr<EventListenerCustom> selfRemoving;
    selfRemoving = dispatcher->addCustomEventListener("done", [&](EventCustom* e) {
        log.push_back("second " + e->getEventName());
        dispatcher->removeEventListener(selfRemoving);
        dispatcher->addCustomEventListener("done", [&](EventCustom*) { log.push_back("late"); });
    });
    RefPtr<EventListenerCustom> early =
        EventListenerCustom::create("done", [&](EventCustom*) { log.push_back("early"); });
    dispatcher->addEventListenerWithFixedPriority(early, -1);
    dispatcher->addCustomEventListener("other", [&](EventCustom*) { log.push_back("other"); });

    dispatcher->dispatchCustomEvent("done", &payload);
    EXPECT_EQ(log, (std::vector<std::string>{"early", "first 42", "second done"}));
    log.clear();
    dispatcher->dispatchCustomEvent("done", &payload);
    EXPECT_EQ(log, (std::vector<std::string>{"early", "first 42", "late"}));
    log.clear();
    dispatcher->removeCustomEventListeners("done");
    dispatcher->dispatchCustomEvent("done", &payload);
    dispatcher->dispatchCustomEvent("nobody");
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(first->isRegistered());
}

TEST_F(CustomEventTest, NodeBoundListenersFollowTheirNode) {
    EventDispatcher* dispatcher = director->getEventDispatcher();
    RefPtr<Scene> scene = runScene();
    RefPtr<Node> node = Node::create();
    int heard = 0;
    dispatcher->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("ping", [&](EventCustom*) { ++heard; }), node);
    dispatcher->dispatchCustomEvent("ping");
    scene->addChild(node);
    // Hidden nodes still hear custom events; only touches care about visibility.
    node->setVisible(false);
    dispatcher->dispatchCustomEvent("ping");
    node->pause();
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace kivo

/*
 * Checks the physics world with bodies that are stepped by hand: coins settling in a basket, bit
 * mask rules, contact reports, and how bodies and scene nodes follow each other. The worlds here
 * have automatic stepping off, so time passes only in explicit step() calls of 1/180 second, a
 * third of a 60 Hz frame. Contact callbacks capture counters by reference, and the tests compare
 * them after the run. The basket tests take their wall and coin feed from BasketScene.h.
 */
#include "kivo/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>

#include "BasketScene.h"
#include "kivo/core/Director.h"
#include "kivo/scene/Node.h"

using kivo::BodyDef;
using kivo::Node;
using kivo::PhysicsBody;
using kivo::PhysicsContact;
using kivo::PhysicsWorld;
using kivo::RefPtr;
using kivo::Vec2;

namespace {

class PhysicsTest : public ::testing::Test {
protected:
    void TearDown() override { kivo::Director::destroyInstance(); }
};

RefPtr<PhysicsWorld> manualWorld() {
    auto world = PhysicsWorld::create();
    world->setAutoStep(false);
    return world;
}

// The step count is cut off, not rounded: 1.5 seconds gives 270 steps and anything below 1/180
// second gives none.
void run(PhysicsWorld& world, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 180); ++i) world.step(1.0f / 180);
}

TEST_F(PhysicsTest, FortyCoinsPouredIntoTheBasketComeToRestInsideIt) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "wall listed counter-clockwise" : "wall listed clockwise");
        auto scene = basket::build(360, 420, reversed);
        basket::pour(scene, 40, 600);

        for (size_t i = 0; i < scene.coins.size(); ++i) {
            SCOPED_TRACE(i);
            const Node* coin = scene.coins[i];
            const float r = basket::coinDiameter(i) / 2;
            const Vec2 p = coin->getPosition();  // stage coordinates
            // Inside the walls (border 30 on each side of the line) and above the funnel's tip.
            EXPECT_GE(p.x, 30 + r - 3);
            // The slack of 3 allows for slight overlap at rest. For a 60-point coin x lies between
            // 30 + 30 - 3 = 57 and 360 - 57 = 303.
            EXPECT_LE(p.x, scene.w - 30 - r + 3);
            EXPECT_GT(p.y, 0);
            EXPECT_LT(p.y, scene.h);
            // build() adds the wall first, so coin i has body i + 1; the next check confirms the
            // pairing.
            const auto* body = scene.world->getBodies()[i + 1].get();
            EXPECT_EQ(body->getNode(), coin);
            EXPECT_LT(body->getVelocity().length(), 20.0f);
        }
    }
}

TEST_F(PhysicsTest, MaskSemantics) {
    struct Case {
        const char* name;
        // Collision needs agreement from both sides: catA & colB and catB & colA must both be
        // non-zero. A report needs just one side: catA & testB or catB & testA. A coin (2, all, 4)
        // and a pellet (4, 3, 3) give 2 & 3 = 2 and 4 & all = 4, so they collide, and 2 & 3 = 2
        // also makes the report.
        uint32_t catA, colA, testA;
        uint32_t catB, colB, testB;
        bool collide, report;
    };
    const uint32_t all = 0xFFFFFFFF;
    const Case cases[] = {
        {"defaults", all, all, 0, all, all, 0, true, false},
        {"A tests B", 1, all, 2, 2, all, 0, true, true},
        {"B tests A", 1, all, 0, 2, all, 1, true, true},
        {"A refuses B", 1, 1, 0, 2, all, 0, false, false},
        {"B refuses A", 1, all, 0, 2, 2, 0, false, false},
        {"refused but tested passes through and is reported", 1, 1, 0, 2, all, 1, false, true},
        {"test mask of the wrong category", 1, all, 4, 2, all, 4, true, false},
        {"coin thrown out: category 8, masks 0", 1, all, 4, 8, 0, 0, false, false},
        {"pellet hits coin", 2, all, 4, 4, 3, 3, true, true},
        {"coin on coin", 2, all, 4, 2, all, 4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = manualWorld();
        world->setGravity({0, -980});
        int reports = 0;
        world->setContactBeginCallback([&](const PhysicsContact&) { ++reports; });
        auto floor = PhysicsBody::createEdgeChain(
            {{-200, 0}, {200, 0}}, 2,
            {.restitution = 0, .categoryBitmask = c.catA, .collisionBitmask = c.colA, .contactTestBitmask = c.testA});
        auto ball = PhysicsBody::createCircle(10, {.density = 1,
                                                   .restitution = 0,
                                                   .categoryBitmask = c.catB,
                                                   .collisionBitmask = c.colB,
                                                   .contactTestBitmask = c.testB});
        ball->setPosition({0, 80});
        world->addBody(floor);
        world->addBody(ball);
        // From 80 the ball meets the floor at 10 + 2 = 12 after about 0.37 seconds. With nothing
        // in its way it falls some 1100 points in 1.5 seconds, so the sign of y tells the two
        // outcomes apart.
        run(*world, 1.5f);
        EXPECT_EQ(ball->getPosition().y > 0, c.collide) << ball->getPosition().y;
        EXPECT_EQ(reports > 0, c.report);
        // No restitution on either side: the ball does not bounce and touch a second time.
        EXPECT_LE(reports, 1);
    }
}

TEST_F(PhysicsTest, BeginContactFiresOncePerTouchOfTwoBodies) {
    auto world = manualWorld();
    world->setGravity({0, 0});
    int begins = 0;
    world->setContactBeginCallback([&](const PhysicsContact&) { ++begins; });
    // A V-shaped open chain, and in its notch a body of two overlapping circles: it touches
    // both links with both shapes at once, which is still one pair beginning to touch.
    auto notch = PhysicsBody::createEdgeChain({{-100, 100}, {0, 0}, {100, 100}}, 2,
                                              {.restitution = 0, .categoryBitmask = 1, .contactTestBitmask = 2});
    world->addBody(notch);
    auto ball = PhysicsBody::createCircle(20, {.density = 1, .restitution = 0, .categoryBitmask = 2});
    ball->addCircle({.radius = 20, .offset = {5, 0}, .density = 1});
    world->addBody(ball);
    // The centre lies 28 / sqrt(2) = 19.8 from both links, less than radius 20 plus border 2, so
    // the first step already finds a touch. Gravity is off, so nothing else brings them together.
    ball->setPosition({0, 28});
    world->step(1.0f / 180);
    EXPECT_EQ(begins, 1);
    ball->setVelocity({0, 0});
    run(*world, 0.5f);
    EXPECT_EQ(begins, 1);

    // Lifted clear, then put back: a second begin.
    ball->setPosition({0, 300});
    // The world has to step while they are apart; otherwise it would see one unbroken touch and
    // report no second begin.
    run(*world, 0.05f);
    EXPECT_EQ(begins, 1);
    ball->setVelocity({0, 0});
    ball->setPosition({0, 28});
    run(*world, 0.05f);
    EXPECT_EQ(begins, 2);
}

TEST_F(PhysicsTest, HandlersRunAfterTheStepAndMayRemoveBodiesAndNodes) {
    auto world = manualWorld();
    auto root = Node::create();
    auto wall = PhysicsBody::createEdgeChain({{-200, 0}, {200, 0}}, 5, {.categoryBitmask = 1, .contactTestBitmask = 4});
    world->addBody(wall, root);
    std::vector<RefPtr<Node>> pellets;
    for (int i = 0; i < 5; ++i) {
        auto pellet = Node::create();
        // Spacing of 40 sideways and 10 in height makes the pellets land apart and on different
        // steps.
        pellet->setPosition(-100.0f + 40 * i, 30.0f + 10 * i);
        root->addChild(pellet);
        // Collision mask 3 accepts categories 1 and 2 but not 4, so pellets ignore one another and
        // meet only the wall.
        world->addBody(PhysicsBody::createCircle(2, {.density = 10000,
                                                     .restitution = 0.99f,
                                                     .friction = 0,
                                                     .categoryBitmask = 4,
                                                     .collisionBitmask = 3,
                                                     .contactTestBitmask = 3}),
                       pellet);
        pellets.push_back(pellet);
    }
    int removed = 0;
    world->setContactBeginCallback([&](const PhysicsContact& contact) {
        // Either side may be the pellet, so both are looked at. The node check skips a body whose
        // node an earlier report already removed, and the break keeps a contact from counting
        // twice.
        for (PhysicsBody* body : {contact.bodyA.get(), contact.bodyB.get()}) {
            if (body->getCategoryBitmask() == 4 && body->getNode()) {
                body->getNode()->removeFromParent();
                ++removed;
                break;
            }
        }
    });
    run(*world, 1);
    EXPECT_EQ(removed, 5);
    EXPECT_EQ(root->getChildrenCount(), 0u);
    // The bodies of the removed nodes left with them; only the wall stays.
    EXPECT_EQ(world->getBodies().size(), 1u);
    for (auto& pellet : pellets) EXPECT_EQ(pellet->getParent(), nullptr);
}

TEST_F(PhysicsTest, NodesAndBodiesStayInStep) {
    auto world = manualWorld();
    world->setGravity({0, 0});
    auto root = Node::create();
    root->setPosition(100, 50);
    auto node = Node::create();
    node->setContentSize({40, 40});
    node->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    node->setPosition(10, 20);
    node->setRotation(30);
    root->addChild(node);
    auto body = PhysicsBody::createCircle(20, {.density = 1});
    world->addBody(body, node);
    EXPECT_NEAR(body->getPosition().x, 110, 1e-3);
    EXPECT_NEAR(body->getPosition().y, 70, 1e-3);
    // 30 degrees clockwise on the node is -30 degrees counter-clockwise on the body.
    EXPECT_NEAR(body->getAngle(), -30 * M_PI / 180, 1e-5);

    // Body moves the node: 60 points/s right and one radian per second counter-clockwise.
    body->setVelocity({60, 0});
    body->setAngularVelocity(1);
    run(*world, 1);
    EXPECT_NEAR(node->getPositionX(), 70, 0.5);
    EXPECT_NEAR(node->getPositionY(), 20, 0.5);
    // One radian is 57.3 degrees and the signs are opposite: 30 - 57.3 = -27.3.
    EXPECT_NEAR(node->getRotation(), 30 - 180 / M_PI, 0.5);

    // The game moves the node, or its parent: the body follows at the next step.
    body->setVelocity({0, 0});
    body->setAngularVelocity(0);
    node->setPosition(0, 0);
    world->step(1.0f / 180);
    EXPECT_NEAR(body->getPosition().x, 100, 1e-2);
    EXPECT_NEAR(body->getPosition().y, 50, 1e-2);
    // Only the parent moves: the body goes to 200 + 0 while the node's own position stays 0.
    root->setPosition(200, 50);
    world->step(1.0f / 180);
    EXPECT_NEAR(body->getPosition().x, 200, 1e-2);
    EXPECT_NEAR(node->getPositionX(), 0, 1e-2);

    // A node moved to another parent keeps its body; a node taken out of the tree loses it.
    auto other = Node::create();
    other->setPosition(-50, 0);
    root->addChild(other);
    RefPtr<Node> keep = node;
    // The node is back in a tree before the next step, so its body stays in the world and lands at
    // 200 - 50 + 0 = 150.
    node->removeFromParent(false);
    other->addChild(node);
    world->step(1.0f / 180);
    EXPECT_EQ(body->getWorld(), world.get());
    EXPECT_NEAR(body->getPosition().x, 150, 1e-2);
    // This time nothing takes the node in before the step, and the body loses both world and node.
    node->removeFromParent();
    world->step(1.0f / 180);
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_EQ(body->getNode(), nullptr);
    EXPECT_TRUE(world->getBodies().empty());
}

TEST_F(PhysicsTest, BodySwitchesAndWorldSpeed) {
    auto world = manualWorld();
    world->setGravity({0, -980});
    auto falling = PhysicsBody::createCircle(10, {.density = 1});
    auto floating = PhysicsBody::createCircle(10, {.density = 1, .gravityEnabled = false});
    auto pinned = PhysicsBody::createCircle(10, {.dynamic = false});
    auto stiff = PhysicsBody::createCircle(10, {.density = 1, .rotationEnabled = false, .gravityEnabled = false});
    // Unless rotation were locked, half a second at this speed would turn the body by 2.5 radians.
    stiff->setAngularVelocity(5);
    for (auto* b : {falling.get(), floating.get(), pinned.get(), stiff.get()}) world->addBody(b);
    falling->setPosition({0, 0});
    floating->setPosition({100, 0});
    pinned->setPosition({200, 0});
    stiff->setPosition({300, 0});

    world->setSpeed(0);
    run(*world, 0.5f);
    EXPECT_EQ(falling->getPosition().y, 0);

    world->setSpeed(1);
    run(*world, 0.5f);
    // y = -g t^2 / 2 = -122.5 points after half a second.
    EXPECT_NEAR(falling->getPosition().y, -122.5, 3);
    EXPECT_EQ(floating->getPosition().y, 0);
    EXPECT_EQ(pinned->getPosition().y, 0);
    EXPECT_EQ(stiff->getAngle(), 0);

    const float before = falling->getMass();
    falling->setDensity(4);
    EXPECT_NEAR(falling->getMass(), 4 * before, before * 1e-3);

    // The ball enters at about 490 points/s. Damping of 50 against gravity of 980 settles it near
    // 980 / 50 = 19.6, below the limit of 30.
    falling->setLinearDamping(50);
    run(*world, 0.2f);
    EXPECT_LT(falling->getVelocity().length(), 30);
}

}  // namespace

TEST_F(PhysicsTest, SubStepsInOneCallMoveLikeSeparateSteps) {
    // Two identical baskets, one stepped three times a frame, one with three sub-steps a call.
    auto separate = basket::build();
    auto together = basket::build();
    for (size_t i = 0; i < 24; ++i) {
        for (auto* scene : {&separate, &together}) basket::addCoin(*scene, basket::coinDiameter(i), i % 2 == 1);
        for (int frame = 0; frame < 10; ++frame) {
            basket::frame(separate);
            together.world->step(1.0f / 180, 3);
        }
    }
    // Exact equality, with no margin: over 240 frames of contacts even a tiny difference in the
    // arithmetic could grow into a visible one.
    for (size_t i = 0; i < separate.coins.size(); ++i) {
        EXPECT_EQ(separate.coins[i]->getPosition(), together.coins[i]->getPosition()) << i;
        EXPECT_EQ(separate.coins[i]->getRotation(), together.coins[i]->getRotation()) << i;
    }
    // Nothing for no sub-steps or no time.
    Vec2 before = together.coins[0]->getPosition();
    together.world->step(1.0f / 180, 0);
    together.world->step(0, 3);
    EXPECT_EQ(together.coins[0]->getPosition(), before);
}

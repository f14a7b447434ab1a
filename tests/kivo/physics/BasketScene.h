#pragma once
// The coin basket in physics only: the stage's funnel-shaped wall (a closed chain with two
// hoppers above the basket and a ceiling) and a feed that drops coins into the hoppers, as the
// stage does. Shared by the physics tests and the physics benchmark.

#include <algorithm>
#include <vector>

#include "kivo/physics/PhysicsWorld.h"
#include "kivo/scene/Node.h"

namespace basket {

struct Scene {
    kivo::RefPtr<kivo::Node> root;
    kivo::RefPtr<kivo::Node> stage;
    kivo::RefPtr<kivo::PhysicsWorld> world;
    std::vector<kivo::RefPtr<kivo::Node>> coins;
    float w = 0, h = 0;
};

// The wall in the stage node's own coordinates (origin at its lower-left corner).
inline std::vector<kivo::Vec2> wallPoints(float w, float h) {
    return {{0, h / 4}, {0, h},     {-250, h + 250},         {-250, 5.8f * h}, {w + 250, 5.8f * h}, {w + 250, h + 250},
            {w, h},     {w, h / 4}, {3 * w / 4, h / 4 - 75}, {w / 2, 0},       {w / 4, h / 4 - 75}, {0, h / 4}};
}

// `reversed` lists the wall the other way round, which must make no difference.
inline Scene build(float w = 360, float h = 420, bool reversed = false) {
    Scene s;
    s.w = w;
    s.h = h;
    s.root = kivo::Node::create();
    s.root->setPosition(40, 60);
    s.stage = kivo::Node::create();
    s.stage->setContentSize(kivo::Size(w, h));
    s.stage->setAnchorPoint(kivo::Vec2::ANCHOR_MIDDLE);
    s.stage->setPosition(w / 2 + 20, h / 2 + 30);
    s.root->addChild(s.stage);
    s.world = kivo::PhysicsWorld::create();
    s.world->setAutoStep(false);
    s.world->setGravity({0, -980});
    // Body origin is the stage's anchor point (its middle): shift the wall by half the size.
    auto points = wallPoints(w, h);
    if (reversed) std::reverse(points.begin(), points.end());
    auto wall = kivo::PhysicsBody::createEdgeChain(
        points, 30,
        {.density = 0.1f, .restitution = 0.5f, .friction = 0.5f, .categoryBitmask = 1, .contactTestBitmask = 4},
        {-w / 2, -h / 2});
    s.world->addBody(wall, s.stage);
    return s;
}

// One coin high in the left or right hopper, as the stage's feed places them.
inline kivo::Node* addCoin(Scene& s, float diameter, bool right) {
    auto coin = kivo::Node::create();
    coin->setContentSize(kivo::Size(diameter, diameter));
    coin->setAnchorPoint(kivo::Vec2::ANCHOR_MIDDLE);
    coin->setPosition(right ? s.w + 225 : -225, 2 * s.h);
    coin->setRotation(static_cast<float>(s.coins.size() * 37 % 360));
    s.stage->addChild(coin);
    auto body = kivo::PhysicsBody::createCircle(diameter / 2, {.density = 1,
                                                               .restitution = 0.1f,
                                                               .friction = 0.25f,
                                                               .linearDamping = 0,
                                                               .angularDamping = 0.75f,
                                                               .categoryBitmask = 2,
                                                               .contactTestBitmask = 4});
    s.world->addBody(body, coin);
    s.coins.push_back(coin);
    return coin;
}

// Diameters between 30 and 60 points, spread over the six coin sizes.
inline float coinDiameter(size_t i) {
    static const float sizes[] = {30, 36, 42, 48, 54, 60};
    return sizes[i % 6];
}

// One frame as the stage runs it: three equal sub-steps.
inline void frame(Scene& s, float dt = 1.0f / 60) {
    for (int i = 0; i < 3; ++i) s.world->step(dt / 3);
}

// Feeds `count` coins, one every other frame, then lets them settle for `settleFrames`.
inline void pour(Scene& s, size_t count, int settleFrames) {
    for (size_t i = 0; i < count; ++i) {
        addCoin(s, coinDiameter(i), i % 2 == 1);
        frame(s);
        frame(s);
    }
    for (int f = 0; f < settleFrames; ++f) frame(s);
}

}  // namespace basket

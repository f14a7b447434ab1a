// The Box2D side of PhysicsWorld and PhysicsBody; included only by kivo/physics/*.cpp.
#pragma once

#include <box2d/box2d.h>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kivo/physics/PhysicsWorld.h"

namespace kivo {

inline b2Vec2 toMetres(Vec2 points) { return {points.x / PhysicsWorld::PTM_RATIO, points.y / PhysicsWorld::PTM_RATIO}; }
inline Vec2 toPoints(const b2Vec2& metres) {
    return {metres.x * PhysicsWorld::PTM_RATIO, metres.y * PhysicsWorld::PTM_RATIO};
}

inline PhysicsBody* bodyOf(b2Fixture* fixture) {
    return reinterpret_cast<PhysicsBody*>(fixture->GetBody()->GetUserData().pointer);
}

inline bool masksCollide(const PhysicsBody& a, const PhysicsBody& b) {
    return (a.getCategoryBitmask() & b.getCollisionBitmask()) != 0 &&
           (b.getCategoryBitmask() & a.getCollisionBitmask()) != 0;
}
inline bool masksReport(const PhysicsBody& a, const PhysicsBody& b) {
    return (a.getCategoryBitmask() & b.getContactTestBitmask()) != 0 ||
           (b.getCategoryBitmask() & a.getContactTestBitmask()) != 0;
}

// Box2D asks the filter whether a pair gets a contact at all; we keep pairs that either
// collide or are reported, and switch off the response of reported-only pairs in PreSolve.
// Begin contacts are counted per pair of bodies (several shapes, or two links of a chain,
// may start touching one body in the same step) and queued for delivery after the step.
class ContactRelay final : public b2ContactFilter, public b2ContactListener {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        const PhysicsBody* bodyA = bodyOf(a);
        const PhysicsBody* bodyB = bodyOf(b);
        return masksCollide(*bodyA, *bodyB) || masksReport(*bodyA, *bodyB);
    }

    void PreSolve(b2Contact* contact, const b2Manifold*) override {
        if (!masksCollide(*bodyOf(contact->GetFixtureA()), *bodyOf(contact->GetFixtureB()))) contact->SetEnabled(false);
    }

    void BeginContact(b2Contact* contact) override {
        PhysicsBody* a = bodyOf(contact->GetFixtureA());
        PhysicsBody* b = bodyOf(contact->GetFixtureB());
        if (!masksReport(*a, *b)) return;
        const auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
        reported[contact] = key;
        if (touching[key]++ == 0) pending.push_back({RefPtr<PhysicsBody>(a), RefPtr<PhysicsBody>(b)});
    }

    void EndContact(b2Contact* contact) override {
        auto it = reported.find(contact);
        if (it == reported.end()) return;
        auto count = touching.find(it->second);
        if (count != touching.end() && --count->second <= 0) touching.erase(count);
        reported.erase(it);
    }

    std::vector<PhysicsContact> pending;
    std::unordered_map<b2Contact*, std::pair<PhysicsBody*, PhysicsBody*>> reported;
    std::map<std::pair<PhysicsBody*, PhysicsBody*>, int> touching;
};

struct PhysicsWorld::Native {
    b2World world{b2Vec2(0, -980.0f / PhysicsWorld::PTM_RATIO)};
    ContactRelay relay;
};

}  // namespace kivo

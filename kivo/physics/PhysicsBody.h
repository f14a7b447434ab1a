// PhysicsBody: a rigid body of circles or one edge chain, in points and seconds.
//
// Units: positions in world points (the coordinates of the running scene, y up); velocities in
// points per second; angles and angular velocities in radians counter-clockwise (the node's
// rotation is in degrees clockwise; the world converts when it keeps them in step).
//
// Masks, as everywhere in the engine: two bodies collide when each one's category meets the
// other's collision mask; a begin contact is reported when either one's category meets the
// other's contact-test mask. A pair that is reported but does not collide passes through and
// is still reported. Defaults: category and collision all bits, contact-test none.
//
// A body may be configured before it joins a world; everything set is applied when it does.
#pragma once

#include <cstdint>
#include <vector>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"

namespace kivo {

class Node;
class PhysicsWorld;

// Everything a body is made with. Field order is the order designated initialisers must use:
// `BodyDef{.density = 1, .restitution = 0.1f, .friction = 0.25f, .categoryBitmask = 2}`.
struct BodyDef {
    // Material of the first shape. Only density ratios between bodies matter (mass is density
    // times area in square metres); restitution and friction 0..1. The defaults are the
    // engine's usual material.
    float density = 0.1f;
    float restitution = 0.5f;
    float friction = 0.5f;
    // Edge chains are always static.
    bool dynamic = true;
    bool rotationEnabled = true;
    bool gravityEnabled = true;
    // Per second; 0 keeps the speed.
    float linearDamping = 0;
    float angularDamping = 0;
    uint32_t categoryBitmask = 0xFFFFFFFF;
    uint32_t collisionBitmask = 0xFFFFFFFF;
    uint32_t contactTestBitmask = 0;
};

// A further circle on an existing body.
struct CircleShapeDef {
    float radius = 0;
    // From the body's origin (the node's anchor point), in points.
    Vec2 offset{};
    float density = 0.1f;
    float restitution = 0.5f;
    float friction = 0.5f;
};

class PhysicsBody : public Ref {
public:
    // A circle centred on the body's origin plus `offset`.
    static RefPtr<PhysicsBody> createCircle(float radius, const BodyDef& def = {}, Vec2 offset = Vec2::ZERO);
    // A static wall through `points` (relative to the body's origin, plus `offset`), with
    // `borderWidth` points of wall on each side of the line. When the last point equals the
    // first the chain is a closed loop, and it stops bodies on its inside whichever way the
    // points turn; an open chain stops bodies on both sides.
    static RefPtr<PhysicsBody> createEdgeChain(const std::vector<Vec2>& points, float borderWidth,
                                               const BodyDef& def = {}, Vec2 offset = Vec2::ZERO);

    void addCircle(const CircleShapeDef& shape);

    // ---- where it is ----
    PhysicsWorld* getWorld() const { return _world; }
    // The node the world keeps in step with this body, or null.
    Node* getNode() const { return _node.get(); }
    // Leaves the world (if in one) and lets go of its node. Safe to call from a contact
    // callback and more than once.
    void removeFromWorld();

    Vec2 getPosition() const;
    void setPosition(Vec2 worldPoints);
    float getAngle() const;
    void setAngle(float radiansCounterClockwise);

    // ---- motion ----
    void setVelocity(Vec2 pointsPerSecond);
    Vec2 getVelocity() const;
    void setAngularVelocity(float radiansPerSecond);
    float getAngularVelocity() const;
    void setLinearDamping(float damping);
    float getLinearDamping() const { return _def.linearDamping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return _def.angularDamping; }

    // ---- kind ----
    void setDynamic(bool dynamic);
    bool isDynamic() const { return _def.dynamic; }
    void setRotationEnable(bool enabled);
    bool isRotationEnabled() const { return _def.rotationEnabled; }
    void setGravityEnable(bool enabled);
    bool isGravityEnabled() const { return _def.gravityEnabled; }
    // Sets the density of every shape.
    void setDensity(float density);
    float getMass() const;

    // ---- masks ----
    void setCategoryBitmask(uint32_t bits);
    uint32_t getCategoryBitmask() const { return _def.categoryBitmask; }
    void setCollisionBitmask(uint32_t bits);
    uint32_t getCollisionBitmask() const { return _def.collisionBitmask; }
    void setContactTestBitmask(uint32_t bits);
    uint32_t getContactTestBitmask() const { return _def.contactTestBitmask; }

    // Tags and game data for contact handlers; never owned.
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }

    ~PhysicsBody() override;

private:
    friend class PhysicsWorld;
    PhysicsBody() = default;

    struct Shape {
        bool chain = false;
        float radius = 0;
        Vec2 offset{};
        std::vector<Vec2> points;  // chain vertices, loop without the repeated last point
        bool loop = false;
        float density = 0.1f;
        float restitution = 0.5f;
        float friction = 0.5f;
    };
    void applyFilter();

    BodyDef _def;
    std::vector<Shape> _shapes;
    Vec2 _position{};
    float _angle = 0;
    Vec2 _velocity{};
    float _angularVelocity = 0;
    int _tag = 0;

    PhysicsWorld* _world = nullptr;
    // The Box2D body while in a world (kept opaque so no Box2D header leaks out).
    void* _native = nullptr;
    RefPtr<Node> _node;
    // What the world last wrote into the node (or read from it): a difference means the game
    // moved the node, and the body is carried along.
    Vec2 _syncedPosition{};
    float _syncedRotation = 0;
    const Node* _syncedParent = nullptr;
    AffineTransform _syncedParentTransform{};
    bool _synced = false;
};

}  // namespace kivo

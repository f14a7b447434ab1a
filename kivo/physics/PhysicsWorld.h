// PhysicsWorld: Box2D 2.4 behind the engine's own types, in points.
//
// Scale: PTM_RATIO points make one metre. Box2D is tuned for moving bodies of 0.1 to 10 m;
// at 32 points per metre the stage's coins (30 to 60 points across) are 0.9 to 1.9 m, the
// smallest skill pellets (4 points) still 0.125 m, and the stage's gravity of 980 points/s²
// is 30.6 m/s², well inside what the solver handles at three sub-steps a frame.
//
// Stepping: with automatic stepping on (the default) the world advances by every frame's dt
// from the Director's scheduler; switch it off and call step(dt) yourself (the stage does, in
// three sub-steps). The speed factor multiplies dt in both cases; speed 0 freezes the world.
//
// Nodes: a body added with a node keeps that node's position and rotation in step after every
// step, and a node moved by the game (or by an ancestor moving) carries its body along at the
// next step. A node taken out of the tree (no parent any more) takes its body out of the world
// at the next step. The world keeps such nodes alive only until then.
//
// Contacts: begin contacts are collected during the Box2D step and delivered after it returns,
// once per pair of bodies that starts touching, so a handler may remove bodies and nodes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"
#include "kivo/physics/PhysicsBody.h"

namespace kivo {

class Node;

struct PhysicsContact {
    RefPtr<PhysicsBody> bodyA;
    RefPtr<PhysicsBody> bodyB;
};

class PhysicsWorld : public Ref {
public:
    static constexpr float PTM_RATIO = 32.0f;

    static RefPtr<PhysicsWorld> create();

    // Points per second squared. Default (0, -980).
    void setGravity(Vec2 gravity);
    Vec2 getGravity() const { return _gravity; }

    void setAutoStep(bool autoStep);
    bool isAutoStep() const { return _autoStep; }
    void setSpeed(float speed) { _speed = speed; }
    float getSpeed() const { return _speed; }
    // Box2D solver iterations per step. Defaults 8 and 3.
    void setIterations(int velocity, int position);

    // Advances by dt × speed seconds (nothing for 0 or less), then keeps the nodes in step,
    // then delivers the begin contacts.
    void step(float dt) { step(dt, 1); }
    // `subSteps` Box2D steps of dt × speed seconds each, with the nodes read before the first
    // and written after the last (the game moves nothing in between), then the begin contacts
    // of all of them. The same motion as that many step(dt) calls, at less cost per sub-step.
    void step(float dt, int subSteps);
    // Monotonic-clock seconds every world has spent in step() since the process began (keeping
    // nodes and bodies in step and Box2D's solver; not the contact handlers), for a host that
    // reports how much of a frame was physics.
    static double getSecondsSteppingTotal();

    // `node` may be null. The body's place is taken from the node (its anchor point in world
    // coordinates, its rotation) when there is one. A body already in a world moves over.
    void addBody(PhysicsBody* body, Node* node = nullptr);
    void removeBody(PhysicsBody* body);
    void removeAllBodies();
    const std::vector<RefPtr<PhysicsBody>>& getBodies() const { return _bodies; }

    using ContactCallback = std::function<void(const PhysicsContact&)>;
    void setContactBeginCallback(ContactCallback callback) { _onContactBegin = std::move(callback); }

    ~PhysicsWorld() override;

    // Internal: the pieces the .cpp files share.
    struct Native;
    Native& native() { return *_native; }

private:
    PhysicsWorld();
    void syncNodesToBodies();
    void syncBodiesToNodes();
    void createNativeBody(PhysicsBody& body);
    void destroyNativeBody(PhysicsBody& body);

    std::unique_ptr<Native> _native;
    std::vector<RefPtr<PhysicsBody>> _bodies;
    ContactCallback _onContactBegin;
    Vec2 _gravity{0, -980};
    float _speed = 1;
    bool _autoStep = false;
    int _velocityIterations = 8;
    int _positionIterations = 3;

    friend class PhysicsBody;
};

}  // namespace kivo

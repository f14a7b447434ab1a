/*
 * Runs a Box2D world and keeps scene nodes and bodies in step with it. Each step first carries
 * moved nodes over to their bodies, then advances Box2D, then writes moving bodies back to their
 * nodes, and last hands out the begin contacts that ContactRelay queued meanwhile. The
 * `_synced...` fields of a body are the shared record between the two sync passes: they hold what
 * the node looked like when both sides last agreed, and a difference means the node was moved from
 * outside. `_bodies` owns a reference to each body, and a body in it has `_world` and `_native`
 * set.
 */
#include "kivo/physics/PhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"
#include "kivo/physics/PhysicsNative.h"
#include "kivo/scene/Node.h"

namespace kivo {

namespace {

// About 57.3. Nodes turn clockwise in degrees and bodies counter-clockwise in radians, so
// conversions also flip the sign: under an unrotated parent, a node rotation of 90 is a body angle
// of -1.571, and (0 + 1.571) * 57.3 gives 90 again.
constexpr float kDegreesPerRadian = 180.0f / std::numbers::pi_v<float>;

// A node without a parent has its position taken as world coordinates, hence the identity.
AffineTransform parentToWorld(const Node* node) {
    const Node* parent = node->getParent();
    return parent ? parent->getNodeToWorldTransform() : AffineTransform::IDENTITY;
}

// The angle of a transform's x axis, radians counter-clockwise.
float angleOf(const AffineTransform& t) { return std::atan2(t.b, t.a); }

}  // namespace

RefPtr<PhysicsWorld> PhysicsWorld::create() {
    RefPtr<PhysicsWorld> world(new PhysicsWorld());
    world->setAutoStep(true);
    return world;
}

// One relay serves as both filter and listener. Box2D stores only the pointers, and the relay sits
// beside the world in Native.
PhysicsWorld::PhysicsWorld() : _native(std::make_unique<Native>()) {
    _native->world.SetContactFilter(&_native->relay);
    _native->world.SetContactListener(&_native->relay);
}

// The scheduled callback holds a bare `this`, so it has to go first. Removing the bodies then
// clears their `_world` pointers, since a body may be referenced elsewhere and outlive this world;
// `_native` still exists here, so the relay can take the EndContact calls.
PhysicsWorld::~PhysicsWorld() {
    setAutoStep(false);
    removeAllBodies();
}

void PhysicsWorld::setGravity(Vec2 gravity) {
    _gravity = gravity;
    _native->world.SetGravity(toMetres(gravity));
}

// The early return keeps the world from being scheduled twice. Key and `this` together identify
// the entry, so several worlds can share the key.
void PhysicsWorld::setAutoStep(bool autoStep) {
    if (autoStep == _autoStep) return;
    _autoStep = autoStep;
    static const std::string kKey = "kivo.physics.step";
    if (autoStep) {
        Director::getInstance()->getScheduler()->schedule([this](float dt) { step(dt); }, this, 0, false, kKey);
    } else if (Director* director = Director::peekInstance()) {
        // Reached from the destructor too, when the director may already be gone; then there is
        // nothing to unschedule.
        director->getScheduler()->unschedule(kKey, this);
    }
}

void PhysicsWorld::setIterations(int velocity, int position) {
    _velocityIterations = std::max(1, velocity);
    _positionIterations = std::max(1, position);
}

// A body that is already in a world, this one included, is removed first, with `keep` holding it
// in case that world had the last reference. Its velocity survives the move because
// destroyNativeBody saves it. `_node` is set after the removal, which clears it, and the place is
// computed before createNativeBody, which reads it. Without a node the stored position and angle
// are used.
void PhysicsWorld::addBody(PhysicsBody* body, Node* node) {
    if (!body) return;
    RefPtr<PhysicsBody> keep(body);
    if (body->_world) body->_world->removeBody(body);
    body->_node = node;
    body->_synced = false;
    if (node) {
        body->_position = node->convertToWorldSpace(node->getAnchorPointInPoints());
        body->_angle = angleOf(parentToWorld(node)) - node->getRotation() / kDegreesPerRadian;
    }
    _bodies.push_back(keep);
    body->_world = this;
    createNativeBody(*body);
    if (node) {
        // Records the node as it is now, so the next step does not take it for moved and reset the
        // body.
        body->_syncedPosition = node->getPosition();
        body->_syncedRotation = node->getRotation();
        body->_syncedParent = node->getParent();
        body->_syncedParentTransform = parentToWorld(node);
        body->_synced = true;
    }
}

// A body of another world, or of none, is left alone, so repeated calls do nothing. `keep` holds
// the body through the erase, which may drop the last other reference.
void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->_world != this) return;
    RefPtr<PhysicsBody> keep(body);
    destroyNativeBody(*body);
    body->_world = nullptr;
    body->_node = nullptr;
    body->_synced = false;
    _bodies.erase(std::remove(_bodies.begin(), _bodies.end(), keep), _bodies.end());
}

void PhysicsWorld::removeAllBodies() {
    while (!_bodies.empty()) removeBody(_bodies.back());
}

// Builds the Box2D body from the stored settings. Expects `_position` and `_angle` to be current
// and no native body to exist, as the old pointer would be overwritten.
void PhysicsWorld::createNativeBody(PhysicsBody& body) {
    b2BodyDef def;
    def.type = body._def.dynamic ? b2_dynamicBody : b2_staticBody;
    def.position = toMetres(body._position);
    def.angle = body._angle;
    def.linearVelocity = toMetres(body._velocity);
    def.angularVelocity = body._def.rotationEnabled ? body._angularVelocity : 0.0f;
    def.linearDamping = body._def.linearDamping;
    def.angularDamping = body._def.angularDamping;
    def.fixedRotation = !body._def.rotationEnabled;
    def.gravityScale = body._def.gravityEnabled ? 1.0f : 0.0f;
    // Lets bodyOf() find the PhysicsBody from a fixture. It owns nothing: removeBody destroys the
    // native body before the world lets go of its reference.
    def.userData.pointer = reinterpret_cast<uintptr_t>(&body);
    // Box2D copies a chain without its radius when it makes the fixture, so the wall's
    // thickness is set on the fixture afterwards; the body joins the broad phase only then,
    // with bounds that include it.
    def.enabled = false;
    b2Body* native = _native->world.CreateBody(&def);
    body._native = native;

    for (const PhysicsBody::Shape& shape : body._shapes) {
        b2FixtureDef fixture;
        fixture.density = shape.density;
        fixture.restitution = shape.restitution;
        fixture.friction = shape.friction;
        if (!shape.chain) {
            b2CircleShape circle;
            circle.m_radius = shape.radius / PTM_RATIO;
            circle.m_p = toMetres(shape.offset);
            fixture.shape = &circle;
            native->CreateFixture(&fixture);
            continue;
        }
        std::vector<b2Vec2> vertices;
        vertices.reserve(shape.points.size());
        for (Vec2 p : shape.points) vertices.push_back(toMetres(p + shape.offset));
        // The wall is never thinner than Box2D's own polygon skin. With default settings that is
        // 0.01 m, so a border of 0 becomes 0.32 points, while a border of 8 points gives 0.25 m.
        const float skin = std::max(shape.radius / PTM_RATIO, b2_polygonRadius);
        if (shape.loop) {
            // Box2D's chains collide only from the right of each link: the inside of a
            // clockwise loop.
            b2ChainShape chain;
            chain.CreateLoop(vertices.data(), static_cast<int32>(vertices.size()));
            fixture.shape = &chain;
            // Sets the radius on the fixture's own copy of the shape, as the local chain is not
            // the one that collides.
            native->CreateFixture(&fixture)->GetShape()->m_radius = skin;
        } else {
            // An open chain of n vertices becomes n - 1 separate two-sided edges, because a chain
            // shape would stop bodies from one side only. An edge keeps its radius when cloned, so
            // it can be set beforehand.
            for (size_t i = 0; i + 1 < vertices.size(); ++i) {
                b2EdgeShape edge;
                edge.SetTwoSided(vertices[i], vertices[i + 1]);
                edge.m_radius = skin;
                fixture.shape = &edge;
                native->CreateFixture(&fixture);
            }
        }
    }
    if (body._def.dynamic) native->ResetMassData();
    native->SetEnabled(true);
}

void PhysicsWorld::destroyNativeBody(PhysicsBody& body) {
    auto* native = static_cast<b2Body*>(body._native);
    if (!native) return;
    // Saves place and motion while the native body still exists, so that getters go on answering
    // and a later addBody resumes from here.
    body._position = toPoints(native->GetPosition());
    body._angle = native->GetAngle();
    body._velocity = toPoints(native->GetLinearVelocity());
    body._angularVelocity = native->GetAngularVelocity();
    // Box2D ends the body's contacts here (EndContact), which keeps the pair counts right.
    _native->world.DestroyBody(native);
    body._native = nullptr;
}

// Carries nodes moved since the last step over to their bodies. The parent's world transform is
// kept between iterations, so neighbouring bodies under one parent compute it once.
void PhysicsWorld::syncNodesToBodies() {
    const Node* cachedParent = nullptr;
    AffineTransform cachedTransform;
    // The index advances inside the loop: removeBody erases entry i and the next body slides into
    // its place, so that path must not advance.
    for (size_t i = 0; i < _bodies.size();) {
        PhysicsBody& body = *_bodies[i];
        Node* node = body._node.get();
        if (!node) {
            ++i;
            continue;
        }
        const Node* parent = node->getParent();
        // Only a node that had a parent when last synced counts as having left. One that was added
        // without a parent keeps its body.
        if (body._syncedParent && !parent) {
            // The node left the tree: its body leaves the world with it.
            removeBody(&body);
            cachedParent = nullptr;  // the release may have freed what the cache points at
            continue;
        }
        AffineTransform parentTransform = AffineTransform::IDENTITY;
        if (parent) {
            if (parent != cachedParent) {
                cachedParent = parent;
                cachedTransform = parent->getNodeToWorldTransform();
            }
            parentTransform = cachedTransform;
        }
        // Comparing the parent transform catches moves of any ancestor, which leave the node's own
        // position and rotation unchanged.
        if (!body._synced || parent != body._syncedParent || !(parentTransform == body._syncedParentTransform) ||
            !(node->getPosition() == body._syncedPosition) || node->getRotation() != body._syncedRotation) {
            const Vec2 anchor =
                parentTransform.apply(node->getNodeToParentTransform().apply(node->getAnchorPointInPoints()));
            const float angle = angleOf(parentTransform) - node->getRotation() / kDegreesPerRadian;
            auto* native = static_cast<b2Body*>(body._native);
            // Moves the body without touching its velocity, so it carries on from the new place.
            native->SetTransform(toMetres(anchor), angle);
            native->SetAwake(true);
            body._syncedPosition = node->getPosition();
            body._syncedRotation = node->getRotation();
            body._syncedParent = parent;
            body._syncedParentTransform = parentTransform;
            body._synced = true;
        }
        ++i;
    }
}

// Writes the simulated place back into the nodes. Static and sleeping bodies are skipped because
// the solver does not move them.
void PhysicsWorld::syncBodiesToNodes() {
    const Node* cachedParent = nullptr;
    AffineTransform toWorld, toParent;
    float parentAngle = 0;
    for (const RefPtr<PhysicsBody>& ref : _bodies) {
        PhysicsBody& body = *ref;
        Node* node = body._node.get();
        auto* native = static_cast<b2Body*>(body._native);
        if (!node || !native || native->GetType() == b2_staticBody || !native->IsAwake()) continue;
        const Node* parent = node->getParent();
        if (!parent) {
            toWorld = toParent = AffineTransform::IDENTITY;
            parentAngle = 0;
            // `toWorld` now holds the identity, so the cached parent must be forgotten, or the
            // next body under that parent would use the wrong transform.
            cachedParent = nullptr;
        } else if (parent != cachedParent) {
            cachedParent = parent;
            toWorld = parent->getNodeToWorldTransform();
            toParent = toWorld.invert();
            parentAngle = angleOf(toWorld);
        }
        const Vec2 target = toParent.apply(toPoints(native->GetPosition()));
        if (node->isIgnoreAnchorPointForPosition()) {
            // Here the node's position is not its anchor point, so it is shifted by the distance
            // the anchor has to travel. With the anchor at (90,50), a target of (100,50) and a
            // position of (60,20), the node goes to (70,20).
            const Vec2 anchorNow = node->getNodeToParentTransform().apply(node->getAnchorPointInPoints());
            node->setPosition(node->getPosition() + (target - anchorNow));
        } else {
            node->setPosition(target);
        }
        // A body that cannot turn leaves the node's rotation exactly as the game set it.
        if (!native->IsFixedRotation()) node->setRotation((parentAngle - native->GetAngle()) * kDegreesPerRadian);
        // Read back from the node instead of reusing `target`, so the next comparison is against
        // exactly what the node reports.
        body._syncedPosition = node->getPosition();
        body._syncedRotation = node->getRotation();
        body._syncedParent = parent;
        body._syncedParentTransform = toWorld;
        body._synced = true;
    }
}

namespace {
// Shared by all worlds and added to in step().
double secondsStepping = 0;

// The cost of stepping is measured on the machine's own clock, never on kivo's Clock: that one
// is the game's, which a test or a replay may hold still or feed from a journal.
double stepClockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

double PhysicsWorld::getSecondsSteppingTotal() { return secondsStepping; }

void PhysicsWorld::step(float dt, int subSteps) {
    // Each sub-step advances by the full h; dt is not divided. With dt 1/60, speed 2 and three
    // sub-steps, h is 1/30 and the world moves on by 0.1 s. A zero, negative or NaN h ends the
    // call before any syncing or delivery.
    const float h = dt * _speed;
    if (!(h > 0) || subSteps < 1) return;
    // A handler may release the last outside reference to this world while the call is still
    // running.
    RefPtr<PhysicsWorld> keepAlive(this);
    const double started = stepClockSeconds();
    syncNodesToBodies();
    for (int i = 0; i < subSteps; ++i) _native->world.Step(h, _velocityIterations, _positionIterations);
    syncBodiesToNodes();
    secondsStepping += stepClockSeconds() - started;

    std::vector<PhysicsContact> contacts;
    // Empties the queue before any handler runs, so a contact is handed out once even if a handler
    // calls step() again. This also happens without a callback: those contacts are dropped, not
    // saved for a callback set later.
    contacts.swap(_native->relay.pending);
    if (!_onContactBegin) return;
    // Handlers may remove bodies and nodes; a body removed by an earlier handler of this batch
    // is still handed over (it is kept alive by the contact), so handlers check getWorld().
    ContactCallback callback = _onContactBegin;
    // Calls go through the local copy, so a handler may replace the world's callback; the rest of
    // this batch still goes to the old one.
    for (const PhysicsContact& contact : contacts) callback(contact);
}

}  // namespace kivo

/*
 * Keeps a rigid body's settings in plain fields and mirrors them into a Box2D body while one
 * exists. Setters store the value and then pass it on if `_native` is set; getters for place,
 * motion and mass ask Box2D when they can and otherwise use the stored values. PhysicsWorld builds
 * the native body from `_def`, `_shapes` and the stored motion, and copies the motion back before
 * destroying it, so a body can carry its state from one world to the next. Lengths and linear
 * velocities are converted through PTM_RATIO in both directions; angles pass unchanged.
 */
#include "kivo/physics/PhysicsBody.h"

#include <cmath>

#include "kivo/physics/PhysicsNative.h"
#include "kivo/scene/Node.h"

namespace kivo {

namespace {

b2Body* nativeOf(void* handle) { return static_cast<b2Body*>(handle); }

// Twice the signed area; positive when the points turn counter-clockwise.
float signedArea2(const std::vector<Vec2>& points) {
    // For the square (0,0), (10,0), (10,10), (0,10) the cross products are 0, 100, 100 and 0: the
    // sum 200 is twice the area. The modulo joins the last point back to the first.
    float sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % points.size()];
        sum += a.cross(b);
    }
    return sum;
}

}  // namespace

RefPtr<PhysicsBody> PhysicsBody::createCircle(float radius, const BodyDef& def, Vec2 offset) {
    RefPtr<PhysicsBody> body(new PhysicsBody());
    body->_def = def;
    body->addCircle({.radius = radius,
                     .offset = offset,
                     .density = def.density,
                     .restitution = def.restitution,
                     .friction = def.friction});
    return body;
}

RefPtr<PhysicsBody> PhysicsBody::createEdgeChain(const std::vector<Vec2>& points, float borderWidth, const BodyDef& def,
                                                 Vec2 offset) {
    RefPtr<PhysicsBody> body(new PhysicsBody());
    body->_def = def;
    // Overrides the caller's def, so that isDynamic() and the native body type agree that a wall
    // is static.
    body->_def.dynamic = false;
    Shape shape;
    shape.chain = true;
    shape.radius = std::max(0.0f, borderWidth);
    shape.offset = offset;
    shape.density = def.density;
    shape.restitution = def.restitution;
    shape.friction = def.friction;
    // Drop repeated neighbours: Box2D rejects links shorter than its linear slop.
    const float minLink = b2_linearSlop * PhysicsWorld::PTM_RATIO;
    // The distance is measured from the last point kept, not the last one seen, so a run of tiny
    // moves adds up until it makes a link. With Box2D's default slop of 0.005 m the limit is 0.16
    // points.
    for (Vec2 p : points) {
        if (shape.points.empty() || shape.points.back().distance(p) > minLink) shape.points.push_back(p);
    }
    // Four points are the least that can close: three corners and the repeated first, as in A, B,
    // C, A. The repeat is dropped because CreateLoop adds the closing link itself. A, B, A stays
    // an open chain of two links.
    if (shape.points.size() >= 4 && shape.points.front().distance(shape.points.back()) <= minLink) {
        shape.points.pop_back();
        shape.loop = true;
        // Inside on the right of every link (see PhysicsWorld::createNativeBody).
        if (signedArea2(shape.points) > 0) std::reverse(shape.points.begin(), shape.points.end());
    }
    // With fewer than two points left there is no link to build, and the body is returned without
    // a shape.
    if (shape.points.size() >= 2) body->_shapes.push_back(std::move(shape));
    return body;
}

PhysicsBody::~PhysicsBody() = default;

// Works both in and out of a world: the circle is recorded in `_shapes`, from which a later world
// rebuilds the body, and is also given to the live Box2D body if there is one. A radius that is
// zero, negative or NaN fails the test and adds nothing.
void PhysicsBody::addCircle(const CircleShapeDef& def) {
    if (!(def.radius > 0)) return;
    Shape shape;
    shape.radius = def.radius;
    shape.offset = def.offset;
    shape.density = def.density;
    shape.restitution = def.restitution;
    shape.friction = def.friction;
    _shapes.push_back(shape);
    if (b2Body* native = nativeOf(_native)) {
        // CreateFixture clones the shape, so a local is enough. It also updates the body's mass
        // when the density is above zero.
        b2CircleShape circle;
        circle.m_radius = def.radius / PhysicsWorld::PTM_RATIO;
        circle.m_p = toMetres(def.offset);
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = def.density;
        fixture.restitution = def.restitution;
        fixture.friction = def.friction;
        native->CreateFixture(&fixture);
    }
}

void PhysicsBody::removeFromWorld() {
    if (_world) {
        _world->removeBody(this);
    } else {
        _node = nullptr;
    }
}

Vec2 PhysicsBody::getPosition() const {
    if (b2Body* native = nativeOf(_native)) return toPoints(native->GetPosition());
    return _position;
}

void PhysicsBody::setPosition(Vec2 worldPoints) {
    _position = worldPoints;
    // Box2D leaves a sleeping body asleep when it is moved, and its contacts would not notice.
    if (b2Body* native = nativeOf(_native)) {
        native->SetTransform(toMetres(worldPoints), native->GetAngle());
        native->SetAwake(true);
    }
}

float PhysicsBody::getAngle() const {
    if (b2Body* native = nativeOf(_native)) return native->GetAngle();
    return _angle;
}

// Turns the body about its origin. SetTransform sets place and angle together, so the current
// place is handed back unchanged.
void PhysicsBody::setAngle(float radians) {
    _angle = radians;
    if (b2Body* native = nativeOf(_native)) {
        native->SetTransform(native->GetPosition(), radians);
        native->SetAwake(true);
    }
}

// Box2D ignores a velocity given to a static body; a non-zero one wakes a sleeping body.
void PhysicsBody::setVelocity(Vec2 velocity) {
    _velocity = velocity;
    if (b2Body* native = nativeOf(_native)) native->SetLinearVelocity(toMetres(velocity));
}

Vec2 PhysicsBody::getVelocity() const {
    if (b2Body* native = nativeOf(_native)) return toPoints(native->GetLinearVelocity());
    return _velocity;
}

void PhysicsBody::setAngularVelocity(float radiansPerSecond) {
    // Stored even while rotation is off, so that setRotationEnable(true) can apply it later.
    _angularVelocity = radiansPerSecond;
    // A body that cannot turn ignores spin (Box2D would still integrate it).
    if (!_def.rotationEnabled) return;
    if (b2Body* native = nativeOf(_native)) native->SetAngularVelocity(radiansPerSecond);
}

float PhysicsBody::getAngularVelocity() const {
    if (b2Body* native = nativeOf(_native)) return native->GetAngularVelocity();
    return _angularVelocity;
}

void PhysicsBody::setLinearDamping(float damping) {
    _def.linearDamping = damping;
    if (b2Body* native = nativeOf(_native)) native->SetLinearDamping(damping);
}

void PhysicsBody::setAngularDamping(float damping) {
    _def.angularDamping = damping;
    if (b2Body* native = nativeOf(_native)) native->SetAngularDamping(damping);
}

// On a live body SetType also recomputes the mass and drops the current contacts, and turning
// static zeroes both velocities.
void PhysicsBody::setDynamic(bool dynamic) {
    const bool hasChain = std::any_of(_shapes.begin(), _shapes.end(), [](const Shape& s) { return s.chain; });
    if (hasChain) return;  // walls stay static
    _def.dynamic = dynamic;
    if (b2Body* native = nativeOf(_native)) native->SetType(dynamic ? b2_dynamicBody : b2_staticBody);
}

void PhysicsBody::setRotationEnable(bool enabled) {
    _def.rotationEnabled = enabled;
    if (b2Body* native = nativeOf(_native)) {
        // A change of this setting makes Box2D zero the spin, which is why the stored one is
        // applied again after rotation is turned on.
        native->SetFixedRotation(!enabled);
        if (enabled) native->SetAngularVelocity(_angularVelocity);
    }
}

void PhysicsBody::setGravityEnable(bool enabled) {
    _def.gravityEnabled = enabled;
    if (b2Body* native = nativeOf(_native)) {
        // Changing the gravity scale does not wake a sleeping body, so without the wake-up below
        // it would stay where it rests.
        native->SetGravityScale(enabled ? 1.0f : 0.0f);
        native->SetAwake(true);
    }
}

void PhysicsBody::setDensity(float density) {
    _def.density = density;
    for (Shape& shape : _shapes) shape.density = density;
    if (b2Body* native = nativeOf(_native)) {
        // A fixture's new density does not reach the body's mass until ResetMassData.
        for (b2Fixture* f = native->GetFixtureList(); f; f = f->GetNext()) f->SetDensity(density);
        native->ResetMassData();
    }
}

// Outside a world this follows Box2D's own sum: density times area in square metres, nothing for
// chains, 0 for a static body. A circle of radius 32 points is 1 m, so at density 0.1 it weighs
// about 0.314.
float PhysicsBody::getMass() const {
    if (b2Body* native = nativeOf(_native)) return native->GetMass();
    float mass = 0;
    if (!_def.dynamic) return 0;
    for (const Shape& shape : _shapes) {
        const float r = shape.radius / PhysicsWorld::PTM_RATIO;
        if (!shape.chain) mass += shape.density * b2_pi * r * r;
    }
    return mass;
}

// The masks are not copied into Box2D's filter data: ContactRelay reads them from the body on each
// query. Refilter also touches the broad phase, so pairs that were refused before can now get a
// contact.
void PhysicsBody::applyFilter() {
    // Re-asks the contact filter for every existing contact of this body at the next step.
    if (b2Body* native = nativeOf(_native)) {
        for (b2Fixture* f = native->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
        native->SetAwake(true);
    }
}

void PhysicsBody::setCategoryBitmask(uint32_t bits) {
    _def.categoryBitmask = bits;
    applyFilter();
}

void PhysicsBody::setCollisionBitmask(uint32_t bits) {
    _def.collisionBitmask = bits;
    applyFilter();
}

void PhysicsBody::setContactTestBitmask(uint32_t bits) {
    _def.contactTestBitmask = bits;
    applyFilter();
}

}  // namespace kivo

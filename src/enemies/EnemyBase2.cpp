/*
 * Walks an enemy along a chain of edges without a state machine. It keeps a current edge and a
 * waypoint. Each tick it moves the body toward the waypoint at speed_, steps onto the next edge or
 * turns round at corners it rejects, turns the body toward the edge normal, and pushes it to
 * height_ off the surface. handleCollisionWith picks up the first metal edge it touches and turns
 * on contacts from the walking side. calculateNewWaypoint must follow any change of edge or
 * direction, as moveToNextEdge and turn do.
 */
#include "enemies/EnemyBase2.h"

#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

namespace {

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

RefPtr<EnemyBase2> EnemyBase2::initWithCollisionType(uint64_t type, float height, cpVect at) {
    auto e = makeRef<EnemyBase2>(type);
    e->height_ = height;
    const double r = height;
    // Mass 1 with moment height squared over 2, the moment of a unit-mass disc of that radius.
    cpBody* body = PhysicsBody::newBody(1, r * r / 2);
    cpBodySetPosition(body, at);
    e->setBody(body);
    setBodyOwner(body, e.get());
    cpShape* shape = GameRunner::circleShapeLogging("EnemyBase2", body, height, cpvzero);
    cpShapeSetCollisionType(shape, static_cast<cpCollisionType>(type));
    setShapeOwner(shape, e.get());
    e->addShape(shape);
    e->shape_ = shape;
    e->postInit();
    return e;
}

Edge* EnemyBase2::nextEdgeInDirection() {
    if (!currentEdge_) return nullptr;
    // Clockwise follows nextEdge; the other way follows previousEdge.
    return goingClockwise_ ? currentEdge_->nextEdge() : currentEdge_->previousEdge();
}

cpVect EnemyBase2::calculateIntersecrtionOfEdges(Edge* p, Edge* q) {
    const cpVect a = cpvadd(p->startPoint(), cpvmult(p->normal(), height_));
    const cpVect b = cpvadd(q->startPoint(), cpvmult(q->normal(), height_));
    const cpVect pd = p->dir(), qd = q->dir();
    const double c = cpvcross(pd, qd);
    // Line a + s*pd meets line b + t*qd where s = cross(b - a, qd) / cross(pd, qd). Example with
    // unit directions: p along x from (0,0) with normal (0,1), q up from (10,0) with normal
    // (-1,0), height 2. Then a = (0,2), b = (8,0), s = 8, and the corner is (8,2).
    if (c != 0) return cpvadd(a, cpvmult(pd, cpvcross(cpvsub(b, a), qd) / c));
    // Parallel lines: the shared end point, moved out.
    Edge* corner = (q == p->nextEdge()) ? p : q;
    return cpvadd(corner->endPoint(), cpvmult(corner->normal(), height_));
}

cpVect EnemyBase2::direction() {
    if (!currentEdge_) return cpvzero;
    const cpVect d = currentEdge_->dir();
    return goingClockwise_ ? d : cpvneg(d);
}

void EnemyBase2::rotate(float amount) {
    cpBody* b = body();
    if (!b || !currentEdge_) return;
    const double theta = cpBodyGetAngle(b);
    // up is the body's local y axis in world space; needed is the angle still left between it and
    // the edge normal.
    const cpVect up = cpv(-std::sin(theta), std::cos(theta));
    const cpVect n = currentEdge_->normal();
    const double needed = std::acos(std::clamp(cpvdot(up, n), -1.0, 1.0));
    double step = static_cast<double>(rotationSpeed_) * amount;
    // The turn goes toward the normal's side. A step at least as large as what is left snaps
    // exactly to the normal instead of overshooting it.
    if (cpvcross(up, n) < 0) step = -step;
    PhysicsBody::setAngle(b, std::fabs(step) >= needed ? std::atan2(n.y, n.x) - M_PI / 2 : theta + step);
}

void EnemyBase2::pushoutFromSurface() {
    cpBody* b = body();
    if (!b || !currentEdge_) return;
    const cpVect n = currentEdge_->normal();
    const double nn = cpvdot(n, n);
    if (!(nn > 0)) return;
    const cpVect p = cpBodyGetPosition(b);
    // h is the body's height above the edge line, measured in units of the normal. The body is
    // moved onto the line and then out by height_. With normal (0,1), the edge at y = 0, the body
    // at y = 5 and height_ 3, the body ends at y = 3.
    const double h = cpvdot(cpvsub(p, currentEdge_->startPoint()), n) / nn;
    PhysicsBody::setPosition(b, cpvadd(cpvsub(p, cpvmult(n, h)), cpvmult(n, height_)));
}

bool EnemyBase2::allowedNormalForNewSurface(cpVect n) {
    if (!currentEdge_) return true;
    // Capping at 1 keeps acos defined when rounding pushes the dot product slightly above 1.
    const double c = std::min(cpvdot(n, currentEdge_->normal()), 1.0);
    return std::acos(c) < maxAngleBetweenSurfaces_;
}

void EnemyBase2::calculateNewWaypoint() {
    Edge* edge = currentEdge_.get();
    if (!edge) return;
    Edge* next = nextEdgeInDirection();
    cpVect w;
    if (next && allowedAngleBetweenEdges(edge, next)) {
        w = calculateIntersecrtionOfEdges(edge, next);
    } else {
        // Stops `height` before the end, out by `height`.
        const cpVect end = goingClockwise_ ? edge->endPoint() : edge->startPoint();
        const cpVect dir = direction();
        const cpVect unit = cpvlengthsq(dir) > 0 ? cpvnormalize(dir) : cpvzero;
        w = cpvsub(cpvadd(end, cpvmult(edge->normal(), height_)), cpvmult(unit, height_));
    }
    // A degenerate corner with a non-finite intersection falls back to the edge's end, moved out
    // by height_.
    if (!finite(w)) {
        const cpVect end = goingClockwise_ ? edge->endPoint() : edge->startPoint();
        w = cpvadd(end, cpvmult(edge->normal(), height_));
    }
    currentWaypoint_ = w;
}

void EnemyBase2::moveToNextEdge() {
    Edge* next = nextEdgeInDirection();
    // A rejected corner reverses the direction instead; the waypoint is then recomputed for
    // whichever edge is now held.
    if (next && allowedAngleBetweenEdges(currentEdge_.get(), next))
        currentEdge_ = next;
    else
        turn();
    calculateNewWaypoint();
}

void EnemyBase2::updatePositionOnSurfaceWithTimeStep(float dt) {
    cpBody* b = body();
    // A speed of zero, below zero or NaN leaves the body where it is.
    if (!b || !(speed_ > 0)) return;
    float t = dt;
    int edgeChanges = 0;
    // The step's time is spent across waypoints. With speed 10, dt 0.5 and a waypoint 3 away, 0.3
    // is used reaching it, the edge changes, and the remaining 0.2 moves 2 toward the next
    // waypoint.
    while (currentEdge_ && t > 0) {
        const cpVect p = cpBodyGetPosition(b);
        const cpVect d = cpvsub(currentWaypoint_, p);
        // A body already on its waypoint spends no time and goes straight to the next edge.
        if (d.x != 0 || d.y != 0) {
            const double len = cpvlength(d);
            const float timeToWaypoint = static_cast<float>(len / speed_);
            if (!(t > timeToWaypoint)) {
                PhysicsBody::setPosition(b, cpvadd(p, cpvmult(d, speed_ * t / len)));
                return;
            }
            PhysicsBody::setPosition(b, currentWaypoint_);
            t -= timeToWaypoint;
        }
        // The cap stops coinciding waypoints from looping forever. stalled_ limits the warning to
        // one per enemy.
        if (++edgeChanges > kMaxEdgeChangesPerTick) {
            if (!stalled_)
                zlog::warn("EnemyBase2: the outline's waypoints coincide at ({}, {}); it stands still", p.x, p.y);
            stalled_ = true;
            return;
        }
        moveToNextEdge();
    }
}

bool EnemyBase2::clocwiseDirection(cpVect v) {
    if (!currentEdge_) return true;
    const cpVect n = currentEdge_->normal();
    // The sign of cross(v, normal) decides the side, computed in float. With normal (0,1), v =
    // (1,0) gives 1 (clockwise) and v = (-1,0) gives -1.
    const float cross = static_cast<float>(v.x) * static_cast<float>(n.y) - static_cast<float>(v.y) * static_cast<float>(n.x);
    return cross >= 0;
}

void EnemyBase2::onCollideWith(cpCollisionType, cpVect point) {
    // pos() minus point runs from the contact to the enemy. When that side disagrees with the
    // walking direction, the enemy turns.
    if (clocwiseDirection(cpvsub(pos(), point)) != goingClockwise_) turn();
}

void EnemyBase2::turn() {
    goingClockwise_ = !goingClockwise_;
    calculateNewWaypoint();
}

void EnemyBase2::tick(float dt, GameRunner*, bool) {
    if (currentEdge_) {
        waitTimer_ -= dt;
        // Movement waits until waitTimer_ drops below zero; rotation still runs while waiting.
        if (waitTimer_ < 0) updatePositionOnSurfaceWithTimeStep(dt);
        rotate(rotationSpeed_);
    }
    pushoutFromSurface();
}

bool EnemyBase2::handleCollisionWith(cpShape* other, cpVect point, cpVect n, float depth) {
    if (!other) return false;
    const cpCollisionType type = cpShapeGetCollisionType(other);
    if (walkOn(type)) {
        // On metal with an edge held, a contact with a different construct, or a normal outside
        // the allowed angle, counts as a side hit. With no edge held, the touched construct is
        // searched for an edge facing the contact.
        auto* owner = dynamic_cast<PhysConstruct*>(shapeOwner(other));
        const double l = cpvlength(n);
        // unit is the normal reversed and normalized, or zero for a zero normal.
        const cpVect unit = l > 0 ? cpvmult(n, -1.0 / l) : cpvzero;
        if (currentEdge_) {
            if (owner != currentEdge_->construct() || !allowedNormalForNewSurface(unit)) onCollideWith(type, point);
        } else if (owner) {
            if (Edge* e = owner->findEdgeWithNormal(cpvneg(n), point, height_)) {
                currentEdge_ = e;
                calculateNewWaypoint();
            }
        }
    } else {
        onCollideWith(type, point);
    }
    // Metal or not, the body is pushed out along the normal by the depth whenever both are finite.
    if (cpBody* b = body(); b && finite(n) && std::isfinite(depth))
        PhysicsBody::setPosition(b, cpvadd(cpBodyGetPosition(b), cpvmult(n, depth)));
    return false;
}

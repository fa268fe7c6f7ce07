/*
 * Holds the behaviours a state-machine enemy runs. Each is a small object that moves the behaver's
 * body and reports outcomes through signal. WalkOnSurface follows an edge chain much like
 * EnemyBase2, but signals surface loss instead of turning. The two drop behaviours watch a free
 * body come to rest, the second also ending on a timer. Wait pins the body for a time, Jump sets
 * one velocity and ends, TurnOnCollision times a turn away from touching enemies, and FollowPath
 * places the body along the enemy's MovePath. Most ticks run the base tick first; FollowPath first
 * checks that the enemy's action is not stopped.
 */
#include "enemies/EnemyBehaviours.h"

#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "enemies/Enemy.h"
#include "enemies/StateMachineEnemy.h"
#include "physics/ChipmunkHelper.h"
#include "physics/CollisionHandler.h"
#include "physics/MovePath.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

namespace {

// Radius and the preferred normal of the nearest-edge query after a metal contact.
constexpr float kEdgeQueryRadius = 20;

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

float crossF(cpVect a, cpVect b) {
    return static_cast<float>(a.x) * static_cast<float>(b.y) - static_cast<float>(a.y) * static_cast<float>(b.x);
}

float dotF(cpVect a, cpVect b) {
    return static_cast<float>(a.x) * static_cast<float>(b.x) + static_cast<float>(a.y) * static_cast<float>(b.y);
}

}  // namespace

// ---------------------------------------------------------------- WalkOnSurface

RefPtr<WalkOnSurface> WalkOnSurface::initWithOptimalSurfaceNormal(cpVect optimalNormal, float maxTilt, Edge* edge,
                                                                  float speed, float rotationSpeed, bool goingClockWise,
                                                                  float distanceFromSurface) {
    auto w = makeRef<WalkOnSurface>();
    w->optimalNormal_ = optimalNormal;
    w->maxTilt_ = maxTilt;
    w->currentEdge_ = edge;
    w->walkSpeed_ = speed;
    w->rotationSpeed_ = rotationSpeed;
    w->goingClockwise_ = goingClockWise;
    w->distanceFromSurface_ = distanceFromSurface;
    // The waypoint depends on every field set above, so it is computed last.
    w->calculateNewWaypoint();
    return w;
}

void WalkOnSurface::tick(float dt) {
    StateMachineBehaviourBase::tick(dt);
    // Each step rechecks the edge because the step before may drop it: moveToNextEdge clears the
    // edge when the surface is lost.
    if (currentEdge_) updatePositionOnSurfaceWithTimeStep(dt);
    if (currentEdge_) rotate(rotationSpeed_);
    if (currentEdge_) pushoutFromSurface();
}

void WalkOnSurface::updatePositionOnSurfaceWithTimeStep(float dt) {
    cpBody* body = behaverBody();
    if (!body) return;
    float t = dt;
    int edgeChanges = 0;
    // Unlike EnemyBase2, this loop does not stop when t reaches zero. It leaves only by placing
    // the body short of a waypoint, by stalling, or by losing the edge.
    while (currentEdge_) {
        const cpVect p = cpBodyGetPosition(body);
        const cpVect d = cpvsub(currentWaypoint_, p);
        if (d.x != 0 || d.y != 0) {
            const double len = cpvlength(d);
            // A walkSpeed_ of zero makes this time infinite, so the next branch moves the body by
            // zero.
            const float timeToWaypoint = static_cast<float>(len / walkSpeed_);
            if (!(t > timeToWaypoint)) {
                PhysicsBody::setPosition(body, cpvadd(p, cpvmult(d, walkSpeed_ * t / len)));
                return;
            }
            PhysicsBody::setPosition(body, currentWaypoint_);
            t -= timeToWaypoint;
        }
        // After kMaxEdgeChangesPerTick edge changes in one step the walker gives up, and stalled_
        // limits the warning to one per walker.
        if (++edgeChanges > kMaxEdgeChangesPerTick) {
            // Every waypoint of the loop lies where the body stands: nothing to walk towards.
            if (!stalled_)
                zlog::warn("WalkOnSurface: the outline's waypoints coincide at ({}, {}); the walker stands still",
                           p.x, p.y);
            stalled_ = true;
            return;
        }
        moveToNextEdge();
    }
}

Edge* WalkOnSurface::nextEdgeInDirection() const {
    if (!currentEdge_) return nullptr;
    return goingClockwise_ ? currentEdge_->nextEdge() : currentEdge_->previousEdge();
}

void WalkOnSurface::moveToNextEdge() {
    Edge* next = nextEdgeInDirection();
    // A next edge within maxTilt_ of the optimal normal is taken. Otherwise the walker signals
    // that the surface is lost and drops its edge, after which tick skips walking, turning and
    // push-out.
    if (next && allowedNormalForNewSurface(next->normal())) {
        currentEdge_ = next;
        calculateNewWaypoint();
    } else {
        signal(kSignalSurfaceLost);
        currentEdge_ = nullptr;
    }
}

void WalkOnSurface::calculateNewWaypoint() {
    Edge* edge = currentEdge_.get();
    if (!edge) return;
    Edge* next = nextEdgeInDirection();
    cpVect w;
    // Uses the same rule as moveToNextEdge, so the waypoint sits at the corner exactly when that
    // next edge will be accepted.
    if (next && allowedNormalForNewSurface(next->normal())) {
        w = calculateIntersecrtionOfEdges(edge, next);
    } else {
        const cpVect end = goingClockwise_ ? edge->endPoint() : edge->startPoint();
        const cpVect dir = direction();
        const cpVect unit = cpvlengthsq(dir) > 0 ? cpvnormalize(dir) : cpvzero;
        // For a rejected corner, the waypoint stops distanceFromSurface_ short of the edge's end
        // and out by the same amount. Edge end (10,0), direction (1,0), normal (0,1) and distance
        // 2 give (8,2).
        w = cpvsub(cpvadd(end, cpvmult(edge->normal(), distanceFromSurface_)), cpvmult(unit, distanceFromSurface_));
    }
    if (!finite(w)) {
        // A degenerate edge pair: aim at the end of the edge, out by the distance.
        zlog::warn("WalkOnSurface: no finite corner after edge \"{}\"; walking to its end", edge->uniqueName());
        const cpVect end = goingClockwise_ ? edge->endPoint() : edge->startPoint();
        w = cpvadd(end, cpvmult(edge->normal(), distanceFromSurface_));
    }
    currentWaypoint_ = w;
}

cpVect WalkOnSurface::calculateIntersecrtionOfEdges(Edge* p, Edge* q) const {
    const cpVect a = cpvadd(p->startPoint(), cpvmult(p->normal(), distanceFromSurface_));
    const cpVect b = cpvadd(q->startPoint(), cpvmult(q->normal(), distanceFromSurface_));
    const cpVect pd = p->dir(), qd = q->dir();
    // Whether the edges are parallel is decided in float precision, while the intersection itself
    // is computed in double.
    const float c = crossF(pd, qd);
    if (c != 0) {
        const double s = static_cast<double>(cpvcross(cpvsub(b, a), qd)) / c;
        return cpvadd(a, cpvmult(pd, s));
    }
    // For parallel edges, the corner is p's end if q follows p, otherwise q's end, moved out by
    // the distance.
    Edge* corner = (q == p->nextEdge()) ? p : q;
    return cpvadd(corner->endPoint(), cpvmult(corner->normal(), distanceFromSurface_));
}

cpVect WalkOnSurface::direction() const {
    if (!currentEdge_) return cpvzero;
    const cpVect d = currentEdge_->dir();
    return goingClockwise_ ? d : cpvneg(d);
}

void WalkOnSurface::rotate(float amount) {
    cpBody* body = behaverBody();
    if (!body || !currentEdge_) return;
    const double theta = cpBodyGetAngle(body);
    // u is the body's up axis. The body turns toward the edge normal and snaps to it when the step
    // covers what is left: with 0.1 left and a step of 0.3, it lands exactly on the normal's angle
    // minus pi/2.
    const cpVect u = cpv(-std::sin(theta), std::cos(theta));
    const cpVect n = currentEdge_->normal();
    const double needed = std::acos(std::clamp(cpvdot(u, n), -1.0, 1.0));
    double step = static_cast<double>(rotationSpeed_) * amount;
    if (cpvcross(u, n) < 0) step = -step;
    if (std::fabs(step) >= needed)
        PhysicsBody::setAngle(body, std::atan2(n.y, n.x) - M_PI / 2);
    else
        PhysicsBody::setAngle(body, theta + step);
}

void WalkOnSurface::pushoutFromSurface() {
    cpBody* body = behaverBody();
    if (!body || !currentEdge_) return;
    const cpVect n = currentEdge_->normal();
    const double nn = cpvdot(n, n);
    if (!(nn > 0)) return;
    const cpVect p = cpBodyGetPosition(body);
    // Projects the body onto the edge line, then moves it out by distanceFromSurface_. Dividing by
    // nn keeps the projection right even for a normal that is not unit length.
    const double h = cpvdot(cpvsub(p, currentEdge_->startPoint()), n) / nn;
    PhysicsBody::setPosition(body, cpvadd(cpvsub(p, cpvmult(n, h)), cpvmult(n, distanceFromSurface_)));
}

bool WalkOnSurface::allowedNormalForNewSurface(cpVect normal) const {
    // A surface is accepted when its normal lies within maxTilt_ of optimalNormal_ on either side,
    // since the absolute angle is compared.
    return std::fabs(ChipmunkHelper::angleFrom(optimalNormal_, normal)) <= maxTilt_;
}

bool WalkOnSurface::collisionWithOtherStartedCallback(PhysConstruct*) {
    // Any new contact with another construct signals an enemy ahead, whichever side it is on.
    signal(kSignalEnemyAhead);
    return false;
}

void WalkOnSurface::collisionWithOtherContinuesCallback(PhysConstruct* other) {
    cpBody* body = behaverBody();
    if (!body || !other) return;
    const cpVect p = cpBodyGetPosition(body);
    // While touching, only a construct on the waypoint's side signals. With the waypoint at
    // (10,0), the body at the origin and the other at (-3,0), the dot product is -30, so there is
    // no signal.
    if (dotF(cpvsub(currentWaypoint_, p), cpvsub(other->pos(), p)) > 0) signal(kSignalEnemyAhead);
}

void WalkOnSurface::handleScriptCollisionStarted(PhysConstruct* scriptLocation) {
    // A construct that is not an Enemy, or whose command is anything other than "jump", is
    // ignored.
    if (auto* e = dynamic_cast<Enemy*>(scriptLocation); e && e->command() == "jump") signal(kSignalScriptJump);
}

bool WalkOnSurface::collisionWithGroundCallback() {
    cpShape* metal = currentColliderShape();
    auto* owner = dynamic_cast<PhysConstruct*>(shapeOwner(metal));
    // The walker keeps its surface only if the contact is with its current edge's construct and
    // the contact normal is within the tilt. Then the nearest edge within 20 of the contact point
    // replaces the current edge if it differs. Any other ground contact signals that the surface
    // is lost.
    if (currentEdge_ && owner && owner == currentEdge_->construct() &&
        allowedNormalForNewSurface(currentCollisionNormal())) {
        signal(kSignalMetal);
        if (GameRunner* world = GameRunner::instance()) {
            Edge* e = world->findNearesEdgeAt(currentCollisionPoint(), kEdgeQueryRadius, currentCollisionNormal());
            if (e && e != currentEdge_.get()) {
                currentEdge_ = e;
                calculateNewWaypoint();
            }
        }
    } else {
        signal(kSignalSurfaceLost);
    }
    return true;
}

// ---------------------------------------------------------------- DropWithPhysics

RefPtr<DropWithPhysics> DropWithPhysics::initWithStopTime(float stopTime, bool affectedByGravity) {
    auto d = makeRef<DropWithPhysics>();
    d->initDrop(stopTime, affectedByGravity);
    return d;
}

void DropWithPhysics::initDrop(float stopTime, bool affectedByGravity) {
    stopTime_ = stopTime;
    // The rest timer starts full, so the body must stay slow for stopTime before the behaviour
    // signals.
    stoppedTimer_ = stopTime;
    latestNotableVelocity_ = cpvzero;
    dropWithGravity_ = affectedByGravity;
}

void DropWithPhysics::start() {
    cpShape* s = behaver() ? behaver()->shape() : nullptr;
    if (!s) return;
    // Friction and elasticity saved here are put back by stop, so start must run before stop.
    originalFriction_ = static_cast<float>(cpShapeGetFriction(s));
    originalElasticity_ = static_cast<float>(cpShapeGetElasticity(s));
    // While dropping, the shape grips more and bounces little.
    cpShapeSetFriction(s, 0.9f);
    cpShapeSetElasticity(s, 0.2f);
}

void DropWithPhysics::stop() {
    cpShape* s = behaver() ? behaver()->shape() : nullptr;
    if (!s) return;
    cpShapeSetFriction(s, originalFriction_);
    cpShapeSetElasticity(s, originalElasticity_);
}

void DropWithPhysics::tick(float dt) {
    StateMachineBehaviourBase::tick(dt);
    cpBody* body = behaverBody();
    if (!body) return;
    const cpVect v = cpBodyGetVelocity(body);
    // A speed of 5 or below (25 when squared) counts as resting. The timer counts down only while
    // resting, and any faster step refills it. With stopTime 0.5 and dt 0.2, the third slow step
    // in a row signals, and so does every slow step after it.
    if (dotF(v, v) <= 25.0f) {
        stoppedTimer_ -= dt;
        if (stoppedTimer_ < 0) signal(kSignalCameToRest);
    } else {
        latestNotableVelocity_ = v;
        stoppedTimer_ = stopTime_;
    }
}

void DropWithPhysics::collisionWithOtherContinuesCallback(PhysConstruct* other) {
    cpBody* body = behaverBody();
    if (!body || !other) return;
    const cpVect d = cpvsub(cpBodyGetPosition(body), other->pos());
    const cpVect v = cpBodyGetVelocity(body);
    // The velocity is bounced only while the body moves toward the other construct, that is, when
    // the dot product of offset and velocity is below zero.
    if (!(dotF(d, v) < 0)) return;
    // The reversed velocity is mirrored with the helper against the offset, then its length is
    // held between 50 and 150: a length of 20 becomes 50, 300 becomes 150, and zero stays zero.
    cpVect r = ChipmunkHelper::mirrorVect(cpvneg(v), d);
    const double len = cpvlength(r);
    if (len > 0 && len < 50) r = cpvmult(r, 50 / len);
    else if (len > 150) r = cpvmult(r, 150 / len);
    PhysicsBody::setVelocity(body, r);
}

// ---------------------------------------------------------------- DropWithoutCollidingToWalls

RefPtr<DropWithoutCollidingToWalls> DropWithoutCollidingToWalls::initWithStopTime(float stopTime, float timer,
                                                                                  bool affectedByGravity) {
    auto d = makeRef<DropWithoutCollidingToWalls>();
    d->initDrop(stopTime, affectedByGravity);
    // endTimer_ limits the whole behaviour's time, independently of the rest timer.
    d->endTimer_ = timer;
    return d;
}

void DropWithoutCollidingToWalls::tick(float dt) {
    // Runs the drop logic, then ends after `timer` seconds whether or not the body has come to
    // rest.
    DropWithPhysics::tick(dt);
    endTimer_ -= dt;
    if (endTimer_ < 0) signal(kSignalTimeOver);
}

// ---------------------------------------------------------------- Wait

RefPtr<Wait> Wait::initWithTime(float time) {
    auto w = makeRef<Wait>();
    w->waitTimer_ = time;
    return w;
}

void Wait::start() {
    cpBody* body = behaverBody();
    if (!body) return;
    // The start position is held for the whole wait: each tick puts the body back there with zero
    // velocity, overriding physics.
    startPos_ = cpBodyGetPosition(body);
    PhysicsBody::setVelocity(body, cpvzero);
}

void Wait::tick(float dt) {
    StateMachineBehaviourBase::tick(dt);
    waitTimer_ -= dt;
    if (waitTimer_ < 0) {
        // On timeout it signals and skips pinning the body for this tick.
        signal(kSignalTimeOver);
        return;
    }
    if (cpBody* body = behaverBody()) {
        PhysicsBody::setPosition(body, startPos_);
        PhysicsBody::setVelocity(body, cpvzero);
    }
}

// ---------------------------------------------------------------- Jump

RefPtr<Jump> Jump::initWithJumpVelocity(cpVect v) {
    auto j = makeRef<Jump>();
    j->jumpV_ = v;
    return j;
}

void Jump::start() {
    // The velocity is set once at start; the first tick then ends the behaviour.
    if (cpBody* body = behaverBody()) PhysicsBody::setVelocity(body, jumpV_);
}

void Jump::tick(float dt) {
    StateMachineBehaviourBase::tick(dt);
    signal(kSignalTimeOver);
}

// ---------------------------------------------------------------- TurnOnCollision

RefPtr<TurnOnCollision> TurnOnCollision::initWithFacingAfterTurn(cpVect facing, float turnTime) {
    auto t = makeRef<TurnOnCollision>();
    t->directionAfterTurn_ = facing;
    t->fullTurnTime_ = turnTime;
    // The timer starts full, so the first turn takes the whole turnTime.
    t->turnTimer_ = turnTime;
    return t;
}

bool TurnOnCollision::collisionWithOtherStartedCallback(PhysConstruct* other) {
    cpBody* body = behaverBody();
    if (!body || !other) return false;
    const cpVect d = cpvsub(cpBodyGetPosition(body), other->pos());
    // A contact behind the facing (dot product at most zero) turns the enemy away from it, and the
    // timer becomes fullTurnTime_ minus what remained. With 1.0 in total and 0.4 left, the turn
    // restarts with 0.6.
    if (cpvdot(d, directionAfterTurn_) <= 0) {
        directionAfterTurn_ = d;
        turnTimer_ = fullTurnTime_ - turnTimer_;
    }
    return false;
}

void TurnOnCollision::tick(float dt) {
    StateMachineBehaviourBase::tick(dt);
    turnTimer_ -= dt;
    // Nothing else happens until the timer runs out. Then the touching enemies are checked, and
    // the first one behind the facing restarts a full turn away from it.
    if (!(turnTimer_ < 0)) return;
    cpBody* body = behaverBody();
    if (body && behaver()) {
        for (const RefPtr<PhysConstruct>& other : behaver()->touchingEnemies()) {
            const cpVect d = cpvsub(cpBodyGetPosition(body), other->pos());
            if (cpvdot(d, directionAfterTurn_) <= 0) {
                directionAfterTurn_ = d;
                turnTimer_ = fullTurnTime_;
                break;
            }
        }
    }
    // Signals only when no touching enemy restarted the turn.
    if (turnTimer_ < 0) signal(kSignalTimeOver);
}

// ---------------------------------------------------------------- FollowPath

void FollowPath::tick(float dt) {
    StateMachineEnemy* enemy = behaver();
    // A stopped enemy neither advances its path nor runs the base tick.
    if (!enemy || enemy->actionStopped()) return;
    StateMachineBehaviourBase::tick(dt);
    MovePath* path = enemy->path();
    cpBody* body = behaverBody();
    if (!path || !body) return;
    // Position and angle come from the path for this dt and are set directly, not through
    // velocity.
    const cpVect p = path->nextPos(dt);
    const float a = path->nextRot(dt);
    PhysicsBody::setPosition(body, p);
    PhysicsBody::setAngle(body, a);
}

bool FollowPath::collisionWithGroundCallback() {
    // A ground contact signals metal unless the enemy's action is stopped; with no behaver it
    // still signals.
    if (!behaver() || !behaver()->actionStopped()) signal(kSignalMetal);
    return false;
}

// How the creature finds ground and holds on to it: contacts of its sensor with metal are queued during
// the physics step and the next tick turns the first acceptable one into a grip (one leg grabs, the
// others spread along the surface); while legs hold, the creature keeps a smoothed surface normal, a
// stability position that a spring and two corrective forces pull the body towards, the velocity of the
// ground under it and whether it stands on slippery spots.
#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "core/QueryResult.h"
#include "core/SimulationTimer.h"
#include "core/VectorWrapper.h"
#include "creature/GroundGrabData.h"
#include "creature/StepSequencer.h"
#include "creature/TentacleRepresentation.h"
#include "creature/Zent2.h"
#include "creature/ZentSingleEye.h"
#include "effects/OnCrashParticles.h"
#include "level/Edge.h"
#include "level/StepPosition.h"
#include "level/SurfaceOutline.h"
#include "physics/ChipmunkHelper.h"
#include "physics/MetalArea.h"
#include "physics/PhysicsBody.h"
#include "physics/ShapeQueryResult.h"
#include "platform/Log.h"

namespace {

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

cpVect normalisedOr(cpVect v, cpVect fallback) {
    return static_cast<float>(cpvlengthsq(v)) > 0.0001f ? cpvnormalize(v) : fallback;
}

// The longest search for a point outside metal: 40 moves of 5 units.
constexpr int kMaxPushOutMoves = 40;
constexpr float kPushOutStep = 5;

}  // namespace

// ---------------------------------------------------------------- contacts

void Zent2::addDelayedGrabPoint(cpVect point, PhysConstruct* metal) {
    // Contacts are queued only while no leg holds anything, so a contact reported while the
    // creature already stands is dropped.
    if (!connectedTentacles_.empty()) return;
    delayedGrabs_.push_back(GroundGrabData::grabDataAt(point, metal));
}

// Runs on the tick after the physics step that queued the contacts. While eating, any queued
// contact only lets the ninja ropes go. Otherwise grabs are tried only when the jump timer is
// negative, the creature is not dying, and both world and body exist. The queue is cleared at the
// end in every branch, so contacts never carry over to a later tick.
void Zent2::flushDelayedGrabs() {
    GameRunner* world = GameRunner::instance();
    if (currentState_ == kStateEating) {
        if (!delayedGrabs_.empty()) releaseNinjaRopes();
    } else if (jumpTimer_ < 0 && !isDying_ && world && body_) {
        // The delayed-commands lock spans the whole loop. The loop leaves only through break or
        // continue, so the unlock after it always runs.
        world->setDelayedCommandsLock(true);
        const cpVect v = cpBodyGetVelocity(body_);
        // The loop walks over a copy of the queue. Once a contact connects, the check on the next
        // iteration ends the search, so later contacts are ignored.
        for (const auto& grab : std::vector<RefPtr<GroundGrabData>>(delayedGrabs_)) {
            if (!connectedTentacles_.empty()) break;
            const cpVect point = grab->grabPoint();
            const cpVect u = grab->velocityAtGrabPoint();
            if (!finite(point) || !finite(u)) {
                // The static flag keeps this warning to a single log line however many bad
                // contacts arrive.
                static bool logged = false;
                if (!logged) zlog::warn("creature: a contact with metal at a point that is not a number is left out");
                logged = true;
                continue;
            }
            // The body moves towards the contact, or the ground comes after the body at least as fast.
            const bool towards = cpvdot(v, cpvsub(point, latestNonCollidingPosition_)) > 0;
            // Example: falling with v = (0, -100) onto a platform dropping with u = (0, -150)
            // gives dot = 15000 ≥ 0 and |u|² = 22500 ≥ 10000. The contact is then accepted even if
            // the body is not heading at it.
            const bool groundComes = cpvdot(v, u) >= 0 && cpvlengthsq(u) >= cpvlengthsq(v);
            if (!towards && !groundComes) continue;
            releaseAttackingTentacles();
            releaseNinjaRopes();
            // Free legs are ordered by index, so the leg connectToBody picks, freeTentacles_[3],
            // is the one with the fourth-lowest index.
            std::sort(freeTentacles_.begin(), freeTentacles_.end(),
                      [](const RefPtr<Tentacle4>& a, const RefPtr<Tentacle4>& b) { return a->ndx() < b->ndx(); });
            const bool connected = connectTowards(point, kGrabReach, true);
            // The eyes react to every landing attempt, before it is known whether the grip held.
            if (eyes_) eyes_->onLanded();
            if (!connected) continue;
            // The leg list was empty before connectTowards, so its front is the single leg that
            // has just grabbed.
            Edge* e = connectedTentacles_.front()->edge();
            grabWithFreeTentacles();
            onConnectToGround(e);
            if (stepSequencer_) stepSequencer_->resetSequence();
            // The stability position is computed from the new grips, then stored in the ground
            // body's frame for later ticks.
            updateStabilityPosition();
            updateLatestRelativiStabilityPosition();
            // One first step, so that the walk starts from a sequence in motion.
            if (stepSequencer_) {
                const float s = currentRunSpeed();
                // A negative index means the sequencer offers no step; otherwise it indexes
                // connectedTentacles_.
                const int32_t k = stepSequencer_->nextStepIndex(goingClockwise_, s,
                                                                static_cast<int32_t>(connectedTentacles_.size()));
                if (k >= 0) {
                    Tentacle4* leg = connectedTentacles_[static_cast<size_t>(k)].get();
                    stepWithTentacle(leg, goingClockwise_, leg, stepSequencer_->stepLength(), k);
                    stepSequencer_->notifyStepTakenWithNdx(k, goingClockwise_, s);
                }
            }
        }
        world->setDelayedCommandsLock(false);
    }
    delayedGrabs_.clear();
}

// Casts a ray from the centre to the point first. If that finds no usable metal, it casts from
// prevPos_. A hit counts only if its location and normal are finite, its body's owner is a
// GrabbableArea that can be grabbed, and it lies closer than maxLength to the current centre.
bool Zent2::connectTowards(cpVect point, float maxLength, bool newBodiesAllowed) {
    (void)newBodiesAllowed;
    GameRunner* world = GameRunner::instance();
    if (!world || !body_ || !finite(point)) return false;
    const cpVect centre = pos();
    auto grabbable = [&](RayCastResult* hit) -> GrabbableArea* {
        if (!hit || !hit->hitFound || !hit->shape || !finite(hit->hitLocation) || !finite(hit->normal)) return nullptr;
        auto* area = dynamic_cast<GrabbableArea*>(bodyOwner(cpShapeGetBody(hit->shape)));
        if (!area || !area->canBeGrabbed()) return nullptr;
        // Written as a negated comparison so that a NaN distance is also rejected.
        if (!(cpvdist(hit->hitLocation, centre) < maxLength)) return nullptr;
        return area;
    };
    RefPtr<RayCastResult> hit = world->findMetalWithRayFrom(centre, point);
    if (GrabbableArea* area = grabbable(hit.get())) {
        if (connectToBody(cpShapeGetBody(hit->shape), hit->hitLocation, hit->normal)) {
            area->onGrab();
            return true;
        }
    }
    // The body may already have passed the surface: look again from where it was a step ago.
    hit = world->findMetalWithRayFrom(prevPos_, point);
    GrabbableArea* area = grabbable(hit.get());
    if (!area) return false;
    cpBody* hitBody = cpShapeGetBody(hit->shape);
    const cpVect g = calcVelocityOfConstruct(dynamic_cast<PhysConstruct*>(bodyOwner(hitBody)), hit->hitLocation);
    const cpVect w = cpvsub(cpBodyGetVelocity(body_), g);
    // The second hit needs the velocity relative to the ground to point into the surface, or to be
    // slower than 20. Example with normal (0, 1) and a still ground: (0, -50) grabs; (0, 30) is
    // rejected; (0, 10) grabs because it is slow.
    if (!(cpvdot(w, hit->normal) < 0 || cpvlength(w) < 20)) return false;
    if (!connectToBody(hitBody, hit->hitLocation, hit->normal)) return false;
    area->onGrab();
    return true;
}

bool Zent2::connectToBody(cpBody* body, cpVect point, cpVect surfaceNormal) {
    GameRunner* world = GameRunner::instance();
    // currentGround_ is set before any check, so a failed connection still changes the remembered
    // ground.
    currentGround_ = body ? dynamic_cast<PhysConstruct*>(bodyOwner(body)) : nullptr;
    if (!world || world->isUnwalkableAt(point)) return false;
    // At least four free legs are needed, because the grabbing leg is always the one at position 3
    // of the free list.
    if (freeTentacles_.size() < 4) return false;
    Tentacle4* leg = freeTentacles_[3].get();
    if (!leg->grabBody(body, point, surfaceNormal, world->isSlideableAt(point))) return false;
    // The leg moves from the free list into the connected list only after its grab succeeded.
    moveLeg(freeTentacles_, connectedTentacles_, leg);
    onTentacleConnected(leg);
    return true;
}

void Zent2::grabWithFreeTentacles() {
    if (connectedTentacles_.empty()) return;
    RefPtr<Tentacle4> q = connectedTentacles_.front();
    Edge* e = q->edge();
    RefPtr<StepPosition> r = q->stepPosition();
    if (!e || !r) return;
    // Neighbouring legs are spaced so that all of them together span 80 units. With 9 legs, for
    // example, the spacing is 10.
    const float spacing = 80.0f / static_cast<float>(allTentacles_.size() - 1);
    std::vector<RefPtr<StepPosition>> around =
        e->stepPositionsAround(r.get(), spacing, static_cast<int>(freeTentacles_.size()));
    if (around.empty()) return;
    size_t b = 0;
    for (size_t i = 0; i < around.size(); ++i)
        if (around[i] == r) b = i;
    std::vector<RefPtr<Tentacle4>> c = freeTentacles_;
    c.push_back(q);
    std::sort(c.begin(), c.end(), [](const RefPtr<Tentacle4>& x, const RefPtr<Tentacle4>& y) { return x->ndx() < y->ndx(); });
    // c holds every free leg plus the gripping leg, ordered by index, and d is the gripping leg's
    // place in c.
    size_t d = static_cast<size_t>(std::find(c.begin(), c.end(), q) - c.begin());
    if (TentacleRepresentation* rep = q->representation()) rep->setStepSequenceNdx(static_cast<int>(b));
    cpBody* body = q->grabbedBody();
    // Each free leg takes the next position around the grip, cyclically in both lists.
    for (size_t taken = 0; taken + 1 < c.size(); ++taken) {
        d = (d + 1) % c.size();
        b = (b + 1) % around.size();
        Tentacle4* leg = c[d].get();
        if (leg == q.get()) break;
        if (TentacleRepresentation* rep = leg->representation()) rep->setStepSequenceNdx(static_cast<int>(b));
        StepPosition* at = around[b].get();
        // A position without its own edge falls back to the grip's edge.
        grabWithTentacle(leg, at->edge() ? at->edge() : e, at->stepPosition(), body);
    }
    // stable_sort keeps legs that compare equal in their current order.
    std::stable_sort(connectedTentacles_.begin(), connectedTentacles_.end(),
                     [](const RefPtr<Tentacle4>& x, const RefPtr<Tentacle4>& y) { return x->compareClockwise(y.get()) < 0; });
    // Rest offsets spread 50 units across and bow up to 13 units.
    const size_t n = connectedTentacles_.size();
    for (size_t i = 0; i < n; ++i) {
        Tentacle4* leg = connectedTentacles_[n - 1 - i].get();
        const double f = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        // The legs are walked from the last in clockwise order backwards. For n = 5: f = 0 gives
        // (-7.02, -25), f = 0.5 gives (-13, 0), and f = 1 gives (-7.02, 25).
        leg->setStandOffset(cpv(-13 * std::cos(2 * f - 1), -25 + 50 * f));
    }
    updateStabilityPosition();
}

void Zent2::grabWithTentacle(Tentacle4* leg, Edge* edge, cpVect point, cpBody* body) {
    if (isDying_ || !leg) return;
    leg->grabAtEdge(edge, body, point, false);
    moveLeg(freeTentacles_, connectedTentacles_, leg);
    onTentacleConnected(leg);
}

void Zent2::releaseTentacle(Tentacle4* leg) {
    if (!leg) return;
    leg->letGo();
    moveLeg(connectedTentacles_, freeTentacles_, leg);
}

// o keeps the target normal as it was before this leg joined; the mean normal is recomputed over
// all legs.
void Zent2::onTentacleConnected(Tentacle4* leg) {
    const cpVect o = targetSurfaceNormal_;
    if (Edge* e = leg ? leg->edge() : nullptr) currentSurface_ = e->surfaceOutline();
    targetSurfaceNormal_ = calcMeanNormal();
    // Turning round a corner loses up to a third of the speed (not while the player pushes at walking
    // speeds).
    if ((!isAccelerating_ || std::fabs(targetRelativeSpeed_) > 217) && static_cast<float>(cpvlengthsq(o)) > 0.9f &&
        leg) {
        const cpVect n = leg->calcCurrentNormal();
        const double nl = cpvlength(n);
        // m is |cos| of the angle between the old normal and this leg's normal. The factor k = (m
        // + 2) / 3 runs from 2/3 (perpendicular, m = 0) to 1 (parallel), and scales both the
        // target speed and keepSpeedCounter_.
        const double m = nl > 0 ? std::fabs(cpvdot(o, n)) / nl : 0.0;
        const float k = static_cast<float>((m + 2) / 3);
        updateTargetSpeed(targetRelativeSpeed_ * k, true);
        keepSpeedCounter_ *= k;
    }
    const cpVect N = targetSurfaceNormal_;
    // The walk direction is the normal turned by -90°: N = (0, 1) gives (1, 0).
    meanSurfaceDirection_ = cpv(N.y, -N.x);
    hasDoubleJumped_ = false;
    if (SimulationTimer* t = SimulationTimer::instance()) lastStepTakenAt_ = t->runTime();
}

void Zent2::onConnectToGround(Edge* edge) {
    // The middle leg's edge becomes the centre edge, whose normal updateLatestNonCollidingPosition
    // pushes out along.
    if (!connectedTentacles_.empty()) previousCenterEdge_ = connectedTentacles_[connectedTentacles_.size() / 2]->edge();
    updateGroundSpeed();
    // The landing keeps the part of the velocity along the surface as the walking speed.
    const cpVect n = calcMeanNormal();
    const cpVect vb = velocityBeforeCollision_;
    // The tangent's sign follows the cross product, but the projection of vb minus the ground
    // speed onto t does not depend on that sign. Example: n = (0, 1), vb = (100, -200), still
    // ground gives w = (100, 0).
    const cpVect t = n.x * vb.y - vb.x * n.y > 0 ? cpv(-n.y, n.x) : cpv(n.y, -n.x);
    const double t2 = cpvlengthsq(t);
    const cpVect w = t2 > 0 ? cpvmult(t, cpvdot(cpvsub(vb, groundSpeed_), t) / t2) : cpvzero;
    goingClockwise_ = isClockWiseDirection(w);
    const float speed = static_cast<float>(cpvlength(w));
    // A non-finite speed leaves the target speed unchanged.
    if (std::isfinite(speed)) updateTargetSpeed(goingClockwise_ ? speed : -speed, false);
    setRelativeGain(1.0f, "ZENT_LANDS");
    playGroup("ZENT_LANDS");
    walkSurfaceV_ = cpvmult(meanSurfaceDirection_, targetRelativeSpeed_);
    if (tentacleHolder_) headRestAngle_ = static_cast<float>(cpBodyGetAngle(tentacleHolder_));
    // The crash velocity: the part of the velocity into the surface; hard landings throw dust.
    const double n2 = cpvlengthsq(n);
    // crash is vb projected on the normal. With the numbers above, crash = (0, -200).
    const cpVect crash = n2 > 0 ? cpvmult(n, cpvdot(vb, n) / n2) : cpvzero;
    OnCrashParticles::particlesOnCrashAt(pos(), edge ? edge->normal() : n, crash, vb);
    if (PhysConstruct* ground = currentGround_.get()) ground->onZentConnectedAt(this, groundPos(), crash);
}

// ---------------------------------------------------------------- surface normal

cpVect Zent2::calcMeanNormal() {
    // The zero vector returned here is what updateSurfaceNormal treats as having no surface.
    if (connectedTentacles_.empty()) return cpvzero;
    cpVect sum = cpvzero;
    for (const auto& leg : connectedTentacles_) sum = cpvadd(sum, leg->calcCurrentNormal());
    // When the legs' normals cancel out, the previous mean normal is kept.
    return normalisedOr(sum, meanSurfaceNormal_);
}

cpVect Zent2::calcMeanDirection() {
    cpVect sum = cpvzero;
    for (const auto& leg : connectedTentacles_) sum = cpvadd(sum, leg->calcDirection());
    return normalisedOr(sum, cpvzero);
}

void Zent2::updateSurfaceNormal(float dt) {
    targetSurfaceNormal_ = calcMeanNormal();
    const cpVect N = targetSurfaceNormal_;
    // With no usable normal the mean is cleared, so the next valid normal is adopted at once by
    // the check below.
    if (cpvlengthsq(N) < 0.01) {
        meanSurfaceNormal_ = N;
        return;
    }
    meanSurfaceDirection_ = cpv(N.y, -N.x);
    if (cpvlengthsq(meanSurfaceNormal_) < 0.01) {
        meanSurfaceNormal_ = N;
        return;
    }
    // The mean follows the target within about 0.1 s, never overshooting it.
    const float a = ChipmunkHelper::angleFrom(meanSurfaceNormal_, N);
    if (!std::isfinite(a)) return;
    // Example: a = 0.5 rad at dt = 1/60 turns by about 0.083 this tick. From dt = 0.1 on, the
    // clamp turns the whole angle.
    float turn = a * dt / 0.1f;
    if (std::fabs(turn) > std::fabs(a)) turn = a;
    meanSurfaceNormal_ = cpvrotate(meanSurfaceNormal_, cpvforangle(turn));
    // The tentacle holder's angle follows the smoothed normal.
    if (tentacleHolder_) PhysicsBody::setAngle(tentacleHolder_, cpvtoangle(meanSurfaceNormal_));
}

void Zent2::updateLandingNormal() {
    // A landing normal is taken from the trajectory only while airborne; it is null otherwise.
    landingPosition_ = connectedTentacles_.empty() && trajectory_ ? trajectory_->landingSurfaceNormal() : nullptr;
}

// ---------------------------------------------------------------- stability

cpVect Zent2::meanGrabPosition() {
    if (connectedTentacles_.empty()) return cpvzero;
    cpVect sum = cpvzero;
    for (const auto& leg : connectedTentacles_) sum = cpvadd(sum, leg->grabPosition());
    return cpvmult(sum, 1.0 / static_cast<double>(connectedTentacles_.size()));
}

RefPtr<VectorWrapper> Zent2::calculateBodyTarget() {
    if (connectedTentacles_.empty()) return nullptr;
    // The target sits kStandHeight above the average grip, along the target normal; with no legs
    // there is none.
    return VectorWrapper::wrap(cpvadd(meanGrabPosition(), cpvmult(targetSurfaceNormal_, kStandHeight)));
}

void Zent2::updateStabilityPosition() {
    RefPtr<VectorWrapper> target = calculateBodyTarget();
    // The position is zero when no leg holds.
    currentStabilityPosition_ = target ? target->v() : cpvzero;
}

void Zent2::updateLatestRelativiStabilityPosition() {
    PhysConstruct* ground = currentGround_.get();
    cpBody* gb = ground ? ground->body() : nullptr;
    if (!gb) return;
    // The offset from the ground body is un-rotated by the ground's rotation, so it is kept in the
    // ground's own frame.
    latestRelativeStabilityPosition_ =
        cpvunrotate(cpvsub(currentStabilityPosition_, cpBodyGetPosition(gb)), cpBodyGetRotation(gb));
}

void Zent2::updateStabilitySpring() {
    if (!stabilitySpring_ || !body_) return;
    PhysConstruct* ground = currentGround_.get();
    // The spring acts only while legs hold a ground with a body, and that ground moves (speed² >
    // 1) or the creature is eating. Otherwise it is made limp.
    const bool works = !connectedTentacles_.empty() && ground && ground->body() &&
                       (cpvlengthsq(groundSpeed_) > 1 || currentState_ == kStateEating);
    if (!works) {
        cpDampedSpringSetStiffness(stabilitySpring_, 0);
        cpDampedSpringSetDamping(stabilitySpring_, 0);
        return;
    }
    // Full strength when standing still at the target; slack at walking speeds.
    const double d = cpvdist(pos(), currentStabilityPosition_);
    const double e = std::fabs(targetRelativeSpeed_);
    // Examples: speed 0 at the target gives o = 1 and stiffness 100000. Speed 3 at distance 5
    // gives o = 0.4. Speed 0 at distance 30 gives o = 2. Above speed 5 stiffness is 0, and for
    // speeds up to 5 o is never negative.
    const double o = std::max((5 - e) / 5, (d - 10) / 10);
    cpDampedSpringSetStiffness(stabilitySpring_, e <= 5 ? 100000 * o : 0);
    cpDampedSpringSetDamping(stabilitySpring_, e <= 5 ? 10000 * o : 0);
    cpBody* gb = ground->body();
    // The anchor body rides with the ground (it does not turn), so the anchor is the plain offset.
    if (cpBodyGetType(stabilitySpringBody_) != CP_BODY_TYPE_STATIC) {
        PhysicsBody::setPosition(stabilitySpringBody_, cpBodyGetPosition(gb));
        PhysicsBody::setVelocity(stabilitySpringBody_, groundSpeed_);
    }
    // The anchor is the stability position relative to the anchor body, which sits on the ground
    // body's position.
    cpDampedSpringSetAnchorA(stabilitySpring_, cpvsub(currentStabilityPosition_, cpBodyGetPosition(stabilitySpringBody_)));
}

// Only the components along the normal are used; sideways offset and motion are left alone.
// Example: 4 units short of the target along a unit N gives a push of 200000, and the velocity
// relative to the ground along N is damped at 10000 per unit.
void Zent2::updateTrajectorySpringLocations() {
    const cpVect N = targetSurfaceNormal_;
    const double n2 = cpvlengthsq(N);
    if (!(n2 > 0) || !body_) return;
    const cpVect toTarget = cpvsub(currentStabilityPosition_, pos());
    const cpVect pull = cpvmult(N, cpvdot(toTarget, N) / n2 * 50000);
    const cpVect damp = cpvmult(N, cpvdot(relativeV(), N) / n2 * -10000);
    if (!finite(pull) || !finite(damp)) return;
    PhysicsBody::applyForce(body_, pull, cpvzero);
    PhysicsBody::applyForce(body_, damp, cpvzero);
}

void Zent2::updateTrajectorySpringLocations2() {
    const cpVect N = targetSurfaceNormal_;
    const double n2 = cpvlengthsq(N);
    if (!(n2 > 0) || !body_) return;
    const cpVect v = cpBodyGetVelocity(body_);
    // Velocity loses its part along N, and the position is moved along N onto the stability
    // position. Example with N = (0, 1) and target (0, 10): v = (30, -10) becomes (30, 0), and
    // position (5, 2) becomes (5, 10).
    PhysicsBody::setVelocity(body_, cpvsub(v, cpvmult(N, cpvdot(v, N) / n2)));
    const cpVect p = pos();
    PhysicsBody::setPosition(body_, cpvadd(p, cpvmult(N, cpvdot(cpvsub(currentStabilityPosition_, p), N) / n2)));
}

void Zent2::pushOutFromGround() {
    if (connectedTentacles_.empty() || !body_) return;
    const cpVect mean = meanGrabPosition();
    // A body that has sunk below the mean grip along the normal is put on the mean grip.
    if (finite(mean) && cpvdot(cpvsub(pos(), mean), targetSurfaceNormal_) < 0) PhysicsBody::setPosition(body_, mean);
}

// The point kStandHeight below the body along the target normal.
cpVect Zent2::groundPos() { return cpvsub(pos(), cpvmult(targetSurfaceNormal_, kStandHeight)); }

// ---------------------------------------------------------------- ground speed

cpVect Zent2::calcVelocityOfConstruct(PhysConstruct* construct, cpVect point) {
    if (!construct) return cpvzero;
    const cpVect v = construct->pathVelocity();
    const cpVect r = cpvsub(point, construct->pos());
    if (r.x == 0 && r.y == 0) return v;
    const double w = construct->pathAngularVelocity();
    // This is rigid-body velocity v + ω × r. Example: ω = 1 and r = (10, 0) add (0, 10).
    return cpv(v.x - w * r.y, v.y + w * r.x);
}

void Zent2::updateGroundSpeed() {
    PhysConstruct* ground = currentGround_.get();
    if (connectedTentacles_.empty() || !ground) {
        groundSpeed_ = cpvzero;
        return;
    }
    const cpVect N = targetSurfaceNormal_;
    const float s = ground->surfaceSpeedAtEdge(connectedTentacles_.front()->edge());
    // Surface speed is added along (-N.y, N.x), the reverse of meanSurfaceDirection_. With N = (0,
    // 1) and s = 20 it adds (-20, 0).
    const cpVect v = cpvadd(calcVelocityOfConstruct(ground, pos()), cpvmult(cpv(-N.y, N.x), s));
    // A non-finite result counts as a still ground.
    groundSpeed_ = finite(v) ? v : cpvzero;
}

void Zent2::updateSlipperySurfaceStatus() {
    int slippery = 0;
    // A majority vote: a tie or no legs leaves the creature off slippery ground.
    for (const auto& leg : connectedTentacles_) slippery += leg->slipperyPosition() ? 1 : -1;
    onSlipperySurface_ = slippery > 0;
}

// ---------------------------------------------------------------- non-colliding position

void Zent2::updateLatestNonCollidingPosition() {
    // While standing, the search starts at the stability position and pushes out along the centre
    // edge's normal. While airborne the current position is used, but it stays frozen as long as
    // contacts are queued, so flushDelayedGrabs compares against a point from before the contacts.
    if (!connectedTentacles_.empty()) {
        Edge* e = previousCenterEdge_.get();
        latestNonCollidingPosition_ =
            findNextNonCollidingPositionFrom(currentStabilityPosition_, e ? e->normal() : targetSurfaceNormal_);
    } else if (delayedGrabs_.empty()) {
        latestNonCollidingPosition_ = pos();
    }
}

cpVect Zent2::findNextNonCollidingPositionFrom(cpVect point, cpVect direction) {
    GameRunner* world = GameRunner::instance();
    if (!world || !finite(point)) return point;
    // A zero or non-finite direction gives a zero step; the loop then stops at the first metal
    // test that hits.
    const cpVect step = static_cast<float>(cpvlengthsq(direction)) > 0 && finite(direction)
                            ? cpvmult(cpvnormalize(direction), kPushOutStep)
                            : cpvzero;
    cpVect p = point;
    // Example: metal 12 units thick along the direction is left after three steps, 15 units out.
    // After 40 moves (200 units) the last point tried is returned, even if it is still inside
    // metal.
    for (int i = 0; world->findMetalAt(p); ++i) {
        // A zero direction or metal that never ends stops the search where it is.
        if (i == kMaxPushOutMoves || (step.x == 0 && step.y == 0)) {
            static bool logged = false;
            if (!logged) zlog::warn("creature: no point outside metal found from ({}, {})", point.x, point.y);
            logged = true;
            break;
        }
        p = cpvadd(p, step);
    }
    return p;
}

bool Zent2::standingOnSurface() {
    if (connectedTentacles_.empty()) return false;
    const cpVect centre = pos();
    const cpVect N = targetSurfaceNormal_;
    const double n2 = cpvlengthsq(N);
    std::vector<cpVect> offsets;
    for (const auto& leg : connectedTentacles_) {
        const cpVect g = leg->grabPosition();
        // Any grip within kGrabReach of the centre counts as standing.
        if (cpvdist(g, centre) < kGrabReach) return true;
        cpVect d = cpvsub(g, centre);
        // The grip offsets are flattened onto the surface by removing their part along the normal.
        if (n2 > 0) d = cpvsub(d, cpvmult(N, cpvdot(d, N) / n2));
        offsets.push_back(d);
    }
    // The body lies between grips.
    for (size_t i = 1; i < offsets.size(); ++i)
        if (cpvdot(offsets[0], offsets[i]) < 0) return true;
    return false;
}

// ---------------------------------------------------------------- leg and grip queries

bool Zent2::tentaclesNear(cpVect point) {
    for (const auto& leg : connectedTentacles_)
        if (cpvdistsq(leg->grabPosition(), point) < 16) return true;
    return false;
}

bool Zent2::tentaclesNearDirection(cpVect point) {
    const cpVect c = pos();
    const cpVect a = cpvsub(point, c);
    for (const auto& leg : connectedTentacles_) {
        const cpVect b = cpvsub(leg->grabPosition(), c);
        const double la = cpvlength(a), lb = cpvlength(b);
        if (!(la > 0 && lb > 0)) continue;
        const double cosine = std::min(1.0, cpvdot(a, b) / (la * lb));
        // The cosine is capped at 1 so that rounding cannot make acos return NaN. The limit is
        // π/6, that is 30°.
        if (cosine > 0 && std::acos(cosine) < 0.5235987755982988) return true;
    }
    return false;
}

float Zent2::smallestTentacleAngleTowards(cpVect direction) {
    // A zero direction gives 0. With no legs the result is π.
    if (direction.x == 0 && direction.y == 0) return 0;
    float smallest = static_cast<float>(M_PI);
    const cpVect c = pos();
    for (const auto& leg : connectedTentacles_) {
        const float a = std::fabs(ChipmunkHelper::angleFrom(direction, cpvsub(leg->grabPosition(), c)));
        if (a < smallest) smallest = a;
    }
    return smallest;
}

float Zent2::findNearestTentacleAngleFromDir(cpVect direction, bool clockwise) {
    float smallest = static_cast<float>(M_PI);
    const cpVect c = pos();
    for (const auto& leg : connectedTentacles_) {
        const cpVect g = cpvsub(leg->grabPosition(), c);
        const double cross = cpvcross(direction, g);
        // Only legs on the requested side count. For clockwise, legs with a positive cross product
        // are skipped, and the result is negated; π (or -π) comes back when none qualify.
        if (clockwise ? cross > 0 : cross < 0) continue;
        const float a = std::fabs(ChipmunkHelper::angleFrom(direction, g));
        if (a < smallest) smallest = a;
    }
    return clockwise ? -smallest : smallest;
}

cpVect Zent2::rotate(cpVect vector, cpVect surfaceNormal) {
    // Turns the vector so that its left perpendicular lines up with the normal. Example: (1, 0)
    // against normal (0, 1) is unchanged.
    const float a = ChipmunkHelper::angleFrom(cpvperp(vector), surfaceNormal);
    return cpvrotate(vector, cpvforangle(a));
}

Tentacle4* Zent2::closestFreeTentacle(cpVect point) {
    Tentacle4* best = nullptr;
    double bestDist = INFINITY;
    for (const auto& leg : freeTentacles_) {
        if (!leg->ableToConnectToGround()) continue;
        const double d = cpvdistsq(leg->tipPosition(), point);
        if (d < bestDist) {
            bestDist = d;
            best = leg.get();
        }
    }
    if (best) return best;
    // When no free leg is able to connect, the first free leg is returned anyway; the result is
    // null only when no leg is free.
    return freeTentacles_.empty() ? nullptr : freeTentacles_.front().get();
}

Tentacle4* Zent2::closestConnectedTentacle() {
    Tentacle4* best = nullptr;
    // Grips 99999 or more from the centre are never chosen; the result is null when no leg holds.
    double bestDist = 99999;
    const cpVect c = pos();
    for (const auto& leg : connectedTentacles_) {
        const double d = cpvdist(leg->grabPosition(), c);
        if (d < bestDist) {
            bestDist = d;
            best = leg.get();
        }
    }
    return best;
}

bool Zent2::currentlyTouchesGround(float radius) {
    GameRunner* world = GameRunner::instance();
    if (!world) return false;
    RefPtr<QueryResult> found = world->findEntitiesWithRadius(radius, pos(), GameRunner::kQuerySide, MetalArea::kCollisionType);
    // Touching means the query found at least one metal-area entity within the radius.
    return found && !found->empty();
}

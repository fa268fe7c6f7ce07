#include "creature/ZentTrajectory.h"

#include <cmath>

#include "core/GameRunner.h"
#include "core/QueryResult.h"
#include "level/Edge.h"
#include "level/StepPosition.h"
#include "physics/GravityController.h"
#include "physics/PhysConstruct.h"
#include "physics/PhysicsBody.h"

namespace {

constexpr uint64_t kMetalType = 25;
constexpr uint64_t kSpikesType = 38;
constexpr uint64_t kWindType = 73;
constexpr uint64_t kSlimeShapeType = 104;
constexpr uint64_t kSlimeAreaType = 105;

}  // namespace

RefPtr<ZentTrajectory> ZentTrajectory::init() { return makeRef<ZentTrajectory>(); }

ZentTrajectory::ZentTrajectory() {
    trajectoryPoints_.reserve(16);
    gravController_ = makeRef<DefaultGracvityController>();
    space_ = cpSpaceNew();
    const double moment = cpMomentForCircle(kProbeMass, 0, kProbeRadius, cpvzero);
    body_ = PhysicsBody::newBody(kProbeMass, moment);
    PhysicsBody::setVelocityLimit(body_, kProbeVelocityLimit);
    cpBodySetUserData(body_, static_cast<Ref*>(this));
    cpSpaceAddBody(space_, body_);
    shape_ = cpCircleShapeNew(body_, kProbeRadius, cpvzero);
    GameRunner::logShape(shape_);
    ropeConstraint_ = cpSlideJointNew(body_, cpSpaceGetStaticBody(space_), cpvzero, cpvzero, 0, 1);
    cpConstraintSetUserData(ropeConstraint_, static_cast<Ref*>(this));
    // The prediction steps ten world steps at once: with the library's default the rope would take out
    // only part of its stretch per step and the stretch would pile up over the flight. Taking it all
    // out in each step keeps the path on the rope's circle, as the creature's real, finely stepped
    // rope stays.
    cpConstraintSetErrorBias(ropeConstraint_, 0);
}

ZentTrajectory::~ZentTrajectory() {
    if (ropeConstraint_) {
        if (cpConstraintGetSpace(ropeConstraint_)) cpSpaceRemoveConstraint(space_, ropeConstraint_);
        cpConstraintFree(ropeConstraint_);
    }
    if (shape_) cpShapeFree(shape_);
    if (body_) {
        if (cpBodyGetSpace(body_)) cpSpaceRemoveBody(space_, body_);
        PhysicsBody::freeBody(body_);
    }
    if (space_) cpSpaceFree(space_);
}

void ZentTrajectory::calcTrajectoryFrom(cpVect from, cpVect withVel, float dt, float sectionTime, float minTime,
                                        float maxTime, cpVect ropeAt, bool useRope) {
    PhysicsBody::resetForces(body_);
    cpBodySetAngularVelocity(body_, 0);
    cpBodySetVelocity(body_, withVel);
    cpBodySetPosition(body_, from);
    if (useRope) {
        cpSlideJointSetMax(ropeConstraint_, static_cast<float>(cpvdist(from, ropeAt)));
        cpSlideJointSetAnchorB(ropeConstraint_, ropeAt);
        cpSpaceAddConstraint(space_, ropeConstraint_);
    }
    GameRunner* world = GameRunner::instance();
    const float now = world ? world->time() : 0.0f;
    trajectoryPoints_.clear();

    const float step = dt * 10.0f;
    // A step that does not advance the clock (zero, negative or not a number) would never reach
    // maxTime; the step count bounds the loop whatever the arguments.
    if (maxTime > 0 && step > 0 && std::isfinite(step)) {
        float elapsed = 0, sinceLastPoint = 0;
        for (int n = 0; n < kMaxSteps; ++n) {
            elapsed += step;
            cpSpaceStep(space_, step);
            cpShapeUpdate(shape_, cpTransformRigid(cpBodyGetPosition(body_), cpBodyGetAngle(body_)));
            PhysicsBody::resetForces(body_);

            bool metal = false, deadly = false;
            if (world) {
                // Null when nothing lies in the trajectory layers around the probe.
                RefPtr<QueryResult> found = world->findEntitiesWithShapeInTrajLayer(shape_, this);
                if (found && elapsed > minTime) {
                    for (auto& owner : found->result) {
                        auto* construct = dynamic_cast<PhysConstruct*>(owner.get());
                        if (!construct) continue;
                        const uint64_t type = construct->collisionType();
                        if (type == kMetalType) metal = true;
                        if (type == kSpikesType || type == kSlimeAreaType) deadly = true;
                    }
                }
            }
            gravController_->applyForces(body_);

            const int32_t hit = deadly ? TrajectoryPoint::kDeadly : metal ? TrajectoryPoint::kLanding
                                                                          : TrajectoryPoint::kFreeFlight;
            if (hit == TrajectoryPoint::kFreeFlight) sinceLastPoint += step;
            if (hit != TrajectoryPoint::kFreeFlight || sinceLastPoint >= sectionTime) {
                trajectoryPoints_.push_back(TrajectoryPoint::trajPointAt(cpBodyGetPosition(body_), hit, now + elapsed,
                                                                         cpBodyGetVelocity(body_)));
                sinceLastPoint = 0;
            }
            if (elapsed >= maxTime || hit != TrajectoryPoint::kFreeFlight) break;
        }
    }
    if (useRope) cpSpaceRemoveConstraint(space_, ropeConstraint_);
}

bool ZentTrajectory::includeShape(cpShape* shape) {
    const uint64_t type = cpShapeGetCollisionType(shape);
    return type == kMetalType || type == kSpikesType || type == kWindType || type == kSlimeShapeType;
}

RefPtr<StepPosition> ZentTrajectory::landingSurfaceNormal() {
    if (trajectoryPoints_.empty()) return nullptr;
    TrajectoryPoint* last = trajectoryPoints_.back().get();
    if (last->type() != TrajectoryPoint::kLanding) return nullptr;
    GameRunner* world = GameRunner::instance();
    if (!world) return nullptr;
    const cpVect v = last->v();
    const double speed = cpvlength(v);
    // A landing at rest has no direction it came from; any normal is then as good as another.
    const cpVect preferred = speed > 0 ? cpvmult(v, -1.0 / speed) : cpvzero;
    Edge* edge = world->findNearesEdgeAt(last->p(), 12, preferred);
    if (!edge) edge = world->findNearesEdgeAt(last->p(), 24, preferred);
    if (!edge) return nullptr;
    return StepPosition::positionAt(edge, edge->projectedPositionOnEdge(last->p()));
}

float ZentTrajectory::trajectoryTime() {
    if (trajectoryPoints_.empty()) return 0;
    return trajectoryPoints_.back()->timeStamp() - trajectoryPoints_.front()->timeStamp();
}

float ZentTrajectory::timeLeft(float now) {
    if (trajectoryPoints_.empty()) return -now;
    return trajectoryPoints_.back()->timeStamp() - now;
}

// Plain stores: nothing sets them, since the probe never meets the world's areas.
void ZentTrajectory::setGravityController(GravityController* c) { gravityController_ = c; }

void ZentTrajectory::setPreviousGravityController(GravityController* c) { previousGravityController_ = c; }

void ZentTrajectory::setGravController(DefaultGracvityController* c) { gravController_ = c; }

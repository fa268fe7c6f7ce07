#pragma once
// Predicts where the creature's flight takes it within the next second: a probe body of the creature's
// size flies in a private physics space (optionally on a rope), and after each step a circle of the
// same size is tested against the world's space. The path is sampled as a list of points and stops
// where it would touch grabbable metal (a landing) or a deadly area (spikes and their kin, or slime).
// The creature reads the landing spot, its eye the flight time and whether the path ends in death, the
// tentacles the time left until landing.
//
// Everything is made once: a prediction allocates nothing (points come from the shared pool), and the
// loop runs a bounded number of steps whatever the geometry.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "creature/RagdollActor.h"
#include "creature/TrajectoryPoint.h"
#include "physics/ShapeQueryResult.h"
#include "platform/Ref.h"

class GravityController;
class DefaultGracvityController;
class StepPosition;

class ZentTrajectory : public Ref, public RagdollActor, public QueryIncludePolicy {
public:
    // The probe: the creature's body circle.
    static constexpr double kProbeMass = 100;
    static constexpr double kProbeRadius = 12;
    static constexpr double kProbeVelocityLimit = 600;
    // Safety bound on the loop: a prediction never runs more steps than this, whatever its arguments.
    static constexpr int kMaxSteps = 1000;

    static RefPtr<ZentTrajectory> init();
    ZentTrajectory();
    ~ZentTrajectory() override;
    ZentTrajectory(const ZentTrajectory&) = delete;
    ZentTrajectory& operator=(const ZentTrajectory&) = delete;

    // Replaces the points with a new prediction from the position and velocity: steps of 10 dt up to
    // maxTime, a point at least every sectionTime, hits counted only once the elapsed time is above
    // minTime. With useRope the probe hangs on a rope from ropeAt no longer than its start distance.
    void calcTrajectoryFrom(cpVect from, cpVect withVel, float dt, float sectionTime, float minTime, float maxTime,
                            cpVect ropeAt, bool useRope);
    void calcTrajectoryFrom(cpVect from, cpVect withVel, float dt, float sectionTime, float minTime, float maxTime,
                            cpVect ropeAt) {
        calcTrajectoryFrom(from, withVel, dt, sectionTime, minTime, maxTime, ropeAt, true);
    }
    void calcTrajectoryFrom(cpVect from, cpVect withVel, float dt, float sectionTime, float minTime, float maxTime) {
        calcTrajectoryFrom(from, withVel, dt, sectionTime, minTime, maxTime, cpvzero, false);
    }

    // QueryIncludePolicy: metal (25), spikes and their kin (38), wind (73) and slime shapes (104).
    bool includeShape(cpShape* shape) override;

    // The landing spot on a metal edge when the path ends in a landing; null otherwise or when no
    // metal edge lies within 24 of the last point.
    RefPtr<StepPosition> landingSurfaceNormal();
    // Flight time from the first to the last point; 0 for an empty list.
    float trajectoryTime();
    // Time from now until the last point; minus now for an empty list.
    float timeLeft(float now);
    std::string uniqueName() const { return "ZENT_TRAJECTORY_INSTANCE"; }

    // ---- RagdollActor: the predictor is never hurt; its controllers are kept but unused ----
    float approximateCubeRadius() override { return 9.0f; }
    GravityController* gravityController() override { return gravityController_.get(); }
    void setGravityController(GravityController* c) override;
    GravityController* previousGravityController() override { return previousGravityController_.get(); }
    void setPreviousGravityController(GravityController* c) override;

    // ---- fields ----
    const std::vector<RefPtr<TrajectoryPoint>>& trajectoryPoints() const { return trajectoryPoints_; }
    void setTrajectoryPoints(std::vector<RefPtr<TrajectoryPoint>> points) { trajectoryPoints_ = std::move(points); }
    cpSpace* space() const { return space_; }
    cpBody* body() const { return body_; }
    cpShape* shape() const { return shape_; }
    cpConstraint* ropeConstraint() const { return ropeConstraint_; }
    DefaultGracvityController* gravController() const { return gravController_.get(); }
    void setGravController(DefaultGracvityController* c);

private:
    std::vector<RefPtr<TrajectoryPoint>> trajectoryPoints_;
    cpSpace* space_ = nullptr;
    cpBody* body_ = nullptr;
    cpShape* shape_ = nullptr;  // never in a space: only the query shape
    cpConstraint* ropeConstraint_ = nullptr;
    RefPtr<DefaultGracvityController> gravController_;
    RefPtr<GravityController> gravityController_;
    RefPtr<GravityController> previousGravityController_;
};

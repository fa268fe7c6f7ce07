// Walking: a signed speed along the surface (positive in the loop's direction), driven by the player's
// pushes and by scripted marches; each step the body's velocity along the surface is moved towards it,
// and legs that fall behind the body are set down ahead of it in the step sequencer's order.
#include <algorithm>
#include <cmath>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/QueryResult.h"
#include "creature/StepSequencer.h"
#include "creature/Zent2.h"
#include "creature/ZentSingleEye.h"
#include "level/Edge.h"
#include "level/SurfaceOutline.h"
#include "level/StepPosition.h"
#include "physics/ChipmunkHelper.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"
#include "physics/WindArea.h"
#include "platform/Log.h"

namespace {

// Top walking speed, the change per push and the speed below which the creature stands.
constexpr float kTopSpeed = 187;
constexpr float kPushStep = 10;
constexpr float kStandingSpeed = 5;
// Steps make a sound only below this speed.
constexpr float kStepSoundSpeed = 37;
// Speed change towards the target per second (doubled when slowing).
constexpr double kAcceleration = 1000;
// A push keeps the speed this long before it decays.
constexpr float kKeepSpeedTime = 0.75f;
constexpr float kBrakeTime = 0.25f;
// A tap closer than this to the surface normal line brakes instead of walking (20 degrees).
constexpr double kBrakeAngle = 0.3490658503988659;
// Grips farther than this from the body make it let go.
constexpr double kMaxGripLag = 50;
// A round of steps repeats while the grips trail; this many rounds end it even when every step succeeds.
constexpr int kMaxStepRounds = 32;

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// ---------------------------------------------------------------- speed and direction

cpVect Zent2::relativeV() {
    if (!body_) return cpvzero;
    return cpvsub(cpvsub(cpBodyGetVelocity(body_), groundSpeed_), windSurfaceV_);
}

void Zent2::setRelativeV(cpVect v) {
    if (!finite(v)) {
        static bool logged = false;
        if (!logged) zlog::warn("creature: a walking velocity that is not a number is left out");
        logged = true;
        return;
    }
    walkSurfaceV_ = v;
    const bool clockwise = cpvdot(cpvadd(v, windSurfaceV_), meanSurfaceDirection_) > 0;
    if (clockwise != goingClockwise_) {
        goingClockwise_ = clockwise;
        onDirectionChanged();
    }
    if (body_) PhysicsBody::setVelocity(body_, cpvadd(cpvadd(v, groundSpeed_), windSurfaceV_));
}

void Zent2::onDirectionChanged() {
    if (stepSequencer_) stepSequencer_->notifyDirectionChange(goingClockwise_);
}

bool Zent2::isClockWiseDirection(cpVect d) {
    const cpVect N = targetSurfaceNormal_;
    const float c = static_cast<float>(d.x * N.y - d.y * N.x);
    if (c == 0) return goingClockwise_;
    return c > 0;
}

bool Zent2::standing() { return !connectedTentacles_.empty() && std::fabs(targetRelativeSpeed_) < kStandingSpeed; }

float Zent2::currentRunSpeed() {
    const cpVect D = meanSurfaceDirection_;
    const double l = cpvlength(D);
    if (!(l > 0)) return 0;
    return static_cast<float>(std::fabs(cpvdot(relativeV(), D)) / l);
}

void Zent2::updateTargetSpeed(float speed, bool affectGround) {
    if (!std::isfinite(speed)) return;
    if (affectGround && std::fabs(speed - targetRelativeSpeed_) > 0.001f)
        if (PhysConstruct* ground = currentGround_.get())
            ground->onZent(this, cpvmult(meanSurfaceDirection_, speed - targetRelativeSpeed_));
    targetRelativeSpeed_ = speed;
}

// ---------------------------------------------------------------- pushes

bool Zent2::grabAt(cpVect point) {
    if (currentState_ != kStateAlive || onSlipperySurface_) return false;
    walkTargetDir_ = cpvsub(point, pos());
    const bool pushed = walkAccelerateTowards(point);
    releaseNinjaRopes();
    return pushed;
}

bool Zent2::holdWalkAccelerateTowards(cpVect p) {
    if (connectedTentacles_.empty() || !finite(p)) return false;
    const cpVect d = cpvsub(p, pos());
    const cpVect N = cpvlengthsq(meanSurfaceNormal_) < 0.1 ? targetSurfaceNormal_ : meanSurfaceNormal_;
    // The tap's angle from the normal line, folded into 0..pi/2.
    double a = std::fabs(ChipmunkHelper::angleFrom(d, N));
    if (a > M_PI / 2) a = M_PI - a;
    const float s = isClockWiseDirection(d) ? 1.0f : -1.0f;

    if (stopped_ && a >= kBrakeAngle && !isBraking_) {
        keepSpeedCounter_ = kKeepSpeedTime;
        updateTargetSpeed(targetRelativeSpeed_ + kPushStep * s, true);
        meanSurfaceDirection_ = calcMeanDirection();
        isBraking_ = stopped_ = false;
        if (eyes_) eyes_->currentlyBraking(false);
        isAccelerating_ = true;
        return true;
    }
    if (isBraking_) return true;
    const cpVect m = meanSurfaceNormal_;
    const double c = d.y * m.x - d.x * m.y;
    const double against = goingClockwise_ ? -c : c;
    if (cpvlengthsq(d) < 0.0001 || a < kBrakeAngle || against < 0) {
        brakeTimer_ = groundSpeed_.x == 0 && groundSpeed_.y == 0 ? kBrakeTime : -1.0f;
        isBraking_ = true;
        if (eyes_) eyes_->currentlyBraking(true);
        return true;
    }
    isAccelerating_ = true;
    keepSpeedCounter_ = kKeepSpeedTime;
    if (std::fabs(targetRelativeSpeed_) >= kTopSpeed) return true;
    updateTargetSpeed(targetRelativeSpeed_ + kPushStep * s, true);
    meanSurfaceDirection_ = calcMeanDirection();
    return true;
}

bool Zent2::holdWalkAccelerateTowards2(cpVect p) {
    if (connectedTentacles_.empty() || !finite(p)) return false;
    const cpVect d = cpvsub(p, pos());
    if (cpvlengthsq(d) < 0.0001) return false;
    isAccelerating_ = true;
    keepSpeedCounter_ = kKeepSpeedTime;
    const cpVect n = targetSurfaceNormal_;
    const cpVect tangent = d.y * n.x - d.x * n.y < 0 ? cpv(n.y, -n.x) : cpv(-n.y, n.x);
    const float angle = std::fabs(ChipmunkHelper::angleFrom(d, tangent));
    const bool clockwise = isClockWiseDirection(d);
    const bool tooSteep = angle > 1.2566371f;
    if (tooSteep || (clockwise != goingClockwise_ && !stopped_)) {
        const float walking = goingClockwise_ ? 1.0f : -1.0f;
        updateTargetSpeed(tooSteep ? 0.0001f * walking : -0.0001f * walking, true);
        keepSpeedCounter_ = -1;
        isAccelerating_ = false;
        stopped_ = true;
        return false;
    }
    stopped_ = false;
    if (std::fabs(targetRelativeSpeed_) < kTopSpeed) {
        updateTargetSpeed(targetRelativeSpeed_ + (clockwise ? kPushStep : -kPushStep), true);
        meanSurfaceDirection_ = calcMeanDirection();
    }
    return true;
}

// ---------------------------------------------------------------- per step

void Zent2::updateWalkStatus(float dt) {
    if (connectedTentacles_.empty()) {
        isBraking_ = isAccelerating_ = false;
        return;
    }
    if (stopped_) {
        if (brakeTimer_ <= 0) isBraking_ = false;
        brakeTimer_ -= dt;
    }
    if (isBraking_) {
        const float speed = targetRelativeSpeed_;
        const float slowed = std::fabs(speed) < kPushStep ? 0.0f : (goingClockwise_ ? speed - kPushStep : speed + kPushStep);
        updateTargetSpeed(slowed, true);
        if (stopped_ && eyes_) eyes_->currentlyBraking(false);
    } else if (eyes_) {
        eyes_->currentlyBraking(false);
    }
    if (!isAccelerating_) stopped_ = std::fabs(targetRelativeSpeed_) < kStandingSpeed;
}

void Zent2::updateRelativeVelocity(float dt) {
    if (currentState_ != kStateAlive) targetRelativeSpeed_ = 0;
    if (connectedTentacles_.empty()) return;
    const cpVect D = meanSurfaceDirection_;
    const double l = cpvlength(D);
    const cpVect rv = relativeV();
    const double m = l > 0 ? cpvdot(rv, D) / l : 0.0;
    const double e = targetRelativeSpeed_ - m;
    double change = kAcceleration * dt * (e < 0 ? -1 : 1);
    if (std::fabs(targetRelativeSpeed_) < std::fabs(m)) change *= 2;
    if (std::fabs(change) > std::fabs(e)) change = e;

    windSurfaceV_ = cpvzero;
    GameRunner* world = GameRunner::instance();
    if (world && headCollisionShape_) {
        RefPtr<QueryResult> found = world->findEntitiesWithShape(headCollisionShape_, GameRunner::kQuerySide, WindArea::kCollisionType);
        if (found) {
            std::vector<WindArea*> winds = found->resultAs<WindArea>();
            if (!winds.empty() && l > 0) {
                const cpVect wind = winds.front()->calcCurrentWind();
                if (finite(wind)) windSurfaceV_ = cpvmult(D, cpvdot(wind, D) / (l * l));
            }
        }
    }
    setRelativeV(cpvadd(relativeV(), cpvmult(D, change)));
}

// A walk lasts as long as something pushes it: every push (a held finger, a forced march) renews the
// keep time, and once the pushes stop (the finger let go) the speed is kept that long and then runs
// down to a stand within a few dozen steps. A walk left at its speed would carry the creature on
// alone, into whatever lies ahead.
void Zent2::slowdown(bool stopped, float dt) {
    (void)stopped;
    if (isBraking_ || connectedTentacles_.empty()) return;
    keepSpeedCounter_ -= dt;
    float speed = targetRelativeSpeed_;
    if (keepSpeedCounter_ < 0) speed *= 0.8f;
    updateTargetSpeed(speed, true);
}

void Zent2::updateForcedMarch(float dt) {
    (void)dt;
    if (!forcedMarchEnabled_ || !body_) return;
    keepSpeedCounter_ = kKeepSpeedTime;
    const cpVect d = cpvsub(forcedMarchTarget_, pos());
    const bool cw = isClockWiseDirection(d);
    const float s = cw ? 1.0f : -1.0f;
    const float speed = targetRelativeSpeed_;
    float next = speed + kPushStep * s;
    const float dist = static_cast<float>(cpvlength(d));
    if (dist < 100) {
        const float limit = kTopSpeed * dist / 100;
        next = cw ? std::min(next, limit) : std::max(next, -limit);
    }
    if (std::fabs(speed) >= kTopSpeed) next = cw ? std::min(next, kTopSpeed) : std::max(next, -kTopSpeed);
    if (cw != forcedMarchInitialDir_) {
        // The target has been passed.
        forcedMarchEnabled_ = false;
        EventSystem::fire("FORCED_MARCH_ENDED", this);
        next = 0;
    }
    updateTargetSpeed(next, true);
    meanSurfaceDirection_ = calcMeanDirection();
    isBraking_ = stopped_ = false;
    if (eyes_) eyes_->currentlyBraking(false);
    isAccelerating_ = true;
}

// ---------------------------------------------------------------- legs

float Zent2::stepNeeded() {
    const cpVect lag = cpvsub(meanGrabPosition(), pos());
    if (cpvlength(lag) > kMaxGripLag) {
        letGoOfSurface();
        return 0;
    }
    const cpVect N = targetSurfaceNormal_;
    const cpVect b = goingClockwise_ ? cpv(-N.y, N.x) : cpv(N.y, -N.x);
    const double along = cpvdot(lag, b);
    if (along <= 0) return -1;
    const double bl = cpvlength(b);
    return bl > 0 ? static_cast<float>(along / bl) : -1.0f;
}

void Zent2::stepIfNecessary() {
    if (currentState_ != kStateAlive) return;
    if (!standingOnSurface()) {
        letGoOfSurface();
        return;
    }
    const float threshold = standing() ? 10.0f : 3.0f;
    for (int round = 0;; ++round) {
        const float need = stepNeeded();
        if (!(need > threshold) || connectedTentacles_.empty()) break;
        if (round == kMaxStepRounds) {
            static bool logged = false;
            if (!logged) zlog::warn("creature: the legs still trail the body after {} rounds of steps", kMaxStepRounds);
            logged = true;
            break;
        }
        bool stepped = false;
        if (isBraking_) {
            const std::vector<RefPtr<Tentacle4>> legs = connectedTentacles_;
            for (size_t i = 0; i < legs.size(); ++i)
                stepped |= stepWithTentacle(legs[i].get(), goingClockwise_, legs[i].get(), std::max(need - threshold, 0.5f),
                                            static_cast<int32_t>(i));
        } else if (stepSequencer_) {
            // One step in the sequencer's order, and a second one when that ended its sequence.
            for (int k = 0; k < 2; ++k) {
                const float r = currentRunSpeed();
                const int32_t ndx = stepSequencer_->nextStepIndex(goingClockwise_, r,
                                                                  static_cast<int32_t>(connectedTentacles_.size()));
                if (ndx < 0) break;
                Tentacle4* leg = connectedTentacles_[static_cast<size_t>(ndx)].get();
                if (!stepWithTentacle(leg, goingClockwise_, leg, stepSequencer_->stepLength(), ndx)) break;
                stepped = true;
                stepSequencer_->notifyStepTakenWithNdx(ndx, goingClockwise_, r);
                if (!stepSequencer_->sequenceEnded()) break;
            }
        }
        // Every new position refused: the legs stay where they are until the next step.
        if (!stepped) break;
    }
    updateStabilityPosition();
    updateLatestRelativiStabilityPosition();
}

RefPtr<StepPosition> Zent2::findNewStepPositionAlongEdgesFrom(Edge* edge, cpVect from, float stepLength, bool clockwise) {
    if (!edge || !finite(from) || !std::isfinite(stepLength)) return nullptr;
    return edge->findNextStepPositionFrom(from, stepLength, clockwise);
}

bool Zent2::stepWithTentacle(Tentacle4* leg, bool clockwise, Tentacle4* from, float stepLength, int32_t tentacleNdx) {
    if (!leg || !from) return false;
    RefPtr<StepPosition> s = findNewStepPositionAlongEdgesFrom(from->edge(), from->grabPosition(), stepLength, clockwise);
    if (!s || !s->edge() || !finite(s->stepPosition())) return false;
    GameRunner* world = GameRunner::instance();
    PhysConstruct* ground = currentGround_.get();
    cpBody* body = ground && ground->body() ? ground->body() : from->grabbedBody();
    // A step into metal goes on along the outline of that metal, or is not taken; a grip that is
    // itself inside metal (something moved over it) has nowhere better to go and walks on.
    if (world && !isStepPositionWalkable(s.get()) &&
        isStepPositionWalkable(StepPosition::positionAt(from->edge(), from->grabPosition()).get())) {
        s = stepOntoTouchingOutline(from->edge(), from->grabPosition(), stepLength, clockwise, &body);
        if (!s) {
            stopAtObstacle();
            return false;
        }
        if (world->isUnwalkableAtStepPos(s.get())) return false;
        // The creature now stands on that metal.
        auto* next = dynamic_cast<PhysConstruct*>(bodyOwner(body));
        if (next && next != ground) {
            if (ground) ground->onZentDisconnectedAt(this, groundPos(), cpvzero);
            currentGround_ = next;
            next->onZentConnectedAt(this, groundPos(), cpvzero);
        }
    }
    if (world && world->isUnwalkableAtStepPos(s.get())) return false;
    leg->letGo();
    leg->grabAtEdge(s->edge(), body, s->stepPosition(), false);
    onTentacleConnected(from);
    if (onStepParticles_)
        onStepParticles_->shootParticlesOnStepAt(s->stepPosition(), s->edge()->normal(), currentRunSpeed(), clockwise,
                                                 tentacleNdx);
    if (currentRunSpeed() < kStepSoundSpeed && !isBraking_) playGroup("ZENT_STEP");
    return true;
}

void Zent2::stopAtObstacle() {
    // Walking on would leave the legs behind until they let go, and a creature in the air passes
    // through metal it cannot grab: the walk ends here, without any speed along the surface.
    updateTargetSpeed(0, true);
    const cpVect D = meanSurfaceDirection_;
    const double l2 = cpvlengthsq(D);
    if (body_ && l2 > 0)
        PhysicsBody::setVelocity(body_, cpvsub(cpBodyGetVelocity(body_), cpvmult(D, cpvdot(relativeV(), D) / l2)));
}

RefPtr<StepPosition> Zent2::stepOntoTouchingOutline(Edge* edge, cpVect from, float stepLength, bool clockwise, cpBody** body) {
    GameRunner* world = GameRunner::instance();
    if (!world || !edge) return nullptr;
    auto walkable = [&](const RefPtr<StepPosition>& p) { return p && p->edge() && isStepPositionWalkable(p.get()); };
    // How far the walk goes along its own outline before it meets the metal (to a 1/4096 of the step).
    float free = 0, blocked = stepLength;
    for (int i = 0; i < 12; ++i) {
        const float mid = (free + blocked) / 2;
        if (walkable(findNewStepPositionAlongEdgesFrom(edge, from, mid, clockwise))) free = mid;
        else blocked = mid;
    }
    RefPtr<StepPosition> met = findNewStepPositionAlongEdgesFrom(edge, from, blocked, clockwise);
    RefPtr<StepPosition> last = findNewStepPositionAlongEdgesFrom(edge, from, free, clockwise);
    if (!met || !met->edge() || !last) return nullptr;
    cpShape* metal = world->findMetalAt(cpvadd(met->stepPosition(), met->edge()->normal()));
    auto* owner = metal ? dynamic_cast<PhysConstructBase*>(bodyOwner(cpShapeGetBody(metal))) : nullptr;
    if (!owner) return nullptr;
    // The edges of that metal's outlines that pass the meeting point, nearest first. The walking
    // direction carries over: every outline runs the same way round its metal.
    constexpr double kTouching = 2;
    const cpVect at = last->stepPosition();
    std::vector<std::pair<double, Edge*>> touching;
    for (const auto& [name, outline] : owner->outlines()) {
        (void)name;
        if (!outline) continue;
        for (const RefPtr<Edge>& e : outline->edges()) {
            if (!e || e.get() == edge) continue;
            const double d = cpvlength(e->shortestDisplacementTo(at));
            if (d < kTouching) touching.emplace_back(d, e.get());
        }
    }
    std::stable_sort(touching.begin(), touching.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const float rest = stepLength - free;
    for (const auto& [d, e] : touching) {
        (void)d;
        const cpVect onEdge = cpvsub(at, e->shortestDisplacementTo(at));
        RefPtr<StepPosition> s = findNewStepPositionAlongEdgesFrom(e, onEdge, rest, clockwise);
        if (!walkable(s) || !finite(s->stepPosition())) continue;
        if (body) *body = cpShapeGetBody(metal);
        return s;
    }
    return nullptr;
}

void Zent2::letGoOfSurface() {
    if (PhysConstruct* ground = currentGround_.get()) ground->onZentDisconnectedAt(this, groundPos(), cpvzero);
    handleJump(cpvzero, true, false, 0);
}

bool Zent2::isStepPositionInDistance(StepPosition* position) {
    return position && cpvdist(position->stepPosition(), pos()) < 30;
}

bool Zent2::isStepPositionWalkable(StepPosition* position) {
    GameRunner* world = GameRunner::instance();
    if (!position || !world) return false;
    Edge* e = position->edge();
    const cpVect n = e ? e->normal() : cpvzero;
    return !world->findMetalAt(cpvadd(position->stepPosition(), n));
}

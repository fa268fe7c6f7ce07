/*
 * Drives two waypoint paths that set their own speed on top of MovePath. AcceleratingMovePath cuts
 * the path into sections, each with a speed at both ends, when it is built. Each update finds the
 * section that holds distanceTravelled_ and accelerates evenly toward the speed at that section's
 * far end. TargetFollowingMovePath looks up its target by name on first use. It speeds up while
 * the target lies ahead along its heading and slows, then reverses, while the target lies behind;
 * movementAtEnd and onPathEndReached park it at an end until the target is back on the path's
 * side.
 */
#include "physics/AcceleratingMovePath.h"

#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "physics/PhysConstruct.h"
#include "platform/Log.h"

// ---- AcceleratingMovePath ----

AcceleratingMovePath::AcceleratingMovePath(WayPoints points, float pathSpeed, bool isCyclic,
                                           const std::vector<float>& sectionDSpeeds,
                                           const std::vector<SectionLength>& sectionLengths, const std::string& ID)
    : MovePath(std::move(points), pathSpeed, isCyclic) {
    // Sections are laid end to end from distance 0, and the one without a length gets L minus the
    // given lengths. Example: L 100 with lengths {30, x} gives sections 0-30 and 30-100.
    const float L = calculateLength();
    float sum = 0;
    std::optional<size_t> restIndex;
    for (size_t i = 0; i < sectionLengths.size(); ++i) {
        if (sectionLengths[i]) {
            sum += *sectionLengths[i];
        } else {
            restIndex = i;
        }
    }
    const float rest = L - sum;
    if (sectionDSpeeds.size() < sectionLengths.size())
        zlog::error("AcceleratingMovePath \"{}\": {} section lengths but {} speed changes; the missing ones are 0", ID,
                    sectionLengths.size(), sectionDSpeeds.size());
    // Speed changes scale with the speed's magnitude, so a negative pathSpeed gives the same
    // sections. Example: base 40 with changes {0.5, -0.5} gives 0→20, then 20→0.
    const float base = std::fabs(pathSpeed);
    float e = 0, v = 0;
    for (size_t i = 0; i < sectionLengths.size(); ++i) {
        // Only the last "x" takes the rest of the path; an earlier one reads as a length of 0.
        const float length = (restIndex && *restIndex == i) ? rest : sectionLengths[i].value_or(0.0f);
        const float dv = i < sectionDSpeeds.size() ? sectionDSpeeds[i] : 0.0f;
        const float next = v + dv * base;
        sections_.push_back(PathAccelerationSection::sectionAt(e, e + length, v, next));
        e += length;
        v = next;
    }
    if (sections_.empty())
        zlog::error("AcceleratingMovePath \"{}\": no section lengths; the path moves at the slowest speed", ID);
    // The path starts from rest, and updateSpeed then accelerates it toward the first section's
    // end speed.
    speed_ = 0;
}

RefPtr<AcceleratingMovePath> AcceleratingMovePath::initWithPoints(WayPoints points, float pathSpeed, bool isCyclic,
                                                                  const std::vector<float>& sectionDSpeeds,
                                                                  const std::vector<SectionLength>& sectionLengths,
                                                                  const std::string& ID) {
    return makeRef<AcceleratingMovePath>(std::move(points), pathSpeed, isCyclic, sectionDSpeeds, sectionLengths, ID);
}

const PathAccelerationSection* AcceleratingMovePath::findCurrentSection() const {
    if (sections_.empty()) return nullptr;
    // Going forward, this is the first section not yet ended; going back, the last one already
    // started. Past either end the outermost section is used.
    if (goingForward_) {
        for (const auto& s : sections_)
            if (s.endDistance >= distanceTravelled_) return &s;
        return &sections_.back();
    }
    for (auto it = sections_.rbegin(); it != sections_.rend(); ++it)
        if (it->startDistance <= distanceTravelled_) return &*it;
    return &sections_.front();
}

float AcceleratingMovePath::updateSpeed(float t) {
    const PathAccelerationSection* s = findCurrentSection();
    if (!s) {
        speed_ = kMinSpeed;
        return speed_;
    }
    float remaining, target;
    if (goingForward_) {
        remaining = s->endDistance - distanceTravelled_;
        target = s->endSpeed;
    } else {
        remaining = distanceTravelled_ - s->startDistance;
        target = s->startSpeed;
    }
    // Past the section's far end the stored speed is left as it is, and the target, at least
    // kMinSpeed, is returned.
    if (remaining < 0) return std::max(target, kMinSpeed);
    // The constant acceleration that brings the speed to the target over the remaining distance.
    const float v = speed_;
    const float sum = target + v;
    // time is the remaining distance over the mean of the current and target speeds, so acc equals
    // (target - v) / time. Example: v 10, target 20, remaining 30 gives time 2 and acc 5, and a
    // step of 0.1 gives 10.5. When both speeds are 0 the result is not a number, and the speed
    // drops to kMinSpeed.
    const float time = static_cast<float>(2.0 * remaining / static_cast<double>(sum));
    const float acc = 2 * (remaining - v * time) / (time * time);
    speed_ = v + acc * t;
    // Never slower than the slowest speed (a speed that is not a number included).
    if (!(speed_ >= kMinSpeed)) speed_ = kMinSpeed;
    // An endless speed, as a very short time can give, falls back to the target.
    if (std::isinf(speed_)) speed_ = std::max(target, kMinSpeed);
    return speed_;
}

void AcceleratingMovePath::setTimeOffsetTo(cpVect point) {
    // A speed of 1 is in place while the base class places the path; the real speed is then taken
    // from where the path lands.
    speed_ = 1;
    MovePath::setTimeOffsetTo(point);
    const PathAccelerationSection* s = findCurrentSection();
    if (!s) return;
    const float span = s->endDistance - s->startDistance;
    // Linear in distance across the section. Example: a section 0-30 with speeds 0 and 20, at
    // distance 15, gives 10. A zero-length section uses its end speed.
    float v = span != 0 ? s->startSpeed + (s->endSpeed - s->startSpeed) * (distanceTravelled_ - s->startDistance) / span
                        : s->endSpeed;
    if (!(v >= kMinSpeed)) v = kMinSpeed;
    speed_ = v;
}

void AcceleratingMovePath::reset() {
    MovePath::reset();
    // Back to rest after the base reset, so the path accelerates from 0 again.
    speed_ = 0;
}

// ---- TargetFollowingMovePath ----

RefPtr<TargetFollowingMovePath> TargetFollowingMovePath::initWithPoints(WayPoints points, float pathSpeed,
                                                                        bool isCyclic) {
    return makeRef<TargetFollowingMovePath>(std::move(points), pathSpeed, isCyclic);
}

void TargetFollowingMovePath::reset() {
    MovePath::reset();
    speed_ = initialSpeed_;
}

float TargetFollowingMovePath::updateSpeed(float t) {
    // The target is looked up by name whenever the weak reference is empty, so a target that
    // appears later is picked up.
    if (!followed_.get() && !targetName_.empty()) {
        if (GameRunner* world = GameRunner::instance()) followed_ = world->findConstructWithID(targetName_);
    }
    PhysConstruct* target = followed_.get();
    const cpVect targetPos = target ? target->pos() : cpvzero;
    PathFollower* owner = parent();
    // D points from the path's owner to the target; a missing target or owner counts as the
    // origin.
    const cpVect D = cpvsub(targetPos, owner ? owner->pos() : cpvzero);
    if (atEnd_) {
        // The direction into the path from the end it waits at.
        const int32_t last = lastIndex();
        cpVect into = cpvzero;
        if (last >= 1) {
            into = currentNdx_ != 0 ? cpvsub(positionForIndex(last - 1), positionForIndex(last))
                                    : cpvsub(positionForIndex(1), positionForIndex(0));
        }
        // The path stays parked at speed 0 until the target lies into the path; a dot product that
        // is not a number also keeps it parked. Leaving from index 0 goes forward.
        if (!(static_cast<float>(cpvdot(D, into)) > 0)) return 0;
        atEnd_ = false;
        goingForward_ = currentNdx_ == 0;
        return std::min(maxSpeed_, speed_ + acceleration_ * t);
    }
    // The current velocity gives the heading; when the path is still, the direction to the next
    // waypoint is used instead.
    const cpVect dir = (currentPathV_.x != 0 || currentPathV_.y != 0) ? currentPathV_ : toNextWaypoint_;
    const float f = static_cast<float>(cpvdot(D, dir));
    if (f == 0) return speed_;
    if (f > 0) return std::min(maxSpeed_, speed_ + acceleration_ * t);
    // Slowing past 0 turns the path round, with the leftover as its speed. Example: speed 2,
    // acceleration 10 and step 0.5 give -3, so the direction flips and the speed is 3.
    float s = speed_ - acceleration_ * t;
    if (s < 0) {
        goingForward_ = !goingForward_;
        s = std::fabs(s);
    }
    return std::min(maxSpeed_, s);
}

cpVect TargetFollowingMovePath::movementAtEnd(float r) {
    // g0 keeps the direction from before updateSpeed, which may flip it; the velocity is negated
    // only when it flipped during this step.
    const bool g0 = goingForward_;
    speed_ = updateSpeed(r);
    distanceTravelled_ += goingForward_ ? speed_ * r : -(speed_ * r);
    if (toNextWaypoint_.x == 0 && toNextWaypoint_.y == 0) {
        currentPathV_ = cpvzero;
    } else {
        currentPathV_ = cpvmult(cpvnormalize(toNextWaypoint_), speed_);
        if (g0 != goingForward_) currentPathV_ = cpvneg(currentPathV_);
    }
    // The position is advanced from prevPos_ by the new velocity over the remaining time r.
    currentPos_ = cpvadd(prevPos_, cpvmult(currentPathV_, r));
    return currentPos_;
}

void TargetFollowingMovePath::onPathEndReached() {
    // Stops and parks the path; updateSpeed returns 0 until the target lies into the path.
    speed_ = 0;
    atEnd_ = true;
}

void TargetFollowingMovePath::setTimeOffsetTo(cpVect point) {
    // currentAngle_ is saved before the base placement and restored after it.
    const float angle = currentAngle_;
    MovePath::setTimeOffsetTo(point);
    currentAngle_ = angle;
}

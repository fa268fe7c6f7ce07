/*
 * Moves a point along a polyline of waypoints at a speed that can accelerate and reverse, and
 * turns an angle at an angular speed. Each nextPos call runs moveAlongWaypoints, which either
 * advances inside the current segment or snaps to the waypoint it reaches, applies the end
 * behaviour and then spends the rest of the time through movementAtEnd, which calls nextPos again.
 * A nesting counter lets only the outer call reset the count of waypoints reached in a step.
 * Tuning events named after the construct change speed and accelerations, and reaching an end
 * tells the owner, fires the start or end event once per leg and calls the listeners.
 * setTimeOffsetTo places the path at its point nearest a given point and derives its angle and
 * distance from that.
 */
#include "physics/MovePath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/EventSystem.h"
#include "physics/ChipmunkHelper.h"
#include "physics/PhysConstructBase.h"
#include "platform/Log.h"

namespace {

float floatLength(cpVect v) { return static_cast<float>(cpvlength(v)); }

// Counts the nextPos calls in progress, so that the waypoint count of a step starts at its outer call.
class NestingGuard {
public:
    explicit NestingGuard(int& n) : n_(n) { ++n_; }
    ~NestingGuard() { --n_; }

private:
    int& n_;
};

}  // namespace

MovePath::MovePath(WayPoints points, float pathSpeed, bool isCyclic) {
    wayPoints_ = std::move(points);
    // A path has at least one waypoint: an empty list stands at the origin.
    wayPoints_.erase(std::remove(wayPoints_.begin(), wayPoints_.end(), nullptr), wayPoints_.end());
    if (wayPoints_.empty()) {
        // Callers that build such a path on purpose (a smoke spawner whose path is missing) say so.
        zlog::warn("MovePath: a path without waypoints stands at the origin");
        wayPoints_.push_back(VectorWrapper::wrap(cpvzero));
    }
    // The sign only picks the direction and speed_ keeps the magnitude: a speed of -40 starts
    // backwards at 40.
    goingForward_ = pathSpeed >= 0;
    isCyclic_ = isCyclic;
    currentNdx_ = 0;
    speed_ = std::fabs(pathSpeed);
    pathLength_ = MovePath::calculateLength();
    currentPos_ = MovePath::startPos();
    currentPathV_ = cpvzero;
    currentAngle_ = 0;
}

MovePath::~MovePath() = default;

RefPtr<MovePath> MovePath::initWithPoints(WayPoints points, float pathSpeed, bool isCyclic) {
    return makeRef<MovePath>(std::move(points), pathSpeed, isCyclic);
}

MovePath::WayPoints MovePath::wrapPoints(const std::vector<cpVect>& points) {
    WayPoints out;
    out.reserve(points.size());
    for (cpVect p : points) out.push_back(VectorWrapper::wrap(p));
    return out;
}

// ---- owner and listeners ----

PathFollower* MovePath::parent() const {
    if (!parent_) return nullptr;
    // An owner that is a Ref is held only weakly: once it is freed the hold reads null and the
    // path reports no owner. An owner that is not a Ref is returned as stored.
    if (parentCounted_ && !parentHold_.get()) return nullptr;
    return parent_;
}

void MovePath::setParent(PathFollower* parent) {
    parent_ = parent;
    // Only an owner that is a Ref can be watched for destruction, so parentCounted_ records
    // whether the weak hold means anything.
    Ref* counted = dynamic_cast<Ref*>(parent);
    parentHold_ = counted;
    parentCounted_ = counted != nullptr;
}

void MovePath::addPathListener(PathListener* listener) {
    // Null and duplicate listeners are ignored; a listener that is a Ref is also held by a strong
    // reference for as long as it stays registered.
    if (!listener) return;
    for (auto& e : pathListeners_)
        if (e.listener == listener) return;
    pathListeners_.push_back({listener, RefPtr<Ref>(dynamic_cast<Ref*>(listener))});
}

void MovePath::removePathListener(PathListener* listener) {
    pathListeners_.erase(std::remove_if(pathListeners_.begin(), pathListeners_.end(),
                                        [&](const ListenerEntry& e) { return e.listener == listener; }),
                         pathListeners_.end());
}

std::vector<PathListener*> MovePath::pathListeners() const {
    // A copy, so a listener may add or remove listeners while onPathEndReached walks the list.
    std::vector<PathListener*> out;
    for (auto& e : pathListeners_) out.push_back(e.listener);
    return out;
}

// ---- set-up and events ----

void MovePath::reset() {
    // The direction becomes forward whatever sign the constructor's speed had.
    goingForward_ = true;
    currentPos_ = startPos();
    currentPathV_ = cpvzero;
    currentAngle_ = 0;
    currentNdx_ = 0;
    distanceTravelled_ = 0;
    startFired_ = false;
    endFired_ = false;
}

void MovePath::waitForEvent(const std::string& eventName) {
    // While stopped, nextPos returns the current position and nextRot the current angle unchanged;
    // notifyEvent ends the stop when this event arrives.
    actionStopped_ = true;
    waitForEvent_ = eventName;
    EventSystem::listen(this, eventName);
}

void MovePath::afterInitWithEntity(PhysConstructBase* construct) {
    if (!construct) return;
    const std::string& name = construct->uniqueName();
    // Each name is the construct's unique name plus a suffix: a construct named X listens for
    // X_SET_SPEED.
    angAccEvent_ = name + "_SET_ANGULAR_ACC";
    accEvent_ = name + "_SET_ACC";
    setSpeedEvent_ = name + "_SET_SPEED";
    setAngularSpeedEvent_ = name + "_SET_ANGULAR_SPEED";
    EventSystem::listen(this, accEvent_);
    EventSystem::listen(this, angAccEvent_);
    EventSystem::listen(this, setSpeedEvent_);
    EventSystem::listen(this, setAngularSpeedEvent_);
}

float MovePath::payloadFloatValue(const EventPayload& payload) {
    // A payload that is not text, or a text that does not start with a number, gives 0; strtof may
    // still return infinity or NaN, which notifyEvent rejects.
    if (!payload.isText()) return 0.0f;
    const char* begin = payload.text().c_str();
    char* end = nullptr;
    const float v = std::strtof(begin, &end);
    if (end == begin) return 0.0f;
    return v;
}

void MovePath::notifyEvent(const std::string& eventName, Ref*, const EventPayload& event) {
    if (eventName.empty()) return;
    auto value = [&](const char* what) -> std::optional<float> {
        const float v = payloadFloatValue(event);
        if (!std::isfinite(v)) {
            zlog::error("MovePath: \"{}\" carries {} \"{}\", which is not a finite number; ignored", eventName, what,
                        event.text());
            return std::nullopt;
        }
        return v;
    };
    // The wait event is compared first, so a wait event that shares its name with a tuning event
    // only ends the wait.
    if (eventName == waitForEvent_) {
        actionStopped_ = false;
    } else if (eventName == angAccEvent_) {
        // Angular values arrive in degrees: 90 becomes about 1.571 radians.
        if (auto v = value("an angular acceleration")) angularAcc_ = static_cast<float>(*v * M_PI / 180.0);
    } else if (eventName == accEvent_) {
        if (auto v = value("an acceleration")) acceleration_ = *v;
    } else if (eventName == setSpeedEvent_) {
        // The speed stays non-negative: a negative value turns the path round.
        if (auto v = value("a speed")) {
            // Each negative value flips the direction: going forward at 50, a value of -20 goes
            // backward at 20, and -20 again goes forward at 20.
            if (*v < 0) goingForward_ = !goingForward_;
            speed_ = std::fabs(*v);
        }
    } else if (eventName == setAngularSpeedEvent_) {
        if (auto v = value("an angular speed")) angularV_ = static_cast<float>(*v * M_PI / 180.0);
    }
}

// ---- geometry of the waypoints ----

int32_t MovePath::nextWaypoint() {
    // Clamped at the ends: at the last waypoint going forward the target is that waypoint itself,
    // so the segment has length 0. The inner max keeps the bound at 0 when there are no waypoints.
    if (goingForward_) return std::min(currentNdx_ + 1, std::max(lastIndex(), 0));
    return std::max(currentNdx_ - 1, 0);
}

cpVect MovePath::positionForIndex(int32_t ndx) {
    if (wayPoints_.empty()) return cpvzero;
    // An out-of-range index reads the nearest end; the empty check keeps the clamp's bounds
    // ordered, since lastIndex is -1 on an empty list.
    ndx = std::clamp(ndx, 0, lastIndex());
    return wayPoints_[static_cast<size_t>(ndx)]->v();
}

cpVect MovePath::startPos() { return positionForIndex(0); }

cpVect MovePath::positionFromWaypoint(int32_t ndx, float relativeLength) {
    // At or past the last waypoint there is no further segment, so the fraction is ignored.
    if (ndx >= lastIndex()) return positionForIndex(lastIndex());
    const cpVect a = positionForIndex(ndx), b = positionForIndex(ndx + 1);
    return cpvadd(a, cpvmult(cpvsub(b, a), relativeLength));
}

float MovePath::calculateLength() {
    float length = 0;
    for (size_t i = 1; i < wayPoints_.size(); ++i) length += floatLength(cpvsub(wayPoints_[i]->v(), wayPoints_[i - 1]->v()));
    return length;
}

float MovePath::currentSectionRelativePosition() {
    const int32_t n = nextWaypoint();
    const float segment = floatLength(cpvsub(positionForIndex(n), positionForIndex(currentNdx_)));
    // A zero-length segment, as at an end or between repeated waypoints, counts as finished.
    if (segment <= 0) return 1.0f;
    // Measured from the far end: a segment of 10 with 4 left gives 0.6.
    return 1.0f - floatLength(cpvsub(positionForIndex(n), currentPos_)) / segment;
}

void MovePath::setOffset(cpVect offset, cpVect rotation) {
    // The segment lengths stay the same under a shift, so pathLength_ needs no update.
    for (auto& w : wayPoints_) w->unsafeSetV(cpvadd(w->v(), offset));
    currentPos_ = cpvadd(currentPos_, offset);
    // The angle is replaced, not added to: a rotation of (0, 1) sets it to pi/2.
    currentAngle_ = static_cast<float>(std::atan2(rotation.y, rotation.x));
}

// ---- motion ----

float MovePath::updateSpeed(float dt) { return speed_ + acceleration_ * dt; }

float MovePath::calcCurrentAngle(float dt) { return currentAngle_ + angularV_ * dt; }

float MovePath::nextRot(float dt) {
    if (actionStopped_) return currentAngle_;
    currentAngle_ = calcCurrentAngle(dt);
    return currentAngle_;
}

cpVect MovePath::movementAtEnd(float remainingTime) { return nextPos(remainingTime); }

cpVect MovePath::nextPos(float dt) {
    // The nesting count is 1 in the outer call and higher in the calls made through movementAtEnd,
    // so only the outer call zeroes reachedThisStep_.
    NestingGuard guard(nesting_);
    if (nesting_ == 1) reachedThisStep_ = 0;
    return moveAlongWaypoints(dt);
}

cpVect MovePath::moveAlongWaypoints(float t) {
    // The angular speed grows on every call, including the nested calls for the rest of a step,
    // each with its own slice of time.
    angularV_ = angularV_ + angularAcc_ * t;
    if (actionStopped_) return currentPos_;
    const int32_t n = nextWaypoint();
    prevPos_ = currentPos_;
    const cpVect W = positionForIndex(n);
    toNextWaypoint_ = cpvsub(W, prevPos_);
    const float d = floatLength(toNextWaypoint_);
    // Waypoint 10 away at speed 50 takes 0.2 s, more than a 1/60 s step, so the path stays in the
    // segment. A speed of 0 gives infinity, or NaN when the distance is also 0, and both stay in
    // the segment.
    const float tReach = d / speed_;
    if (tReach > t || std::isnan(tReach)) {
        // Within the segment.
        const bool g0 = goingForward_;
        speed_ = updateSpeed(t);
        // Slowing down past zero reverses: speed 5 with acceleration -600 for 1/60 s gives -5, so
        // the path turns round at speed 5.
        if (speed_ < 0) {
            speed_ = std::fabs(speed_);
            goingForward_ = !goingForward_;
        }
        if (!std::isfinite(speed_)) speed_ = 0;
        // The distance is signed by direction, so it falls while the path goes backward.
        distanceTravelled_ += goingForward_ ? speed_ * t : -(speed_ * t);
        if (d == 0) {
            currentPathV_ = cpvzero;
        } else {
            currentPathV_ = cpvmult(cpvnormalize(toNextWaypoint_), speed_);
            // The target was picked before any reversal, so after one the velocity is flipped to
            // move away from it.
            if (g0 != goingForward_) currentPathV_ = cpvneg(currentPathV_);
        }
        currentPos_ = cpvadd(prevPos_, cpvmult(currentPathV_, t));
        return currentPos_;
    }

    // The waypoint is reached within the step.
    currentPos_ = W;
    currentNdx_ = n;
    distanceTravelled_ = std::max(0.0f, distanceTravelled_ + (goingForward_ ? d : -d));
    const int32_t last = lastIndex();
    const bool forwardEnd = goingForward_ && n == last;
    const bool backwardEnd = !goingForward_ && n == 0;
    if (forwardEnd || backwardEnd) {
        // The owner and the path's own end handling both run before the end behaviour moves or
        // turns the path, so they see it at the end.
        if (PathFollower* p = parent()) p->onPathEndReached();
        onPathEndReached();
        // A path of no length has nowhere to go: cyclic or looping, it rests like a plain path
        // instead of turning round at the same point forever.
        const bool hasLength = pathLength_ > 0;
        // Respawning takes precedence over cycling. At the forward end the path jumps to the first
        // waypoint and goes on forward, and at the backward end it jumps to the last waypoint and
        // goes on backward.
        if (respawnFromStart_ && hasLength) {
            if (forwardEnd) {
                currentNdx_ = 0;
                currentPos_ = startPos();
                distanceTravelled_ = 0;
            } else {
                currentNdx_ = last;
                currentPos_ = positionForIndex(last);
            }
            // Clearing the flags lets the next leg fire its start and end events again.
            startFired_ = false;
            endFired_ = false;
        } else if (isCyclic_ && hasLength) {
            // After the forward end the path goes backward, and after the backward end it goes
            // forward.
            goingForward_ = !forwardEnd;
            startFired_ = false;
            endFired_ = false;
        } else {
            // A path that rests stops here and drops the rest of the step. With a nonzero speed,
            // later calls aim at the same waypoint, reach it at once and return here, and
            // endFired_ keeps the end event from firing each time.
            currentPathV_ = cpvzero;
            return W;
        }
    }
    // The count spans the whole outer step, since reachedThisStep_ is zeroed only at nesting level
    // 1.
    if (++reachedThisStep_ > kMaxWaypointsPerStep) {
        // Segments too short for the time step to shrink: the rest of the step is dropped.
        if (!warnedRunaway_) {
            warnedRunaway_ = true;
            zlog::warn("MovePath \"{}\": passed {} waypoints in one step; the rest of the step is dropped",
                       parent() ? parent()->uniqueName() : std::string(), kMaxWaypointsPerStep);
        }
        return currentPos_;
    }
    // With a step of 1/60 s and tReach of 0.01 s, the next segment gets about 0.0067 s.
    return movementAtEnd(t - tReach);
}

void MovePath::onPathEndReached() {
    PathFollower* p = parent();
    // An owner that is not a Ref gives a null payload pointer.
    Ref* payload = dynamic_cast<Ref*>(p);
    // The forward end fires the end event once. A path resting at its forward end reaches it again
    // every step: that is not a start, so only the backward end fires the start event.
    if (goingForward_) {
        if (endFired_) return;
        endFired_ = true;
        if (p) EventSystem::fire(p->uniqueName() + "_PATH_END", this, EventPayload(payload));
        for (PathListener* l : pathListeners()) l->onPathEnd();
    } else if (!startFired_) {
        startFired_ = true;
        if (p) EventSystem::fire(p->uniqueName() + "_PATH_START", this, EventPayload(payload));
        for (PathListener* l : pathListeners()) l->onPathStart();
    }
}

// ---- placing at a point ----

void MovePath::setTimeOffsetTo(cpVect q) {
    const int32_t last = lastIndex();
    // With one waypoint or none there is no segment to search, so the path sits at its start.
    if (last < 1) {
        currentNdx_ = 0;
        currentPos_ = startPos();
        currentPathV_ = cpvzero;
        currentAngle_ = 0;
        distanceTravelled_ = 0;
        return;
    }
    // 1. The nearest waypoint and the length of the path up to it.
    int32_t k = 0;
    float best = 0, sum = 0, Lk = 0;
    for (int32_t i = 0; i <= last; ++i) {
        if (i > 0) sum += floatLength(cpvsub(positionForIndex(i), positionForIndex(i - 1)));
        const float dist = static_cast<float>(cpvlengthsq(cpvsub(positionForIndex(i), q)));
        // Strict less keeps the earliest of equally near waypoints. With waypoints (0,0), (10,0),
        // (10,5) and q near (10,4), k is 2 and Lk is 15.
        if (i == 0 || dist < best) {
            best = dist;
            k = i;
            Lk = sum;
        }
    }
    // 2. The angle the path would have turned by then.
    const float angle = Lk * angularV_ / speed_;
    if (std::isfinite(angle)) {
        currentAngle_ = angle;
    } else {
        // No speed: the path never gets there by moving, so it has not turned.
        currentAngle_ = 0;
    }
    // 3. The segment.
    int32_t a, b;
    if (k == 0) {
        a = 0, b = 1;
    } else if (k == last) {
        a = last - 1, b = last;
    } else {
        // An interior waypoint has two neighbouring segments; the one nearer to q is chosen, and
        // the earlier one on a tie.
        const double before =
            cpvlengthsq(ChipmunkHelper::shortestDisplacementTo(q, positionForIndex(k - 1), positionForIndex(k)));
        const double after =
            cpvlengthsq(ChipmunkHelper::shortestDisplacementTo(q, positionForIndex(k), positionForIndex(k + 1)));
        if (before > after) {
            a = k, b = k + 1;
        } else {
            a = k - 1, b = k;
        }
    }
    // 4. The point on it.
    const cpVect A = positionForIndex(a), B = positionForIndex(b);
    const cpVect u = cpvsub(B, A);
    // A segment shorter than about 0.003 counts as a single point.
    if (static_cast<float>(cpvlengthsq(u)) < 1e-5f) {
        currentPathV_ = cpvzero;
        currentNdx_ = k;
        currentPos_ = positionForIndex(k);
    } else {
        // The velocity always points from a to b, whatever the direction.
        currentPathV_ = cpvmult(cpvnormalize(u), speed_);
        // A point before A is clamped to A, a point past B to B, and anything else is projected
        // onto the segment: A (0,0), B (10,0) and q (4,3) give (4,0).
        if (cpvdot(cpvsub(q, A), u) < 0) {
            currentNdx_ = a;
            currentPos_ = A;
        } else if (cpvdot(cpvsub(q, B), u) > 0) {
            currentNdx_ = b;
            currentPos_ = B;
            // At the last waypoint a cyclic path is turned to go back, and the distance is the
            // full length without the sum below.
            if (b == last) {
                if (isCyclic_) goingForward_ = false;
                distanceTravelled_ = pathLength_;
                return;
            }
        } else {
            currentPos_ = cpvadd(A, cpvmult(u, cpvdot(cpvsub(q, A), u) / cpvdot(u, u)));
            currentNdx_ = a;
        }
    }
    // 5. The distance along the path.
    float along = 0;
    // The sum of the segments up to the current index plus the part of the current segment: index
    // 1 of (0,0), (10,0), (10,5) at (10,2) gives 10 + 2 = 12.
    for (int32_t i = 1; i <= currentNdx_; ++i) along += floatLength(cpvsub(positionForIndex(i), positionForIndex(i - 1)));
    distanceTravelled_ = along + floatLength(cpvsub(currentPos_, positionForIndex(currentNdx_)));
}

#pragma once
// A movement path: moves one construct kinematically along a polyline of waypoints. Each world step
// the construct asks for the next position (nextPos) and then the next angle (nextRot), and reads the
// velocity and angular velocity of that motion for its body.
//
// The path has a speed (never negative; the direction is goingForward), an optional acceleration, an
// angular speed and angular acceleration, and one of three end behaviours: rest at the end, go back
// and forth (isCyclic), or jump to the other end and go on (respawnFromStart). It may wait for a named
// event before it starts, it is retuned by the "<name>_SET_SPEED", "<name>_SET_ACC",
// "<name>_SET_ANGULAR_SPEED" and "<name>_SET_ANGULAR_ACC" events, and reports its ends with
// "<name>_PATH_END" and "<name>_PATH_START" and to its path listeners.
//
// The kinds of paths (pistons, rotations, accelerating, target-following and chain-following paths)
// derive from this class and replace parts of the waypoint motion.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "core/Tickable.h"
#include "core/VectorWrapper.h"
#include "platform/Ref.h"

class PhysConstructBase;

// What a path's owner answers: it is told when the path reaches an end, and its name and position
// are read for the path's events.
class PathFollower {
public:
    virtual ~PathFollower() = default;
    virtual void onPathEndReached() = 0;
    virtual const std::string& uniqueName() = 0;
    virtual cpVect pos() = 0;
};

// Told when the path fires its start and end events (path sounds).
class PathListener {
public:
    virtual ~PathListener() = default;
    virtual void onPathStart() = 0;
    virtual void onPathEnd() = 0;
};

class MovePath : public Ref, public virtual LifeCycleEventListener, public EventListener {
public:
    using WayPoints = std::vector<RefPtr<VectorWrapper>>;

    // An empty path standing at the origin (the kinds with their own set-up start from it).
    MovePath() = default;
    // A waypoint path at its first waypoint; the speed's sign gives the first direction.
    MovePath(WayPoints points, float pathSpeed, bool isCyclic);
    ~MovePath() override;
    static RefPtr<MovePath> initWithPoints(WayPoints points, float pathSpeed, bool isCyclic);
    // The same over plain points (each is wrapped).
    static WayPoints wrapPoints(const std::vector<cpVect>& points);

    // Back to the start: forward, at the first waypoint, angle 0, no end events fired. Speed,
    // accelerations and angular speed stay.
    virtual void reset();
    // Stops the path until the named event is fired.
    void waitForEvent(const std::string& eventName);
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    // Moves every waypoint and the current position by the offset; the angle becomes the rotation's.
    virtual void setOffset(cpVect offset, cpVect rotation);
    // The index aimed at: one further in the current direction, within the waypoints.
    int32_t nextWaypoint();
    // The point at that fraction of the segment from the waypoint to the next one.
    virtual cpVect positionFromWaypoint(int32_t ndx, float relativeLength);
    virtual cpVect positionForIndex(int32_t ndx);
    // Sum of the segment lengths (0 for fewer than two waypoints).
    virtual float calculateLength();
    // Points per second.
    virtual cpVect currentVelocity() { return currentPathV_; }
    // The angle after a further time step, not stored.
    virtual float calcCurrentAngle(float dt);
    // Advances the path's rotation by the time step and answers the new angle (radians).
    virtual float nextRot(float dt);
    // How far along the current segment the path is (0 to 1).
    virtual float currentSectionRelativePosition();
    // The motion for the rest of a step after a waypoint was reached.
    virtual cpVect movementAtEnd(float remainingTime);
    // Advances the path by the time step and answers the new point.
    virtual cpVect nextPos(float dt);
    // Fires the end or start event of the current leg (once per leg).
    virtual void onPathEndReached();
    virtual cpVect startPos();
    // Places the path at its point nearest to the given point.
    virtual void setTimeOffsetTo(cpVect point);
    // The speed for a step of that length.
    virtual float updateSpeed(float dt);
    // Told once the construct is in the world: registers for the construct's tuning events.
    virtual void afterInitWithEntity(PhysConstructBase* construct);
    // The construct moved (only chain followers keep it).
    virtual void setConstruct(PhysConstructBase* construct) { (void)construct; }
    // YES when the construct follows its tick parent only between follow events.
    virtual bool waitForFollowEvent() { return false; }

    // ---- fields ----
    const std::string& waitForEvent() const { return waitForEvent_; }
    const WayPoints& wayPoints() const { return wayPoints_; }
    float speed() const { return speed_; }
    virtual void setSpeed(float s) { speed_ = s; }
    bool isCyclic() const { return isCyclic_; }
    void setIsCyclic(bool c) { isCyclic_ = c; }
    bool goingForward() const { return goingForward_; }
    void setGoingForward(bool g) { goingForward_ = g; }
    cpVect currentPathV() const { return currentPathV_; }
    virtual float currentAngle() { return currentAngle_; }
    void setCurrentAngle(float a) { currentAngle_ = a; }
    // Radians per second.
    virtual float angularV() { return angularV_; }
    void setAngularV(float w) { angularV_ = w; }
    int32_t currentNdx() const { return currentNdx_; }
    bool respawnFromStart() const { return respawnFromStart_; }
    void setRespawnFromStart(bool r) { respawnFromStart_ = r; }
    // The owner told about the ends (not kept; reads null once a counted owner is gone).
    PathFollower* parent() const;
    void setParent(PathFollower* parent);
    cpVect prevPos() const { return prevPos_; }
    virtual cpVect currentPos() { return currentPos_; }
    float distanceTravelled() const { return distanceTravelled_; }
    float pathLength() const { return pathLength_; }
    bool actionStopped() const { return actionStopped_; }
    void setActionStopped(bool s) { actionStopped_ = s; }
    bool endFired() const { return endFired_; }
    bool startFired() const { return startFired_; }
    float angularAcc() const { return angularAcc_; }
    void setAngularAcc(float a) { angularAcc_ = a; }
    float acceleration() const { return acceleration_; }
    void setAcceleration(float a) { acceleration_ = a; }
    const std::string& accEvent() const { return accEvent_; }
    const std::string& angAccEvent() const { return angAccEvent_; }
    const std::string& setSpeedEvent() const { return setSpeedEvent_; }
    const std::string& setAngularSpeedEvent() const { return setAngularSpeedEvent_; }
    cpVect toNextWaypoint() const { return toNextWaypoint_; }
    // Listeners told onPathStart / onPathEnd, in the order they were added (counted ones are kept).
    void addPathListener(PathListener* listener);
    void removePathListener(PathListener* listener);
    std::vector<PathListener*> pathListeners() const;

    // How many waypoints one step may pass before the rest of the step is dropped: far more than any
    // real step reaches, it only bounds degenerate paths.
    static constexpr int kMaxWaypointsPerStep = 4096;

    // The number an event payload carries: the leading number of a text, 0 for anything else.
    static float payloadFloatValue(const EventPayload& payload);

protected:
    // The waypoint motion of one call of nextPos (see the .cpp).
    cpVect moveAlongWaypoints(float dt);
    int32_t lastIndex() const { return static_cast<int32_t>(wayPoints_.size()) - 1; }

    std::string waitForEvent_;
    WayPoints wayPoints_;
    float speed_ = 0;
    bool isCyclic_ = false;
    bool goingForward_ = true;
    cpVect currentPathV_ = cpvzero;
    float currentAngle_ = 0;
    float angularV_ = 0;
    int32_t currentNdx_ = 0;
    bool respawnFromStart_ = false;
    PathFollower* parent_ = nullptr;
    WeakRef<Ref> parentHold_;
    bool parentCounted_ = false;
    cpVect prevPos_ = cpvzero;
    cpVect currentPos_ = cpvzero;
    float distanceTravelled_ = 0;
    float pathLength_ = 0;
    bool actionStopped_ = false;
    bool endFired_ = false;
    bool startFired_ = false;
    float angularAcc_ = 0;
    float acceleration_ = 0;
    std::string accEvent_;
    std::string angAccEvent_;
    std::string setSpeedEvent_;
    std::string setAngularSpeedEvent_;
    cpVect toNextWaypoint_ = cpvzero;

private:
    struct ListenerEntry {
        PathListener* listener;
        RefPtr<Ref> hold;
    };
    std::vector<ListenerEntry> pathListeners_;
    // Waypoints reached within the current step (nextPos calls itself through movementAtEnd).
    int reachedThisStep_ = 0;
    int nesting_ = 0;
    bool warnedRunaway_ = false;
};

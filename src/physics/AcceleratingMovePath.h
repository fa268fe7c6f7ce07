#pragma once
// Waypoint paths that change their speed by themselves. An AcceleratingMovePath starts from rest and
// speeds up or slows down section by section along the path. A TargetFollowingMovePath moves back
// and forth towards the side of its path where a named target construct is, up to a top speed, and
// waits at the ends until the target comes back within the path's reach.
#include <optional>
#include <vector>

#include "physics/MovePath.h"
#include "physics/PhysConstruct.h"

// One section of an accelerating path: distances along the path from its first waypoint, and the
// speeds at the section's two ends (points per second).
struct PathAccelerationSection {
    float startDistance = 0;
    float endDistance = 0;
    float startSpeed = 0;
    float endSpeed = 0;

    static PathAccelerationSection sectionAt(float start, float end, float startSpeed, float endSpeed) {
        return PathAccelerationSection{start, end, startSpeed, endSpeed};
    }
};

class AcceleratingMovePath : public MovePath {
public:
    // A section length with no value stands for whatever length the other sections leave of the path
    // (written "x" in level files); when several have no value, the last one takes the rest and the
    // others count as 0. Each speed change is a fraction of the base speed added to the
    // speed at the end of the previous section; the first section starts at 0.
    using SectionLength = std::optional<float>;
    AcceleratingMovePath(WayPoints points, float pathSpeed, bool isCyclic, const std::vector<float>& sectionDSpeeds,
                         const std::vector<SectionLength>& sectionLengths, const std::string& ID);
    static RefPtr<AcceleratingMovePath> initWithPoints(WayPoints points, float pathSpeed, bool isCyclic,
                                                       const std::vector<float>& sectionDSpeeds,
                                                       const std::vector<SectionLength>& sectionLengths,
                                                       const std::string& ID);

    // The section the path is in (nullptr when it has none).
    const PathAccelerationSection* findCurrentSection() const;
    float updateSpeed(float dt) override;
    void setTimeOffsetTo(cpVect point) override;
    void reset() override;
    bool waitForFollowEvent() override { return true; }

    const std::vector<PathAccelerationSection>& sections() const { return sections_; }

    // The slowest a moving accelerating path goes.
    static constexpr float kMinSpeed = 1.0f;

private:
    std::vector<PathAccelerationSection> sections_;
};

class TargetFollowingMovePath : public MovePath {
public:
    using MovePath::MovePath;
    static RefPtr<TargetFollowingMovePath> initWithPoints(WayPoints points, float pathSpeed, bool isCyclic);

    void reset() override;
    float calcCurrentAngle(float) override { return 0; }
    float nextRot(float) override { return 0; }
    float updateSpeed(float dt) override;
    cpVect movementAtEnd(float remainingTime) override;
    void onPathEndReached() override;
    // Places the path like a waypoint path, keeping the angle.
    void setTimeOffsetTo(cpVect point) override;

    float initialSpeed() const { return initialSpeed_; }
    void setInitialSpeed(float s) { initialSpeed_ = s; }
    float maxSpeed() const { return maxSpeed_; }
    void setMaxSpeed(float s) { maxSpeed_ = s; }
    const std::string& targetName() const { return targetName_; }
    void setTargetName(std::string n) { targetName_ = std::move(n); }
    PhysConstruct* followed() const { return followed_.get(); }
    bool atEnd() const { return atEnd_; }

private:
    float initialSpeed_ = 0;
    float maxSpeed_ = 0;
    std::string targetName_;
    WeakRef<PhysConstruct> followed_;
    bool atEnd_ = false;
};

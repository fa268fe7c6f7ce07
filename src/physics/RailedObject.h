#pragma once
// A wheel rolling along a straight rail between two points under gravity, with damping and a top speed,
// stopping at the rail's ends. It has no shapes and draws nothing: hinged platforms drive it and read
// its surface speed (FreeSurface). Positive rollSpeed rolls towards startP.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "physics/FreeSurface.h"
#include "physics/SimpleConstruct.h"

class RailedObject : public SimpleConstruct, public FreeSurface {
public:
    static constexpr uint64_t kCollisionType = 89;

    // The rail runs from the first to the second path point; with fewer points the wheel has no rail
    // and stands still (logged). A mass or radius of 0 or less is logged and taken as 1.
    RailedObject(cpVect position, const std::vector<cpVect>& pathPoints, float mass, float radius, float damping,
                 float gravity, float maxAV);

    void handleMove(float dt) override;
    // Stores the angular speed clamped to the top speed.
    void updateSpeed(float angularSpeed);

    // ---- FreeSurface ----
    float chainSpeed() override { return rollSpeed_ * gearRadius_; }
    float chainMoment() override { return railMass_; }
    cpVect applyImpulse(cpVect J, cpVect A, bool multByRadius, float maxDV) override;
    using FreeSurface::applyImpulse;

    cpVect startP() const { return startP_; }
    cpVect endP() const { return endP_; }
    cpVect railDir() const { return railDir_; }
    float rollSpeed() const { return rollSpeed_; }
    void setRollSpeed(float w) { rollSpeed_ = w; }
    float gearRadius() const { return gearRadius_; }
    float railMass() const { return railMass_; }
    float gravityAw() const { return gravityAw_; }
    float damping() const { return damping_; }
    void setDamping(float d) { damping_ = d; }
    float maxV() const { return maxV_; }

private:
    cpVect startP_ = cpvzero;
    cpVect endP_ = cpvzero;
    cpVect railDir_ = cpvzero;
    float rollSpeed_ = 0;
    float gearRadius_ = 1;
    float railMass_ = 1;
    float gravityAw_ = 0;
    float damping_ = 1;
    float maxV_ = 0;
};

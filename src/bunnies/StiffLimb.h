#pragma once
// A thin limb hanging from another: pinned by its near end to a point of the parent and held towards
// a rest direction by a stiff angular spring. The spring's torque is taken from the two bodies'
// rotation vectors, so the limb always turns back the short way, however far the bodies have spun.
#include <chipmunk/chipmunk.h>

#include <string>

#include "bunnies/RagdollLimbBase.h"

class PhysicsSpace;

class StiffLimb : public RagdollLimbBase {
public:
    static constexpr cpCollisionType kCollisionType = 812;
    static constexpr double kSpringDamping = 1000;
    static constexpr float kCubeRadius = 3;

    ~StiffLimb() override;

    // A limb of the mass, length and width hanging from the parent at relPos (in the parent body's
    // frame), pointing along restDir, held there by a spring of the stiffness. Body, shape and joints
    // join the space when one is given. Without a parent (or a parent without a body) the limb is
    // placed at relPos with no joints, and the fault is logged.
    static RefPtr<StiffLimb> initWithName(const std::string& name, float mass, float length, float width,
                                          RagdollLimb* parent, cpVect relPos, cpVect restDir, float stiffness,
                                          PhysicsSpace* space);

    // The torque of a stiff limb's spring: the angle from the parent's rotation vector to the limb's,
    // less the rest angle, brought into [-pi, pi] by whole turns, times the stiffness.
    static cpFloat springTorque(cpConstraint* spring, cpFloat relativeAngle);
    // The same from the two rotation vectors, the spring's rest angle and stiffness.
    static float springTorqueFor(cpVect parentRot, cpVect limbRot, float restAngle, float stiffness);

    // The far end in the limb's own frame: where a child limb hangs.
    cpVect relEndPos() const { return cpv(length_ / 2, 0); }
    cpVect startPos() const override;
    cpVect endPos() const override;
    float widthInPixels() const override { return length_; }
    // The first stiff limb of the chain.
    RagdollLimb* findLimbRoot() override;

    // The joints leave the space (each only if it is in it).
    void disconnect(PhysicsSpace* space);
    void removeFromSpace(PhysicsSpace* space) override;

    float length() const { return length_; }
    void setLength(float l) { length_ = l; }
    cpConstraint* pinJoint() const { return pinJoint_; }
    cpConstraint* angleJoint() const { return angleJoint_; }

private:
    using RagdollLimbBase::initWithName;
    float length_ = 0;
    cpConstraint* pinJoint_ = nullptr;
    cpConstraint* angleJoint_ = nullptr;
};

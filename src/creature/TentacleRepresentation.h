#pragma once
// The object that gives a tentacle its shape and draws it. A tentacle keeps its grip, rope and state
// itself; its representation models where the tentacle's curve lies, answers questions about its root,
// knee and tip, and fills the tentacle's triangle mesh. Two classes implement it: the physical chain
// (InertiaTentacleRepresentation), every tentacle's representation, and the drawn curve
// (CurveTentacleRepr) that the chain owns and hands over to while its tentacle is a rope.
//
// Entries a representation does not model answer neutral values (nothing happens, zero vectors, no
// body). Points and vectors are world coordinates in doubles.
#include <chipmunk/chipmunk.h>

#include "platform/Ref.h"

class Tentacle4;
class VBORenderDataVertIndicesColors;

class TentacleRepresentation : public Ref {
public:
    ~TentacleRepresentation() override = default;

    // ---- events from the tentacle ----
    // The tentacle released its standing grip.
    virtual void onLetGo() {}
    // A rope formed at the point (succeeded YES), or a swing was thrown at it (the flag is then the
    // swing's slow flag).
    virtual void onRopeFormedAt(cpVect point, cpVect surfaceNormal, bool succeeded) {
        (void)point, (void)surfaceNormal, (void)succeeded;
    }
    // The tentacle gripped an edge at the point.
    virtual void onGrabAt(cpVect point, cpVect surfaceNormal) { (void)point, (void)surfaceNormal; }
    // The rope was shortened.
    virtual void onRopeLengthChanged() {}
    // The grip moved with its surface (every step while gripping or roped).
    virtual void updateGrabPosition(cpVect point, cpVect normal) { (void)point, (void)normal; }
    // Refreshes the mesh from the current shape; once per drawn frame.
    virtual void updateRenderData() {}
    // One world step. The answer is not used.
    virtual bool tick(double dt) {
        (void)dt;
        return false;
    }
    // Whether the tentacle is drawn now.
    virtual bool isVisible() { return true; }
    // The creature leaves the world: bodies, joints and shapes leave the space.
    virtual void onRemoveInWorld() {}
    // The outer end points of the modelled sections (null where there are none).
    virtual const cpVect* sectionEndPoints() { return nullptr; }

    // ---- shape questions ----
    virtual cpVect tipPosition() = 0;
    // Where the web meets the tentacle.
    virtual cpVect kneePosition() = 0;
    // Direction of the tentacle beyond the knee, seen from the point.
    virtual cpVect directionBelowKnee(cpVect point) = 0;
    // Points from the root to the knee, nPointsToKnee of them.
    virtual const cpVect* pointsToKnee() = 0;
    virtual int nPointsToKnee() { return 4; }
    // Direction of the tentacle at rest.
    virtual cpVect restDir() = 0;
    // Direction of the root section.
    virtual cpVect dir() { return cpvzero; }
    // Web roundness and angle at the body and at the tentacle.
    virtual float flipperBodyRoundnessStrength() { return 3.0f; }
    virtual float flipperTentacleRoundnessStrength() { return 0.0f; }
    // The drawn root.
    virtual cpVect tentacleStartPosition() = 0;
    virtual float flipperBodyAngle() { return 0.62831855f; }

    // ---- eating, damage and hand-overs ----
    // The tentacle takes part in a feast on the bunny (not kept).
    virtual void onEatingStarted(Ref* bunny) { (void)bunny; }
    // Become a ragdoll at the next safe moment.
    virtual void switchToRagdoll() {}
    // Hang the root from another body.
    virtual void reAttach(cpBody* body) { (void)body; }
    // The tip's physics body, if the representation has one.
    virtual cpBody* tipBody() { return nullptr; }
    // The creature was torn apart.
    virtual void onZentRipped() {}
    // The rope was let go.
    virtual void onNinjaRopeEnded() {}
    // The creature jumps off its standing grip.
    virtual void onWalkEnded() {}
    // The creature jumped with this velocity.
    virtual void onZentJumps(cpVect velocity) { (void)velocity; }
    // An explosion hit the tentacle.
    virtual void representationExplode(cpVect point, double explosionStrength, cpVect impulse) {
        (void)point, (void)explosionStrength, (void)impulse;
    }
    // Position in the walking order.
    virtual void setStepSequenceNdx(int ndx) { setStepNdx(ndx); }

    // The physical model's damage operations, reached through the tentacle.
    virtual void ripOff() {}
    virtual void starDrippingBlood() {}
    virtual void removeFromSpace() {}

    // ---- fields ----
    // The tentacle's mesh.
    virtual VBORenderDataVertIndicesColors* renderData() = 0;
    virtual void setRenderData(VBORenderDataVertIndicesColors* renderData) = 0;
    Tentacle4* parent() const { return parent_; }
    void setParent(Tentacle4* parent) { parent_ = parent; }
    int stepNdx() const { return stepNdx_; }
    void setStepNdx(int ndx) { stepNdx_ = ndx; }
    // The drawn curve's points.
    virtual cpVect* softCurvePoints() = 0;
    virtual int nSoftCurvePoints() = 0;
    virtual void setNSoftCurvePoints(int n) { (void)n; }

protected:
    Tentacle4* parent_ = nullptr;  // not kept: the tentacle owns its representation
    int stepNdx_ = 0;
};

#pragma once
// One leg of the creature. A leg is free (2), standing on an edge (3), thrown as a rope (0) or removed
// (4). It keeps its grip (the gripped body, the edge and the offset along the edge's loop) and follows a
// grip that rides on a moving surface; the rope is two slide joints with the game's own solver steps
// (RopeJoint). The leg's shape is left to its representation (TentacleRepresentation); it also owns a
// fading trail (Tail) and a web drawer (TentacleFlipper).
//
// The rope joints leave the space (through the world's logging hooks) before they are freed: a release
// switches them off at once (maximum force 0) and the next tick removes them.
#include <chipmunk/chipmunk.h>

#include <cstdint>

#include "core/VectorWrapper.h"
#include "creature/Tail.h"
#include "creature/TentacleFlipper.h"
#include "creature/TentacleRepresentation.h"
#include "level/Edge.h"
#include "platform/Ref.h"

class Zent2;
class StepPosition;
class VBORenderDataVertIndicesColors;
class GameRunner;

class Tentacle4 : public Ref {
public:
    static constexpr int32_t kStateRope = 0;
    static constexpr int32_t kStateFree = 2;
    static constexpr int32_t kStateStanding = 3;
    static constexpr int32_t kStateRemoved = 4;
    // Distance from the holder body's centre to a leg's root.
    static constexpr float kRootRadius = 12.0f;
    static constexpr float kTailMinSpeed = 150.0f;

    // A bare leg with nothing set (the surfaces' tests make their own); the creature uses initWithZent.
    Tentacle4() = default;
    ~Tentacle4() override;

    // A leg of the creature whose root sits 12 units from the holder's centre at the angle (radians).
    static RefPtr<Tentacle4> initWithZent(Zent2* zent, float angle, int32_t ndx);
    // Once the creature's holder body exists: the representation and the trail.
    void postInit();
    void onRemoveInWorld();
    void onNeighboursAdded() {}
    void onStepDone() {}
    void returnToFreeState() {}
    void replaceInertiaRepresentationWithVerletModel() {}

    // ---- grip and rope ----
    void grabAtEdge(Edge* edge, cpBody* body, cpVect point, bool slipperyPosition);
    // Grabs the construct's edge with that normal within 5 units of the point; NO when there is none.
    bool grabBody(cpBody* body, cpVect point, cpVect surfaceNormal, bool slipperyPosition);
    Edge* findEdgeWithNormal(cpVect normal, cpVect point, cpBody* body);
    void formRopeAt(cpVect point, cpBody* body, cpVect surfaceNormal);
    void swingRopeAt(cpVect point, bool slow);
    // Shortens a formed rope by 2 (never below 0.1).
    void shorten();
    // Takes released rope joints out of the space and frees them.
    void flushRopeCut();
    void letGo();
    void letGoToJump();
    // The rope's pull in the last step, towards the root; (0, 0) without a rope.
    virtual cpVect lastImpulse();

    // ---- per step ----
    void tick(float dt);
    void updateGrabPosition(float dt);
    // Once per drawn frame: feeds the trail.
    void updateTail(float dt);

    // ---- positions and directions ----
    virtual cpVect grabPosition();
    // Null before the first release from standing.
    RefPtr<VectorWrapper> prevGrabPosition();
    cpVect relativeGrabPosition() const { return grabOffset_; }
    cpVect tentacleStartPosition();
    virtual cpVect tipPosition();
    cpVect kneePosition();
    cpVect graphicsTipPosition();
    cpVect directionBelowKnee(cpVect point);
    RefPtr<StepPosition> stepPosition();
    cpVect findStepOffset();
    cpVect normal();
    cpVect calcCurrentNormal() { return normal(); }
    cpVect calcRelativeNormal();
    cpVect calcDirection();
    bool drawFlipper() const { return !eatingTentacle_ && !rippedOff_; }

    // ---- damage and eating ----
    void explodeAt(cpVect point, double explosionStrength, cpVect impulse, int32_t deathCause);
    void ripOff();
    void startDrippingBlood();
    void ragdollify();
    void onZentRipped();
    void reAttach(cpBody* body);
    void removeFromSpace();
    void onEatingStarted(Ref* bunny);

    // ---- ordering (ascending -1, same 0, descending 1) ----
    int compareClockwise(Tentacle4* other);
    int compareStartPosCW(Tentacle4* other) const;
    int compareStartPosCCW(Tentacle4* other) const;
    bool startPosClocwise(Tentacle4* other);

    std::string uniqueName() const;
    struct Color {
        float r, g, b, a;
        bool operator==(const Color&) const = default;
    };
    static Color dbgColorFor(int32_t ndx);
    Color dbgColorForNdx() const { return dbgColorFor(ndx_); }

    // ---- class operations ----
    static void initializeStatics();
    static bool isLong(int32_t ndx) { return ndx % 3 == 0; }
    static int32_t nCurvePoints(int32_t ndx) { return isLong(ndx) ? 15 : 11; }
    bool isLong() const { return isLong(ndx_); }
    int32_t nCurvePoints() const { return nCurvePoints(ndx_); }
    // The mesh of one tentacle drawing and its refill from the curve points (the mesh class builds them).
    static RefPtr<VBORenderDataVertIndicesColors> createTentacleRenderData(int32_t nPoints);
    static void updateRenderData(VBORenderDataVertIndicesColors* renderData, const cpVect* vects, int32_t nPoints,
                                 int32_t kneeNdx, bool drawFromZent, int32_t tentacleNdx, cpVect zentPos,
                                 int32_t tentacleState, bool connectedToEdge, TentacleRepresentation* representation);
    void updateRenderData(VBORenderDataVertIndicesColors* renderData, const cpVect* vects, int32_t nPoints,
                          int32_t kneeNdx, bool drawFromZent);

    // ---- fields ----
    int32_t ndx() const { return ndx_; }
    void setNdx(int32_t n) { ndx_ = n; }
    Zent2* zent() const { return zent_; }
    void setZent(Zent2* z) { zent_ = z; }
    Tentacle4* previousTentacle() const { return previousTentacle_; }
    void setPreviousTentacle(Tentacle4* t) { previousTentacle_ = t; }
    Tentacle4* nextTentacle() const { return nextTentacle_; }
    void setNextTentacle(Tentacle4* t) { nextTentacle_ = t; }
    cpVect startOffset() const { return startOffset_; }
    void setStartOffset(cpVect o) { startOffset_ = o; }
    float restLength() const { return restLength_; }
    void setRestLength(float l) { restLength_ = l; }
    float tailMinSpeed() const { return tailMinSpeed_; }
    void setTailMinSpeed(float s) { tailMinSpeed_ = s; }
    bool ableToConnectToGround() const { return ableToConnectToGround_; }
    void setAbleToConnectToGround(bool a) { ableToConnectToGround_ = a; }
    int32_t tentacleState() const { return tentacleState_; }
    void setTentacleState(int32_t s) { tentacleState_ = s; }
    bool connected() const { return connected_; }
    void setConnected(bool c) { connected_ = c; }
    cpBody* grabbedBody() const { return grabbedBody_; }
    void setGrabbedBody(cpBody* b) { grabbedBody_ = b; }
    virtual Edge* edge() { return edge_.get(); }
    void setEdge(Edge* e) { edge_ = e; }
    float edgeOffset() const { return edgeOffset_; }
    void setEdgeOffset(float o) { edgeOffset_ = o; }
    cpVect grabOffset() const { return grabOffset_; }
    void setGrabOffset(cpVect o) { grabOffset_ = o; }
    bool slipperyPosition() const { return slipperyPosition_; }
    void setSlipperyPosition(bool s) { slipperyPosition_ = s; }
    cpBody* currentTentacleHolder() const { return currentTentacleHolder_; }
    void setCurrentTentacleHolder(cpBody* b) { currentTentacleHolder_ = b; }
    TentacleRepresentation* representation() const { return representation_.get(); }
    void setRepresentation(TentacleRepresentation* r);
    Tail* tail() const { return tail_.get(); }
    void setTail(Tail* t);
    TentacleFlipper* flipper() const { return flipper_.get(); }
    void setFlipper(TentacleFlipper* f);
    cpConstraint* ropeLengthConstraint() const { return ropeLengthConstraint_; }
    cpConstraint* ropeDirectionConstraint() const { return ropeDirectionConstraint_; }
    bool ropeCutted() const { return ropeCutted_; }
    float currentRopeLength() const { return currentRopeLength_; }
    void setCurrentRopeLength(float l) { currentRopeLength_ = l; }
    VectorWrapper* prevStandPos() const { return prevStandPos_.get(); }
    void setPrevStandPos(VectorWrapper* p);
    cpVect prevGrabOffset() const { return prevGrabOffset_; }
    void setPrevGrabOffset(cpVect o) { prevGrabOffset_ = o; }
    float prevEdgeOffset() const { return prevEdgeOffset_; }
    void setPrevEdgeOffset(float o) { prevEdgeOffset_ = o; }
    cpVect prevStandNormal() const { return prevStandNormal_; }
    void setPrevStandNormal(cpVect n) { prevStandNormal_ = n; }
    cpVect stepOffset() const { return stepOffset_; }
    void setStepOffset(cpVect o) { stepOffset_ = o; }
    cpVect stepNormal() const { return stepNormal_; }
    void setStepNormal(cpVect n) { stepNormal_ = n; }
    cpVect standOffset() const { return standOffset_; }
    void setStandOffset(cpVect o) { standOffset_ = o; }
    bool eatingTentacle() const { return eatingTentacle_; }
    void setEatingTentacle(bool e) { eatingTentacle_ = e; }
    bool inRagdollState() const { return inRagdollState_; }
    void setInRagdollState(bool r) { inRagdollState_ = r; }
    bool rippedOff() const { return rippedOff_; }
    void setRippedOff(bool r) { rippedOff_ = r; }
    float attackTimer() const { return attackTimer_; }
    void setAttackTimer(float t) { attackTimer_ = t; }
    bool previousTailPointHidden() const { return previousTailPointHidden_; }
    void setPreviousTailPointHidden(bool h) { previousTailPointHidden_ = h; }
    cpVect prevRopePos() const { return prevRopePos_; }
    bool wasRope() const { return wasRope_; }
    cpVect prevGraphicsTipPos() const { return prevGraphicsTipPos_; }
    Ref* bunnyConnection() const { return bunnyConnection_; }
    void setBunnyConnection(Ref* c) { bunnyConnection_ = c; }
    int32_t explosionCounter() const { return explosionCounter_; }
    void setExplosionCounter(int32_t c) { explosionCounter_ = c; }
    int32_t latestExplosionTick() const { return latestExplosionTick_; }
    void setLatestExplosionTick(int32_t t) { latestExplosionTick_ = t; }
    // Stored only: the leg's normal is its edge's.
    void setNormal(cpVect n) { storedNormal_ = n; }

protected:
    // Set directly by surfaces' tests that stand in for a rope leg.
    cpVect lastImpulse_ = cpvzero;
    cpVect grabPosition_ = cpvzero;
    RefPtr<Edge> edge_;
    cpVect tipPosition_ = cpvzero;

private:
    GameRunner* world() const;
    // Frees a rope joint, taking it out of the world's space first.
    void dropRopeJoint(cpConstraint*& joint);

    bool initialised_ = false;  // made by initWithZent (a leg of a creature)
    int32_t ndx_ = 0;
    Zent2* zent_ = nullptr;
    Tentacle4* previousTentacle_ = nullptr;
    Tentacle4* nextTentacle_ = nullptr;
    cpVect startOffset_ = cpvzero;
    float restLength_ = 0;
    float tailMinSpeed_ = kTailMinSpeed;
    bool ableToConnectToGround_ = true;
    int32_t tentacleState_ = kStateFree;
    bool connected_ = false;
    cpBody* grabbedBody_ = nullptr;
    float edgeOffset_ = 0;
    cpVect grabOffset_ = cpvzero;
    bool slipperyPosition_ = false;
    cpBody* currentTentacleHolder_ = nullptr;
    RefPtr<TentacleRepresentation> representation_;
    RefPtr<Tail> tail_;
    RefPtr<TentacleFlipper> flipper_;
    cpConstraint* ropeLengthConstraint_ = nullptr;
    cpConstraint* ropeDirectionConstraint_ = nullptr;
    bool ropeCutted_ = false;
    float currentRopeLength_ = 0;
    RefPtr<VectorWrapper> prevStandPos_;
    cpVect prevGrabOffset_ = cpvzero;
    float prevEdgeOffset_ = 0;
    cpVect prevStandNormal_ = cpvzero;
    cpVect stepOffset_ = cpvzero;
    cpVect stepNormal_ = cpvzero;
    cpVect standOffset_ = cpvzero;
    bool eatingTentacle_ = false;
    bool inRagdollState_ = false;
    bool rippedOff_ = false;
    float attackTimer_ = 0;
    bool previousTailPointHidden_ = true;
    cpVect prevRopePos_ = cpvzero;
    bool wasRope_ = false;
    cpVect prevGraphicsTipPos_ = cpvzero;
    Ref* bunnyConnection_ = nullptr;
    int32_t explosionCounter_ = 0;
    int32_t latestExplosionTick_ = -1;
    cpVect storedNormal_ = cpvzero;
};

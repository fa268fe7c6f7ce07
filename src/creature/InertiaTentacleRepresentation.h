#pragma once
// The physical model of a tentacle: six rigid segment bodies in the world's space, joined end to end by
// pin joints and held straight by damped rotary springs, pinned at the root to the creature's tentacle
// holder. In the air the chain swings, falls under its own gravity, wiggles in a travelling wave and,
// in the last second before a predicted landing, is pulled tip first towards the landing spot by a
// spring. While the creature stands the chain is parked at the creature and the tentacle is drawn as a
// curve from the body to its grip, with a stepping arc when the grip moves. While the tentacle is a
// rope, shape questions and drawing go to its drawn curve (CurveTentacleRepr). A dead, eating or torn
// creature's chain becomes a ragdoll with a box per segment (TentaclePointCollisionWrapper), can be torn
// off and bleeds.
//
// Joints enter and leave the space only through the world's deferred commands; bodies, joints, shapes
// and buffers are made once. Everything is taken out of the space before it is freed.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "creature/RagdollActor.h"
#include "creature/SlimeCollider.h"
#include "creature/TentacleRepresentation.h"
#include "physics/CollisionHandler.h"

class BloodEmitter;
class CurveTentacleRepr;
class DefaultGracvityController;
class ExplosionDataWrapper;
class GameRunner;
class GravityController;
class TentaclePointCollisionWrapper;
class Zent2;

class InertiaTentacleRepresentation : public TentacleRepresentation,
                                      public RagdollActor,
                                      public SlimeCollider,
                                      public CollisionHandler {
public:
    static constexpr int kSegments = 6;
    static constexpr float kSegmentStiffness = 25000.0f;
    static constexpr float kSegmentDamping = 1000.0f;
    static constexpr float kGravity = 300.0f;
    static constexpr int kKneeIndex = 3;
    // Ragdoll boxes.
    static constexpr uint64_t kRagdollCollisionType = 810;
    static constexpr uint32_t kRagdollGroup = 1002;
    static constexpr uint32_t kRagdollLayers = 33;

    // The chain at its initial pose: the first segment straight out from the holder, each further one
    // turned 54 degrees clockwise (curled by 270 degrees in all), at rest.
    static RefPtr<InertiaTentacleRepresentation> initWithZent(Zent2* zent, cpVect startPos, Tentacle4* parent);
    // The chain through the outer end points of its segments (one segment per point), with the
    // segments' velocities and angular velocities (missing entries are zero).
    static RefPtr<InertiaTentacleRepresentation> initWithZent(Zent2* zent, cpVect startPos, Tentacle4* parent,
                                                              const std::vector<cpVect>& sectionEndPoints,
                                                              const std::vector<cpVect>& velocities,
                                                              const std::vector<double>& angleVelocities);
    InertiaTentacleRepresentation();
    ~InertiaTentacleRepresentation() override;
    InertiaTentacleRepresentation(const InertiaTentacleRepresentation&) = delete;
    InertiaTentacleRepresentation& operator=(const InertiaTentacleRepresentation&) = delete;

    void initMultipliers(Tentacle4* parent);
    // New tentacle length: section anchors follow; masses and joint distances stay.
    void setLength(float length);
    // Full stiffness and damping for the rotary spring at the index (the strength argument is kept
    // for its callers; the spring is always set to full strength).
    void setSectionAngleStiffness(float strength, int index);
    // Joints in and out of the world's space, at once outside the physics step, else right after it.
    void setEnabled(cpConstraint* joint, bool enabled);
    void disableAndFree(cpConstraint* joint);
    void removeConstraint(cpConstraint* joint, cpSpace* space);

    // ---- TentacleRepresentation ----
    void onLetGo() override;
    void onRopeFormedAt(cpVect point, cpVect surfaceNormal, bool succeeded) override;
    void onGrabAt(cpVect point, cpVect surfaceNormal) override;
    void onRopeLengthChanged() override;
    void updateGrabPosition(cpVect point, cpVect normal) override;
    void updateRenderData() override;
    bool tick(double dt) override;
    bool isVisible() override;
    void onRemoveInWorld() override;
    const cpVect* sectionEndPoints() override { return sectionEndPoints_.data(); }
    cpVect tipPosition() override;
    cpVect kneePosition() override;
    cpVect directionBelowKnee(cpVect point) override;
    const cpVect* pointsToKnee() override;
    int nPointsToKnee() override;
    cpVect restDir() override;
    cpVect dir() override;
    float flipperBodyRoundnessStrength() override;
    float flipperTentacleRoundnessStrength() override;
    cpVect tentacleStartPosition() override;
    float flipperBodyAngle() override;
    void onEatingStarted(Ref* bunny) override;
    void switchToRagdoll() override;
    void reAttach(cpBody* body) override;
    cpBody* tipBody() override { return segmentBodies_.empty() ? nullptr : segmentBodies_.back(); }
    void onZentRipped() override;
    void onNinjaRopeEnded() override;
    void onWalkEnded() override;
    void onZentJumps(cpVect velocity) override { (void)velocity; }
    void representationExplode(cpVect point, double explosionStrength, cpVect impulse) override;
    void setStepSequenceNdx(int ndx) override { setStepNdx(ndx); }
    void ripOff() override;
    void starDrippingBlood() override;
    void removeFromSpace() override;
    VBORenderDataVertIndicesColors* renderData() override;
    void setRenderData(VBORenderDataVertIndicesColors* renderData) override;
    cpVect* softCurvePoints() override { return softCurvePoints_.data(); }
    int nSoftCurvePoints() override { return nSoftCurvePoints_; }
    void setNSoftCurvePoints(int n) override { storedNSoftCurvePoints_ = n; }

    // ---- own operations ----
    void ragdollify();
    void doRemoveFromWorld();
    void ripOffWhenSafe();
    void doExplode(ExplosionDataWrapper* explosion);
    void updateCurrentWalkTipPosition(float dt);
    void updateCurvePoints();
    void updatePhysSectionEndPoints();
    void applyPhysicsWiggle();
    cpVect gravityDir();
    cpVect lastSectionTipPos();
    cpVect startPointOfSection(int index);
    cpVect endPointOfSection(int index);
    int kneeIndex() const { return kKneeIndex; }
    float sideStepMultiplier();
    float forwardStepMultiplier();
    void freeze();
    void unfreeze();
    void kickTentacleStraight();
    bool nextToNinjaRope();
    void updateEatingShape(float dt);
    void updateShapeWhenLanding(float dt) { (void)dt; }
    void onWalkEnded3();
    void setZeroGravity() { zeroGravityMode_ = true; }
    void enableCollisionsWithBunny(bool enabled) { collisionsWithBunnyEnabled_ = enabled; }
    std::string uniqueName() const;

    // The torque of every rotary spring of the chain: the spring's constants applied to the signed
    // angle between the bodies' rotation vectors, so the relative angle never winds up over turns.
    static cpFloat wrappedSpringTorque(cpConstraint* spring, cpFloat relativeAngle);

    // ---- RagdollActor ----
    void takeDamage(float damage, bool continious, cpVect from, int32_t deathCause) override {
        (void)damage, (void)continious, (void)from, (void)deathCause;
    }
    float approximateCubeRadius() override { return 2.6f; }
    void startDrippingBlood() override { starDrippingBlood(); }
    void explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) override;
    GravityController* gravityController() override { return gravityController_.get(); }
    void setGravityController(GravityController* c) override;
    GravityController* previousGravityController() override { return previousGravityController_.get(); }
    void setPreviousGravityController(GravityController* c) override;

    // ---- SlimeCollider, in part: the root or (non-zero argument) tip segment's circle ----
    float radiusOfCircle() override { return 0.1f; }
    cpVect posOfCircle() override { return posOfCircle(0); }
    cpVect vOfCircle() override { return vOfCircle(0); }
    cpVect posOfCircle(int tip);
    cpVect vOfCircle(int tip);
    float slimeDepth() override { return 0; }
    void setInsideSlime(bool inside, cpVect normal, float depth) override { (void)inside, (void)normal, (void)depth; }
    bool isInsideSlime() override { return false; }
    float timeUnderSlime() override { return 0; }
    void setTimeUnderSlime(float time) override { (void)time; }

    // ---- CollisionHandler: segments pass through a bunny while collisions with it are off ----
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;

    // ---- fields ----
    Zent2* zent() const { return zent_; }
    int nSegments() const { return nSegments_; }
    const std::vector<cpBody*>& segmentBodies() const { return segmentBodies_; }
    float sectionLength() const { return sectionLength_; }
    float tentacleLength() const { return tentacleLength_; }
    const std::vector<cpConstraint*>& allJoints() const { return allJoints_; }
    const std::vector<cpConstraint*>& lengthConstraints() const { return lengthConstraints_; }
    const std::vector<cpConstraint*>& angleConstraints() const { return angleConstraints_; }
    cpConstraint* startPinJoint() const { return startPinJoint_; }
    cpConstraint* startRotJoint() const { return startRotJoint_; }
    cpBody* tipToGroundBody() const { return tipToGroundBody_; }
    cpConstraint* tipToGroundConstraint() const { return tipToGroundConstraint_; }
    cpVect tentacleRelativeStartPos() const { return tentacleRelativeStartPos_; }
    float firstSectionRestAngle() const { return firstSectionRestAngle_; }
    float massMultiplier() const { return massMultiplier_; }
    float jointMultiplier() const { return jointMultiplier_; }
    float wiggleMultiplier() const { return wiggleMultiplier_; }
    void setWiggleMultiplier(float m) { wiggleMultiplier_ = m; }
    float landingForceMultiplier() const { return landingForceMultiplier_; }
    float stiffeningTimer() const { return stiffeningTimer_; }
    void setStiffeningTimer(float t) { stiffeningTimer_ = t; }
    float twitchTimer() const { return twitchTimer_; }
    void setTwitchTimer(float t) { twitchTimer_ = t; }
    float walkTimer() const { return walkTimer_; }
    void setWalkTimer(float t) { walkTimer_ = t; }
    float wigglePhase() const { return wigglePhase_; }
    void setWigglePhase(float p) { wigglePhase_ = p; }
    float waveSpeed() const { return waveSpeed_; }
    void setWaveSpeed(float s) { waveSpeed_ = s; }
    bool landingStarted() const { return landingStarted_; }
    cpVect walkPos() const { return walkPos_; }
    cpVect walkNormal() const { return walkNormal_; }
    CurveTentacleRepr* ropeRepr() const { return ropeRepr_.get(); }
    const std::vector<RefPtr<TentaclePointCollisionWrapper>>& pointCollisionWrappers() const {
        return pointCollisionWrappers_;
    }
    const std::vector<cpShape*>& collisionShapes() const { return collisionShapes_; }
    bool hasCollisionShapes() const { return ragdolled_; }
    bool collisionsWithBunnyEnabled() const { return collisionsWithBunnyEnabled_; }
    Ref* bunny() const { return bunny_; }
    BloodEmitter* bloodEmitter() const { return bloodEmitter_.get(); }
    bool rippedOf() const { return rippedOf_; }
    bool zeroGravityMode() const { return zeroGravityMode_; }
    bool cleaned() const { return cleaned_; }
    cpConstraint* walkPinJoint() const { return walkPinJoint_; }
    void setWalkPinJoint(cpConstraint* j) { walkPinJoint_ = j; }

private:
    void buildChain(Zent2* zent, cpVect startPos, Tentacle4* parent, const std::vector<cpVect>& endPoints,
                    const std::vector<cpVect>& velocities, const std::vector<double>& angleVelocities);
    cpConstraint* newRotarySpring(cpBody* a, cpBody* b, float restAngle, float stiffness, float damping);
    void addJoint(cpConstraint* joint, bool enable);
    bool ropeMode();
    bool zentStanding();
    // The landing pull of the last second before a predicted landing; answers the gravity factor.
    float applyLanding(float gravityFactor);
    void clearSegmentForces();
    void layChainAlong(const cpVect* points);
    GameRunner* world() const;

    Zent2* zent_ = nullptr;  // not kept: the creature owns its tentacles
    int nSegments_ = 0;
    std::vector<cpBody*> segmentBodies_;
    float sectionLength_ = 0;
    float tentacleLength_ = 0;
    std::vector<cpVect> sectionEndPoints_;
    std::vector<cpVect> softCurvePoints_;
    int nSoftCurvePoints_ = 0;
    int storedNSoftCurvePoints_ = 0;
    std::vector<cpVect> tmpPositions_;
    std::vector<cpVect> pointsToKneeBuffer_;
    std::vector<cpConstraint*> allJoints_;
    std::vector<cpConstraint*> lengthConstraints_;
    std::vector<cpConstraint*> angleConstraints_;
    cpConstraint* startPinJoint_ = nullptr;
    cpConstraint* startRotJoint_ = nullptr;
    cpBody* tipToGroundBody_ = nullptr;
    cpConstraint* tipToGroundConstraint_ = nullptr;
    cpVect tentacleRelativeStartPos_ = cpvzero;
    float firstSectionRestAngle_ = 0;
    float massMultiplier_ = 1, jointMultiplier_ = 1, wiggleMultiplier_ = 1, landingForceMultiplier_ = 1;
    float stiffeningTimer_ = 0.3f;
    float twitchTimer_ = 0;
    float walkTimer_ = 0;
    float wigglePhase_ = 0;
    float waveSpeed_ = 1;
    bool landingStarted_ = false;
    cpVect walkPos_ = cpvzero;
    cpVect walkNormal_ = cpvzero;
    RefPtr<CurveTentacleRepr> ropeRepr_;
    RefPtr<VBORenderDataVertIndicesColors> renderData_;
    RefPtr<GravityController> gravityController_;
    RefPtr<GravityController> previousGravityController_;
    bool ragdolled_ = false;
    std::vector<cpShape*> collisionShapes_;
    std::vector<RefPtr<TentaclePointCollisionWrapper>> pointCollisionWrappers_;
    bool collisionsWithBunnyEnabled_ = true;
    Ref* bunny_ = nullptr;  // not kept
    RefPtr<BloodEmitter> bloodEmitter_;
    bool rippedOf_ = false;
    bool zeroGravityMode_ = false;
    bool cleaned_ = false;
    cpConstraint* walkPinJoint_ = nullptr;
};

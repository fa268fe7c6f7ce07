#pragma once
// The player creature: one round body (mass 100, radius 12) with three circles (body, grab sensor, slime
// contact), a tentacle holder body that carries the roots of its nine legs and turns to the surface, and
// a stability spring that holds the body over its grip. It applies its own gravity while no leg holds.
// Each world step it runs its work in a fixed order (see tick); walking, jumping, the rope, slime and
// attacks hook into that order.
//
// A creature made with the plain constructor is bare: no legs, no holder, and its tick is the base
// construct's. The level loader makes the real one with initAt.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "audio/ZetSoundSource.h"
#include "core/ZentCollisionCallbacks.h"
#include "creature/EatTentacleOrganizer.h"
#include "creature/ExplosionDataWrapper.h"
#include "creature/GroundGrabData.h"
#include "creature/RagdollActor.h"
#include "creature/SlimeCollider.h"
#include "creature/StepSequencer.h"
#include "creature/Tentacle4.h"
#include "creature/WitheringController.h"
#include "creature/ZentSingleEye.h"
#include "creature/ZentTrajectory.h"
#include "effects/OnStepParticles.h"
#include "bunnies/ExplodingBunny.h"
#include "framework/CCSprite.h"
#include "level/StepPosition.h"
#include "level/SurfaceOutline.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsBody.h"
#include "physics/SlimeAndMetalQIP.h"
#include "render/LightSource.h"

class Zent2 : public PhysConstructBase,
              public RagdollActor,
              public SlimeCollider,
              public LightSource,
              public ZentCollisionCallbacks {
public:
    static constexpr uint64_t kCollisionType = 701;
    static constexpr uint64_t kBodyCollisionType = 703;
    static constexpr uint64_t kSensorCollisionType = 720;
    static constexpr uint64_t kSlimeCircleCollisionType = 820;
    static constexpr uintptr_t kShapeGroup = 1002;
    static constexpr double kMass = 100;
    static constexpr double kRadius = 12;
    static constexpr double kSensorRadius = 15;
    static constexpr double kSlimeCircleRadius = 20;
    static constexpr double kVelocityLimit = 600;
    static constexpr double kAngularVelocityLimit = 8;
    static constexpr int32_t kMaxTentacleCount = 9;
    static constexpr int32_t kSteppingTentacles = 7;
    // The longest distance from the body centre to a grabbed contact.
    static constexpr float kGrabReach = 30;
    // How far the stability target lies out from the mean grip along the surface normal.
    static constexpr float kStandHeight = 30;
    static constexpr int32_t kStateAlive = 0;
    static constexpr int32_t kStateEating = 1;
    static constexpr int32_t kStateDead = 2;
    // The key code of the handed-on keyboard state that starts the creature in mini mode.
    static constexpr int kMiniModeKey = 27;
    // The sound groups, in the order they are registered.
    static const std::vector<std::string>& soundGroups();

    Zent2();
    ~Zent2() override;

    // The creature at the point, with its shapes, legs, sequencer, predictor and sound groups.
    static RefPtr<Zent2> initAt(cpVect pos);
    // Registers the creature's 17 sound groups on the source.
    static void initSoundSource(ZetSoundSource* source);

    // ---- construct ----
    void onRemoveInWorld(GameRunner* world) override;
    void onBirthInWorld(GameRunner* world) override;
    bool subjectToGrabity() override { return false; }
    void reset() override;
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using PhysConstructBase::handleCollisionWith;
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    bool drawCollisionShapeInDBGMode() override { return true; }
    cpVect pos() override { return PhysConstructBase::pos(); }
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    // ---- sounds (recorded into a visual replay frame once replays are built) ----
    void playGroup(const std::string& group);
    void startPlayingFromGroup(const std::string& group);
    void stopSoundGroup(const std::string& group);
    void setRelativeGain(float gain, const std::string& group);
    void stopAllSounds();
    bool soundGroupPlaying(const std::string& group) const { return sound_ && sound_->groupPlaying(group); }
    void updateSoundSource();

    // ---- state ----
    int32_t currentState() const { return currentState_; }
    void setCurrentState(int32_t s) { currentState_ = s; }
    bool isRagdoll() const { return currentState_ == kStateEating || currentState_ == kStateDead; }
    int32_t currentBehaviourStateAccurate();
    int32_t currentBehaviourState();
    bool isTheZent() const { return true; }
    int32_t steppingTentaclesCount() const { return kSteppingTentacles; }
    cpBody* currentTentacleHolder();
    float maxGravityDV(float dt) const { return 300 * dt; }
    void applyDragWhileFlying() {}
    bool braking() const { return isBraking_; }

    // ---- surfaces, the world's collision dispatch and the surfaces' questions ----
    void addDelayedGrabPoint(cpVect point, PhysConstruct* metal) override;
    void setVelocityBeforeCollision(cpVect velocity) override { velocityBeforeCollision_ = velocity; }
    void onSensorLeftGround() override {}
    void handleCollisionEndWith(cpShape* other) override;
    void handleCollisionEndWith(cpShape* other, PhysicsArbiter& arb) override {
        (void)arb;
        handleCollisionEndWith(other);
    }
    // The creature stands on, grips or ropes a construct that jumped back on an open chain: it jumps off.
    virtual void onConnectedWarped();
    virtual Edge* centerEdge() { return previousCenterEdge_.get(); }
    virtual Edge* previousCenterEdge() { return previousCenterEdge_.get(); }
    // The point 30 below the body's centre along the surface normal.
    virtual cpVect groundPos();
    virtual bool miniZentMode() { return miniZentMode_; }
    void setMiniZentMode(bool m) { miniZentMode_ = m; }
    virtual CCSprite* reachSprite() { return reachSprite_.get(); }

    // ---- surface contact and grabbing (Zent2Ground.cpp) ----
    void flushDelayedGrabs();
    bool connectTowards(cpVect point, float maxLength, bool newBodiesAllowed);
    bool connectToBody(cpBody* body, cpVect point, cpVect surfaceNormal);
    void grabWithFreeTentacles();
    void grabWithTentacle(Tentacle4* leg, Edge* edge, cpVect point, cpBody* body);
    void onTentacleConnected(Tentacle4* leg);
    void onConnectToGround(Edge* edge);
    void releaseTentacle(Tentacle4* leg);
    void onTentacleDisconnected() {}
    cpVect calcMeanNormal();
    cpVect calcMeanDirection();
    void updateSurfaceNormal(float dt);
    void updateLandingNormal();
    void updateStabilityPosition();
    void updateStabilitySpring();
    void updateTrajectorySpringLocations();
    void pushOutFromGround();
    void updateGroundSpeed();
    cpVect calcVelocityOfConstruct(PhysConstruct* construct, cpVect point);
    void updateSlipperySurfaceStatus();
    void updateLatestNonCollidingPosition();
    cpVect findNextNonCollidingPositionFrom(cpVect point, cpVect direction);
    cpVect meanGrabPosition();
    bool standingOnSurface();
    // Every leg lets go and returns to the free list (legs 7 and 8 stay always free).
    void releaseAllTentacles();
    // The mean grip plus the stand height along the target normal; null without legs.
    RefPtr<VectorWrapper> calculateBodyTarget();
    // The stability position in the ground body's frame.
    void updateLatestRelativiStabilityPosition();
    // Takes out the normal part of the velocity and moves the body onto the stability line.
    void updateTrajectorySpringLocations2();
    cpVect calcAbsoluteStabilityPosition() { return currentStabilityPosition_; }
    bool tentaclesNear(cpVect point);
    bool tentaclesNearDirection(cpVect point);
    float smallestTentacleAngleTowards(cpVect direction);
    float findNearestTentacleAngleFromDir(cpVect direction, bool clockwise);
    static cpVect rotate(cpVect vector, cpVect surfaceNormal);
    Tentacle4* closestFreeTentacle(cpVect point);
    Tentacle4* closestConnectedTentacle();
    Edge* findFrontEdgeWithTentacle(Tentacle4* leg) { return leg ? leg->edge() : nullptr; }
    bool currentlyTouchesGround(float radius);

    // ---- walking (Zent2Walk.cpp) ----
    // The hold command's push towards a point; false when nothing was done.
    bool grabAt(cpVect point);
    bool walkAccelerateTowards(cpVect point) { return holdWalkAccelerateTowards(point); }
    bool holdWalkAccelerateTowards(cpVect point);
    bool holdWalkAccelerateTowards2(cpVect point);
    // Scripted march towards a point.
    void updateForcedMarch(float dt);
    // Moves the legs that the body has walked past.
    void stepIfNecessary();
    // Drives the speed along the surface towards the target speed; wind.
    void updateRelativeVelocity(float dt);
    // Slows the walk once the speed kept after a push has run out.
    void slowdown(bool stopped, float dt);
    // Braking and the stopped flag.
    void updateWalkStatus(float dt);
    // Sets the walking speed; the ground is told the change when asked.
    void updateTargetSpeed(float speed, bool affectGround);
    // The body's velocity relative to the ground under it and the wind.
    cpVect relativeV();
    void setRelativeV(cpVect v);
    bool isClockWiseDirection(cpVect d);
    bool standing();
    float currentRunSpeed();
    float stepNeeded();
    bool stepWithTentacle(Tentacle4* leg, bool clockwise, Tentacle4* from, float stepLength, int32_t tentacleNdx);
    RefPtr<StepPosition> findNewStepPositionAlongEdgesFrom(Edge* edge, cpVect from, float stepLength, bool clockwise);
    // A step from a free grip whose walk along its own outline runs into metal (a wall or another
    // construct touching the outline) goes on along the outline of that metal from where the walk met
    // it; `body` is set to that metal's body. Null when that outline offers no free point either.
    RefPtr<StepPosition> stepOntoTouchingOutline(Edge* edge, cpVect from, float stepLength, bool clockwise, cpBody** body);
    // A step into metal with no outline to go on along: the walk stops (speed and the body's
    // velocity along the surface to zero).
    void stopAtObstacle();
    void letGoOfSurface();
    void onDirectionChanged();
    bool isStepPositionInDistance(StepPosition* position);
    bool isStepPositionWalkable(StepPosition* position);

    // ---- jumping (Zent2Jump.cpp) ----
    void jump(cpVect direction) { jump(direction, false, false); }
    void jump(cpVect direction, bool forceJump, bool allowDoubleJump);
    void jump(cpVect direction, bool forceJump, bool allowDoubleJump, float jumpSpeed);
    void handleJump(cpVect direction, bool forceJump, bool allowDoubleJump, float speed);
    cpVect calcAbsoluteVelocityAfterJump();
    bool shouldConsiderJumpAsDoubleJump(bool forced) { return !forced && connectedTentacles_.empty(); }

    // ---- steps of the tick that later work fills in ----
    void updateTentacleHolderPosition();
    void updateKneePositions(float dt);

    // ---- rope (Zent2Rope.cpp) ----
    // Throws the rope at a point of an edge; nothing while standing or dead.
    void ninjaRopeAt(cpVect point, Edge* edge);
    // A throw that found no edge: a leg swings 150 units towards the point.
    void failNinjaRopeTowards(cpVect point);
    bool connectRopeTentacleAt(cpVect point, cpBody* body, cpVect surfaceNormal);
    // Pulls the rope in once (the tick clears the pull flag at its end).
    void shorten();
    void releaseNinjaRopes();
    // Drops a rope whose grip moved more than 10 units in one step.
    void releaseRopeIfWarped();
    // While roped, keeps the velocity the landing reads.
    void ropeOnConnectionWorkaround();
    // The leg to throw towards the point (taken out of its list), or null.
    Tentacle4* findTentacleForAttackingTowards(cpVect point);
    // The long leg of the list whose root lies nearest the point, or null.
    static Tentacle4* closestTentacleTo(cpVect point, const std::vector<RefPtr<Tentacle4>>& legs);
    void setPrevRopePos(cpVect p) { prevRopePos_ = p; }
    void setHasPrevRopePos(bool h) { hasPrevRopePos_ = h; }

    // ---- slime, damage and death (Zent2Death.cpp) ----
    static constexpr int32_t kDeathBySpikes = 0;
    static constexpr int32_t kDeathByShredder = 1;
    static constexpr int32_t kDeathBySlime = 2;
    static constexpr int32_t kDeathByEnemy = 3;
    static constexpr int32_t kDeathByMine = 5;
    static constexpr int32_t kDeathBySuicide = 8;
    // The body left the world's rectangle.
    static constexpr int32_t kDeathByLeavingWorld = 13;
    void takeDamage(float damage, bool continious, cpVect from, int32_t deathCause) override;
    // Any damage starts the death; the rest of it runs after the physics step.
    void takeDamage(float damage, bool continious, cpVect from, bool push, bool bleed, int32_t deathCause);
    float approximateCubeRadius() override { return 9.0f; }
    // Requests the burst into three parts (once); it runs after the physics step.
    void explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) override;
    void doExplode(ExplosionDataWrapper* data);
    void onDeathStarted();
    void ragdollify();
    // The per-step slime test: probes around the body while standing, swept segments while flying.
    // Slime droplets (whose owner answers notDeadly) never count.
    void reactToSlime();
    // Whether a shape is a slime droplet (a slime-ball shape whose owner answers notDeadly), which
    // never hurts the creature.
    static bool isHarmlessSlime(cpShape* shape);
    // The slime colour index of a slime shape's owner (0 when its owner has none).
    static int32_t slimeColorOf(cpShape* shape);
    // The per-step world test: a body wholly outside the world's rectangle dies, as nothing there
    // could ever catch it.
    void dieIfOutsideWorld();
    void commitSuicide();
    void startDrippingBlood() override;
    void doStartDrippingBlood();
    // Every leg but the rope legs hangs from the current holder.
    void attachTentaclesToBody();
    void teleportToZeroGravity(cpVect point);
    void setIsDying(bool d) { isDying_ = d; }
    void setDeathCause(int32_t c) { deathCause_ = c; }
    void setDeathPos(cpVect p) { deathPos_ = p; }

    // ---- attacks and eating (Zent2Attack.cpp) ----
    // Attacking legs whose timer ran out return to the free legs.
    void updateAttackingTentacles(float dt);
    void releaseAttackingTentacles();
    void handleCollisionWithEnemy(PhysConstruct* enemy, cpVect normal);
    // The creature caught an exploded bunny: it becomes a ragdoll and hands legs to the feast.
    void startEating(ExplodingBunny* bunny);
    void startFeast();
    ExplodingBunny* grabbedBunny() const { return grabbedBunny_.get(); }
    void spawnWiggleTentacle(ExplodingBunny* bunny);
    void attackTowards(cpVect point) { (void)point; }
    void playAttackSound(int32_t number) { (void)number; }
    void onTentacleAttackFinished(Tentacle4* leg, Ref* enemy) { (void)leg, (void)enemy; }
    GravityController* gravityController() override { return PhysConstructBase::gravityController(); }
    void setGravityController(GravityController* c) override { PhysConstructBase::setGravityController(c); }
    GravityController* previousGravityController() override { return PhysConstructBase::previousGravityController(); }
    void setPreviousGravityController(GravityController* c) override { PhysConstructBase::setPreviousGravityController(c); }

    // ---- SlimeCollider ----
    float radiusOfCircle() override { return 6.0f; }
    cpVect posOfCircle() override;
    cpVect vOfCircle() override;
    float slimeDepth() override { return slimeDepth_; }
    void setInsideSlime(bool inside, cpVect normal, float depth) override;
    bool isInsideSlime() override;
    float timeUnderSlime() override { return 0; }
    void setTimeUnderSlime(float t) override { (void)t; }

    // ---- LightSource ----
    GLuint lightTexture() override { return 0; }
    float scale() override { return 200; }
    float scaleX() override { return scale(); }
    float scaleY() override { return scale(); }
    float rotation() override;
    cpVect findPos() { return pos(); }
    cpShape* shadowQueryShape() override { return nullptr; }
    bool castShadow() override { return true; }
    bool affectFog() override { return false; }
    bool castLight() override { return true; }
    bool drawsLightPassSelf() override { return false; }
    SimpleRenderData* lighShapeRenderData() override { return nullptr; }

    // ---- fields ----
    virtual const std::vector<RefPtr<Tentacle4>>& connectedTentacles() { return connectedTentacles_; }
    const std::vector<RefPtr<Tentacle4>>& freeTentacles() const { return freeTentacles_; }
    const std::vector<RefPtr<Tentacle4>>& allTentacles() const { return allTentacles_; }
    const std::vector<RefPtr<Tentacle4>>& attackingTentacles() const { return attackingTentacles_; }
    const std::vector<RefPtr<Tentacle4>>& ropeTentacles() const { return ropeTentacles_; }
    const std::vector<RefPtr<Tentacle4>>& allwaysFreeTentacles() const { return allwaysFreeTentacles_; }
    const std::vector<RefPtr<GroundGrabData>>& delayedGrabs() const { return delayedGrabs_; }
    const std::vector<RefPtr<Tentacle4>>& eatingTentacles() const { return eatingTentacles_; }
    ZentTrajectory* trajectory() const { return trajectory_.get(); }
    StepSequencer* stepSequencer() const { return stepSequencer_.get(); }
    OnStepParticles* onStepParticles() const { return onStepParticles_.get(); }
    ZentSingleEye* eyes() const { return eyes_.get(); }
    StepPosition* landingPosition() const { return landingPosition_.get(); }
    Tail* tail() const { return nullptr; }
    cpVect currentCollisionNormal() const { return currentCollisionNormal_; }
    cpVect currentStabilityPosition() const { return currentStabilityPosition_; }
    cpVect prevRopePos() const { return prevRopePos_; }
    bool hasPrevRopePos() const { return hasPrevRopePos_; }
    cpBody* tentacleHolder() const { return tentacleHolder_; }
    cpConstraint* stabilitySpring() const { return stabilitySpring_; }
    cpBody* stabilitySpringBody() const { return stabilitySpringBody_; }
    cpShape* currentCollisionShape() const { return currentCollisionShape_; }
    cpShape* headCollisionShape() const { return headCollisionShape_; }
    int32_t maxTentacleCount() const { return maxTentacleCount_; }
    bool preparingForJump() const { return preparingForJump_; }
    bool hasDoubleJumped() const { return hasDoubleJumped_; }
    void setHasDoubleJumped(bool h) { hasDoubleJumped_ = h; }
    float hitpoints() const { return hitpoints_; }
    cpVect meanSurfaceNormal() const { return meanSurfaceNormal_; }
    void setMeanSurfaceNormal(cpVect n) { meanSurfaceNormal_ = n; }
    cpVect targetSurfaceNormal() const { return targetSurfaceNormal_; }
    void setTargetSurfaceNormal(cpVect n) { targetSurfaceNormal_ = n; }
    cpVect meanSurfaceDirection() const { return meanSurfaceDirection_; }
    float targetRelativeSpeed() const { return targetRelativeSpeed_; }
    void setTargetRelativeSpeed(float s) { targetRelativeSpeed_ = s; }
    bool isDying() const { return isDying_; }
    bool headTouchingGround() const { return headTouchingGround_; }
    bool burning() const { return burning_; }
    bool stopped() const { return stopped_; }
    void setStopped(bool s) { stopped_ = s; }
    cpVect walkTargetDir() const { return walkTargetDir_; }
    bool onSlipperySurface() const { return onSlipperySurface_; }
    bool goingClockwise() const { return goingClockwise_; }
    void setGoingClockwise(bool c) { goingClockwise_ = c; }
    SurfaceOutline* currentSurface() const { return currentSurface_.get(); }
    PhysConstruct* currentGround() const { return currentGround_.get(); }
    cpVect velocityBeforeCollision() const { return velocityBeforeCollision_; }
    bool bodyRemoved() const { return bodyRemoved_; }
    bool inRagdollState() const { return inRagdollState_; }
    bool inExplodedState() const { return inExplodedState_; }
    float keepSpeedCounter() const { return keepSpeedCounter_; }
    cpVect currentTarget() const { return currentTarget_; }
    float jumpTimer() const { return jumpTimer_; }
    void setJumpTimer(float t) { jumpTimer_ = t; }
    cpVect groundSpeed() const { return groundSpeed_; }
    float headRestAngle() const { return headRestAngle_; }
    cpVect latestRelativeStabilityPosition() const { return latestRelativeStabilityPosition_; }
    float lastStepTakenAt() const { return lastStepTakenAt_; }
    cpVect windSurfaceV() const { return windSurfaceV_; }
    cpVect walkSurfaceV() const { return walkSurfaceV_; }
    bool isAccelerating() const { return isAccelerating_; }
    void setIsAccelerating(bool a) { isAccelerating_ = a; }
    int32_t deathCause() const { return deathCause_; }
    cpVect deathPos() const { return deathPos_; }
    bool isBraking() const { return isBraking_; }
    void setIsBraking(bool b) { isBraking_ = b; }
    float brakeTimer() const { return brakeTimer_; }
    void setBrakeTimer(float t) { brakeTimer_ = t; }
    cpVect prevPos() const { return prevPos_; }
    bool isPulling() const { return isPulling_; }
    void setIsPulling(bool p) { isPulling_ = p; }
    cpVect latestNonCollidingPosition() const { return latestNonCollidingPosition_; }
    bool isFeasting() const { return isFeasting_; }
    void setIsFeasting(bool f) { isFeasting_ = f; }
    float feastTimer() const { return feastTimer_; }
    WitheringController* witherer() const { return witherer_.get(); }
    EatTentacleOrganizer* eatTentacleOrganizer() const { return eatTentacleOrganizer_.get(); }
    bool forcedMarchEnabled() const { return forcedMarchEnabled_; }
    cpVect forcedMarchTarget() const { return forcedMarchTarget_; }
    bool forcedMarchInitialDir() const { return forcedMarchInitialDir_; }
    // The creature's sound source (the base construct ticks nothing else through it).
    ZetSoundSource* zentSoundSource() const { return sound_.get(); }

protected:
    // Set directly by surfaces' tests that stand in for a standing creature.
    std::vector<RefPtr<Tentacle4>> connectedTentacles_;

private:
    // Whether the creature was made by initAt (legs, holder, sounds); a bare creature ticks as a
    // plain construct.
    bool initialised_ = false;
    void removeBodyFromSpace(GameRunner* world);
    // Death in slime, by contact or by the creature's own slime test: the burst at `at`, the slime's
    // drag as gravity controller, and the splash reported where the slime shape was hit.
    void burstInSlime(cpVect at, cpShape* slime, cpVect hitPoint, cpVect hitNormal);
    static void moveLeg(std::vector<RefPtr<Tentacle4>>& from, std::vector<RefPtr<Tentacle4>>& to, Tentacle4* leg);

    std::vector<RefPtr<Tentacle4>> freeTentacles_;
    std::vector<RefPtr<Tentacle4>> allTentacles_;
    std::vector<RefPtr<Tentacle4>> attackingTentacles_;
    std::vector<RefPtr<Tentacle4>> ropeTentacles_;
    std::vector<RefPtr<Tentacle4>> allwaysFreeTentacles_;
    std::vector<RefPtr<GroundGrabData>> delayedGrabs_;
    std::vector<RefPtr<Tentacle4>> eatingTentacles_;
    RefPtr<ZentTrajectory> trajectory_;
    RefPtr<StepSequencer> stepSequencer_;
    RefPtr<OnStepParticles> onStepParticles_;
    RefPtr<ZentSingleEye> eyes_;
    RefPtr<StepPosition> landingPosition_;
    cpVect currentCollisionNormal_ = cpvzero;
    cpVect currentStabilityPosition_ = cpvzero;
    cpVect prevRopePos_ = cpvzero;
    bool hasPrevRopePos_ = false;
    cpBody* tentacleHolder_ = nullptr;
    cpConstraint* stabilitySpring_ = nullptr;
    cpBody* stabilitySpringBody_ = nullptr;
    cpShape* currentCollisionShape_ = nullptr;
    cpShape* headCollisionShape_ = nullptr;
    int32_t maxTentacleCount_ = 0;
    bool preparingForJump_ = false;
    bool hasDoubleJumped_ = false;
    float hitpoints_ = 0;
    cpVect meanSurfaceNormal_ = cpvzero;
    cpVect targetSurfaceNormal_ = cpvzero;
    cpVect meanSurfaceDirection_ = cpvzero;
    float targetRelativeSpeed_ = 0;
    bool isDying_ = false;
    bool headTouchingGround_ = false;
    bool burning_ = false;
    bool stopped_ = false;
    cpVect walkTargetDir_ = cpvzero;
    bool onSlipperySurface_ = false;
    bool goingClockwise_ = false;
    WeakRef<SurfaceOutline> currentSurface_;
    WeakRef<PhysConstruct> currentGround_;
    cpVect velocityBeforeCollision_ = cpvzero;
    bool bodyRemoved_ = false;
    bool inRagdollState_ = false;
    bool inExplodedState_ = false;
    WeakRef<Edge> previousCenterEdge_;
    float keepSpeedCounter_ = 0;
    cpVect currentTarget_ = cpvzero;
    float jumpTimer_ = 0;
    cpVect groundSpeed_ = cpvzero;
    float headRestAngle_ = 0;
    cpVect latestRelativeStabilityPosition_ = cpvzero;
    float lastStepTakenAt_ = 0;
    cpVect windSurfaceV_ = cpvzero;
    cpVect walkSurfaceV_ = cpvzero;
    bool isAccelerating_ = false;
    RefPtr<CCSprite> reachSprite_;
    int32_t currentState_ = kStateAlive;
    int32_t deathCause_ = 0;
    cpVect deathPos_ = cpvzero;
    float slimeDepth_ = 0;
    RefPtr<EatTentacleOrganizer> eatTentacleOrganizer_;
    bool isBraking_ = false;
    float brakeTimer_ = 0;
    RefPtr<SlimeAndMetalQIP> collsionSanityCheckQuery_;
    cpVect prevPos_ = cpvzero;
    bool isPulling_ = false;
    cpVect latestNonCollidingPosition_ = cpvzero;
    bool isFeasting_ = false;
    float feastTimer_ = 0;
    RefPtr<WitheringController> witherer_;
    bool miniZentMode_ = false;
    bool forcedMarchEnabled_ = false;
    cpVect forcedMarchTarget_ = cpvzero;
    bool forcedMarchInitialDir_ = false;
    RefPtr<ZetSoundSource> sound_;

    // ---- rope, death and eating (fields) ----
    WeakRef<ExplodingBunny> grabbedBunny_;
};

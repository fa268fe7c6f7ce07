/*
 * Builds and runs a creature made of a circular physics body with head, sensor and slime-circle
 * shapes, kMaxTentacleCount legs linked into a ring, a tentacle-holder body and a stabilising
 * spring. initAt creates the body, shapes and legs. onBirthInWorld adds the holder, the spring
 * body and the spring to the world's space, and onRemoveInWorld with removeBodyFromSpace takes
 * them out again. tick runs a fixed sequence of updates each step, branching on isDying_ and on
 * whether any leg holds ground. Sound calls are recorded into the current replay frame before they
 * play, and level events arrive through notifyEvent.
 */
#include "creature/Zent2.h"

#include <algorithm>
#include <cmath>

#include "app/Defaults.h"
#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "core/VectorWrapper.h"
#include "creature/EatTentacleOrganizer.h"
#include "creature/GroundGrabData.h"
#include "creature/StepSequencer.h"
#include "creature/TentacleRepresentation.h"
#include "creature/WitheringController.h"
#include "creature/ZentSingleEye.h"
#include "creature/ZentTrajectory.h"
#include "effects/CollisionEffects.h"
#include "framework/CCTexture2D.h"
#include "replay/SavedZentState.h"
#include "level/LevelDataReader.h"
#include "level/StepPosition.h"
#include "level/SurfaceOutline.h"
#include "physics/ChipmunkHelper.h"
#include "physics/CollisionHandler.h"
#include "physics/MetalArea.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "physics/SlimeAndMetalQIP.h"
#include "physics/ShapeQueryResult.h"
#include "scene/Initializer.h"

namespace {

// These events are listened for in initAt and handled by name in notifyEvent. onRemoveInWorld
// drops all of them at once through unlisten.
const char* const kListenedEvents[] = {"ZENT_VELOCITY", "TELEPORT",   "ZENT_START_PAIN",  "ZENT_STOP_PAIN",
                                       "ZENT_FREEZE",   "ZENT_UNFREEZE", "ZENT_KICK", "ZENT_SET_DAMPING",
                                       "ZENT_FORCED_MARCH"};

// The sound groups registered under their name only (the others take the name as group and data name).
bool registeredByDataName(size_t index) { return index == 4 || index >= 10; }

// A command run when the space may be changed.
class ZentCommand : public ChipmunkCommand {
public:
    // Takes the callable by value and moves it in. execute runs it each time it is called.
    explicit ZentCommand(std::function<void()> f) : f_(std::move(f)) {}
    void execute() override { f_(); }

private:
    std::function<void()> f_;
};

}  // namespace

// Built on the first call as a function-local static and shared by every creature. initSoundSource
// walks it in this order.
const std::vector<std::string>& Zent2::soundGroups() {
    static const std::vector<std::string> kGroups = {
        "ZENT_JUMP",         "ZENT_EAT_STARTED", "ZENT_PART_EATED",      "ZENT_TENTACLE_SHOOT",
        "ZENT_TENTACLE_RELEASE", "CONTINUOUS_ZENT_BRAKE", "CONTINUOUS_ZENT_WALK", "CONTINUOUS_ZENT_RUN",
        "CONTINUOUS_ZENT_PULL", "ZENT_GRABS_BUNNY", "ZENT_LANDS",      "ZENT_DIES",
        "ZENT_SUICIDED",     "ZENT_STEP",        "ZENT_TENTACLE_GRAB_BUNNY_PART", "ZENT_EXPLOSION_DEATH",
        "ZENT_SHREDDER_DEATH"};
    return kGroups;
}

void Zent2::initSoundSource(ZetSoundSource* source) {
    if (!source) return;
    const auto& groups = soundGroups();
    for (size_t i = 0; i < groups.size(); ++i) {
        // The sound source sets a group up by its data name; the group and data names are the same.
        (void)registeredByDataName(i);
        source->initGroupOfDataName(groups[i]);
    }
}

// The base gets kCollisionType. The shapes made in initAt each set their own collision type.
Zent2::Zent2() : PhysConstructBase(kCollisionType) {}

Zent2::~Zent2() {
    // Clears each leg's pointer back to this creature before the creature goes.
    for (const auto& leg : allTentacles_) leg->setZent(nullptr);
    // The world takes the spring and the two bodies out of its space when the creature leaves it; what
    // is still in a space is kept rather than freed under it.
    if (stabilitySpring_ && !cpConstraintGetSpace(stabilitySpring_)) cpConstraintFree(stabilitySpring_);
    // Both bodies stay null if onBirthInWorld never ran.
    for (cpBody* b : {stabilitySpringBody_, tentacleHolder_}) PhysicsBody::freeBody(b);
}

RefPtr<Zent2> Zent2::initAt(cpVect p) {
    auto z = makeRef<Zent2>();
    // Set first. While this is false, tick, notifyEvent and handleCollisionWith only defer to the
    // base class.
    z->initialised_ = true;
    z->latestNonCollidingPosition_ = p;
    for (const char* e : kListenedEvents) EventSystem::listen(z.get(), e);
    z->collsionSanityCheckQuery_ = makeRef<SlimeAndMetalQIP>();
    z->sound_ = makeRef<ZetSoundSource>();
    z->setSoundSource(TickableHandle(z->sound_));
    initSoundSource(z->sound_.get());
    z->headTouchingGround_ = false;
    z->hitpoints_ = 1.0f;
    z->trajectory_ = ZentTrajectory::init();

    // The moment is that of a solid disc: an annulus from inner radius 0 to kRadius about its
    // centre.
    cpBody* body = PhysicsBody::newBody(kMass, cpMomentForCircle(kMass, 0, kRadius, cpvzero));
    z->prevPos_ = p;
    z->burning_ = false;
    setBodyOwner(body, z.get());
    PhysicsBody::setVelocityLimit(body, kVelocityLimit);
    PhysicsBody::setAngularVelocityLimit(body, kAngularVelocityLimit);
    z->setBody(body);

    // Each circle sits at the body's centre, is labelled for logging, gets the given collision
    // type and layer mask plus kShapeGroup, and is owned by the creature.
    auto circle = [&](const char* label, double radius, uint64_t type, uint32_t layers) {
        cpShape* s = GameRunner::circleShapeLogging(label, body, static_cast<float>(radius), cpvzero);
        cpShapeSetCollisionType(s, type);
        PhysicsShape::setLayers(s, layers);
        PhysicsShape::setGroup(s, kShapeGroup);
        setShapeOwner(s, z.get());
        return s;
    };
    // Layer masks 33, 32 and 16 set which layers each circle meets. Head and sensor share the 32
    // bit, and only the head also has bit 1.
    cpShape* head = circle("ZENT_BODY", kRadius, kBodyCollisionType, 33);
    z->headCollisionShape_ = head;
    z->currentState_ = kStateAlive;
    cpShape* sensor = circle("ZENT_SENSOR", kSensorRadius, kSensorCollisionType, 32);
    // As a sensor, this circle reports overlaps but makes no collision response.
    cpShapeSetSensor(sensor, true);
    PhysicsBody::setPosition(body, p);
    cpShape* slime = circle("ZENT_SBC", kSlimeCircleRadius, kSlimeCircleCollisionType, 16);
    z->maxTentacleCount_ = kMaxTentacleCount;
    z->addShape(head);
    z->addShape(sensor);
    z->addShape(slime);

    z->eyes_ = ZentSingleEye::initWithZent(z.get());
    z->preparingForJump_ = false;
    z->hasDoubleJumped_ = false;

    // 2π/9 radians is 40 degrees, so leg i starts at 40°·i around the body.
    constexpr float kLegAngle = static_cast<float>(2 * M_PI / 9);
    for (int32_t i = 0; i < kMaxTentacleCount; ++i) {
        RefPtr<Tentacle4> leg = Tentacle4::initWithZent(z.get(), kLegAngle * static_cast<float>(i), i);
        z->allTentacles_.push_back(leg);
        (i >= 7 ? z->allwaysFreeTentacles_ : z->freeTentacles_).push_back(leg);
    }
    for (int32_t i = 0; i < kMaxTentacleCount; ++i) {
        Tentacle4* leg = z->allTentacles_[static_cast<size_t>(i)].get();
        // Adding kMaxTentacleCount before the modulo keeps the index non-negative. For i = 0 the
        // previous leg is the last one, and the next of the last leg is leg 0, which closes the
        // ring.
        leg->setPreviousTentacle(z->allTentacles_[static_cast<size_t>((i + kMaxTentacleCount - 1) % kMaxTentacleCount)].get());
        leg->setNextTentacle(z->allTentacles_[static_cast<size_t>((i + 1) % kMaxTentacleCount)].get());
    }
    // front() and back() need freeTentacles_ to be non-empty. If it holds one leg, that leg is set
    // twice.
    z->freeTentacles_.front()->setAbleToConnectToGround(false);
    z->freeTentacles_.back()->setAbleToConnectToGround(false);
    // Runs only after every previous and next link is set, so each leg sees both of its
    // neighbours.
    for (const auto& leg : z->allTentacles_) leg->onNeighboursAdded();

    z->stopped_ = z->isDying_ = z->burning_ = false;
    for (const auto& leg : z->allTentacles_) leg->letGo();
    z->stepSequencer_ = StepSequencer::init();
    z->onStepParticles_ = OnStepParticles::init();

    // The reach circle, loaded as a full RGBA texture.
    const int format = CCTexture2D::defaultAlphaPixelFormat();
    // The default format is switched to 0 just for this load and restored straight after, so later
    // textures keep the global setting.
    CCTexture2D::setDefaultAlphaPixelFormat(0);
    z->reachSprite_ = CCSprite::spriteWithFile("zent_reach.png");
    CCTexture2D::setDefaultAlphaPixelFormat(format);
    // If loading fails, an empty node is used, so later sprite calls always have an object.
    if (!z->reachSprite_) z->reachSprite_ = CCSprite::node();
    z->reachSprite_->setScale(2);
    // On the usual 0–255 scale, opacity 25 leaves the circle faint. Trailer mode hides it.
    z->reachSprite_->setOpacity(25);
    z->reachSprite_->setVisible(!Defaults::trailerMode());

    z->eatTentacleOrganizer_ = EatTentacleOrganizer::initWithZent(z.get());
    z->postInit();
    // With elasticity 0 the head does not bounce off what it strikes.
    cpShapeSetElasticity(head, 0);
    return z;
}

// ---------------------------------------------------------------- world life cycle

void Zent2::onBirthInWorld(GameRunner* world) {
    // The base runs even for an uninitialised creature. Everything after it needs initAt to have
    // run and a world to be given.
    PhysConstructBase::onBirthInWorld(world);
    if (!initialised_ || !world) return;
    // The sprite is attached once. If it already has a parent, it stays where it is.
    if (CCLayer* behind = world->behindZentLayer(); behind && reachSprite_ && !reachSprite_->parent())
        behind->addChild(reachSprite_.get());
    const float dt = GameRunner::timeStep();
    // The first trajectory uses the world's step length, with the later arguments given as 10 and
    // 20 steps.
    if (trajectory_)
        trajectory_->calcTrajectoryFrom(pos(), cpBodyGetVelocity(body_), dt, 10 * dt, 20 * dt, 1.0f);

    PhysicsSpace* space = world->physicsSpace();
    // The holder and spring are made on the first entry and reused on any later entry. Only their
    // adding to the space repeats, and the contains checks guard it.
    if (!tentacleHolder_) {
        tentacleHolder_ = PhysicsBody::newBody(10, cpMomentForCircle(10, 0, kRadius, cpvzero));
        PhysicsBody::setAngularVelocityLimit(tentacleHolder_, kAngularVelocityLimit);
        setBodyOwner(tentacleHolder_, this);
        PhysicsBody::setPosition(tentacleHolder_, cpBodyGetPosition(body_));
        // 15π is an odd multiple of π, so the holder starts half a turn round.
        PhysicsBody::setAngle(tentacleHolder_, 15 * M_PI);
    }
    if (!space->containsBody(tentacleHolder_)) GameRunner::addBodyLogging(space, tentacleHolder_);
    if (!stabilitySpringBody_) {
        // Infinite mass and moment make the spring's anchor body immovable by forces.
        stabilitySpringBody_ = PhysicsBody::newBody(INFINITY, INFINITY);
        setBodyOwner(stabilitySpringBody_, this);
        // Rest length, stiffness and damping are all 0, so the spring as made exerts no force.
        stabilitySpring_ = cpDampedSpringNew(stabilitySpringBody_, body_, cpvzero, cpvzero, 0, 0, 0);
        cpConstraintSetUserData(stabilitySpring_, this);
    }
    if (!space->containsBody(stabilitySpringBody_)) GameRunner::addBodyLogging(space, stabilitySpringBody_);
    if (!space->containsConstraint(stabilitySpring_)) GameRunner::addConstraintLogging(space, stabilitySpring_);
    // Legs finish setting up only after the holder, spring body and spring are in the space.
    for (const auto& leg : allTentacles_) leg->postInit();

    const std::set<int>* keys = Initializer::previousKeyboardState();
    // Mini mode comes on if kMiniModeKey was held in the previous keyboard state. This code only
    // ever sets it, never clears it.
    if (keys && keys->count(kMiniModeKey)) miniZentMode_ = true;
}

void Zent2::onRemoveInWorld(GameRunner* world) {
    PhysConstructBase::onRemoveInWorld(world);
    // Only an initialised creature listened in initAt, so only it unlistens.
    if (initialised_) EventSystem::unlisten(this);
    if (reachSprite_) reachSprite_->removeFromParentAndCleanup(true);
    for (const auto& leg : allTentacles_) leg->onRemoveInWorld();
    if (world) removeBodyFromSpace(world);
}

void Zent2::removeBodyFromSpace(GameRunner* world) {
    PhysicsSpace* space = world->physicsSpace();
    if (!space) return;
    if (stabilitySpring_ && space->containsConstraint(stabilitySpring_))
        GameRunner::removeConstraintLogging(space, stabilitySpring_);
    if (stabilitySpringBody_ && space->containsBody(stabilitySpringBody_))
        GameRunner::removeBodyLogging(space, stabilitySpringBody_);
    // Shapes are freed as well as removed, and the list is emptied. The two cached shape pointers
    // are reset with them.
    for (cpShape* s : shapesList_) {
        if (space->containsShape(s)) GameRunner::removeShapeLogging(space, s);
        PhysicsShape::freeShape(s);
    }
    shapesList_.clear();
    headCollisionShape_ = nullptr;
    currentCollisionShape_ = nullptr;
    if (tentacleHolder_ && space->containsBody(tentacleHolder_)) GameRunner::removeBodyLogging(space, tentacleHolder_);
    if (body_ && space->containsBody(body_)) GameRunner::removeBodyLogging(space, body_);
}

void Zent2::reset() {
    PhysConstructBase::reset();
    // After the base reset, also clears the forces on the holder body.
    if (tentacleHolder_) PhysicsBody::resetForces(tentacleHolder_);
}

// ---------------------------------------------------------------- tick

cpBody* Zent2::currentTentacleHolder() { return isRagdoll() || !tentacleHolder_ ? body_ : tentacleHolder_; }

// Each step copies the body's position and velocity onto the holder. Its spin comes from the
// current holder, which is the body itself when ragdolled or when there is no holder.
void Zent2::updateTentacleHolderPosition() {
    if (!tentacleHolder_ || !body_) return;
    cpBody* current = currentTentacleHolder();
    PhysicsBody::setVelocity(tentacleHolder_, cpBodyGetVelocity(body_));
    PhysicsBody::setPosition(tentacleHolder_, cpBodyGetPosition(body_));
    PhysicsBody::setAngularVelocity(tentacleHolder_, cpBodyGetAngularVelocity(current));
    // The spin is copied before it is zeroed, so the holder keeps this step's rotation while the
    // body stops turning as long as any leg holds ground.
    if (!connectedTentacles_.empty()) PhysicsBody::setAngularVelocity(current, 0);
}

void Zent2::updateKneePositions(float dt) {
    for (const auto& leg : allTentacles_) leg->tick(dt);
}

void Zent2::tick(float dt, GameRunner* world, bool parentStationary) {
    // Before initAt has run, only the base tick happens.
    if (!initialised_) {
        PhysConstructBase::tick(dt, world, parentStationary);
        return;
    }
    updateForcedMarch(dt);
    // Runs near the start of the step, so the later updates see the body at the held point.
    if (witherer_) witherer_->tick(dt);
    if (isFeasting_) feastTimer_ += dt;
    ropeOnConnectionWorkaround();
    reactToSlime();
    dieIfOutsideWorld();
    if (sound_) sound_->tick(dt);
    updateTentacleHolderPosition();
    // Gravity is applied only while no leg holds ground.
    if (connectedTentacles_.empty())
        if (GravityController* g = gravityController()) g->applyForces(body_);
    if (!ropeTentacles_.empty()) releaseRopeIfWarped();
    // A dying creature only moves its legs and flushes pending grabs. Walking, trajectory, attack
    // and sprite updates stop.
    if (isDying_) {
        updateKneePositions(dt);
        flushDelayedGrabs();
    } else {
        jumpTimer_ -= dt;
        if (!connectedTentacles_.empty()) {
            // The middle connected leg gives the reference edge. With 4 connected legs, index 2 is
            // used.
            previousCenterEdge_ = connectedTentacles_[connectedTentacles_.size() / 2]->edge();
            stepIfNecessary();
            pushOutFromGround();
            updateSlipperySurfaceStatus();
            updateGroundSpeed();
            currentTarget_ = pos();
            updateTrajectorySpringLocations();
        }
        updateSurfaceNormal(dt);
        updateStabilityPosition();
        updateRelativeVelocity(dt);
        slowdown(stopped_, dt);
        updateLatestNonCollidingPosition();
        flushDelayedGrabs();
        // The trajectory is predicted only in flight, meaning no leg on the ground and not
        // ragdolled. With a rope, the first rope's grab point is passed in as well.
        if (!isRagdoll() && connectedTentacles_.empty() && trajectory_) {
            const cpVect v = cpBodyGetVelocity(body_);
            if (!ropeTentacles_.empty())
                trajectory_->calcTrajectoryFrom(pos(), v, dt, 10 * dt, 0, 1.0f, ropeTentacles_.front()->grabPosition());
            else
                trajectory_->calcTrajectoryFrom(pos(), v, dt, 10 * dt, 0, 1.0f);
        }
        updateLandingNormal();
        updateKneePositions(dt);
        updateAttackingTentacles(dt);
        if (reachSprite_) setSpriteTo(reachSprite_.get(), pos(), 0);
    }
    updateStabilitySpring();
    if (eyes_) eyes_->tickWithZent(this, dt);
    updateWalkStatus(dt);
    // Cleared every step, so whatever sets this flag must set it again during the next step.
    isAccelerating_ = false;
    // Children are not ticked while dying.
    if (!isDying_)
        for (const auto& child : tickChildren()) child->tick(dt, world, false);
    // Holds this step's end position for the next step.
    prevPos_ = pos();
    updateSoundSource();
    // Cleared only after updateSoundSource has read it, so the pull sound keeps going only while
    // something sets isPulling_ in each step.
    isPulling_ = false;
}

// ---------------------------------------------------------------- sounds

void Zent2::playGroup(const std::string& group) {
    // Each sound call is first recorded in the current replay frame, if there is one, and then
    // played. With no frame, or with no source, that part is skipped.
    if (SavedZentState* frame = SavedZentState::currentFrame()) frame->savePlayOnceFromGroup(group);
    if (sound_) sound_->playOnceFromGroup(group);
}

void Zent2::startPlayingFromGroup(const std::string& group) {
    if (SavedZentState* frame = SavedZentState::currentFrame()) frame->saveStartPlayingFromGroup(group);
    if (sound_) sound_->startPlayingFromGroup(group);
}

void Zent2::stopSoundGroup(const std::string& group) {
    if (SavedZentState* frame = SavedZentState::currentFrame()) frame->saveStopGroup(group);
    if (sound_) sound_->stopAllGroups(group);
}

void Zent2::setRelativeGain(float gain, const std::string& group) {
    if (SavedZentState* frame = SavedZentState::currentFrame()) frame->saveSetRelGain(gain, group);
    if (sound_) sound_->setRelativeGain(gain, group);
}

void Zent2::stopAllSounds() {
    if (SavedZentState* frame = SavedZentState::currentFrame()) frame->saveStopAllSounds();
    if (sound_) sound_->stopAll();
}

void Zent2::updateSoundSource() {
    // No sound is started or stopped here while dying, so continuous sounds keep the state they
    // had.
    if (isDying_) return;
    static const std::string kBrake = "CONTINUOUS_ZENT_BRAKE", kWalk = "CONTINUOUS_ZENT_WALK",
                             kRun = "CONTINUOUS_ZENT_RUN", kPull = "CONTINUOUS_ZENT_PULL";
    // Worked thresholds while walking, not standing and not braking: at speed 30 both walk and run
    // stop, at 100 walk plays, and at 250 run plays. At exactly 200, walk still plays.
    const float speed = std::fabs(targetRelativeSpeed_);
    if (connectedTentacles_.empty()) {
        stopSoundGroup(kBrake);
        stopSoundGroup(kWalk);
        stopSoundGroup(kRun);
    } else if (isBraking_) {
        stopSoundGroup(kWalk);
        stopSoundGroup(kRun);
        const bool still = standing();
        if (!still && !soundGroupPlaying(kBrake)) startPlayingFromGroup(kBrake);
        if (still) stopSoundGroup(kBrake);
    } else {
        stopSoundGroup(kBrake);
        if (standing() || speed < 37) {
            stopSoundGroup(kWalk);
            stopSoundGroup(kRun);
        } else if (speed > 200) {
            stopSoundGroup(kWalk);
            if (!soundGroupPlaying(kRun)) startPlayingFromGroup(kRun);
        } else {
            stopSoundGroup(kRun);
            if (!soundGroupPlaying(kWalk)) startPlayingFromGroup(kWalk);
        }
    }
    if (isPulling_) {
        if (!soundGroupPlaying(kPull)) startPlayingFromGroup(kPull);
    } else {
        stopSoundGroup(kPull);
    }
}

// ---------------------------------------------------------------- state

int32_t Zent2::currentBehaviourStateAccurate() {
    // The checks run in order, so a rope outranks everything else: 6 for a rope, 4 for no ground,
    // 5 for braking or stopped. Then by speed: 3 above 187, 2 at exactly 187, 1 when moving, 0
    // when standing.
    if (!ropeTentacles_.empty()) return 6;
    if (connectedTentacles().empty()) return 4;
    if (isBraking_ || brakeTimer_ > 0 || stopped_) return 5;
    const float speed = std::fabs(targetRelativeSpeed_);
    if (speed > 187) return 3;
    if (speed == 187) return 2;
    return standing() ? 0 : 1;
}

int32_t Zent2::currentBehaviourState() {
    const int32_t s = currentBehaviourStateAccurate();
    // States 0 to 3 are merged into 1, so callers see only 1, 4, 5 or 6.
    return s <= 3 ? 1 : s;
}

float Zent2::rotation() {
    if (!body_) return 0;
    // The rotation vector holds the cosine and sine of the body angle, so atan2 gives the angle in
    // (-π, π].
    const cpVect r = cpBodyGetRotation(body_);
    return static_cast<float>(std::atan2(r.y, r.x));
}

// ---------------------------------------------------------------- events

void Zent2::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    if (!initialised_) {
        PhysConstructBase::notifyEvent(eventName, triggerer, event);
        return;
    }
    // The payload text is parsed per event: as a vector for velocity, teleport and forced march,
    // and as a float for damping.
    const std::string data = event.text();
    if (eventName == "ZENT_VELOCITY") {
        if (body_) PhysicsBody::setVelocity(body_, LevelDataReader::vectForString(data));
    } else if (eventName == "TELEPORT") {
        teleportToZeroGravity(LevelDataReader::vectForString(data));
    } else if (eventName == "ZENT_START_PAIN") {
        // The pain, freeze, unfreeze, kick and damping events do nothing while witherer_ is null.
        if (witherer_) witherer_->startPain();
    } else if (eventName == "ZENT_STOP_PAIN") {
        if (witherer_) witherer_->stopPain();
    } else if (eventName == "ZENT_FREEZE") {
        if (witherer_) witherer_->freeze();
    } else if (eventName == "ZENT_UNFREEZE") {
        if (witherer_) witherer_->unfreeze();
    } else if (eventName == "ZENT_KICK") {
        if (witherer_) witherer_->kick();
    } else if (eventName == "ZENT_SET_DAMPING") {
        // atof returns 0 for text that is not a number, and a damping of 0 zeroes the leg
        // segments' velocities every step.
        if (witherer_) witherer_->setDamping(static_cast<float>(std::atof(data.c_str())));
    } else if (eventName == "ZENT_FORCED_MARCH") {
        forcedMarchEnabled_ = true;
        forcedMarchTarget_ = LevelDataReader::vectForString(data);
        // The direction towards the target is judged once, from the position at the moment the
        // event arrives.
        forcedMarchInitialDir_ = isClockWiseDirection(cpvsub(forcedMarchTarget_, pos()));
    } else {
        PhysConstructBase::notifyEvent(eventName, triggerer, event);
    }
}

// ---------------------------------------------------------------- collisions

bool Zent2::handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) {
    if (!initialised_) return PhysConstructBase::handleCollisionWith(other, collisionPoint, collisionNormal, depth);
    // A null shape gives type 0, which matches none of the cases below.
    const cpCollisionType type = other ? cpShapeGetCollisionType(other) : 0;
    if (type == 817) {
        // Free slime on the slime circle bursts the creature; droplets thrown off a splash do not.
        if (miniZentMode() || isHarmlessSlime(other)) return false;
        burstInSlime(pos(), other, collisionPoint, collisionNormal);
        return false;
    }
    // Type 104 returns false at once and leaves the ground state untouched.
    if (type == 104) return false;
    if (type == MetalArea::kCollisionType && isDying_) {
        // The ragdoll's body (collision type 813 from its death on) striking metal.
        cpBody* metal = other ? cpShapeGetBody(other) : nullptr;
        const cpVect own = body_ ? cpBodyGetVelocity(body_) : cpvzero;
        // The effect uses the velocity relative to the metal body. With no metal body, the
        // creature's own velocity is used.
        const cpVect relative = cpvsub(own, metal ? cpBodyGetVelocity(metal) : cpvzero);
        if (CollisionEffects* effects = CollisionEffects::instance())
            effects->onCollisionAt(collisionPoint, collisionNormal, relative, true, CollisionEffects::kGroundCollision,
                                   "ZENT");
    }
    // Any other contact marks the head as touching and remembers the shape, so
    // handleCollisionEndWith clears the flag only when that same shape separates.
    headTouchingGround_ = true;
    currentCollisionNormal_ = collisionNormal;
    currentCollisionShape_ = other;
    // Returns true only while no leg holds ground.
    return connectedTentacles_.empty();
}

void Zent2::handleCollisionEndWith(cpShape* other) {
    if (other && other == currentCollisionShape_) headTouchingGround_ = false;
}


// ---------------------------------------------------------------- grabbing

void Zent2::moveLeg(std::vector<RefPtr<Tentacle4>>& from, std::vector<RefPtr<Tentacle4>>& to, Tentacle4* leg) {
    // Removes the first match from one list and appends the leg to the other only if it is not
    // already there, so repeated moves leave no duplicates.
    auto it = std::find(from.begin(), from.end(), RefPtr<Tentacle4>(leg));
    if (it != from.end()) from.erase(it);
    if (std::find(to.begin(), to.end(), RefPtr<Tentacle4>(leg)) == to.end()) to.emplace_back(leg);
}

void Zent2::releaseAllTentacles() {
    // A copy is iterated, so the loop holds even if releaseTentacle edits connectedTentacles_.
    // Each copied RefPtr also keeps its leg referenced while it is released.
    for (RefPtr<Tentacle4> leg : std::vector<RefPtr<Tentacle4>>(connectedTentacles_)) releaseTentacle(leg.get());
    releaseNinjaRopes();
    releaseAttackingTentacles();
}

// ---------------------------------------------------------------- damage

cpVect Zent2::posOfCircle() { return pos(); }
// Returns zero velocity when there is no body.
cpVect Zent2::vOfCircle() { return body_ ? cpBodyGetVelocity(body_) : cpvzero; }

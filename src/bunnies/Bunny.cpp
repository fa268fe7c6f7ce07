/*
 * Builds and runs the goal bunny. build picks one of three looks from the level name, the dark
 * world and the secret flag, then loads that look's skeleton, sound sources and prepared ragdoll.
 * Each finished idle animation calls back into onCurrentAnimEnded, which picks the next animation
 * at random and plays its voices. Closeness events start the close loop, and death events stop
 * every sound. A collision queues ragdollify's onGrab for a safe moment. onGrab hands the ragdoll
 * to the creature, and tick then counts the bunny through the grabbed, eating and eaten states.
 */
#include "bunnies/Bunny.h"

#include "app/CrossPlatformPaths.h"
#include "audio/PositionSensitiveSoundSystem.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/SelectorCommand.h"
#include "creature/Zent2.h"
#include "bunnies/ExplodingBunny.h"
#include "bunnies/SavedBunnyState.h"
#include "framework/CCLayer.h"
#include "framework/skeleton/SkeletonAnimation.h"
#include "level/LevelOrder2.h"
#include "physics/CollisionHandler.h"
#include "platform/Log.h"

namespace {

// Idle voices of the three looks.
constexpr const char* kBtIdleGroup1 = "BT_IDLE1";
constexpr const char* kBtIdleGroup2 = "BT_IDLE2";
constexpr const char* kBtIdleGroup3 = "BT_IDLE3";
constexpr const char* kBtIdleGroup4 = "BT_IDLE4";
constexpr const char* kDummyIdleGroup1 = "DUMMYBUNNY_IDLE1";
constexpr const char* kDummyIdleGroup2 = "DUMMYBUNNY_IDLE2";
constexpr const char* kDummyIdleGroup3 = "DUMMYBUNNY_IDLE3";
constexpr const char* kDummyIdleGroup4 = "DUMMYBUNNY_IDLE4";
constexpr const char* kWhiteIdleGroup1 = "BUNNY_IDLE";
constexpr const char* kWhiteIdleGroup2 = "BUNNY_IDLE2";
// The hum of secret and final bunnies, and the two closeness loops.
constexpr const char* kHummerGroup = "DUMMYBUNNY_HUMMER";
constexpr const char* kSecretCloseGroup = "CONTINUOUS_SECRET_BUNNY_CLOSE";
constexpr const char* kCloseGroup = "CONTINUOUS_BUNNY_CLOSE";

// Collision types that catch the bunny: the creature's body, and tentacles and body parts.
constexpr cpCollisionType kZentBodyType = 703;
constexpr cpCollisionType kFirstPartType = 810, kLastPartType = 813;

// The white and black skeletons stand on their feet 42 units below the body's centre.
constexpr double kSkeletonDrop = 42;

// Each bunny registers for all six events in build, whatever its kind; notifyEvent filters them.
const char* const kListenedEvents[] = {"SECRET_CLOSE", "SECRET_CLOSE_EXIT", "BUNNY_CLOSE",
                                       "BUNNY_CLOSE_EXIT", "ZENT_DIED", "BUNNY_DIED"};

}  // namespace

// ---- AnimationFinishedCallback ----

RefPtr<AnimationFinishedCallback> AnimationFinishedCallback::initWithBunny(Bunny* bunny, SkeletonAnimation* skeleton) {
    auto cb = makeRef<AnimationFinishedCallback>();
    cb->bunny_ = bunny;
    if (skeleton) {
        // The listener keeps the callback (which does not keep the skeleton, so nothing goes round);
        // the callback's handle on the bunny reads null once the bunny is gone.
        RefPtr<AnimationFinishedCallback> kept = cb;
        // The listener owns a reference to the callback. The callback only holds a weak handle on
        // the bunny, so the bunny, skeleton and callback form no ownership loop.
        skeleton->setCompleteListener([kept](int, int) { kept->onAnimationCompleted(); });
    }
    return cb;
}

void AnimationFinishedCallback::onAnimationCompleted() {
    // A completion that arrives after the bunny is destroyed finds the weak handle null and does
    // nothing.
    if (Bunny* b = bunny_.get()) b->onCurrentAnimEnded();
}

// ---- looks ----

Bunny::IdleChoice Bunny::idleChoiceFor(Look look, int32_t r) {
    switch (look) {
        case Look::Final:
            // r comes from safeRandomNdx(100) in randomSpineAnimation. The final look splits the
            // range in quarters, so r = 50 gives "ff_bt_idle_3" with the third voice group.
            if (r <= 24) return {"ff_bt_idle_1", {kBtIdleGroup1}};
            if (r <= 49) return {"ff_bt_idle_2", {kBtIdleGroup2}};
            if (r <= 74) return {"ff_bt_idle_3", {kBtIdleGroup3}};
            return {"ff_bt_idle_4", {kBtIdleGroup4}};
        case Look::Black:
            // For example, the black look with r = 80 gives "spagaati" and plays the third and
            // fourth dummy voices, in that order.
            if (r <= 79) return {"wiggle", {kDummyIdleGroup1, kDummyIdleGroup2}};
            return {"spagaati", {kDummyIdleGroup3, kDummyIdleGroup4}};
        case Look::White:
            // In the white look, r from 0 to 39 plays the first white animation with no voice at
            // all.
            if (r <= 39) return {"perusheilu", {}};
            if (r <= 79) return {"kyykky", {kWhiteIdleGroup2}};
            return {"voltti", {kWhiteIdleGroup1}};
    }
    // Reached only for a value outside the three enumerators.
    return {"perusheilu", {}};
}

Bunny::LookFiles Bunny::filesForLook(Look look) {
    switch (look) {
        case Look::Final: {
            // The final skeleton is looked up by name; a missing file keeps its plain name, which
            // the skeleton node reports as not found.
            std::string json = CrossPlatformPaths::crossplatformPathFor("ff_bt_idle", "json", "../spinedata")
                                   .value_or("ff_bt_idle.json");
            std::string atlas = CrossPlatformPaths::crossplatformPathFor("ff_bt_idle", "atlas", "../spinedata")
                                    .value_or("ff_bt_idle.atlas");
            // The final look's skeleton runs at twice the speed of the other two.
            return {json, atlas, 2, {kBtIdleGroup1, kBtIdleGroup2, kBtIdleGroup3, kBtIdleGroup4}};
        }
        case Look::Black:
            return {"zavovidiz_dummy.json", "zavovidiz_dummy.atlas", 1,
                    {kDummyIdleGroup1, kDummyIdleGroup2, kDummyIdleGroup3, kDummyIdleGroup4}};
        case Look::White:
            return {"SPINE_vurod2.json", "SPINE_vurod2.atlas", 1, {kWhiteIdleGroup1, kWhiteIdleGroup2}};
    }
    return {};
}

// ---- making ----

RefPtr<Bunny> Bunny::initWithBody(cpBody* body, const std::vector<cpShape*>& shapes, bool isSecret,
                                  const std::string& level) {
    auto b = makeRef<Bunny>();
    b->level_ = level;
    // The base must take the body first, because build reads body() to place the skeleton and the
    // ragdoll.
    b->FlyingEnemyBase::initWithBody(body, shapes, kCollisionType, kCollisionGroup);
    b->build(isSecret);
    return b;
}

Bunny::~Bunny() {
    if (registeredForSounds_)
        if (PositionSensitiveSoundSystem* system = PositionSensitiveSoundSystem::instance())
            system->unregisterSoundSource(this);
    if (skeleton_) skeleton_->setCompleteListener(nullptr);
}

void Bunny::build(bool secretArgument) {
    LevelOrder2* order = LevelOrder2::instance();
    // btMode_ and isSecret_ must both be set before look() is read just below, since they alone
    // decide the look.
    btMode_ = LevelOrder2::isFinalFinal(level_);
    soundGroupNames_.clear();
    closenessSounds_ = makeRef<ZetSoundSource>();
    // In the dark world, every bunny is secret, whatever the record says.
    isSecret_ = (order && order->inDarkWorld) || secretArgument;

    const LookFiles files = filesForLook(look());
    skeleton_ = SkeletonAnimation::skeletonWithFile(files.json, files.atlas, 1);
    skeleton_->setTimeScale(files.timeScale);
    soundGroupNames_ = files.idleGroups;

    // Only secret bunnies and the final bunny hum, and the hum starts at once.
    if (isSecret_ || btMode_) {
        hummerSounds_ = makeRef<ZetSoundSource>();
        hummerSounds_->initGroupOfDataName(kHummerGroup);
        hummerSounds_->startPlayingFromGroup(kHummerGroup);
    }
    for (const std::string& group : soundGroupNames_) closenessSounds_->initGroupOfDataName(group);
    // The flag records the registration so that the destructor unregisters only a source that was
    // actually registered.
    if (PositionSensitiveSoundSystem* system = PositionSensitiveSoundSystem::instance()) {
        system->registerSoundSource(this);
        registeredForSounds_ = true;
    }

    // A white bunny whose body is at (200, 300) gets its skeleton at (200, 258). The final bunny's
    // skeleton sits on the body's centre.
    parentOffset_ = btMode_ ? cpvzero : cpv(0, kSkeletonDrop);
    const cpVect at = cpvsub(body() ? cpBodyGetPosition(body()) : cpvzero, parentOffset_);
    skeleton_->setPosition(CCPoint(float(at.x), float(at.y)));

    animFinishedCB_ = AnimationFinishedCallback::initWithBunny(this, skeleton_.get());
    // Starts the first idle animation right away; later ones follow from each completion notice.
    onCurrentAnimEnded();
    currentState_ = kStateWaiting;

    if (EventSystem* bus = EventSystem::instance())
        for (const char* name : kListenedEvents) bus->registerListener(this, name);

    auto close = makeRef<ZetSoundSource>();
    close->initGroupOfDataName(kSecretCloseGroup);
    close->initGroupOfDataName(kCloseGroup);
    // setCloseSounds also makes this source the construct's sound source, which tick reaches
    // through soundSource().
    setCloseSounds(close.get());

    // The ragdoll is made now, at the body's position, and is only spawned later by spawnRagdoll.
    ragdoll_ = ExplodingBunny::createAt(body() ? cpBodyGetPosition(body()) : cpvzero, isSecret_, btMode_);
}

void Bunny::setCloseSounds(ZetSoundSource* s) {
    closeSounds_ = s;
    setSoundSource(TickableHandle(closeSounds_));
}

void Bunny::setRagdoll(ExplodingBunny* r) { ragdoll_ = r; }

void Bunny::setSkeleton(SkeletonAnimation* s) {
    // Clears the old skeleton's listener so that its completions no longer reach this bunny once
    // it is replaced.
    if (skeleton_) skeleton_->setCompleteListener(nullptr);
    skeleton_ = s;
}

// ---- idling ----

std::string Bunny::randomSpineAnimation() {
    // The voices play on closenessSounds_, whose gain setRelativeGain scales by distance.
    const IdleChoice choice = idleChoiceFor(look(), GameRunner::safeRandomNdx(100));
    if (closenessSounds_)
        for (const std::string& voice : choice.voices) closenessSounds_->playOnceFromGroup(voice);
    return choice.animation;
}

void Bunny::onCurrentAnimEnded() {
    if (ragdollInited_ || !skeleton_) return;
    const std::string name = randomSpineAnimation();
    // The animation does not loop (false), so every completion triggers a fresh random pick.
    skeleton_->setAnimationForTrack(0, name, false);
}

// ---- sounds ----

void Bunny::playCloseSound(bool secretKind) {
    if (closeSounds_) closeSounds_->playOnceFromGroup(secretKind ? kSecretCloseGroup : kCloseGroup);
    // The flag is set even without a source, so a repeated enter event is ignored until the
    // matching exit.
    isPlayingCloseSound_ = true;
}

void Bunny::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    // Once sounds are stopped, closeness events are ignored for good.
    if (!soundsStopped_) {
        // Each bunny answers only the closeness events of its own kind.
        const char* enter = isSecret_ ? "SECRET_CLOSE" : "BUNNY_CLOSE";
        const char* leave = isSecret_ ? "SECRET_CLOSE_EXIT" : "BUNNY_CLOSE_EXIT";
        // An exit only clears the flag and does not stop the loop already playing; the next enter
        // can then play it again.
        if (eventName == enter && !isPlayingCloseSound_) playCloseSound(isSecret_);
        else if (eventName == leave && isPlayingCloseSound_) isPlayingCloseSound_ = false;
    }
    // Death events stop the sounds and are not passed on to the base.
    if (eventName == "ZENT_DIED" || eventName == "BUNNY_DIED") {
        stopPlayingSounds();
        return;
    }
    // The follow events of a path that waits for them.
    PhysConstructBase::notifyEvent(eventName, triggerer, event);
}

void Bunny::stopPlayingSounds() {
    // Sources are stopped only while a close sound is flagged as playing; soundsStopped_ is set in
    // either case.
    if (isPlayingCloseSound_) {
        isPlayingCloseSound_ = false;
        if (closeSounds_) {
            closeSounds_->stopAllGroups(kSecretCloseGroup);
            closeSounds_->stopAllGroups(kCloseGroup);
        }
        if (hummerSounds_) hummerSounds_->stopAll();
        if (closenessSounds_) closenessSounds_->stopAll();
    }
    soundsStopped_ = true;
}

void Bunny::setRelativeGain(float gain) {
    // Scales every idle voice group and the hum; the two close loops are not touched here.
    if (closenessSounds_)
        for (const std::string& group : soundGroupNames_) closenessSounds_->setRelativeGain(gain, group);
    if (hummerSounds_) hummerSounds_->setRelativeGain(gain, kHummerGroup);
}

float Bunny::distanceFromSource(cpVect point) {
    // Without a body, the distance is reported as -1.
    return body() ? float(cpvdist(point, cpBodyGetPosition(body()))) : -1.0f;
}

// ---- the catch ----

bool Bunny::handleCollisionWith(cpShape* other, cpVect, cpVect, float) {
    // A null shape maps to type 0, which matches neither branch.
    const cpCollisionType type = other ? cpShapeGetCollisionType(other) : 0;
    // Parts of types 810 to 813 (BoxLimb's 811, for one) turn the bunny in any state.
    if (type >= kFirstPartType && type <= kLastPartType) {
        ragdollify();
    } else if (type == kZentBodyType && currentState_ == kStateWaiting) {
        auto* zent = dynamic_cast<Zent2*>(shapeOwner(other));
        if (!zent || zent->miniZentMode()) return false;
        ragdollify();
        // The level is judged now; the ragdoll appears only after the step (onGrab).
        if (zent->currentState() != Zent2::kStateDead)
            if (GameRunner* world = GameRunner::instance()) world->onLevelFinished(isSecret_);
    }
    return false;
}

void Bunny::ragdollify() {
    // Set at once so that onCurrentAnimEnded stops starting new idles. The grab itself is deferred
    // through runWhenSafe instead of running inside the collision handler.
    ragdollInited_ = true;
    if (GameRunner* world = GameRunner::instance())
        world->runWhenSafe(SelectorCommand::selectorCommandWithDelegate(this, &Bunny::onGrab));
}

void Bunny::onGrab() {
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    // Does nothing unless the bunny is still waiting, a creature exists and its state is 0. A
    // second queued onGrab also stops here once the state has left waiting.
    if (currentState_ != kStateWaiting || !zent || zent->currentState() != 0) return;
    // Holds a reference so that the bunny lives to the end of this method, whatever the calls
    // below release.
    RefPtr<Bunny> keep(this);
    ExplodingBunny* eaten = spawnRagdoll();
    zent->startEating(eaten);
    EventSystem::fire("BUNNY_DIED", this);
    // eatTimer_ is 0 unless it was set, so the first tick in the grabbed state already moves on to
    // eating.
    currentState_ = kStateGrabbed;
    setState(2);
}

ExplodingBunny* Bunny::spawnRagdoll() {
    if (!ragdoll_) return nullptr;
    // Only a bunny riding on a tick parent is moved, to pos(); otherwise the ragdoll stays where
    // build made it.
    if (tickParent()) ragdoll_->repositionTo(pos());
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    // The ragdoll jumps when there is no creature or the creature has no rope tentacles.
    const bool jump = !zent || zent->ropeTentacles().empty();
    ragdoll_->spawn(jump, kRagdollJumpVelocity);
    return ragdoll_.get();
}

// ---- construct ----

void Bunny::takeBodyOffsetIfAttached() {
    // The offset is taken only once, and only after a parent is attached.
    if (bodyOffsetTaken_ || !tickParent()) return;
    bodyOffsetTaken_ = true;
    bodyOffset_ = cpvsub(body() ? cpBodyGetPosition(body()) : cpvzero, initialTickParentPos());
}

void Bunny::setTickParent(PhysConstruct* parent) {
    if (parent) {
        // A body at (120, 40) on a parent at (100, 0) keeps the offset (20, 40); pos() then adds
        // it to the parent's position.
        bodyOffset_ = cpvsub(body() ? cpBodyGetPosition(body()) : cpvzero, parent->pos());
        bodyOffsetTaken_ = true;
        setInitialTickParentPos(parent->pos());
    }
    PhysConstructBase::setTickParent(parent);
}

cpVect Bunny::pos() {
    takeBodyOffsetIfAttached();
    if (PhysConstruct* parent = tickParent()) return cpvadd(parent->pos(), bodyOffset_);
    return PhysConstructBase::pos();
}

void Bunny::tick(float dt, GameRunner*, bool) {
    const cpVect p = pos();
    if (skeleton_) {
        // The skeleton follows pos(), less the look's drop.
        const cpVect at = cpvsub(p, parentOffset_);
        skeleton_->setPosition(CCPoint(float(at.x), float(at.y)));
    }
    // All three sound sources are advanced by hand, every tick.
    if (Tickable* s = soundSource()) s->tick(dt);
    if (closenessSounds_) closenessSounds_->tick(dt);
    if (hummerSounds_) hummerSounds_->tick(dt);
    switch (currentState_) {
        case kStateWaiting:
            // While waiting, the body is pinned to pos() every tick, so physics cannot move it
            // away.
            if (body()) cpBodySetPosition(body(), p);
            break;
        case kStateGrabbed:
            // Grabbed runs out the current eatTimer_. Eating then counts kSecondEatTime (2 s)
            // down, and after it the state is eaten.
            eatTimer_ -= dt;
            if (eatTimer_ <= 0) {
                currentState_ = kStateEating;
                eatTimer_ = kSecondEatTime;
            }
            break;
        case kStateEating:
            eatTimer_ -= dt;
            if (eatTimer_ <= 0) currentState_ = kStateEaten;
            break;
        default: break;
    }
}

// A bodyless bunny reports no turning.
float Bunny::pathAngularVelocity() { return body() ? float(cpBodyGetAngularVelocity(body())) : 0.0f; }

cpVect Bunny::tentacleGrabPosition() { return body() ? cpBodyGetPosition(body()) : cpvzero; }

void Bunny::onBirthInWorld(GameRunner* world) {
    FlyingEnemyBase::onBirthInWorld(world);
    CCLayer* layer = world ? world->behindZentLayer() : nullptr;
    // The skeleton is added only when it has no parent yet, so a repeated birth does not add it
    // twice.
    if (layer && skeleton_ && !skeleton_->parent()) layer->addChild(skeleton_.get());
}

void Bunny::removeNodes() {
    // Shared by death and removal, so both take the sprite and the skeleton off the screen.
    if (CCNode* s = sprite()) s->removeFromParentAndCleanup(true);
    if (skeleton_) skeleton_->removeFromParentAndCleanup(true);
}

void Bunny::onDeathInWorld(GameRunner* world) {
    FlyingEnemyBase::onDeathInWorld(world);
    removeNodes();
}

void Bunny::onRemoveInWorld(GameRunner* world) {
    FlyingEnemyBase::onRemoveInWorld(world);
    removeNodes();
}

const std::string& Bunny::uniqueName() {
    // Keyed only by the secret flag, so the final bunny gets the white name unless it is also
    // secret.
    static const std::string kBlack = "BlACK_BUNNY_INSTANCE", kWhite = "WHITE_BUNNY_INSTANCE";
    return isSecret_ ? kBlack : kWhite;
}

void Bunny::updateState(SavedBunnyState* state) {
    // Only the position is taken from the state.
    if (state && body()) cpBodySetPosition(body(), state->pos());
}

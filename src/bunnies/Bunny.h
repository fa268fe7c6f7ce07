#pragma once
// The goal bunny at a level's plain or secret exit (collision type 800, group 902, sub-type 14).
//
// It waits at its place (or rides along with its tick parent), idles through random animations of its
// skeleton with matching voices, plays a closeness loop when the level says the creature is near, and
// when the creature's body touches it the level finishes through its exit and it turns into the edible
// exploding bunny that the creature then eats.
//
// Three looks, decided when it is made: the final level's bunny, the black dummy (a secret bunny, and
// every bunny of the dark world) and the white bunny.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "audio/PositionSensitiveSoundSource.h"
#include "audio/ZetSoundSource.h"
#include "enemies/FlyingEnemyBase.h"
#include "platform/Ref.h"

class Bunny;
class ExplodingBunny;
class SavedBunnyState;
class SkeletonAnimation;

// Turns the skeleton's animation-completed notices into Bunny::onCurrentAnimEnded. The bunny owns
// the callback; the callback's handle on the bunny reads null once the bunny is gone.
class AnimationFinishedCallback : public Ref {
public:
    // Stores the bunny and installs the completion listener on the skeleton.
    static RefPtr<AnimationFinishedCallback> initWithBunny(Bunny* bunny, SkeletonAnimation* skeleton);
    Bunny* bunny() const { return bunny_.get(); }
    // What the listener does: tells the bunny, when it is still there.
    void onAnimationCompleted();

private:
    WeakRef<Bunny> bunny_;
};

class Bunny : public FlyingEnemyBase, public PositionSensitiveSoundSource {
public:
    static constexpr int32_t kSubType = 14;
    static constexpr uint64_t kCollisionType = 800;
    static constexpr uint64_t kCollisionGroup = 902;

    // States of the catch.
    static constexpr int32_t kStateWaiting = 0, kStateGrabbed = 1, kStateEating = 2, kStateEaten = 4;
    // Seconds of the second eating countdown.
    static constexpr float kSecondEatTime = 2;
    // The velocity the ragdoll is spawned with.
    static constexpr cpVect kRagdollJumpVelocity{0, 350};

    enum class Look { White, Black, Final };

    // The idle animation chosen for a number from 0 to 100 and the voice groups played with it, in order.
    struct IdleChoice {
        const char* animation;
        std::vector<std::string> voices;
    };
    static IdleChoice idleChoiceFor(Look look, int32_t r);
    // Skeleton files (JSON, atlas), time scale and idle voice groups of a look.
    struct LookFiles {
        std::string json, atlas;
        float timeScale;
        std::vector<std::string> idleGroups;
    };
    static LookFiles filesForLook(Look look);

    Bunny() = default;
    ~Bunny() override;

    // Builds the bunny on the level record's body and shapes; `isSecret` from the record.
    static RefPtr<Bunny> initWithBody(cpBody* body, const std::vector<cpShape*>& shapes, bool isSecret,
                                      const std::string& level);

    // ---- the catch ----
    // Tentacles and body parts turn it into the ragdoll; the creature's body also finishes the level.
    // Always NO: nothing bounces off the bunny.
    bool handleCollisionWith(cpShape* other, cpVect point, cpVect normal, float depth) override;
    using FlyingEnemyBase::handleCollisionWith;
    // Marks the bunny as turning and queues onGrab for when the world is safe.
    void ragdollify();
    // Spawns the ragdoll, lets the creature eat it and leaves the world (only while waiting and while
    // the creature neither eats nor is dead).
    void onGrab();
    void safeOnGrab() {}
    // Places (when riding on a parent) and spawns the prepared ragdoll; answers it.
    ExplodingBunny* spawnRagdoll();

    // ---- idling ----
    // Draws r and answers the next idle animation, playing its voices.
    std::string randomSpineAnimation();
    // Starts the next idle animation on track 0, unless the bunny is turning into the ragdoll.
    void onCurrentAnimEnded();

    // ---- sounds ----
    void stopPlayingSounds();
    // The closeness events of its kind and the deaths that stop its sounds.
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    // ---- construct ----
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    // With a tick parent, the parent's position plus the offset taken when it was attached.
    cpVect pos() override;
    // Stores the body's offset from the parent, then attaches it.
    void setTickParent(PhysConstruct* parent);
    cpVect bodyOffset() const { return bodyOffset_; }
    cpVect parentOffset() const { return parentOffset_; }
    void onBirthInWorld(GameRunner* world) override;
    void onDeathInWorld(GameRunner* world) override;
    void onRemoveInWorld(GameRunner* world) override;
    const std::string& uniqueName() override;
    // Moves the body to the recorded state's position.
    void updateState(SavedBunnyState* state);

    // ---- the base's answers ----
    std::optional<int32_t> subType() override { return kSubType; }
    bool isEatable() override { return false; }
    bool spillBlood() override { return false; }
    bool dieOnCollisionWithZent() override { return false; }
    bool affectedByGravity() override { return currentState_ == kStateGrabbed || currentState_ == kStateEating; }
    void handleCOllisionWithZent(Zent2*, cpVect) override {}
    bool onCollidedWithGround(cpShape*, cpVect, cpVect, float) override { return false; }
    cpVect pathVelocity() override { return cpvzero; }
    float pathAngularVelocity() override;
    cpVect tentacleGrabPosition();
    void swapAnimationTo(const std::string&) {}

    // ---- PositionSensitiveSoundSource ----
    float distanceFromSource(cpVect point) override;
    float maxGainDistance() override { return (isSecret_ || btMode_) ? 150 : 100; }
    float zeroGainDistance() override { return (isSecret_ || btMode_) ? 530 : 300; }
    void setRelativeGain(float gain) override;
    bool soundsEnabled() override { return soundsEnabled_; }
    void setSoundsEnabled(bool enabled) override { soundsEnabled_ = enabled; }
    bool insideCrudeArea(cpVect) override { return true; }
    const std::vector<cpShape*>* soundInclusionAreas() override { return nullptr; }
    void associateWithParent(PhysConstruct*) override {}

    // ---- fields ----
    Look look() const { return btMode_ ? Look::Final : (isSecret_ ? Look::Black : Look::White); }
    int32_t currentState() const { return currentState_; }
    void setCurrentState(int32_t s) { currentState_ = s; }
    float eatTimer() const { return eatTimer_; }
    void setEatTimer(float t) { eatTimer_ = t; }
    bool isSecret() const { return isSecret_; }
    bool soundsStopped() const { return soundsStopped_; }
    bool isPlayingCloseSound() const { return isPlayingCloseSound_; }
    bool ragdollInited() const { return ragdollInited_; }
    const std::string& level() const { return level_; }
    ExplodingBunny* ragdoll() const { return ragdoll_.get(); }
    void setRagdoll(ExplodingBunny* r);
    SkeletonAnimation* skeleton() const { return skeleton_.get(); }
    void setSkeleton(SkeletonAnimation* s);
    ZetSoundSource* closenessSounds() const { return closenessSounds_.get(); }
    void setClosenessSounds(ZetSoundSource* s) { closenessSounds_ = s; }
    // The source of the two closeness loops (the construct's own sound source).
    ZetSoundSource* closeSounds() const { return closeSounds_.get(); }
    void setCloseSounds(ZetSoundSource* s);
    const std::vector<std::string>& soundGroupNames() const { return soundGroupNames_; }
    void setSoundGroupNames(std::vector<std::string> names) { soundGroupNames_ = std::move(names); }
    ZetSoundSource* hummerSounds() const { return hummerSounds_.get(); }
    void setHummerSounds(ZetSoundSource* s) { hummerSounds_ = s; }
    bool btMode() const { return btMode_; }
    void setBtMode(bool b) { btMode_ = b; }
    AnimationFinishedCallback* animFinishedCB() const { return animFinishedCB_.get(); }
    void setAnimFinishedCB(AnimationFinishedCallback* cb) { animFinishedCB_ = cb; }

private:
    void build(bool secretArgument);
    // The parent's position when it was attached (by the loader, which sets it first) gives the offset.
    void takeBodyOffsetIfAttached();
    void removeNodes();
    void playCloseSound(bool secretKind);

    RefPtr<AnimationFinishedCallback> animFinishedCB_;
    int32_t currentState_ = kStateWaiting;
    float eatTimer_ = 0;
    bool isSecret_ = false;
    bool soundsStopped_ = false;
    bool isPlayingCloseSound_ = false;
    RefPtr<ExplodingBunny> ragdoll_;
    RefPtr<SkeletonAnimation> skeleton_;
    bool soundsEnabled_ = false;
    RefPtr<ZetSoundSource> closenessSounds_;
    std::vector<std::string> soundGroupNames_;
    RefPtr<ZetSoundSource> hummerSounds_;
    RefPtr<ZetSoundSource> closeSounds_;
    bool btMode_ = false;
    cpVect parentOffset_ = cpvzero;
    cpVect bodyOffset_ = cpvzero;
    bool bodyOffsetTaken_ = false;
    bool ragdollInited_ = false;
    bool registeredForSounds_ = false;
    std::string level_;
    std::string uniqueName_;
};

#pragma once
// Slime shooters and droppers placed by the level loader: points that fire slime balls from the
// level's slime cache in their direction.
//
// A shooter fires waves: after the wave delay (the initial delay for the first wave) it fires one ball
// every slime delay until the wave is complete. It can tie consecutive balls of a wave together with
// breakable springs ("viscosity"), and it can be switched on and off by events. A dropper fires its
// whole wave at once and lets it hang in place, fading in, for the slime delay before it falls.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "effects/SlimeBall.h"
#include "physics/PhysicsBody.h"
#include "physics/SimpleConstruct.h"
#include "platform/PropertyList.h"

class SlimeShooter : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 107;
    static constexpr double kSpringRestLength = 30.0;

    // The settings as the full initializer takes them.
    struct Config {
        float slimeDelay = 0, waveDelay = 0;
        int nSlimes = 0;
        float shootSpeed = 0, posVar = 0, speedVar = 0, angleVar = 0;
        bool viscosity = false, collisions = false;
        float viscosityForce = 0, viscosityDamping = 0, viscosityMaxLength = 0;
        float initialDelay = 0;
        std::string startOnEvent, endOnEvent;
        // Reads the level record's keys ("slimeDelay", "waveDelay", "nSlimes", ...); absent keys read 0.
        static Config fromSettings(const PlistValue& settings);
    };

    SlimeShooter(const Config& config, cpVect at, cpVect rot) : SlimeShooter(config, at, rot, false) {}
    static RefPtr<SlimeShooter> initWithSettings(const PlistValue& settings, cpVect at, cpVect rot);

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tick(float dt, GameRunner* world, bool parentStationary) override;

    // The wave clock.
    virtual void updateTimers(float dt);
    // Fires one ball from the pool (nothing when the pool is empty).
    void spawnSlime();
    // Called after each shot; the shooter does nothing.
    virtual void onSlimeSpawned(SlimeBall* ball) { (void)ball; }
    // Ties each ball of the current wave to the next two once all three are in the space.
    void addViscosityConstraintsToPreviouslySpawned(GameRunner* world);
    // One spring from a to b; a owns it.
    void connect(SlimeBall* a, SlimeBall* b, GameRunner* world);

    float viscosityMaxLengthSQ() const { return viscosityMaxLengthSQ_; }
    bool enabled() const { return enabled_; }
    // YES when the settings could never end a wave-clock call, so the shooter never fires.
    bool refused() const { return refused_; }
    float delayBetweenSlimes() const { return delayBetweenSlimes_; }
    float delayBetweenWaves() const { return delayBetweenWaves_; }
    int nSlimesInWave() const { return nSlimesInWave_; }
    int nSlimesShooted() const { return nSlimesShooted_; }
    float waveTimer() const { return waveTimer_; }
    float slimeTimer() const { return slimeTimer_; }
    float initialSpeed() const { return initialSpeed_; }
    bool useViscosity() const { return useViscosity_; }
    bool mutualCollisions() const { return mutualCollisions_; }
    float rotAngle() const { return rot_; }
    cpVect shootRot() const { return cpvforangle(rot_); }
    const std::vector<RefPtr<SlimeBall>>& previouslySpawned() const { return previouslySpawned_; }
    const std::string& startOnEvent() const { return startOnEvent_; }
    const std::string& endOnEvent() const { return endOnEvent_; }

protected:
    // A dropper fires whole waves and never loops over single shots.
    SlimeShooter(const Config& config, cpVect at, cpVect rot, bool dropsWaves);
    static cpBody* anchorAt(cpVect at) {
        cpBody* b = PhysicsBody::newRogueBody();
        cpBodySetPosition(b, at);
        return b;
    }
    // The most balls one wave-clock call fires: no more fit in the pool anyway.
    int maxShotsPerCall() const;

    float delayBetweenSlimes_ = 0;
    float delayBetweenWaves_ = 0;
    int nSlimesInWave_ = 0;
    int nSlimesShooted_ = 0;
    float waveTimer_ = 0;
    float slimeTimer_ = 0;
    float initialSpeed_ = 0;
    bool refused_ = false;

private:
    std::vector<RefPtr<SlimeBall>> previouslySpawned_;
    std::vector<RefPtr<SlimeBall>> tmp_;
    float speedVariance_ = 0, angleVariance_ = 0, posVariance_ = 0;
    bool useViscosity_ = false;
    bool mutualCollisions_ = false;
    float viscosityForce_ = 0;
    float viscosityDamping_ = 0;
    float viscosityMaxLengthSQ_ = 0;
    float rot_ = 0;
    bool enabled_ = true;
    std::string startOnEvent_;
    std::string endOnEvent_;
};

// A shooter whose whole wave hangs, fading in, for the slime delay before it is released to fall.
class SlimeDropper : public SlimeShooter, public SlimeTickCallback {
public:
    SlimeDropper(const Config& config, cpVect at, cpVect rot);
    ~SlimeDropper() override;
    static RefPtr<SlimeDropper> initWithSettings(const PlistValue& settings, cpVect at, cpVect rot);

    void updateTimers(float dt) override;
    void onSlimeSpawned(SlimeBall* ball) override;
    // A hanging ball: fades in and follows its body; never removed while it hangs.
    bool tickCB(float dt, SlimeBall* slime) override;

    float hangTime() const { return hangTime_; }
    float hangTimer() const { return hangTimer_; }
    const std::vector<RefPtr<SlimeBall>>& hangingSlimes() const { return hangingSlimes_; }

private:
    // Lets the hanging wave fall: no tick callback, fully opaque.
    void releaseWave();

    float hangTime_ = 0;
    float hangTimer_ = -1;
    std::vector<RefPtr<SlimeBall>> hangingSlimes_;
};

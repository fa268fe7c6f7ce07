#pragma once
// Slime droplets: small physical circles thrown off when something hits slime hard. They fall with
// their own gravity, bounce off the level, fade during their last 0.4 s and rest again after about
// three seconds. They collide like slime (collision type 817) but never hurt the creature.
//
// SlimeParticles is the level's pool: ten droplets of each slime colour are made when the level starts
// and a shot takes resting droplets of its colour and gives them back when they have faded. Every
// random value of a shot comes from the world's replay-safe generator, keyed by a per-level counter,
// so a replay throws the same droplets. Each shot also fires the matching slime splash particles.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/ChipmunkCommand.h"
#include "core/Tickable.h"
#include "framework/CCSprite.h"
#include "platform/Ref.h"

class SlimeParticle : public Ref {
public:
    static constexpr uint64_t kCollisionType = 817;
    static constexpr uintptr_t kGroup = 1007;
    static constexpr uint32_t kLayers = 64;
    static constexpr float kRadius = 2.0f;
    // The droplet's own downward pull (the world applies no gravity to droplets).
    static constexpr float kGravityForce = 500.0f;
    static constexpr float kVelocityKeep = 0.99f;
    static constexpr float kFadeTime = 0.4f;
    // Used when the colour's frame is not on the slime sheet the droplets are drawn in.
    static constexpr const char* kFallbackFrame = "slime_drop.png";

    // A resting droplet: hidden, out of the space. Colour 0 red, 1 green, 2 blue.
    explicit SlimeParticle(int32_t color);
    ~SlimeParticle() override;
    static RefPtr<SlimeParticle> initWithColor(int32_t color) { return makeRef<SlimeParticle>(color); }

    // The sprite frame of a colour.
    static const char* frameForColor(int32_t color);

    // Launches the droplet: placed and shown at once, in the space after the world's next flush.
    void startAt(cpVect point, cpVect velocity, float timeToLive);
    // Moves the sprite with the body and ages the droplet; NO once its time is up.
    bool tick(float dt);
    // Hides the droplet and takes it out of the space when safe.
    void stopParticle();
    // Droplets never kill the creature.
    bool notDeadly() const { return true; }

    CCSprite* sprite() const { return sprite_.get(); }
    void setSprite(CCSprite* s) { sprite_ = s; }
    cpBody* body() const { return body_; }
    cpShape* shape() const { return shape_; }
    int32_t color() const { return color_; }
    void setColor(int32_t c) { color_ = c; }
    const std::string& uniqueName() const { return uniqueName_; }
    void setUniqueName(const std::string& n) { uniqueName_ = n; }
    cpVect pos() const { return pos_; }
    cpVect v() const { return v_; }
    float timeToLive() const { return timeToLive_; }
    float alpha() const { return alpha_; }

private:
    cpBody* body_ = nullptr;
    cpShape* shape_ = nullptr;
    int32_t color_ = 0;
    RefPtr<CCSprite> sprite_;
    cpVect pos_ = cpvzero;
    cpVect v_ = cpvzero;
    float timeToLive_ = 0;
    float alpha_ = 0;
    std::string uniqueName_;
};

// Puts a droplet's body and shape into the world's space.
class AddParticleToSpace : public ChipmunkCommand {
public:
    static RefPtr<AddParticleToSpace> initWith(SlimeParticle* particle);
    void execute() override;
    SlimeParticle* particle() const { return particle_.get(); }
    void setParticle(SlimeParticle* p) { particle_ = p; }

protected:
    // Kept until the command has run, so that a droplet freed meanwhile is never touched.
    RefPtr<SlimeParticle> particle_;
};

// Takes a droplet's shape and body out of the world's space.
class RemoveParticleFromSpace : public AddParticleToSpace {
public:
    static RefPtr<RemoveParticleFromSpace> initWith(SlimeParticle* particle);
    void execute() override;
};

class SlimeParticles : public Ref, public Tickable {
public:
    static constexpr int kDropletsPerColor = 10;
    static constexpr int kMaxFlying = 30;

    // Makes the pools and becomes the instance.
    SlimeParticles();
    ~SlimeParticles() override;
    static SlimeParticles* instance();

    // Restarts the droplet names and the random-draw keys at 0 (once per level).
    static void initializeLevel();

    // A shot of `count` droplets (big) or only the small splash (not big). `dir` is a unit vector.
    void shootNParticles(int count, cpVect point, cpVect dir, float scale, bool isBig, int32_t color);
    // One droplet of the colour, when one is resting.
    void shootParticleAt(cpVect point, cpVect dir, float scale, int32_t color);

    void tick(float dt) override;
    const std::string& uniqueName() const;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }

    const std::vector<RefPtr<SlimeParticle>>& deadParticlePoolRed() const { return dead_[0]; }
    const std::vector<RefPtr<SlimeParticle>>& deadParticlePoolGreen() const { return dead_[1]; }
    const std::vector<RefPtr<SlimeParticle>>& deadParticlePoolBlue() const { return dead_[2]; }
    const std::vector<RefPtr<SlimeParticle>>& activeParticles() const { return active_; }

private:
    // A replay-safe draw around the mean; each draw takes the next key.
    static float draw(float mean, float variance);

    std::vector<RefPtr<SlimeParticle>> dead_[3];
    std::vector<RefPtr<SlimeParticle>> active_;
    // Droplets whose time ran out during a tick (kept to avoid allocating every tick).
    std::vector<RefPtr<SlimeParticle>> dying_;
};

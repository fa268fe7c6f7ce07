#pragma once
// The burst of the creature's eye when it dies. On its first update the system places a ring of 50
// particles of radius 10 around the eye, moving with the eye; on the next it blows every one of them
// straight outwards at 50 to 250 points per second, and they slow down by 3% per update. Nothing
// else adds particles: the framework's emission and shootParticle add none. The ring is placed once
// in the system's life, so the level's one pooled eye emitter bursts once.
#include <chipmunk/chipmunk.h>

#include "effects/BetterParticleSystem.h"

class PopeyeParticleSystem : public BetterParticleSystem {
public:
    static constexpr int kRingParticles = 50;
    static constexpr double kRingRadius = 10;
    // Most particles blown out in one update.
    static constexpr int kMaxPopsPerUpdate = 200;
    static constexpr float kDamping = 0.97f;
    // The emitter-pool group of the level's burst, its file and its room.
    static constexpr const char* kGroup = "popeye";
    static constexpr const char* kFile = "popeye.plist";
    static constexpr int kPoolCapacity = 50;

    // A burst of its own, set up like the pooled one (room for the ring, following its layer's
    // origin, removed when done), from the file's cached dictionary; empty when it cannot be read.
    static RefPtr<PopeyeParticleSystem> burstWithBufferedFile(const std::string& file);

    // The base set-up and damping 0.97.
    bool initWithDictionary(const PlistValue& dict, const std::string& dirname = "") override;

    // Adds nothing: the burst places its own particles.
    void initParticle(tCCParticle*) override {}
    bool addParticle() override { return false; }
    // Sets up a particle at `position` moving with `velocity`; `shootAngle` is not kept.
    void initParticle(tCCParticle* particle, cpVect position, cpVect velocity, float shootAngle);
    // The angle (radians) of ring particle `ndx` from the direction opposite to popStartDir.
    static double angleForNdx(int ndx);

    // Places the ring (first update) or blows the ring out (later ones), then moves the particles.
    void update(ccTime dt) override;

    cpVect eyeCenter() const { return eyeCenter_; }
    void setEyeCenter(cpVect p) { eyeCenter_ = p; }
    cpVect eyeVelocity() const { return eyeVelocity_; }
    void setEyeVelocity(cpVect v) { eyeVelocity_ = v; }
    cpVect popStartDir() const { return popStartDir_; }
    void setPopStartDir(cpVect d) { popStartDir_ = d; }
    bool inited() const { return inited_; }
    int nPoppedParticles() const { return nPoppedParticles_; }

private:
    void placeRing();
    void popParticles();

    bool inited_ = false;
    cpVect popStartDir_ = cpv(1, 0);
    cpVect eyeCenter_ = cpvzero;
    cpVect eyeVelocity_ = cpvzero;
    int nPoppedParticles_ = 0;
};

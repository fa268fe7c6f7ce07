#pragma once
// One of the three parts the creature's body bursts into: it flies off carrying the legs that grew
// from its side of the body. Stand-in until the body parts are built: a plain circle body of a third of
// the creature's mass at the creature's pose (the real part is made from its construct template, spills
// blood and sinks into slime); its sector table and leg choice are the real ones.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <vector>

#include "creature/RagdollActor.h"
#include "physics/PhysConstructBase.h"

class Zent2;
class Tentacle4;

class ZentBodyPart : public PhysConstructBase, public RagdollActor {
public:
    static constexpr uint64_t kCollisionType = 813;
    static constexpr float kMass = 100.0f / 3.0f;
    static constexpr float kRadius = 6.0f;

    ZentBodyPart() : PhysConstructBase(kCollisionType) {}
    ~ZentBodyPart() override;

    // Part 0, 1 or 2 of the creature, placed at the creature's body with its angle and velocities.
    static RefPtr<ZentBodyPart> initWithZent(Zent2* zent, int32_t ndx);
    // Whether the leg's root direction lies in this part's sector (inclusive on the positive side).
    bool shouldContainTentacle(Tentacle4* leg) const;
    // The leg now hangs from this part.
    void attachTentacle(Tentacle4* leg);

    const std::vector<RefPtr<Tentacle4>>& connectedTentacles() const { return connectedTentacles_; }
    cpVect middleDir() const { return middleDir_; }
    void setMiddleDir(cpVect d) { middleDir_ = d; }
    float sectionAngle() const { return sectionAngle_; }
    void setSectionAngle(float a) { sectionAngle_ = a; }
    int32_t ndx() const { return ndx_; }

    float approximateCubeRadius() override { return 3.0f; }
    void explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) override;

private:
    std::vector<RefPtr<Tentacle4>> connectedTentacles_;
    cpVect middleDir_ = cpv(1, 0);
    float sectionAngle_ = 0;
    int32_t ndx_ = 0;
};

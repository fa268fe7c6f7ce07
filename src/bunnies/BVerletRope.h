#pragma once
// The drawn picture of a bunny rope: a chain of mass points relaxed towards their rest spacing
// (Verlet integration), whose two end points follow the rope's physical ends every tick. It only
// draws; nothing of it feeds back into the physics.
//
// Mass points lie `sectionLength` apart along the path they were made on. The two end points are
// pinned (weight -1); inner points fall and are pulled towards 90 % of their initial spacing by
// 18 relaxation passes per tick. The strip drawn over the chain is `width` wide and repeats its
// texture every 64 units of nominal length.
//
// A path that gives fewer than two points makes a rope without segments: it ticks, answers its
// ends, and draws nothing.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <vector>

#include "platform/Ref.h"
#include "render/SimpleRenderData.h"

class BVerletRope : public Ref {
public:
    static constexpr int kRelaxationPasses = 18;
    static constexpr float kRestLengthFactor = 0.9f;
    static constexpr float kFall = 10;  // units per second squared, for points of weight 0 or more
    static constexpr float kTextureRepeatLength = 64;
    static constexpr float kTextureV = -0.109375f;

    struct MassPoint {
        float weight = 0;  // below 0: pinned
        cpVect position = cpvzero;
        cpVect previousPosition = cpvzero;
    };
    // Joins two mass points (indices into the mass points).
    struct DistanceConstraint {
        int32_t first = 0;
        int32_t second = 0;
        float restLength = 0;
    };

    BVerletRope() = default;
    // The chain over the path, its texture "rope_texture.png" (repeating) and its strip.
    static RefPtr<BVerletRope> initWithPathPoints(const std::vector<cpVect>& path, float sectionLength);

    // Colours and texture coordinates of the strip (2 vertices per mass point), then its positions.
    void initRenderData();
    // One tick: the ends move to a and b, the inner points fall and relax, the strip follows.
    void tick(float dt, cpVect posA, cpVect posB);
    void updateMassPoints(float dt, cpVect posA, cpVect posB);
    void satisfyConstraints();
    void satisfyConstraint(const DistanceConstraint& c);
    void updateRenderData();

    // First and last mass point (the last tick's ends for a rope without points).
    cpVect startPos() const;
    cpVect endPos() const;
    // Sum of the current lengths of the segments (0 for none).
    float calcLength() const;

    int32_t nMassPoints() const { return nMassPoints_; }
    int32_t nConstraints() const { return nConstraints_; }
    const std::vector<MassPoint>& massPoints() const { return massPoints_; }
    const std::vector<DistanceConstraint>& constraints() const { return constraints_; }
    cpVect currentStart() const { return currentStart_; }
    cpVect currentEnd() const { return currentEnd_; }
    float sectionLength() const { return sectionLength_; }
    float width() const { return width_; }

    SimpleRenderDataWithTexCoords* srd() const { return srd_.get(); }
    void setSrd(SimpleRenderDataWithTexCoords* srd) { srd_ = srd; }
    uint32_t texture() const { return texture_; }
    void setTexture(uint32_t t) { texture_ = t; }

private:
    int32_t nMassPoints_ = 0;
    int32_t nConstraints_ = 0;
    std::vector<MassPoint> massPoints_;
    std::vector<DistanceConstraint> constraints_;
    RefPtr<SimpleRenderDataWithTexCoords> srd_;
    cpVect currentStart_ = cpvzero;
    cpVect currentEnd_ = cpvzero;
    float sectionLength_ = 0;
    float width_ = 3;
    uint32_t texture_ = 0;
};

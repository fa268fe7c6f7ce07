#pragma once
// A shredder of the boss machine (collision type 158): it rides along with its tick parent and swings
// across the chase line on a short path (sin of a phase that speeds up to its top speed once the
// machine starts it). Where its cutting circle overlaps metal or slime that allows it, it sprays
// sparks or slime. The machine starts, turns and stops it by events.
#include <chipmunk/chipmunk.h>

#include "physics/ShapeQueryResult.h"
#include "physics/SimpleConstruct.h"
#include "platform/Ref.h"

class BetterParticleSystem;
class DizerIzaruzaza;
class SlimeParticleSystem;
class SpriteData;

class BTTShredder : public SimpleConstruct, public QueryIncludePolicy {
public:
    static constexpr uint64_t kCollisionType = 158;
    // The layers the cutting circle looks in (0 and 5).
    static constexpr uint32_t kShredLayers = 33;

    explicit BTTShredder(cpBody* body);
    ~BTTShredder() override;

    // Reads "verticalMovement", "pathLength", "phaseTime", "pathOffset", "shootParticles" and
    // "shreddinRadius" from the record's custom data. A "phaseTime" of 0 or less is logged: 0 leaves
    // the swing speed without a cap, a negative time swings backwards.
    static RefPtr<BTTShredder> initWithData(const SpriteData& record, cpBody* body);

    // YES for metal areas (25) and the inner and centre shapes of slime areas (103, 104).
    bool includeShape(cpShape* shape) override;

    void onBirthInWorld(GameRunner* world) override;
    void onRemoveInWorld(GameRunner* world) override;
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    // Looks for metal and slime under the cutting circle.
    void updateShreddingState(GameRunner* world);
    // Points both systems along the swing at the body and lets each emit over its own surface.
    void updateParticleSystem();

    void onShreddingStarted() { shreddingStarted_ = true; }
    // Final: the shredder freezes where it is and stops spraying.
    void onShreddingStopped();
    // Turns the swing between x and y; a shredder turned vertical before it starts waits unmoved.
    void swapDir();
    void onRegisteredWithBTT(DizerIzaruzaza* machine);

    DizerIzaruzaza* machine() const;
    DizerIzaruzaza* parentBTT() const { return machine(); }
    float pathWidth() const { return pathWidth_; }
    // Radians per second; +infinity when the record's phase time is 0.
    float pathSpeed() const { return pathSpeed_; }
    float acc() const { return acc_; }
    float currentSpeed() const { return currentSpeed_; }
    float currentPathPhase() const { return currentPathPhase_; }
    bool shootParticles() const { return shootParticles_; }
    bool firstTickDone() const { return firstTickDone_; }
    cpVect pathCenterOffsetFromParent() const { return pathCenterOffsetFromParent_; }
    cpShape* shredderShape() const { return shredderShape_; }
    bool collidingWithMetal() const { return collidingWithMetal_; }
    bool collidingWithSlime() const { return collidingWithSlime_; }
    BetterParticleSystem* shredParticleSystem() const { return shredParticleSystem_.get(); }
    SlimeParticleSystem* slimeParticles() const { return slimeParticles_.get(); }
    bool shreddingStarted() const { return shreddingStarted_; }
    bool shreddingStopped() const { return shreddingStopped_; }
    bool isVertical() const { return isVertical_; }
    float originalEmitSpeed() const { return originalEmitSpeed_; }

private:
    // Where the swing is centred from: the tick parent, or the origin for a shredder without one (it
    // then swings about its own place).
    cpVect parentPos();
    void detachParticleSystems();
    // No velocity for the step to carry the body on with.
    void holdStill();

    float pathWidth_ = 0;
    float pathSpeed_ = 0;
    float acc_ = 20;
    float currentSpeed_ = 0;
    float currentPathPhase_ = 0;
    bool shootParticles_ = false;
    bool firstTickDone_ = false;
    cpVect pathCenterOffsetFromParent_ = cpvzero;
    cpShape* shredderShape_ = nullptr;  // owned; never in the space
    bool collidingWithMetal_ = false;
    bool collidingWithSlime_ = false;
    RefPtr<BetterParticleSystem> shredParticleSystem_;
    RefPtr<SlimeParticleSystem> slimeParticles_;
    WeakRef<DizerIzaruzaza> parentBTT_;
    bool shreddingStarted_ = false;
    bool shreddingStopped_ = false;
    bool isVertical_ = false;
    float originalEmitSpeed_ = 0;
};

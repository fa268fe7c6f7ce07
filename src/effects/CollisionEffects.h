#pragma once
// Collision reports turned into sound and slime. When something hits slime a slime collision sound
// plays and droplets and a splash are thrown; when a body part of the creature or of a bunny hits
// the ground a ground collision sound plays, louder the harder the impact. One object per level,
// made among the level's tickables; the areas reach it through instance().
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "platform/Ref.h"

class ZetSoundSource;

// One collision: where, against which surface, how fast, and the slime colour index (0, 1, 2).
class CollisionData : public Ref {
public:
    static RefPtr<CollisionData> dataAt(cpVect point, cpVect normal, cpVect relSpeed, int32_t color);

    cpVect collisionPoint() const { return collisionPoint_; }
    void setCollisionPoint(cpVect p) { collisionPoint_ = p; }
    cpVect collisionNormal() const { return collisionNormal_; }
    void setCollisionNormal(cpVect n) { collisionNormal_ = n; }
    cpVect collisionSpeed() const { return collisionSpeed_; }
    void setCollisionSpeed(cpVect v) { collisionSpeed_ = v; }
    int32_t slimeColor() const { return slimeColor_; }
    void setSlimeColor(int32_t c) { slimeColor_ = c; }

private:
    cpVect collisionPoint_ = cpvzero;
    cpVect collisionNormal_ = cpvzero;
    cpVect collisionSpeed_ = cpvzero;
    int32_t slimeColor_ = 0;
};

class CollisionEffects : public Ref, public Tickable {
public:
    // Kinds of collision in reports.
    static constexpr int32_t kSlimeCollision = 0;
    static constexpr int32_t kGroundCollision = 1;
    // Slower impacts make nothing at all; sounds start above the loud threshold.
    static constexpr float kMinSpeed = 70;
    static constexpr float kSoundSpeed = 100;
    // Time after a big slime collision during which slime hits count as small.
    static constexpr float kBigCollisionCooldown = 0.1f;
    // Droplets asked for per slime collision; their scale is the impact speed over this.
    static constexpr int kDropletsPerCollision = 8;
    static constexpr float kDropletScaleSpeed = 600;
    // Pending collisions closer than this to a group's first one join the group.
    static constexpr double kGroupDistance = 30;

    // Makes the object (with its sound source and the five collision sound groups) and records it as
    // the instance.
    CollisionEffects();
    ~CollisionEffects() override;

    // The recorded object. When none is recorded (outside a level) a spare one is made and kept, so
    // the explosion hooks of the areas always have a receiver.
    static CollisionEffects* instance();
    // Replaces the recorded object (kept); null forgets it and the kept one.
    static void setInstance(RefPtr<CollisionEffects> effects);

    // A collision report: point, unit surface normal, relative velocity, whether the object is big,
    // the kind (kSlimeCollision, kGroundCollision) and what hit ("ZENT", "TENTACLE", "ZENT_PART",
    // "BUNNY_PART", "METAL_BUNNY_PART").
    virtual void onCollisionAt(cpVect point, cpVect normal, cpVect relativeSpeed, bool bigObject,
                               int32_t collisionType, const std::string& colliderSubType, int32_t slimeColor = 0);
    // Throws slime droplets (and a splash) along the velocity mirrored about the surface.
    virtual void shootSlimeParticlesAt(cpVect point, cpVect normal, cpVect relativeSpeed, bool isBigCollision,
                                       int32_t slimeColor);

    // A spike area exploded something that is not the creature itself. Nothing to show.
    virtual void onSpikeExplosion() {}
    // A shredder exploded something. Nothing to show.
    virtual void onShredderExplosion() {}

    // ---- Tickable ----
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }
    const std::string& uniqueName() const;

    // A group of more than two pending collisions lying within kGroupDistance of the first of them,
    // averaged into one; none when there is no such group.
    RefPtr<CollisionData> groupPendingCollisionData() const;

    const std::vector<RefPtr<CollisionData>>& pendingCollisions() const { return pendingCollisions_; }
    void setPendingCollisions(std::vector<RefPtr<CollisionData>> p) { pendingCollisions_ = std::move(p); }
    float bigCollisionCooldownTimer() const { return bigCollisionCooldownTimer_; }
    void setBigCollisionCooldownTimer(float t) { bigCollisionCooldownTimer_ = t; }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    void setSoundSource(RefPtr<ZetSoundSource> source) { soundSource_ = std::move(source); }

    // The unit direction of v mirrored about a surface of normal n; (0, 0) when there is none.
    static cpVect mirroredDirection(cpVect v, cpVect n);

    // The sound groups the object plays.
    static const std::vector<std::string>& soundGroups();

private:
    void play(const std::string& group);

    std::vector<RefPtr<CollisionData>> pendingCollisions_;
    float bigCollisionCooldownTimer_ = 0;
    RefPtr<ZetSoundSource> soundSource_;
};

#pragma once
// The edible ragdoll bunny of the feast: body parts (MultiSpriteConstruct) built from a template of the
// "new_particles" level and joined by breakable constraints. Each world step (as a tickable) it cuts
// the constraints whose last impulse went over their limit; a cut may cut further constraints, uncover
// hidden sprites, split the bunny into part groups and spray blood and skin.
//
// Three variants: final-level (`isBT`, takes precedence), black, white. A final-level bunny that is also
// black keeps every effect of the black flag.
//
// Two makers: the goal bunny prepares one (already grabbed) at its position and spawns it when the
// creature catches it; the bunny spawner makes one ungrabbed, shoots it out and hangs it on ropes, and
// the first touch of a part by the creature's body grabs it and finishes the level.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/GameRunner.h"
#include "core/Tickable.h"
#include "creature/EatTentacleOrganizer.h"
#include "bunnies/MultiSpriteConstruct.h"
#include "bunnies/PartGroup.h"
#include "physics/PhysicsSpace.h"
#include "platform/Ref.h"

class ConstraintDetails;
class ExplodingBunnyDeformedLimbRenderer;
class GroupedParticleSystem;
class MultiSpriteConstruct;
class PartGroup;
class ZetSoundSource;

class ExplodingBunny : public Ref, public Tickable {
public:
    static constexpr int32_t kStartHitPoints = 20;
    static constexpr float kDefaultMaxImpulseMultiplier = 2.5f;
    static constexpr int32_t kNLimbs = 6;
    static constexpr uint64_t kPartCollisionGroup = 1001;

    ExplodingBunny();
    ~ExplodingBunny() override;

    // ---- making ----
    // A bunny built from its variant's template at the point: hidden, not yet in the world, all its
    // constraints joined, one part group. `ungrabbed` bunnies wait for the creature's touch; their parts
    // pass through everything for `collisionDisableTime` seconds.
    static RefPtr<ExplodingBunny> createAt(cpVect pos, bool isBlack, bool ungrabbed, bool isBT,
                                           float collisionDisableTime);
    // Grabbed from the start, no collision-free time (the goal bunny's).
    static RefPtr<ExplodingBunny> createAt(cpVect pos, bool isBlack, bool isBT) {
        return createAt(pos, isBlack, false, isBT, 0);
    }
    // An empty bunny of the variant (no parts yet; callers add parts and finish with postInit).
    static RefPtr<ExplodingBunny> initAsBlack(bool isBlack, bool isBT);

    // The variant tables.
    static const char* templateParentFor(bool isBlack, bool isBT);
    static const std::vector<std::string>& grabPartNamesFor(bool isBlack, bool isBT);
    static const char* particleFileFor(bool isBlack, bool isBT);

    // ---- in the world ----
    // Shows the parts and strips, puts the parts into the world and the bunny among its tickables. With
    // `withJump` a bunny that is not black gives every part the velocity.
    void spawn(bool withJump, cpVect jumpVelocity);
    // Moves the whole bunny (before spawning) so that `pos` becomes the point.
    void repositionTo(cpVect point);

    // ---- Tickable ----
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }

    // ---- cutting ----
    // Takes the constraint out of the space (kept: its part frees it) and does the consequences; an
    // initial cut costs a hit point (damage sound). Nothing for a constraint not in the space.
    void cutConstraint(cpConstraint* constraint, bool initialCut);
    // Cuts the constraint registered under the ID (not an initial cut); nothing for an unknown ID.
    void cutConstraintByName(const std::string& ID);
    void soundsOnDamageTaken();
    // The first strip whose cutWith is the constraint's ID.
    ExplodingBunnyDeformedLimbRenderer* findRenderer(cpConstraint* constraint) const;

    // ---- the creature ----
    // After the physics step: the creature's body touched a part of an ungrabbed bunny.
    void onPartGrabbed();
    // The creature starts eating the bunny.
    virtual void onGrabbed();
    virtual void onFeastStarted() {}
    // The n grab parts nearest to the point, nearest first (grabBodyParts is reordered). Asking for more
    // than there are gives all of them (logged); parts already eaten are left out.
    std::vector<MultiSpriteConstruct*> nClosestBodyParts(int32_t n, cpVect point);
    // Limb 0..5: "hdr_raaja_jv", "_jo", "_hv", "_ho", "_kv", "_ko" (with "_1" for a black bunny).
    // Null (logged) for another index or a limb the template does not hold.
    MultiSpriteConstruct* getLimb(int32_t index) const;
    static std::string limbNameFor(int32_t index, bool isBlack);
    // The part made from the template part of that name (through the aliases), or null.
    MultiSpriteConstruct* partForTemplateName(const std::string& templateName) const;

    // ---- particle bursts from a part ----
    void spillBlood(MultiSpriteConstruct* part);
    void explodeBlood(MultiSpriteConstruct* part);
    void explodeSkin(MultiSpriteConstruct* part);

    // ---- building steps ----
    void addBodyPart(MultiSpriteConstruct* part);
    void addLimbRenderer(ExplodingBunnyDeformedLimbRenderer* renderer);
    void renderLimbs();
    // One part group of every part not on a static body; each part then builds its connected parts.
    void postInit();
    // Registers the constraint (owned by part A's joints) with new details, as the builder does for
    // template constraints; for bunnies assembled in code.
    ConstraintDetails* addConstraintDetails(cpConstraint* constraint, float maxImpulse, const std::string& ID,
                                            const std::string& cutWith);
    // The groups split from a broken group join; the broken one leaves.
    void addPartGroup(PartGroup* group);
    void removePartGroup(PartGroup* group);

    static const std::string& uniqueName();

    // ---- fields ----
    const std::vector<RefPtr<MultiSpriteConstruct>>& bodyParts() const { return bodyParts_; }
    const std::map<std::string, cpConstraint*>& constraintsByName() const { return constraintsByName_; }
    const std::map<std::string, RefPtr<MultiSpriteConstruct>>& bodyPartsByName() const { return bodyPartsByName_; }
    const std::vector<RefPtr<ExplodingBunnyDeformedLimbRenderer>>& renderers() const { return renderers_; }
    const std::map<std::string, std::string>& aliases() const { return aliases_; }
    void setAliases(std::map<std::string, std::string> a) { aliases_ = std::move(a); }
    cpVect initialPosition() const { return initialPosition_; }
    const std::vector<std::string>& grabBodyPartNames() const { return grabBodyPartNames_; }
    void setGrabBodyPartNames(std::vector<std::string> names) { grabBodyPartNames_ = std::move(names); }
    const std::vector<MultiSpriteConstruct*>& grabBodyParts() const { return grabBodyParts_; }
    const std::vector<RefPtr<PartGroup>>& partGroups() const { return partGroups_; }
    const std::vector<RefPtr<ConstraintDetails>>& constraintDetails() const { return constraintDetails_; }
    float maxImpulseMultiplier() const { return maxImpulseMultiplier_; }
    void setMaxImpulseMultiplier(float m) { maxImpulseMultiplier_ = m; }
    GroupedParticleSystem* bloodParticles() const { return bloodParticles_.get(); }
    GroupedParticleSystem* exploParticles() const { return exploParticles_.get(); }
    GroupedParticleSystem* skinParticles() const { return skinParticles_.get(); }
    cpVect pos() const { return pos_; }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    int32_t nHitPoints() const { return nHitPoints_; }
    bool grabbed() const { return grabbed_; }
    void setGrabbed(bool g) { grabbed_ = g; }
    bool isBlack() const { return isBlack_; }
    bool btMode() const { return btMode_; }

private:
    void build(cpVect pos, bool ungrabbed, float collisionDisableTime);
    RefPtr<GroupedParticleSystem> makeParticles(int launchers, int particles, int z) const;

    std::vector<RefPtr<MultiSpriteConstruct>> bodyParts_;
    std::map<std::string, cpConstraint*> constraintsByName_;
    std::map<std::string, RefPtr<MultiSpriteConstruct>> bodyPartsByName_;
    std::vector<RefPtr<ExplodingBunnyDeformedLimbRenderer>> renderers_;
    std::map<std::string, std::string> aliases_;
    cpVect initialPosition_ = cpvzero;
    std::vector<std::string> grabBodyPartNames_;
    // Not kept here: bodyParts_ keeps them.
    std::vector<MultiSpriteConstruct*> grabBodyParts_;
    std::vector<RefPtr<PartGroup>> partGroups_;
    std::vector<RefPtr<ConstraintDetails>> constraintDetails_;
    float maxImpulseMultiplier_ = kDefaultMaxImpulseMultiplier;
    RefPtr<GroupedParticleSystem> bloodParticles_;
    RefPtr<GroupedParticleSystem> exploParticles_;
    RefPtr<GroupedParticleSystem> skinParticles_;
    cpVect pos_ = cpvzero;
    RefPtr<ZetSoundSource> soundSource_;
    int32_t nHitPoints_ = kStartHitPoints;
    bool grabbed_ = false;
    bool isBlack_ = false;
    bool btMode_ = false;
    bool spawned_ = false;
};

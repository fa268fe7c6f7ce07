#pragma once
// A tree of physical limbs: a root limb and the limbs hanging from it, each entered by name. The
// world ticks the ragdoll, which ticks its limbs root first and then has each chain's renderer follow
// its limbs. Removing the ragdoll from the world takes the whole tree out of the space.
#include <map>
#include <string>

#include "core/Tickable.h"
#include "bunnies/RagdollLimb.h"
#include "platform/Ref.h"

class PhysicsSpace;
class ZetSoundSource;

class Ragdoll : public Ref, public Tickable, public Renderable {
public:
    Ragdoll();
    ~Ragdoll() override;

    // A new sound source, the root stored and entered under its name.
    virtual void initWithRoot(RagdollLimb* root);

    // Enters the limb under its name; a later limb of the same name replaces the entry.
    void notifyAddedLimb(RagdollLimb* limb);
    // The limb of that name, or none.
    RagdollLimb* findLimbForName(const std::string& name) const;

    RagdollLimb* root() const { return rootLimb_.get(); }
    RagdollLimb* rootLimb() const { return rootLimb_.get(); }
    void setRootLimb(RagdollLimb* root) { rootLimb_ = root; }
    const std::map<std::string, RagdollLimbHandle>& limbs() const { return limbs_; }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }

    // Damage to a limb ends here; a plain ragdoll does nothing.
    virtual void die() {}

    // ---- Tickable ----
    // The sound source, then every limb (the root first, each limb before its children, children
    // in order), then render().
    void tick(float dt) override;
    bool isFinished() override { return false; }
    // A paused world does not step its space, so there is nothing to follow while paused.
    bool tickInPausedMode() override { return false; }
    void onRemoveInWorld(GameRunner* world) override;

    // ---- Renderable ----
    // Each chain's renderer follows its limbs (children before their parent).
    void render() override;

    // Takes every limb of the tree out of the space.
    void removeFromSpace(PhysicsSpace* space);

private:
    RagdollLimbRef rootLimb_;
    std::map<std::string, RagdollLimbHandle> limbs_;
    RefPtr<ZetSoundSource> soundSource_;
};

#pragma once
// What a limb of a ragdoll answers, what a limb's behaviour answers, and what a limb renderer answers.
//
// Ragdoll limbs (BoxLimb, StiffLimb) and the edible bunny's body parts (MultiSpriteConstruct) both
// answer RagdollLimb; ghost runs read limbs through it. RagdollLimb is a pure interface and does not
// derive from Ref, because a body part is already a construct (and so already a Ref): collections
// of limbs hold them through RagdollLimbHandle (kept) or RagdollLimbRef (not kept), which find the
// limb's Ref by dynamic_cast the way TickableHandle does for tickables.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Ref.h"

class PhysicsSpace;
class Ragdoll;
class RagdollLimb;
class TentacleActionWrapper;

// Something that refreshes its drawn geometry once per world step (drawing itself happens when the
// scene draws).
class Renderable {
public:
    virtual ~Renderable() = default;
    virtual void render() = 0;
};

// A limb together with the hold that keeps it alive when it is a Ref.
class RagdollLimbHandle {
public:
    RagdollLimbHandle() = default;
    RagdollLimbHandle(RagdollLimb* limb);
    template <class T>
    RagdollLimbHandle(const RefPtr<T>& limb) : RagdollLimbHandle(static_cast<RagdollLimb*>(limb.get())) {}
    RagdollLimb* get() const { return limb_; }
    RagdollLimb* operator->() const { return limb_; }
    explicit operator bool() const { return limb_ != nullptr; }
    bool operator==(const RagdollLimbHandle& o) const { return limb_ == o.limb_; }

private:
    RagdollLimb* limb_ = nullptr;
    RefPtr<Ref> hold_;
};

// A limb that is not kept: reads null once a limb that is a Ref is gone. A limb that is not a Ref
// cannot be watched and is answered as given.
class RagdollLimbRef {
public:
    RagdollLimbRef() = default;
    RagdollLimbRef(RagdollLimb* limb);
    RagdollLimb* get() const;
    RagdollLimb* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    RagdollLimb* limb_ = nullptr;
    WeakRef<Ref> watch_;
    bool watched_ = false;
};

// What a limb does when it is cut, ticked or blown up. A limb owns its behaviour; the behaviour's
// parent (its limb) is not kept.
class RagdollLimbBehaviour : public Ref {
public:
    // The limb leaves the limb it hangs from.
    virtual void cutFromParent() = 0;
    virtual void tick(float dt) = 0;
    virtual void explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) = 0;
    virtual RagdollLimb* parent() const = 0;
    virtual void setParent(RagdollLimb* parent) = 0;
    virtual float approximateCubeRadius() const = 0;
    virtual void setApproximateCubeRadius(float radius) = 0;
};

// One physical limb of a ragdoll tree.
class RagdollLimb {
public:
    virtual ~RagdollLimb() = default;

    // Hangs this limb from the parent: takes the parent's ragdoll, becomes one of the parent's
    // children and is entered in the ragdoll under its name.
    virtual void joinToLimb(RagdollLimb* parent) = 0;
    // This limb and the limbs hanging from it leave the space (what is not in it is skipped).
    virtual void removeFromSpace(PhysicsSpace* space) = 0;
    virtual void tick(float dt) = 0;
    // The limb's near and far end in the world, its direction (the body's rotation vector) and how
    // long it is drawn.
    virtual cpVect startPos() const = 0;
    virtual cpVect endPos() const = 0;
    virtual cpVect dir() const = 0;
    virtual float widthInPixels() const = 0;
    // The first limb of the chain this limb belongs to (the one that is cut when the chain is).
    virtual RagdollLimb* findLimbRoot() = 0;
    // Attaches an object (a tentacle connection) to the limb; the limb keeps it.
    virtual void addConnection(Ref* connection) = 0;
    // The tentacle wrapper holding the limb, or none.
    virtual TentacleActionWrapper* grabber() const = 0;

    virtual const std::vector<RagdollLimbHandle>& children() const = 0;
    virtual void setChildren(const std::vector<RagdollLimbHandle>& children) = 0;
    virtual const std::string& limbName() const = 0;
    virtual void setLimbName(const std::string& name) = 0;
    // What draws the chain that starts at this limb (not kept); none on the other limbs of a chain.
    virtual Renderable* renderer() const = 0;
    virtual void setRenderer(Renderable* renderer) = 0;
    virtual cpBody* body() = 0;
    virtual void setBody(cpBody* body) = 0;
    virtual cpShape* shape() const = 0;
    virtual void setShape(cpShape* shape) = 0;
    // The limb this one hangs from (not kept), none for a root.
    virtual RagdollLimb* parentLimb() const = 0;
    virtual void setParentLimb(RagdollLimb* parent) = 0;
    // The ragdoll the limb belongs to (not kept).
    virtual Ragdoll* parentRD() const = 0;
    virtual void setParentRD(Ragdoll* ragdoll) = 0;
    virtual RagdollLimbBehaviour* behaviour() const = 0;
    virtual void setBehaviour(RagdollLimbBehaviour* behaviour) = 0;
    virtual const std::vector<RefPtr<Ref>>& connections() const = 0;
    virtual void setConnections(const std::vector<RefPtr<Ref>>& connections) = 0;
};

inline RagdollLimbHandle::RagdollLimbHandle(RagdollLimb* limb) : limb_(limb), hold_(dynamic_cast<Ref*>(limb)) {}

inline RagdollLimbRef::RagdollLimbRef(RagdollLimb* limb) : limb_(limb) {
    if (Ref* r = dynamic_cast<Ref*>(limb)) {
        watch_ = r;
        watched_ = true;
    }
}

inline RagdollLimb* RagdollLimbRef::get() const {
    if (watched_ && !watch_.get()) return nullptr;
    return limb_;
}

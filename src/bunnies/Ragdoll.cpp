/*
 * Ticks and draws a tree of limbs from its root. Ticking visits each limb before its children,
 * drawing visits children before their parent, and both skip empty child handles. Leaving the
 * world, or being destroyed while the root's body is in a space, takes the tree out of that space
 * through the root limb.
 */
#include "bunnies/Ragdoll.h"

#include "audio/ZetSoundSource.h"
#include "core/GameRunner.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"

namespace {

void tickTree(RagdollLimb* limb, float dt) {
    limb->tick(dt);
    for (const RagdollLimbHandle& child : limb->children())
        if (child) tickTree(child.get(), dt);
}

void renderTree(RagdollLimb* limb) {
    for (const RagdollLimbHandle& child : limb->children())
        if (child) renderTree(child.get());
    if (Renderable* r = limb->renderer()) r->render();
}

}  // namespace

Ragdoll::Ragdoll() = default;
// A ragdoll that goes while its limbs are still in a space takes them out first: a limb's joints hold
// its parent's body, which must not be freed under a joint the space still steps.
Ragdoll::~Ragdoll() {
    // The space is found through the root's body; with no root, no body, or a body outside any
    // space, nothing is removed.
    RagdollLimb* root = rootLimb_.get();
    cpBody* body = root ? root->body() : nullptr;
    cpSpace* space = body ? cpBodyGetSpace(body) : nullptr;
    if (space) removeFromSpace(PhysicsSpace::fromSpace(space));
}

void Ragdoll::initWithRoot(RagdollLimb* root) {
    soundSource_ = makeRef<ZetSoundSource>();
    // Earlier name entries are dropped, so only the new root is entered here.
    limbs_.clear();
    rootLimb_ = root;
    if (root) {
        root->setParentRD(this);
        notifyAddedLimb(root);
    } else {
        zlog::warn("Ragdoll: made without a root limb; it has nothing to tick or draw");
    }
}

void Ragdoll::notifyAddedLimb(RagdollLimb* limb) {
    if (!limb) return;
    limbs_[limb->limbName()] = RagdollLimbHandle(limb);
}

RagdollLimb* Ragdoll::findLimbForName(const std::string& name) const {
    auto it = limbs_.find(name);
    return it == limbs_.end() ? nullptr : it->second.get();
}

void Ragdoll::tick(float dt) {
    if (soundSource_) soundSource_->tick(dt);
    if (RagdollLimb* root = rootLimb_.get()) tickTree(root, dt);
    // Drawing follows the tick so the renderers use the positions the limbs just took.
    render();
}

void Ragdoll::render() {
    if (RagdollLimb* root = rootLimb_.get()) renderTree(root);
}

void Ragdoll::removeFromSpace(PhysicsSpace* space) {
    if (RagdollLimb* root = rootLimb_.get()) root->removeFromSpace(space);
}

void Ragdoll::onRemoveInWorld(GameRunner* world) {
    if (world) removeFromSpace(world->physicsSpace());
}

/*
 * Builds a do-nothing limb behaviour that remembers its limb and approximate size.
 */
#include "bunnies/DefaultRDLBehaviour.h"

RefPtr<DefaultRDLBehaviour> DefaultRDLBehaviour::initWithParent(RagdollLimb* parent, float cubeRadius) {
    auto b = makeRef<DefaultRDLBehaviour>();
    b->parent_ = parent;
    b->approximateCubeRadius_ = cubeRadius;
    return b;
}

/*
 * Creates an object's weak-reference control block on demand and detaches it when the object dies.
 */
#include "platform/Ref.h"

Ref::~Ref() {
    if (weak_) {
        weak_->target = nullptr;
        // While weak refs remain, the last WeakRef::drop frees the block, since target is now
        // null.
        if (weak_->weakCount == 0) delete weak_;
    }
}

detail::WeakControl* Ref::weakControl() {
    if (!weak_) weak_ = new detail::WeakControl{this, 0};
    return weak_;
}

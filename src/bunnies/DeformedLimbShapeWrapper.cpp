/*
 * Turns a body part's two body-frame offsets into world points each time the strip asks, so the
 * strip follows the part as it moves and turns.
 */
#include "bunnies/DeformedLimbShapeWrapper.h"

#include "bunnies/MultiSpriteConstruct.h"

RefPtr<DeformedLimbShapeWrapper> DeformedLimbShapeWrapper::initWithBodyPart(MultiSpriteConstruct* part,
                                                                           cpVect startOffset, cpVect endOffset,
                                                                           float width) {
    auto w = makeRef<DeformedLimbShapeWrapper>();
    // Held weakly: once the part is gone, the positions fall back to the offsets alone.
    w->wrapped_ = part;
    w->startOffset_ = startOffset;
    w->endOffset_ = endOffset;
    w->width_ = width;
    return w;
}

MultiSpriteConstruct* DeformedLimbShapeWrapper::wrapped() const { return wrapped_.get(); }

cpVect DeformedLimbShapeWrapper::onBody(cpVect offset) const {
    MultiSpriteConstruct* part = wrapped_.get();
    cpBody* body = part ? part->body() : nullptr;
    if (!body) return offset;
    // A body at (10,0) turned 90 degrees with offset (2,0) gives (10,2).
    return cpvadd(cpBodyGetPosition(body), cpvrotate(offset, cpBodyGetRotation(body)));
}

cpVect DeformedLimbShapeWrapper::startPos() const { return onBody(startOffset_); }
cpVect DeformedLimbShapeWrapper::endPos() const { return onBody(endOffset_); }

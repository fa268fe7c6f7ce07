#pragma once
// One part of an exploding bunny's limb strip: a stretch of a body part between two points given in
// the part's body frame, with a width.
#include <chipmunk/chipmunk.h>

#include "bunnies/DeformedLimbRenderer.h"
#include "platform/Ref.h"

class MultiSpriteConstruct;

class DeformedLimbShapeWrapper : public DeformedLimbPart {
public:
    static RefPtr<DeformedLimbShapeWrapper> initWithBodyPart(MultiSpriteConstruct* part, cpVect startOffset,
                                                             cpVect endOffset, float width);

    // The part's body position plus the offset turned with the body; the offset alone once the part
    // is gone.
    cpVect startPos() const override;
    cpVect endPos() const override;
    float widthInPixels() const override { return width_; }

    MultiSpriteConstruct* wrapped() const;
    cpVect startOffset() const { return startOffset_; }
    cpVect endOffset() const { return endOffset_; }
    float width() const { return width_; }

private:
    cpVect onBody(cpVect offset) const;

    WeakRef<MultiSpriteConstruct> wrapped_;
    cpVect startOffset_ = cpvzero;
    cpVect endOffset_ = cpvzero;
    float width_ = 0;
};

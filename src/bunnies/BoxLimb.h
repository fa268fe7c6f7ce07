#pragma once
// The box-shaped root of a ragdoll: a body with the moment of its box and a box shape, lying along the
// body's rotation vector. Its behaviour never bleeds.
#include <string>

#include "bunnies/RagdollLimbBase.h"

class PhysicsSpace;

class BoxLimb : public RagdollLimbBase {
public:
    static constexpr cpCollisionType kCollisionType = 811;

    // A box of width x height and the mass, placed at the point; body and shape join the space when
    // one is given.
    static RefPtr<BoxLimb> initWithName(const std::string& name, cpVect at, float weight, float width, float height,
                                        PhysicsSpace* space);

    // Half the width back and forth along the body's rotation vector.
    cpVect startPos() const override;
    cpVect endPos() const override;
    float widthInPixels() const override { return height_; }

    float width() const { return width_; }
    void setWidth(float w) { width_ = w; }
    float height() const { return height_; }
    void setHeight(float h) { height_ = h; }

private:
    using RagdollLimbBase::initWithName;
    float width_ = 0;
    float height_ = 0;
};

/*
 * Turns a tick parent's motion into the angle of a rod that rides on the parent at one end and
 * stays on a straight axis at the other. afterInitWithEntity fixes the axis, rod length and the
 * centre's offset on the parent. Until then nextRot answers only previousAngle_. The one-argument
 * nextRot also keeps angularV_.
 */
#include "physics/PistonPath.h"

#include <cmath>

#include "physics/ChipmunkHelper.h"
#include "physics/PhysConstructBase.h"
#include "platform/Log.h"

namespace {
// Rotates d by the rotation vector c (cos, sin): with c = (0, 1), (1, 0) becomes (0, 1).
cpVect rotate(cpVect d, cpVect c) { return cpv(d.x * c.x - d.y * c.y, d.x * c.y + d.y * c.x); }
}  // namespace

PistonPath::PistonPath(cpVect center, RefPtr<VectorWrapper> axisStart, cpVect axisEnd)
    : FixedPointPath(center), axisStartVW_(std::move(axisStart)), pistonEndPoint_(axisEnd) {
    currentPos_ = center;
}

RefPtr<PistonPath> PistonPath::initWithCenter(cpVect center, RefPtr<VectorWrapper> axisStart, cpVect axisEnd) {
    return makeRef<PistonPath>(center, std::move(axisStart), axisEnd);
}

void PistonPath::afterInitWithEntity(PhysConstructBase* construct) {
    PhysConstruct* parent = construct ? construct->tickParent() : nullptr;
    parentConstruct_ = parent;
    if (!parent) {
        zlog::error("PistonPath \"{}\": a piston needs a tick parent; the rod keeps its angle",
                    construct ? construct->uniqueName() : std::string());
        return;
    }
    pistonAxisStartPoint_ = axisStartVW_ ? axisStartVW_->v() : parent->pos();
    const cpVect axis = cpvsub(pistonEndPoint_, pistonAxisStartPoint_);
    const double axisLength = cpvlength(axis);
    if (axisLength > 0) {
        pistonAxis_ = cpvmult(axis, 1.0 / axisLength);
    } else {
        zlog::error("PistonPath \"{}\": the piston axis has no length; it is taken along x", construct->uniqueName());
        pistonAxis_ = cpv(1, 0);
    }
    pistonLength_ = static_cast<float>(cpvlength(cpvsub(pistonEndPoint_, rotationCenter_)));
    offsetFromParent_ = cpvsub(rotationCenter_, parent->pos());
    // The reference points reach 100000 past both ends of the axis, so the centre is measured
    // against a long stretch of the axis line rather than the short axis alone.
    pistoAxisRefPoint1_ = cpvsub(pistonAxisStartPoint_, cpvmult(pistonAxis_, 100000));
    pistoAxisRefPoint2_ = cpvadd(pistonEndPoint_, cpvmult(pistonAxis_, 100000));
    // This is the angle at birth with no offset; later angles are reported relative to it.
    initialAngle_ = nextRot(0, 0);
    previousAngle_ = initialAngle_;
}

float PistonPath::nextRot(float, float offsetAngle) {
    PhysConstruct* parent = parentConstruct_.get();
    if (!parent) return previousAngle_;
    const cpVect parentRot = parent->rot();
    const float tp = static_cast<float>(std::atan2(parentRot.y, parentRot.x));
    const cpVect C = cpvadd(parent->pos(), rotate(offsetFromParent_, parentRot));
    const cpVect n = ChipmunkHelper::normalDisplacementOf(C, pistoAxisRefPoint1_, pistoAxisRefPoint2_);
    const float reach = static_cast<float>(cpvlength(n));
    // The sine of the rod's angle to the axis is the centre's distance from the axis over the rod
    // length. A reach of 3 with a rod of 6 gives asin(0.5), about 0.52 rad. A rod of length 0 gets
    // a ratio of 1 when the centre is off the axis, else 0.
    float ratio = pistonLength_ > 0 ? reach / pistonLength_ : (reach > 0 ? 1.0f : 0.0f);
    if (ratio > 1.0f) {
        // The carried centre is farther from the axis than the rod is long: the rod stands square to
        // the axis, as near as it can get.
        if (!warnedOutOfReach_) {
            warnedOutOfReach_ = true;
            zlog::warn("PistonPath: the rod of length {} cannot reach its axis from {} away; held square to it",
                       pistonLength_, reach);
        }
        ratio = 1.0f;
    }
    const float a = std::asin(ratio);
    // The sign of the cross product tells which side of the axis the centre is on, and so which
    // way the rod leans. The parent's own angle tp is then taken off.
    const float cross = static_cast<float>(pistonAxis_.x * n.y - pistonAxis_.y * n.x);
    const float side = cross > 0 ? -a : a;
    return side - offsetAngle - tp;
}

float PistonPath::nextRot(float dt) {
    const float r = nextRot(dt, initialAngle_);
    double diff = static_cast<double>(r) - static_cast<double>(previousAngle_);
    // The difference is wrapped the short way round: going from 3.0 to -3.0, the raw -6.0 becomes
    // about 0.28.
    if (std::fabs(diff) > M_PI) diff += diff < 0 ? 2 * M_PI : -2 * M_PI;
    // A step of no time has no angular speed (the world never passes one).
    angularV_ = dt != 0 ? static_cast<float>(static_cast<float>(diff) / dt) : 0.0f;
    previousAngle_ = r;
    return r;
}

void PistonPath::setOffset(cpVect, cpVect rotation) {
    currentAngle_ = static_cast<float>(std::atan2(rotation.y, rotation.x));
}

#include "physics/RotationPath.h"

#include <cmath>

#include "platform/Log.h"

// ---- RotationPath ----

RotationPath::RotationPath(cpVect center, float rotSpeed) : FixedPointPath(center) {
    goingForward_ = true;
    isCyclic_ = true;
    currentNdx_ = 0;
    speed_ = 0;
    currentPos_ = center;
    angularV_ = rotSpeed;
    currentPathV_ = cpvzero;
    currentAngle_ = 0;
}

RefPtr<RotationPath> RotationPath::initWithCenter(cpVect center, float rotSpeed) {
    return makeRef<RotationPath>(center, rotSpeed);
}

cpVect RotationPath::nextPos(float dt) {
    angularV_ = angularV_ + angularAcc_ * dt;
    return rotationCenter_;
}

void RotationPath::setOffset(cpVect, cpVect rotation) {
    currentAngle_ = static_cast<float>(std::atan2(rotation.y, rotation.x));
}

// ---- PartialRotationPath ----

PartialRotationPath::PartialRotationPath(cpVect center, float maxAngle, float accelerationAngle, float centerAngle,
                                         float maxAV)
    : FixedPointPath(center),
      maxAngle_(maxAngle),
      startAngle_(centerAngle),
      accelerationAngle_(accelerationAngle),
      maxAV_(maxAV) {
    currentPos_ = center;
    currentAngle_ = swingAngle();
}

RefPtr<PartialRotationPath> PartialRotationPath::rotPathAt(cpVect center, float maxAngle, float accelerationAngle,
                                                           float centerAngle, float maxAV) {
    return makeRef<PartialRotationPath>(center, maxAngle, accelerationAngle, centerAngle, maxAV);
}

float PartialRotationPath::swingAngle() const {
    return cw_ ? startAngle_ + maxAngle_ - currentAngleAbs_ : startAngle_ + currentAngleAbs_;
}

void PartialRotationPath::setAngleOffset(float angle) {
    // Beyond a whole swing there and back the offset starts the same place again.
    const float period = 2 * maxAngle_;
    if (period > 0 && (angle < 0 || angle >= period)) {
        const float wrapped = std::fmod(angle, period);
        angle = wrapped < 0 ? wrapped + period : wrapped;
    }
    if (angle < maxAngle_) {
        cw_ = false;
        currentAngleAbs_ = angle;
    } else {
        cw_ = true;
        currentAngleAbs_ = angle - maxAngle_;
    }
    currentAV_ = findAVForAngle(currentAngleAbs_);
    currentAngle_ = swingAngle();
}

float PartialRotationPath::findAVForAngle(float x) {
    const float C = accelerationAngle_, M = maxAngle_;
    // Without an acceleration angle the swing has no ramps: full speed through the leg.
    if (C <= 0) return x < M ? maxAV_ : 0.0f;
    if (x < C) return x / C * maxAV_;
    if (x < M - C) return maxAV_;
    return (M - x) / C * maxAV_;
}

float PartialRotationPath::nextRot(float t) {
    const float A = currentAngleAbs_, C = accelerationAngle_, M = maxAngle_;
    if (C <= 0) {
        // No ramps: full speed, turning at the ends of the leg.
        const float av = std::fabs(maxAV_);
        currentAV_ = cw_ ? -av : av;
        currentAngleAbs_ += av * t;
        if (currentAngleAbs_ >= M) {
            currentAngleAbs_ = 0;
            cw_ = !cw_;
            currentAV_ = -currentAV_;
        }
        currentAngle_ = swingAngle();
        return currentAngle_;
    }
    bool inZone = false, slowing = false;
    float remaining = 0, target = 0;
    if (A <= C) {
        inZone = true;
        remaining = C - A;
        target = cw_ ? -maxAV_ : maxAV_;
    } else if (A >= M - C) {
        inZone = true;
        slowing = true;
        remaining = M - A;
        target = 0;
    }
    if (inZone && remaining > 0) {
        const float sum = target + currentAV_;
        const float time = static_cast<float>(2.0 * remaining / static_cast<double>(sum));
        const float acc = 2 * (remaining - currentAV_ * time) / (time * time);
        // A speed that cannot reach the target (the sum is 0) is kept as it is.
        if (std::isfinite(acc)) currentAV_ = currentAV_ + acc * t;
        if (slowing && std::fabs(currentAV_) < kTurnSpeed) {
            currentAV_ = cw_ ? -kTurnSpeed : kTurnSpeed;
            cw_ = !cw_;
            currentAngleAbs_ = 0;
        }
    }
    currentAngleAbs_ = currentAngleAbs_ + std::fabs(currentAV_) * t;
    if (M > 0 && currentAngleAbs_ >= M) {
        // The leg passed the end of the swing before its speed ran out (the acceleration angle is
        // short against the distance of a step): with nothing left to slow down over, it would
        // turn on past its end for good. It turns at the end instead, as a leg whose speed ran out.
        if (!warnedOvershoot_) {
            warnedOvershoot_ = true;
            zlog::warn("PartialRotationPath: acceleration angle {} is too short for angular speed {}; the swing "
                       "turns at its ends without slowing down",
                       C, maxAV_);
        }
        currentAV_ = cw_ ? -kTurnSpeed : kTurnSpeed;
        cw_ = !cw_;
        currentAngleAbs_ = 0;
    }
    currentAngle_ = swingAngle();
    return currentAngle_;
}

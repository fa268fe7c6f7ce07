#pragma once
// Paths that keep their construct at one point and only turn it: RotationPath turns it endlessly at an
// angular speed (wheels, fans), PartialRotationPath swings it between two angles, speeding up at the
// start of each leg and slowing down at its end (pendulum blades, swinging arms).
#include "physics/FixedPointPath.h"

class RotationPath : public FixedPointPath {
public:
    // Radians per second; the angle starts at 0.
    RotationPath(cpVect center, float rotSpeed);
    static RefPtr<RotationPath> initWithCenter(cpVect center, float rotSpeed);

    cpVect nextPos(float dt) override;
    void setOffset(cpVect offset, cpVect rotation) override;
};

class PartialRotationPath : public FixedPointPath {
public:
    // Swing width, acceleration angle, the angle where the swing begins (radians) and the top angular
    // speed (radians per second).
    PartialRotationPath(cpVect center, float maxAngle, float accelerationAngle, float centerAngle, float maxAV);
    static RefPtr<PartialRotationPath> rotPathAt(cpVect center, float maxAngle, float accelerationAngle,
                                                 float centerAngle, float maxAV);

    // Starts the swing part-way: below maxAngle on the forward leg, beyond it on the way back.
    void setAngleOffset(float angle);
    // The angular speed at an angle covered in a leg.
    float findAVForAngle(float x);
    float nextRot(float dt) override;
    cpVect nextPos(float) override { return rotationCenter_; }
    // The centre and the last swing angle.
    cpVect currentPos() override { return rotationCenter_; }
    float currentAngle() override { return currentAngle_; }
    float angularV() override { return cw_ ? -currentAV_ : currentAV_; }
    void setOffset(cpVect, cpVect) override {}

    float maxAngle() const { return maxAngle_; }
    float startAngle() const { return startAngle_; }
    float accelerationAngle() const { return accelerationAngle_; }
    float maxAV() const { return maxAV_; }
    float currentAV() const { return currentAV_; }
    float currentAngleAbs() const { return currentAngleAbs_; }
    bool cw() const { return cw_; }

    // The speed a leg starts and turns with.
    static constexpr float kTurnSpeed = 0.01f;

private:
    float swingAngle() const;

    float maxAngle_;
    float startAngle_;
    float accelerationAngle_;
    float maxAV_;
    float currentAV_ = kTurnSpeed;
    float currentAngleAbs_ = 0;
    bool cw_ = false;
    bool warnedOvershoot_ = false;
};

#pragma once
// The walking roach: falls to the ground, settles, then walks along metal surfaces, turns at steep
// corners, at lost surfaces and at other enemies in its way, and jumps when a script location says
// "jump". The rolling roach has the same body but stays a falling, rolling physics ball.
#include "enemies/StateMachineEnemy.h"

class SMWalkingRoach : public StateMachineEnemy {
public:
    static constexpr const char* kPicture = "monkija.png";
    static constexpr int32_t kSubType = 44;
    static constexpr float kRadius = 10;
    // States of the machine.
    enum State : int32_t { kFalling = 1, kGhostFalling = 2, kJumping = 3, kTurning = 4, kSettling = 5, kWalking = 6 };

    static RefPtr<SMWalkingRoach> initAt(cpVect at) { return initAt(at, cpvzero, -1); }
    static RefPtr<SMWalkingRoach> initAt(cpVect at, cpVect initialV, float ghostTime);

    void turn() { goingClockwise_ = !goingClockwise_; }
    static bool clockwiseDirection(cpVect v) { return static_cast<float>(v.x) >= 0; }
    void changeDirectionOnCollision();
    void determineNewDirectionAfterTurn();
    void determineNewDirection();

    std::optional<int32_t> subType() override { return kSubType; }
    RefPtr<Behaviour> behaviourForState(int32_t state) override;
    RefPtr<SpriteAnimationWrapper> animationForState(int32_t state) override;

    bool goingClockwise() const { return goingClockwise_; }
    void setGoingClockwise(bool c) { goingClockwise_ = c; }
    float ghostTime() const { return ghostTime_; }
    void setGhostTime(float t) { ghostTime_ = t; }

protected:
    // The body at the point with its circle, the velocity, collision type 800 and group 0.
    void makeBody(cpVect at, cpVect initialV, float ghostTime);
    // Start transitions: into the ghost fall first when there is a ghost time, else into the fall.
    void registerStart();

private:
    bool goingClockwise_ = false;
    float ghostTime_ = -1;
};

class SMRollingRoach : public SMWalkingRoach {
public:
    static RefPtr<SMRollingRoach> initAt(cpVect at) { return initAt(at, cpvzero, -1); }
    static RefPtr<SMRollingRoach> initAt(cpVect at, cpVect initialV, float ghostTime);
};

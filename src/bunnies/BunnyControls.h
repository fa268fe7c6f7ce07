#pragma once
// A developer tool's stand-in bunny body for recording runs: a circle of radius 16 (mass 1,
// moment 1, collision type 816) that records every step as a SavedBunnyState, or follows a
// recorded run, or follows one up to a chosen step and then hands over to live control.
// Steered with keys: left/right, jump, run fast, three wait triggers and a save key that writes the
// run and restarts the level. A bunny told about the controls' ticks takes the recorded states.
#include <set>
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "bunnies/SavedBunnyState.h"
#include "physics/SimpleConstruct.h"

class Bunny;
class GestureControllerBase;

// What drives a bunny from a recording, tick by tick.
class BunnyController {
public:
    virtual ~BunnyController() = default;
    virtual void onTick(float dt, Bunny* bunny) = 0;
};

class BunnyControls : public SimpleConstruct, public BunnyController {
public:
    static constexpr uint64_t kCollisionType = 816;
    // Replay steps shown before a re-record hands over to the keys.
    static constexpr int kRerecordLeadIn = 15;
    static constexpr float kJumpDuration = 0.22f;
    using States = std::vector<RefPtr<SavedBunnyState>>;

    enum MovementState { Free = 0, Jumping = 1, OnWall = 2, Standing = 3, WaitStarted = 4, Waiting = 5 };
    // Indices of the gesture controller's key flags.
    enum Key { KeyQTrigger = 15, KeyWTrigger = 16, KeyETrigger = 17, KeySave = 26, KeyLeft = 32, KeyRight = 33,
               KeyJump = 35, KeyRunFast = 37 };
    static constexpr const char* kHuntPhaseEvent = "HUNT_PHASE";

    BunnyControls();
    // A fresh recording.
    static RefPtr<BunnyControls> init();
    // Follows the states to their end and never hands over.
    static RefPtr<BunnyControls> initReplayWithSavedStates(const States& states);
    // Replays from up to 15 steps before `ndx` and hands over at `ndx`; an index below 15 replays
    // from the index to the end without handing over, and index 0 hands over at once. The body
    // starts at the state the replay starts from.
    static RefPtr<BunnyControls> initRerecordWithSavedStates(const States& states, int ndx);

    // Live control from step n: replay stops, the states after n are dropped, state n is restored
    // and the controls' gravity applied. Out-of-range n is clamped to the states there are.
    void returnToState(int n);
    // One replay step: the state the bunny takes now (none when there are no states). A wait
    // start with a flag not yet received holds the replay there; otherwise the frame advances
    // (held at the last one) and a pending hand-over is counted down.
    SavedBunnyState* advanceReplay();
    // A "HUNT_PHASE" event's data: releases a replay held at a wait for it.
    void receiveFlag(const std::string& flag) { receivedFlags_.insert(flag); }

    // Pushes up while a jump runs, else pulls down; limits the speed (horizontal 180, or 278 when
    // running fast; vertical 600), keeping each component's sign.
    void applyGravity(bool runFast = false);
    // Only once the jump key was released since the last jump.
    void jump(cpVect velocity);
    // A wait step, recorded with or without a flag.
    void recordStep();
    void recordWaitStep(std::optional<std::string> flag);

    bool affectedByGravity() override { return false; }

    // ---- in a running world ----
    // Focuses the camera when asked to; unless replaying, one controlled step.
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    // One recorded step from the keys of the current gesture controller.
    void tickWhileControlled(float dt, GameRunner* world);
    // Releasing the save key after holding it writes the run and restarts the level.
    void updateKeyboardStatus(GestureControllerBase* controller);
    // Wall and ground contact with walkable shapes; never stops the physics from colliding.
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using SimpleConstruct::handleCollisionWith;
    // "HUNT_PHASE" data releases a replay held at a wait for it.
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    // The bunny takes the recorded state of this step.
    void onTick(float dt, Bunny* bunny) override;
    // A bunny made with these controls starts at the current frame's state.
    void afterInit(Bunny* bunny);
    ~BunnyControls() override;

    const States& savedStates() const { return savedStates_; }
    const std::set<std::string>& receivedFlags() const { return receivedFlags_; }
    bool wantsCamera() const { return wantsCamera_; }
    int currentState() const { return currentState_; }
    void setCurrentState(int s) { currentState_ = s; }
    float jumpTimer() const { return jumpTimer_; }
    void setJumpTimer(float t) { jumpTimer_ = t; }
    int currentWall() const { return currentWall_; }
    void setCurrentWall(int w) { currentWall_ = w; }
    bool isOnReplay() const { return isOnReplay_; }
    int currentFrame() const { return currentFrame_; }
    int nFramesToWaitBeforeControls() const { return nFramesToWaitBeforeControls_; }
    bool jumpReleasedSinceLastJump() const { return jumpReleasedSinceLastJump_; }
    void setJumpReleasedSinceLastJump(bool r) { jumpReleasedSinceLastJump_ = r; }
    float waitTimer() const { return waitTimer_; }
    void setWaitTimer(float t) { waitTimer_ = t; }

private:
    void placeAtCurrentFrame();
    void listenForHuntPhases();
    bool grounded(GameRunner* world);

    States savedStates_;
    std::set<std::string> receivedFlags_;
    bool wantsCamera_ = false;
    int currentState_ = Free;
    float jumpTimer_ = -1;
    int currentWall_ = 0;
    bool isOnReplay_ = false;
    int currentFrame_ = 0;
    int nFramesToWaitBeforeControls_ = -1;
    bool jumpReleasedSinceLastJump_ = false;
    float waitTimer_ = 0;
    bool sDown_ = false;
};

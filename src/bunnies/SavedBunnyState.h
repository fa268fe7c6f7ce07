#pragma once
// One recorded step of a bunny run, and its line in the run file.
//   movement record  "time,pos x,pos y,v x,v y,movement state,wall direction"
//                    (time with two decimals, the four coordinates with six)
//   wait record      the movement record, then ",wait time left,wait flag"; a record without a
//                    flag writes "(null)" there, and that text reads back as the flag
// A record of exactly seven fields is a movement record, any other a wait record. Fields read as
// the number at the start of their text, 0 when there is none (or when it is not finite).
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/Ref.h"

class BunnyControls;

class SavedBunnyState : public Ref {
public:
    // A movement or wait state, by the field count of the record.
    static RefPtr<SavedBunnyState> stateFromString(std::string_view text);
    // Reads the seven movement fields.
    static RefPtr<SavedBunnyState> initWithString(std::string_view text);
    static RefPtr<SavedBunnyState> make(cpVect pos, cpVect v, int movementState, int wallDirection, float time);
    // The controls' body position and velocity, movement state and wall, at the simulation time.
    static RefPtr<SavedBunnyState> initWithControls(BunnyControls* controls);

    // Puts the controls back in this step: body position and velocity, movement state and wall.
    virtual void reset(BunnyControls* controls) const;

    virtual std::string toString() const;
    virtual bool isWaitState() const { return false; }

    cpVect pos() const { return pos_; }
    void setPos(cpVect p) { pos_ = p; }
    cpVect v() const { return v_; }
    void setV(cpVect v) { v_ = v; }
    int movementState() const { return movementState_; }
    void setMovementState(int s) { movementState_ = s; }
    int wallDirection() const { return wallDirection_; }
    void setWallDirection(int d) { wallDirection_ = d; }
    float time() const { return time_; }
    void setTime(float t) { time_ = t; }

protected:
    void readControls(BunnyControls* controls);
    void readMovementFields(std::string_view text);

private:
    cpVect pos_ = cpvzero;
    cpVect v_ = cpvzero;
    int movementState_ = 0;
    int wallDirection_ = 0;
    float time_ = 0;
};

class SavedWaitState : public SavedBunnyState {
public:
    // The movement fields, then field 8 as the wait time left and field 9 as the flag (none when
    // the record has no ninth field).
    static RefPtr<SavedWaitState> initWithString(std::string_view text);
    static RefPtr<SavedWaitState> make(cpVect pos, cpVect v, int movementState, int wallDirection, float time,
                                       float waitTimeLeft, std::optional<std::string> waitFlag);
    // The controls' step with their wait timer as the time left.
    static RefPtr<SavedWaitState> initWithControls(BunnyControls* controls, std::optional<std::string> waitFlag = std::nullopt);

    // The base restoring, then the body stops and the controls' wait timer is the time left.
    void reset(BunnyControls* controls) const override;

    std::string toString() const override;
    bool isWaitState() const override { return true; }

    const std::optional<std::string>& waitFlag() const { return waitFlag_; }
    void setWaitFlag(std::optional<std::string> f) { waitFlag_ = std::move(f); }
    float waitTimeLeft() const { return waitTimeLeft_; }
    void setWaitTimeLeft(float t) { waitTimeLeft_ = t; }

private:
    std::optional<std::string> waitFlag_;
    float waitTimeLeft_ = 0;
};

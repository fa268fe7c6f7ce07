#pragma once
// A recorded player command stamped with the simulation tick at which it runs. The controls and
// replays run commands through execute(); the creature-facing behaviour of each kind is added by
// the controls that own them.
#include <cstdint>

#include "platform/Ref.h"

class GestureCommand : public Ref {
public:
    explicit GestureCommand(int64_t timeStamp) : timeStamp_(timeStamp) {}
    int64_t timeStamp() const { return timeStamp_; }
    void setTimeStamp(int64_t t) { timeStamp_ = t; }
    virtual void execute() {}

private:
    int64_t timeStamp_;
};

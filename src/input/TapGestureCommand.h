#pragma once
// A recorded tap at a world position.
#include <chipmunk/chipmunk.h>

#include "input/GestureCommand.h"

class TapGestureCommand : public GestureCommand {
public:
    static RefPtr<TapGestureCommand> initWithTimeStamp(int64_t timeStamp, cpVect pos) {
        return makeRef<TapGestureCommand>(timeStamp, pos);
    }
    TapGestureCommand(int64_t timeStamp, cpVect pos) : GestureCommand(timeStamp), pos_(pos) {}
    cpVect pos() const { return pos_; }

private:
    cpVect pos_;
};

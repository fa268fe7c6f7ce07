#pragma once
// A recorded hold over a list of world positions, from a start to an end time.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "input/GestureCommand.h"

class HoldGestureCommand : public GestureCommand {
public:
    static RefPtr<HoldGestureCommand> initWithTimeStamp(int64_t timeStamp, double startTime, double endTime,
                                                        std::vector<cpVect> locations) {
        return makeRef<HoldGestureCommand>(timeStamp, startTime, endTime, std::move(locations));
    }
    HoldGestureCommand(int64_t timeStamp, double startTime, double endTime, std::vector<cpVect> locations)
        : GestureCommand(timeStamp), startTime_(startTime), endTime_(endTime), locations_(std::move(locations)) {}
    double startTime() const { return startTime_; }
    double endTime() const { return endTime_; }
    const std::vector<cpVect>& locations() const { return locations_; }

private:
    double startTime_;
    double endTime_;
    std::vector<cpVect> locations_;
};

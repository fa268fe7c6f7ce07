#pragma once
// A level's predefined controls: "<level>.trd", a property-list list of taps and swipes stamped
// with simulation ticks, turned into the gesture commands the replay controllers run. The staged
// level loader exposes these as its class operations.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "input/GestureCommand.h"
#include "input/HoldGestureCommand.h"
#include "input/TapGestureCommand.h"
#include "platform/PropertyList.h"

class PredefinedControls {
public:
    // The commands of the level's file, in file order; empty when there is no file, it cannot be
    // read, or it holds no taps or swipes.
    static std::vector<RefPtr<GestureCommand>> loadPredefinedControlsForLevel(const std::string& levelName);
    // The same from the file's root value; `source` names the file in warnings.
    static std::vector<RefPtr<GestureCommand>> controlsFromPlist(const PlistValue& root, const std::string& source);

    static RefPtr<TapGestureCommand> tapGestureCommandAt(cpVect pos, int64_t timeStamp);
    static RefPtr<HoldGestureCommand> swipeGestureCommandWithTimeStamp(int64_t timeStamp, double startTime, double endTime,
                                                                       std::vector<cpVect> locations);
};

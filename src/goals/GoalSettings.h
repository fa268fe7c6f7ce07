#pragma once
// The level's goal set, told the result when the level ends.
#include <string>

#include "platform/Ref.h"

class GoalSettings : public Ref {
public:
    virtual void onLevelFinished(const std::string& levelName, double time, bool bySecret) = 0;
    virtual bool runFinished() = 0;
};

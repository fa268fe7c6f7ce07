#pragma once
// The level clock of trailer mode. The least the level scene needs until trailer tools are built:
// a level clock.
#include "ui/LevelTimer.h"

class TrailerTimer : public LevelTimer {
public:
    static RefPtr<TrailerTimer> node() { return makeRef<TrailerTimer>(); }
};

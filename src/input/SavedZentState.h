#pragma once
// One frame of a recorded visual replay of the creature. Stand-in until visual replays are built:
// nothing is ever recorded, so there is no current frame and the save operations keep nothing.
#include "platform/Ref.h"

class SavedZentState : public Ref {
public:
    // The frame being recorded at the current frame index, or null when no replay is recorded.
    static SavedZentState* currentFrame() { return nullptr; }
    static bool isSavingReplay() { return false; }
    // The pull visualiser's state in this frame: the pulled leg, the rope's length and visibility.
    void savePullDataOfTentacleNdx(int ndx, float length, bool visible) { (void)ndx, (void)length, (void)visible; }
};

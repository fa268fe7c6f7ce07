#pragma once
// The ghost-run archive of a level (a tickable) with its three drawing layers. The least the level
// loader needs: the replay subsystem reads and plays the recorded runs.
#include <string>

#include "core/Tickable.h"
#include "platform/Ref.h"
#include "render/ParallaxBatchNode.h"

class ZentRunArchive : public Ref, public Tickable {
public:
    // The level's archive; none while no recorded runs exist for it.
    static RefPtr<ZentRunArchive> savedRunsOfLevel(const std::string& levelName, bool saveCurrentRun) {
        (void)levelName, (void)saveCurrentRun;
        return nullptr;
    }
    // One of the three drawing layers (0 background, 1 "M1 Layer", 2 "P1 Layer").
    ParallaxBatchNodeProtocol* renderLayer(int ndx) {
        (void)ndx;
        return nullptr;
    }
    void tick(float) override {}
};

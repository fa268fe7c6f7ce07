#pragma once
// The node that keeps a replay going while the video service shows it. The least the level scene
// needs until the replays are built: a node made with the service flag.
#include "framework/CCNode.h"

class TapOnlyReplayControllerUpdater : public CCNode {
public:
    static RefPtr<TapOnlyReplayControllerUpdater> init(bool everyPlayEnabled) {
        RefPtr<TapOnlyReplayControllerUpdater> n = makeRef<TapOnlyReplayControllerUpdater>();
        n->everyPlayEnabled_ = everyPlayEnabled;
        return n;
    }
    using CCNode::init;
    bool everyPlayEnabled() const { return everyPlayEnabled_; }

private:
    bool everyPlayEnabled_ = false;
};

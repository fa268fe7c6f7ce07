#pragma once
// The node that runs a replay's taps: added to every level scene above everything, on each draw
// it ticks the video bridge and, when the current controller is a replay, runs its due taps and
// three-finger commands. On its first draw it starts the video recording when asked to.
#include "framework/CCNode.h"

class TapOnlyReplayControllerUpdater : public CCNode {
public:
    static RefPtr<TapOnlyReplayControllerUpdater> init(bool record) {
        RefPtr<TapOnlyReplayControllerUpdater> n = makeRef<TapOnlyReplayControllerUpdater>();
        n->CCNode::init();
        n->record_ = record;
        return n;
    }
    using CCNode::init;
    void draw() override;
    // Runs the current replay's due commands now (what a draw does).
    static void runDueCommands();

    bool everyPlayEnabled() const { return record_; }
    bool record() const { return record_; }
    bool everyplayStarted() const { return everyplayStarted_; }

private:
    bool record_ = false;
    bool everyplayStarted_ = false;
};

#pragma once
// The one pending change of scene. Creating it freezes the current scene at once (director paused,
// level layer finished, controller locked) and registers it as the pending change; executing it
// removes the running actions, builds the next scene (a level, the world map or the brush tutorial),
// replaces the running scene with it and restarts the display loop.
//
// A change to a level that cannot be read is refused when it executes: the frozen scene is thawed
// as it was (layer, game state, controller, director), and its actions, which the paused director
// held still, go on. That is why the actions are removed only once the change is sure to happen.
//
// While the gameplay-video service is recording, the change waits until the service reports that
// recording stopped. So that a report that never comes cannot freeze the game, the wait is given up
// after kVideoWaitFrames drawn frames and the change runs then.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "scene/GameSimulationLayer.h"
#include "scene/ReplaySettings.h"
#include "platform/Ref.h"

class DelayedReplaceSceneCommand : public Ref {
public:
    // Five seconds of frames.
    static constexpr int kVideoWaitFrames = 300;

    // Freezes the current scene and becomes the pending change (replacing none: callers check
    // pending() first).
    static RefPtr<DelayedReplaceSceneCommand> create();
    ~DelayedReplaceSceneCommand() override;

    // The pending change, or null.
    static DelayedReplaceSceneCommand* pending();
    // Runs the change now, or leaves it pending while the video service is running.
    static void executeUnlessVideoServiceRuns();
    // Called once per drawn frame: counts the frames a change has waited for the video service
    // and gives the wait up after kVideoWaitFrames.
    static void frameDrawn();
    // Whether the video service is running (replaceable for tests; the bridge's answer by default).
    static void setVideoServiceRunningQuery(std::function<bool()> query);
    static bool videoServiceRunning();

    // Builds and shows the next scene, unpauses the director, clears the pending registration and
    // starts the display loop.
    void execute();

    std::string level;
    RefPtr<GestureControllerBase> controls;
    RefPtr<Ref> delegate;
    std::optional<std::set<int>> keyboardState;
    RefPtr<LevelDataReader> ldr;
    GameSimulationLayer::LevelEndOperation onLevelEnd = GameSimulationLayer::LevelEndOperation::None;
    bool startMenu = false;
    bool showHud = false;
    bool showMap = false;
    bool showTutorial = false;
    RefPtr<ReplaySettings> replaySettings;

    int framesWaited() const { return framesWaited_; }
    // Whether executing gave the change up because the level could not be read.
    bool refused() const { return refused_; }

private:
    DelayedReplaceSceneCommand() = default;
    // Undoes the freeze when the next scene cannot be built.
    void unfreeze();
    int framesWaited_ = 0;
    bool executed_ = false;
    bool refused_ = false;
    // The level layer frozen by the change and its game state then, restored by unfreeze().
    WeakRef<GameSimulationLayer> frozenLayer_;
    int32_t frozenGameState_ = 0;
};

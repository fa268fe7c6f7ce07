#pragma once
// The controller of every playable level. One finger steers the creature: a short touch is a tap
// (jump while a leg stands or the rope holds, otherwise a rope thrown at the best metal edge near
// the tap direction), a touch held past the tap window is a hold (walk towards the finger, or pull
// the rope in, once per tick), three fingers make the creature give up. Every action is a gesture
// command that runs at once and goes into recordedGestures, the run's record that replays use;
// taps and three-finger commands when they run, holds when they end.
//
// Touches come in through the base's pipelines between frames; tick runs right after the world
// step, so a hold's step always follows the world step of its frame.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "input/GestureControllerBase.h"
#include "input/HoldGestureCommand.h"
#include "input/HoldRepresentation.h"
#include "input/TouchData.h"
#include "replay/ReplaySlotFiles.h"

class Edge;
class EdgeClosenessResult;
class StepPosition;
class Zent2;

class TapOnlyControls : public GestureControllerBase {
public:
    // Search radius of the automatic rope, in world points about the creature.
    static constexpr float kRopeSearchRadius = 200;
    // The widest angle between the tap direction and the rope point, radians.
    static constexpr float kRopeAngle = 0.7853982f;
    // Type tag of metal areas and of the level's opening-rope markers.
    static constexpr uint64_t kMetalAreaTag = 25;
    static constexpr uint64_t kTouchMarkerTag = 29;
    // Fired by the player's tap that a hint screen waits for (TutorialOverlay hides on it).
    static constexpr const char* kHintScreenDoneEvent = "HIDE_TUTORIAL";

    static RefPtr<TapOnlyControls> node() {
        RefPtr<TapOnlyControls> c = makeRef<TapOnlyControls>();
        c->init();
        return c;
    }
    // Builds the trailer level list once; called at start-up.
    static void initializeStatics();
    // A level's first step: the three-finger one-shot is armed again.
    static void onLevelStarted();

    bool init() override;

    // ---- commands against the creature (world points) ----
    // YES when the creature jumped (or would have, with the jump locked) or threw a rope. While a
    // hint screen waits for the player's tap, a tap of the player only ends it.
    virtual bool commandZentOnTapAt(cpVect p);
    virtual void commandZentOnHoldAt(cpVect p);
    // ---- the tutorial hints' gestures ----
    // A hint's tap and hold act on the creature like the player's own, until the player takes over:
    // once a gesture of the player (touched or replayed) has reached the creature they only show.
    // Judged by the commands, which a replay runs at the same steps, so a replay takes the same
    // turn. A hint's hold lasts from its first command to endHintHold, which lets go as a release
    // does.
    bool commandZentOnHintTapAt(cpVect p);
    void commandZentOnHintHoldAt(cpVect p);
    void endHintHold();
    bool hintHoldActive() const { return hintHoldActive_; }
    bool playerHasActed() const { return playerHasActed_; }

    // The automatic rope throw towards the tap point.
    bool commandZentToNinjaRopeTowards(cpVect p);
    // The best candidate of the list (sorted in place) as a step position on its edge; null when
    // the list is empty.
    static RefPtr<StepPosition> findClosestOf(std::vector<RefPtr<EdgeClosenessResult>>& list, cpVect from,
                                              cpVect towards);

    // ---- hooks ----
    void onTouchBegan(TouchData* d) override;
    void handleTouchMove(TouchData* d, CCPoint from, CCPoint to) override;
    bool preHandleTouchEnd(TouchData* d) override;
    void onTouchCancelled() override;
    void tick(float dt, bool paused) override;
    void runThreeFingerCommand(ThreeFingerLocationWrapper* w) override;
    // Three fingers' action at that place (give up during play, a hint screen waiting for the
    // player included, the menu on the failure overlay, retry on the finish overlay), nothing on the
    // end menu; the fingers already down stop counting as taps, as they do when three fingers touch.
    void threeFingerCommandAt(TouchInput* at) override;
    // Ends the current touch: a tap when it still is one, and the open hold.
    virtual void handleTouchEnd();
    // Answers NO and does nothing in this controller.
    virtual bool killZentIfTouched(TouchData* d) {
        (void)d;
        return false;
    }

    // The first tick: opening ropes at the level's touch markers (not recorded).
    virtual void onFirstTimeStep();
    // The hold ripple never emits here; kept switched off.
    void disableEmitters();
    HoldRepresentation* particleEmitter() const { return particleEmitter_.get(); }

    std::vector<RefPtr<GestureCommand>> recordedGestures() override { return recordedGestures_; }
    // The record ends for good when it holds as many commands or hold locations as a recording
    // keeps (ReplaySlotFiles::kMaxRecordedCommands and kMaxRecordedLocations): a hold open then
    // goes into it as far as it went, the run goes on unrecorded, and one log line says so.
    bool recordingEnded() const { return recordingEnded_; }
    // Smaller figures in place of those, for tests that reach the end of a record in a few steps.
    void setRecordingLimitsForTesting(size_t commands, size_t locations) {
        maxRecordedCommands_ = commands;
        maxRecordedLocations_ = locations;
    }
    void setRecordedGestures(std::vector<RefPtr<GestureCommand>> g) { recordedGestures_ = std::move(g); }
    TouchData* currentTouch() const { return currentTouch_.get(); }
    void setCurrentTouch(TouchData* d) { currentTouch_ = d; }
    HoldGestureCommand* openHoldCommand() const { return openHoldCommand_.get(); }
    bool inited() const { return inited_; }
    bool deathRecorded() const { return deathRecorded_; }

protected:
    // The level's creature, or null.
    static Zent2* zent();
    // The level scene's game state (GameSimulationLayer::GameState; playing without a level scene).
    static int32_t gameState();
    // The current step and simulation seconds.
    static int64_t now();
    static float runTime();
    // Screen (touch) position to world position and back.
    static cpVect worldPointOf(CCPoint screen);
    static cpVect screenPointOf(cpVect world);
    // Appends to the record while it has not ended (see recordingEnded).
    void record(GestureCommand* c);
    // Closes the open hold: stop time, end, appended to the record.
    void closeOpenHold();
    // A gesture of the player: the hints stop acting, and a hint's hold lets go.
    void notePlayerGesture();

    std::vector<RefPtr<GestureCommand>> recordedGestures_;

private:
    void endRecording();

    RefPtr<TouchData> currentTouch_;
    RefPtr<HoldRepresentation> particleEmitter_;
    RefPtr<HoldGestureCommand> openHoldCommand_;
    bool inited_ = false;
    bool deathRecorded_ = false;
    bool playerHasActed_ = false;
    bool hintHoldActive_ = false;
    bool hintCommanding_ = false;
    size_t recordedLocations_ = 0;  // in the holds of the record
    size_t maxRecordedCommands_ = ReplaySlotFiles::kMaxRecordedCommands;
    size_t maxRecordedLocations_ = ReplaySlotFiles::kMaxRecordedLocations;
    bool recordingEnded_ = false;
};

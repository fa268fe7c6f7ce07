/*
 * Keeps the single pending scene change in a file-level strong reference and decides when it runs:
 * at once, after the video service stops, or after kVideoWaitFrames drawn frames. create() freezes
 * the scene and registers the command. execute() either refuses the change and thaws the scene, or
 * removes the actions, cleans up the world and shows the built scene. Both paths clear the
 * registration only while it still points at this command.
 */
#include "scene/DelayedReplaceSceneCommand.h"

#include "core/GameRunner.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "replay/EveryplayIntegration.h"
#include "input/GestureControllerBase.h"
#include "level/LevelDataReader.h"
#include "platform/Log.h"

namespace {
RefPtr<DelayedReplaceSceneCommand> gPending;
// An optional replacement for the video-service check; while it is empty, the Everyplay bridge is
// asked.
std::function<bool()> gVideoQuery;
}  // namespace

RefPtr<DelayedReplaceSceneCommand> DelayedReplaceSceneCommand::create() {
    RefPtr<DelayedReplaceSceneCommand> command(new DelayedReplaceSceneCommand());
    CCDirector* director = CCDirector::sharedDirector();
    director->pause();
    if (GameSimulationLayer* layer = GameSimulationLayer::unsafeInstance()) {
        layer->setFinished(true);
        command->frozenLayer_ = layer;
        command->frozenGameState_ = layer->gameState();
    }
    if (GestureControllerBase* controller = GestureControllerBase::unsafeInstance()) controller->setIsLocked(true);
    gPending = command;
    return command;
}

DelayedReplaceSceneCommand::~DelayedReplaceSceneCommand() {
    if (gPending.get() == this) gPending.detach();
}

DelayedReplaceSceneCommand* DelayedReplaceSceneCommand::pending() { return gPending.get(); }

void DelayedReplaceSceneCommand::setVideoServiceRunningQuery(std::function<bool()> query) { gVideoQuery = std::move(query); }

bool DelayedReplaceSceneCommand::videoServiceRunning() {
    return gVideoQuery ? gVideoQuery() : EveryplayIntegration::isRunning();
}

void DelayedReplaceSceneCommand::executeUnlessVideoServiceRuns() {
    // A local strong copy keeps the command alive while execute() resets the registration.
    RefPtr<DelayedReplaceSceneCommand> command = gPending;
    if (!command) return;
    if (videoServiceRunning()) {
        zlog::info("scene change to \"{}\" waits until video recording has stopped", command->level);
        return;
    }
    command->execute();
}

void DelayedReplaceSceneCommand::frameDrawn() {
    RefPtr<DelayedReplaceSceneCommand> command = gPending;
    if (!command || command->executed_) return;
    // The pre-increment counts this frame, so with 300 the change runs on the 300th frame drawn
    // while it is pending.
    if (++command->framesWaited_ < kVideoWaitFrames) return;
    zlog::error("scene change: the video service did not report the end of recording within {} frames; the change "
                "runs without waiting",
                kVideoWaitFrames);
    command->execute();
}

void DelayedReplaceSceneCommand::unfreeze() {
    if (GameSimulationLayer* layer = GameSimulationLayer::unsafeInstance()) {
        layer->setFinished(false);
        // A replay marks the running layer while its change waits; the level goes on as it was.
        if (layer == frozenLayer_.get()) layer->setGameState(frozenGameState_);
    }
    if (GestureControllerBase* controller = GestureControllerBase::unsafeInstance()) controller->setIsLocked(false);
    CCDirector::sharedDirector()->resume();
}

void DelayedReplaceSceneCommand::execute() {
    if (executed_) return;
    executed_ = true;
    // Holds this command alive to the end, since resetting gPending below can drop the last other
    // reference.
    RefPtr<DelayedReplaceSceneCommand> keep(this);
    CCDirector* director = CCDirector::sharedDirector();
    // Tutorial and map scenes need no level data; only a level scene is checked and read.
    const bool levelScene = !showTutorial && !showMap;
    // The level's data is read first: nothing is torn down for a level that is missing or cannot be
    // read, and the current scene goes on.
    if (levelScene && !ldr) ldr = GameSimulationLayer::readLevelData(level);
    if (levelScene && !ldr) {
        // readLevelData has said why, in its one line; the current scene going on says the rest.
        zlog::debug("scene change: level \"{}\" cannot be loaded; staying in the current scene", level);
        // executed_ stays true, so a later execute() or frameDrawn() does nothing, and refused()
        // tells the caller the change was given up.
        refused_ = true;
        unfreeze();
        if (gPending.get() == this) gPending.reset();
        return;
    }
    if (CCActionManager* actions = director->actionManager()) actions->removeAllActions();
    // The running world is cleaned up only after the refusal check, and before the next scene is
    // built.
    if (GameRunner* world = GameRunner::unsafeInstance()) world->cleanup();
    RefPtr<CCScene> next;
    if (showTutorial) {
        next = GameSimulationLayer::sceneWithBrushTutorial(level);
    } else if (showMap) {
        // A map change while the replay settings record video gets the recording variant of the
        // world map.
        next = replaySettings && replaySettings->isRecordingVideo() ? GameSimulationLayer::sceneWithNewWorldMapRecording()
                                                                      : GameSimulationLayer::sceneWithNewWorldMap();
    } else {
        // The stored keyboard state is passed by pointer (null when unset) together with the
        // reader read above, and false for both video mode and tutorial done.
        next = GameSimulationLayer::sceneWithLevelNamed(level, showHud, controls.get(), delegate.get(), onLevelEnd,
                                                        startMenu, keyboardState ? &*keyboardState : nullptr,
                                                        ldr.get(), false, replaySettings.get(), false);
    }
    if (next) {
        // With no running scene yet, the director starts with the new scene instead of replacing
        // one.
        if (director->runningScene()) director->replaceScene(next);
        else director->runWithScene(next);
    } else {
        // Even when no scene was built, the director is resumed and the registration cleared, so
        // the game is not left frozen.
        zlog::error("scene change: the next scene could not be built");
    }
    director->resume();
    if (gPending.get() == this) gPending.reset();
    director->startAnimation();
}

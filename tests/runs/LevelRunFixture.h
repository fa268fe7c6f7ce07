// Plays a level through the whole application, headless, in a small window: starts the game straight
// into the level with a replay of gesture commands, draws frame after frame until the replay ends,
// and hands each new world step to the test, which records what it wants to check. TearDown shuts the
// application down and puts back what the run changed, so the next test starts clean.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "input/GestureCommand.h"
#include "input/HoldGestureCommand.h"
#include "replay/ReplaySlotFiles.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "scene/GameSimulationLayer.h"
#include "support/HeadlessRun.h"

class LevelRunFixture : public testing::Test {
protected:
    using Commands = std::vector<RefPtr<GestureCommand>>;
    // Called once for each new world step while the replay runs, after the frame that made it.
    using OnStep = std::function<void(GameRunner& world, Zent2& zent, int64_t tick)>;

    static std::filesystem::path content() { return std::filesystem::path(ZENT_SOURCE_DIR) / "content"; }
    static std::filesystem::path recordedRunFile(const std::string& level) {
        return content() / (level + "_recorded_run.data");
    }

    // Skips the test when the content bundle holds no level file or no recorded run for the level.
    // Call it from SetUp: a skip there keeps the test body from running.
    void skipUnlessGenerated(const std::string& level) {
        if (!std::filesystem::exists(content() / (level + ".cpd")) || !std::filesystem::exists(recordedRunFile(level)))
            GTEST_SKIP() << "content bundle not generated";
    }

    void TearDown() override {
        testsupport::endApplication(delegate_);
        if (!previousBundle_.empty()) Files::setBundleDir(previousBundle_);
    }

    // Reads a replay file's commands; fails with the reader's reason when it holds none.
    static testing::AssertionResult readRun(const std::filesystem::path& file, Commands* commands) {
        ReplaySlotFiles::SlotRead read = ReplaySlotFiles::readSlotFile(file);
        if (read.outcome != ReplaySlotFiles::SlotRead::Outcome::Commands)
            return testing::AssertionFailure() << (read.error.empty() ? file.string() + ": no commands" : read.error);
        *commands = std::move(read.commands);
        return testing::AssertionSuccess();
    }
    static testing::AssertionResult readRecordedRun(const std::string& level, Commands* commands) {
        return readRun(recordedRunFile(level), commands);
    }

    // One hold on a single point of the world, from world step `from` for `ticks` steps.
    static Commands holdAt(int64_t from, int64_t ticks, cpVect point) {
        constexpr float kStepSeconds = 0.85f / 60;
        std::vector<cpVect> at(static_cast<size_t>(ticks), point);
        return {HoldGestureCommand::initWithTimeStamp(from, static_cast<float>(from) * kStepSeconds,
                                                      static_cast<float>(from + ticks) * kStepSeconds, std::move(at))};
    }

    // Plays the commands on the level until the replay ends (or maxFrames frames have been drawn),
    // calling onStep once per new world step. The run's result line is left in result_.
    void play(const std::string& level, Commands commands, const OnStep& onStep, int maxFrames = 6000) {
        AudioEngine::startSilent();
        // A game of an earlier play in the same test shuts down first, while the director it
        // holds still lives.
        delegate_ = nullptr;
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        RunOptions o;
        o.headless = true;
        o.width = windowW_;
        o.height = windowH_;
        o.bundleDir = bundleDir_.string();
        o.level = level;
        if (previousBundle_.empty()) previousBundle_ = Files::bundleDir();
        Files::setBundleDir(o.bundleDir);
        GameSimulationLayer::setDirectStartLevel(level);
        delegate_ = makeRef<AppDelegate>();
        delegate_->setReplay(std::move(commands), level, true);
        stopped_ = false;
        if (!delegate_->application(o)) {
            ADD_FAILURE() << "the application did not start";
            return;
        }
        delegate_->onLifecycle(LifecycleEvent::DidBecomeActive);
        bool anyStep = false;
        int64_t lastTick = 0;
        for (int frame = 0; frame < maxFrames && !stopped_ && !delegate_->wantsQuit(); ++frame) {
            delegate_->window()->makeCurrent();
            delegate_->drawFrame();
            delegate_->window()->swapBuffers();
            GameRunner* world = GameRunner::instance();
            SimulationTimer* timer = SimulationTimer::instance();
            Zent2* zent = world ? world->theZent() : nullptr;
            if (!timer || !zent || !delegate_->replayStarted()) continue;
            const int64_t tick = timer->nTicks();
            if (anyStep && tick == lastTick) continue;
            anyStep = true;
            lastTick = tick;
            onStep(*world, *zent, tick);
        }
        result_ = AppDelegate::runResultLine();
    }

    // From inside onStep: ends the play after this step.
    void stopPlaying() { stopped_ = true; }

    // The first step that meets pred, or null.
    template <class Step, class Pred>
    static const Step* first(const std::vector<Step>& steps, Pred pred) {
        for (const Step& s : steps)
            if (pred(s)) return &s;
        return nullptr;
    }

    RefPtr<AppDelegate> delegate_;
    std::string result_;
    std::filesystem::path bundleDir_ = content();  // the bundle folder play() runs from
    int windowW_ = 256, windowH_ = 192;             // the window play() runs in (4:3 unless set)

private:
    std::filesystem::path previousBundle_;
    bool stopped_ = false;
};

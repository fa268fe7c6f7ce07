#pragma once
// Runs the whole application headless, as `--headless --frames N --screenshot FILE` runs it, and
// reads back the picture of its last frame.
//
// Header only: only the test programs that link the application include it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "audio/SoundSettings.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "platform/Screenshot.h"
#include "scene/GameSimulationLayer.h"

namespace testsupport {

// Runs the application with `o` (made headless, its last frame written to a temporary file named
// after `tag` and this process) and answers the picture in w, h and px (RGBA, rows from the top).
// Fatal failures end only this helper: call it inside ASSERT_NO_FATAL_FAILURE.
inline void runHeadlessAndGrab(RunOptions o, const std::string& tag, int& w, int& h, std::vector<uint8_t>& px) {
    const std::filesystem::path shot =
        std::filesystem::temp_directory_path() / ("zent-" + tag + "-" + std::to_string(getpid()) + ".png");
    o.headless = true;
    o.screenshot = shot.string();
    ASSERT_EQ(runApplication(o), 0);
    const bool read = Screenshot::readPng(shot, w, h, px);
    std::filesystem::remove(shot);
    ASSERT_TRUE(read) << "no picture written to " << shot;
}

// Runs the bundled level as `--level NAME --headless --frames N` runs it in a 1024x768 window, from a
// fresh director with the sound silent, and answers its last frame as runHeadlessAndGrab does. Call
// it inside ASSERT_NO_FATAL_FAILURE, and endHeadlessRun afterwards.
inline void runLevelAndGrab(const std::string& level, int64_t frames, const std::string& tag, int& w, int& h,
                            std::vector<uint8_t>& px) {
    AudioEngine::startSilent();
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
    RunOptions o;
    o.width = 1024;
    o.height = 768;
    o.frames = frames;
    o.bundleDir = (std::filesystem::path(ZENT_SOURCE_DIR) / "content").string();
    o.level = level;
    runHeadlessAndGrab(o, tag, w, h, px);
}

// Shuts a started application down and leaves no director, no level to start directly and no
// finished start sequence behind, for the next test's start.
inline void endApplication(RefPtr<AppDelegate>& delegate) {
    if (delegate) delegate->shutdown();
    delegate.reset();
    GameSimulationLayer::setDirectStartLevel("");
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
}

// Leaves no director, no level to start directly, no finished start sequence and no sound settings
// behind a run, so the next test of the program starts as a program of its own would. The settings
// matter to pictures: with them a creature's sound groups have files, and playing one draws random
// numbers (the pitch and gain variation, the file choice) that a fresh program does not draw, which
// moves everything drawn from the same generators afterwards.
inline void endHeadlessRun() {
    SoundSettings::setInstance(nullptr);
    GameSimulationLayer::setDirectStartLevel("");
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
}

}  // namespace testsupport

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
#include "platform/Screenshot.h"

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

}  // namespace testsupport

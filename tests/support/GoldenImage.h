#pragma once
// Comparison of a drawn picture with a committed golden PNG. With ZENT_UPDATE_GOLDEN=1 in the
// environment the golden picture is (re)written instead. On a mismatch, or when the golden picture
// is missing, the drawn one is written as golden_actual_<golden stem>.png in the test output folder
// (support/TestOutput.h).
//
// Header only: the test programs that draw link the platform library, the others do not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Screenshot.h"
#include "support/TestOutput.h"

namespace testsupport {

// True when the golden pictures are to be rewritten rather than compared.
inline bool updatingGolden() {
    const char* update = std::getenv("ZENT_UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

// Where a drawn picture that does not match `golden` is written (its folder made).
inline std::filesystem::path goldenActualPath(const std::filesystem::path& golden) {
    return testOutputPath("golden_actual_" + golden.stem().string() + ".png");
}

// Expects the w x h RGBA pixels `px` (rows from the top) to match the picture at `golden` within
// `tolerance` per channel, or rewrites that picture when ZENT_UPDATE_GOLDEN=1. Failures are
// reported without ending the calling test, which may still have cleaning up to do.
inline void expectGolden(const std::filesystem::path& golden, int w, int h, const std::vector<uint8_t>& px,
                         int tolerance) {
    if (px.size() != size_t(w) * size_t(h) * 4) {
        ADD_FAILURE() << golden.stem().string() << ": drawn picture has " << px.size() << " bytes, not " << w << " x "
                      << h << " RGBA pixels";
        return;
    }
    if (updatingGolden()) {
        std::filesystem::create_directories(golden.parent_path());
        EXPECT_TRUE(Screenshot::writePng(golden, w, h, px)) << "cannot write " << golden;
        return;
    }
    int gw = 0, gh = 0;
    std::vector<uint8_t> expected;
    if (!Screenshot::readPng(golden, gw, gh, expected)) {
        Screenshot::writePng(goldenActualPath(golden), w, h, px);
        ADD_FAILURE() << "golden image " << golden << " missing; run with ZENT_UPDATE_GOLDEN=1";
        return;
    }
    if (gw != w || gh != h || expected.size() != px.size()) {
        const std::filesystem::path actual = goldenActualPath(golden);
        Screenshot::writePng(actual, w, h, px);
        ADD_FAILURE() << golden.stem().string() << ": golden picture is " << gw << " x " << gh << ", drawn one " << w
                      << " x " << h << "; drawn picture written to " << actual;
        return;
    }
    int worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        const int d = std::abs(int(px[i]) - int(expected[i]));
        if (d > worst) worst = d, worstAt = i;
    }
    if (worst > tolerance) {
        const std::filesystem::path actual = goldenActualPath(golden);
        Screenshot::writePng(actual, w, h, px);
        ADD_FAILURE() << golden.stem().string() << ": channel differs by " << worst << " (tolerance " << tolerance
                      << ") at pixel (" << (worstAt / 4) % size_t(w) << ", " << (worstAt / 4) / size_t(w)
                      << " from the top); drawn picture written to " << actual;
    }
}

}  // namespace testsupport

// A level with slime, started the way `--level NAME --headless` starts it: the first level with a
// slime block in the air and a slime pool on the ground cut by a slime stencil
// (fixtures/slime_level01.cpd, in a bundle that is otherwise the checkout's).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/HeadlessRun.h"

namespace {

// The checkout's bundle with the fixture standing in for the first level.
std::filesystem::path slimeBundle() {
    const std::filesystem::path content = std::filesystem::path(ZENT_SOURCE_DIR) / "content";
    const std::filesystem::path bundle =
        std::filesystem::temp_directory_path() / ("zent-slime-level-" + std::to_string(getpid()));
    std::filesystem::remove_all(bundle);
    std::filesystem::create_directories(bundle);
    for (const auto& entry : std::filesystem::directory_iterator(content))
        if (entry.path().filename() != "level01.cpd")
            std::filesystem::create_symlink(entry.path(), bundle / entry.path().filename());
    std::filesystem::copy_file(std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "slime" / "fixtures" / "slime_level01.cpd",
                               bundle / "level01.cpd");
    return bundle;
}

}  // namespace

TEST(SlimeAreaRenderLevel, SlimeBlockShowsInTheSlimeColour) {
    const std::filesystem::path bundle = slimeBundle();
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    {
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        RunOptions o;
        o.width = 1024;
        o.height = 768;
        o.frames = 30;
        o.bundleDir = bundle.string();
        o.level = "level01";
        ASSERT_NO_FATAL_FAILURE(testsupport::runHeadlessAndGrab(o, "slime-level", w, h, px));
    }
    testsupport::endHeadlessRun();
    std::filesystem::remove_all(bundle);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    const auto at = [&](int x, int y) {  // y from the top
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
        return std::array<int, 3>{px[i], px[i + 1], px[i + 2]};
    };
    // The block spans world x 500..640, y 230..300; the camera starts at the level's left end.
    const auto inside = at(620, 768 - 265);
    EXPECT_GT(inside[0], inside[2] + 80) << "slime colour inside the block";
    const auto sky = at(620, 768 - 400);
    EXPECT_GT(sky[2], sky[0]) << "the sky above it is untouched";
}

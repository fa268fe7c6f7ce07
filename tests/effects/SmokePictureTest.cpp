// Background fog as a level draws it: the first level replaced by one with two smoke spawners
// (fixtures/smoke_level01.cpd, in a bundle that is otherwise the checkout's), started the way
// `--level NAME --headless` starts it. One spawner is set up in the level file (clouds at depth -60,
// drifting along y 420), the other is the preset for depth -6000 (clouds along y 700); the level's back
// fill lies at depth -7000, behind both cloud layers. Both spawners pre-fill their paths when the
// level starts, so the clouds are on screen from the first frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/RandomHelper.h"
#include "framework/CCParticleSystem.h"
#include "framework/CCTexture2D.h"
#include "support/GoldenImage.h"
#include "support/HeadlessRun.h"
#include "support/ContentBundle.h"

namespace {

constexpr int kW = 1024, kH = 768;

// The checkout's bundle with `fixture` standing in for the first level.
std::filesystem::path bundleWithFirstLevel(const std::string& fixture, const std::string& tag) {
    const std::filesystem::path content = std::filesystem::path(ZENT_SOURCE_DIR) / "content";
    const std::filesystem::path bundle =
        std::filesystem::temp_directory_path() / ("zent-" + tag + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(bundle);
    std::filesystem::create_directories(bundle);
    for (const auto& entry : std::filesystem::directory_iterator(content))
        if (entry.path().filename() != "level01.cpd")
            std::filesystem::create_symlink(entry.path(), bundle / entry.path().filename());
    std::filesystem::copy_file(std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "effects" / "fixtures" / fixture,
                               bundle / "level01.cpd");
    return bundle;
}

// Puts the random generators (the plain one of the clouds' speeds, turns and opacities, the
// step-counted one, the particles' one) where a fresh program starts them: the picture must not
// depend on the tests that ran before it in this program, nor the tests after it on this one.
void freshGenerators() {
    RandomHelper::initializeLevel();
    RandomHelper::resetUnsafe();
    ccParticleRandomSeed(1);
}

// Draws `frames` frames of the first level of a bundle whose first level is `fixture`; answers the
// last one with its alpha made opaque (the window shows no alpha).
void drawLevel(const std::string& fixture, int frames, std::vector<uint8_t>& px) {
    const std::filesystem::path bundle = bundleWithFirstLevel(fixture, "smoke-level");
    int w = 0, h = 0;
    freshGenerators();
    // The game loads its textures as 16-bit ones from its texture store's start on; the tests after
    // this one load theirs as they found them.
    const int textureFormat = CCTexture2D::defaultAlphaPixelFormat();
    {
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        RunOptions o;
        o.width = kW;
        o.height = kH;
        o.frames = frames;
        o.bundleDir = bundle.string();
        o.level = "level01";
        testsupport::runHeadlessAndGrab(o, "smoke-level", w, h, px);
    }
    testsupport::endHeadlessRun();
    freshGenerators();
    CCTexture2D::setDefaultAlphaPixelFormat(textureFormat);
    std::filesystem::remove_all(bundle);
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
}

// Mean colour of the 21 x 21 pixels around (x, y), y from the top.
std::array<int, 3> meanAround(const std::vector<uint8_t>& px, int x, int y) {
    std::array<int, 3> sum{};
    for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
            const size_t i = (size_t(y + dy) * size_t(kW) + size_t(x + dx)) * 4;
            for (int c = 0; c < 3; ++c) sum[c] += px[i + c];
        }
    for (int& c : sum) c /= 21 * 21;
    return sum;
}

int brightness(const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; }
int spread(const std::array<int, 3>& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

}  // namespace

TEST(SmokePicture, FogCloudsDrawOverTheBackground) {
    ZENT_SKIP_WITHOUT_CONTENT();
    std::vector<uint8_t> px;
    ASSERT_NO_FATAL_FAILURE(drawLevel("smoke_level01.cpd", 30, px));
    // The middle of a near cloud and of the deep fog bank against clear sky below them: fog is a
    // lighter, greyer veil over the sky's colour.
    const std::array<int, 3> sky = meanAround(px, 700, 600);
    for (const auto& [x, y, what] : {std::tuple{290, 390, "near cloud"}, std::tuple{360, 40, "deep fog"}}) {
        const std::array<int, 3> fog = meanAround(px, x, y);
        EXPECT_GT(brightness(fog), brightness(sky) + 60) << what << " at (" << x << ", " << y << ")";
        EXPECT_LT(spread(fog) + 20, spread(sky)) << what << " at (" << x << ", " << y << ")";
    }
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/effects/golden/smoke_clouds.png", kW, kH,
                              px, 8);
}

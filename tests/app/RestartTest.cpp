// A game started, ended and started again in the same process must draw and play as the first one
// did: whatever the first game made for its GL context (textures, programs, capture targets) or
// kept for its levels (ghost runs, settings, random numbers) must not reach the second.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/SoundSettings.h"
#include "audio/ZentDJ.h"
#include "core/RandomHelper.h"
#include "framework/CCParticleSystem.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "framework/CCTexture2D.h"
#include "support/HeadlessRun.h"

namespace {

// One headless game on `level` for `frames` frames, with the random generators where a fresh
// program has them, ended as the game ends.
void runOnce(const std::string& level, int frames, std::vector<uint8_t>& px) {
    RandomHelper::initializeLevel();
    RandomHelper::resetUnsafe();
    ccParticleRandomSeed(1);
    const int textureFormat = CCTexture2D::defaultAlphaPixelFormat();
    const bool pvrPremultiplied = CCTexture2D::PVRImagesHavePremultipliedAlpha();
    int w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(testsupport::runLevelAndGrab(level, frames, "restart-" + level, w, h, px));
    testsupport::endHeadlessRun();
    // The game loads its pictures at 16 bits; what runs after it loads them as before it.
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), textureFormat);
    EXPECT_EQ(CCTexture2D::PVRImagesHavePremultipliedAlpha(), pvrPremultiplied);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
}

// Pixels whose colour differs by more than `tolerance` in a channel (alpha left out: the window
// shows none).
int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > tolerance) {
                ++n;
                break;
            }
    return n;
}

}  // namespace

// level01 has a star (a picture of the always-loaded object sheet) and ghost runs: the run archive
// of the first game, kept for a restart of the same level, once let go of the first context's
// texture in the second game, where its name was the star's sheet (the star then drew black).
TEST(GameRestart, SameLevelDrawsTheSamePictureInASecondGame) {
    std::vector<uint8_t> first, second, third;
    ASSERT_NO_FATAL_FAILURE(runOnce("level01", 30, first));
    ASSERT_NO_FATAL_FAILURE(runOnce("level01", 30, second));
    ASSERT_NO_FATAL_FAILURE(runOnce("level01", 30, third));
    EXPECT_EQ(differingPixels(first, second, 8), 0) << "second game";
    EXPECT_EQ(differingPixels(first, third, 8), 0) << "third game";
}

// The music manager of an ended game knew its song and volume; a second game's start-up sets the
// new sound engine's music to 0.4 and hands it to the manager, which must start it from silence
// (the leftover one kept it at 0.4).
TEST(GameRestart, MusicManagerOfASecondGameStartsSilent) {
    std::vector<uint8_t> px;
    ASSERT_NO_FATAL_FAILURE(runOnce("level01", 5, px));
    AudioEngine::startSilent();
    AudioEngine::instance()->music().setVolume(0.4f);
    ASSERT_NE(ZentDJ::instance(), nullptr);
    EXPECT_EQ(AudioEngine::instance()->music().volume(), 0.0f);
    ZentDJ::resetInstance();
}

// The sound settings' groups hold effects of the ended game's sound engine, and the plain random
// numbers had moved on with the first game's effects and sounds: a second game must read its own
// settings and draw the numbers a fresh process draws (its recorded run's rope and bursts were
// drawn differently otherwise).
TEST(GameRestart, SoundSettingsAndPlainRandomNumbersEndWithTheGame) {
    RandomHelper::resetUnsafe();
    const float fresh[3] = {RandomHelper::unsafeRandom(), RandomHelper::unsafeRandom(), RandomHelper::unsafeRandom()};
    RandomHelper::resetUnsafe();
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_NO_FATAL_FAILURE(testsupport::runLevelAndGrab("level01", 30, "restart-random", w, h, px));
    EXPECT_EQ(SoundSettings::instance(), nullptr);
    for (float expected : fresh) EXPECT_EQ(RandomHelper::unsafeRandom(), expected);
    testsupport::endHeadlessRun();
}

// The start-up loading screen and the menus' spinner, drawn headless with the bundle's images.
#include <filesystem>

#include "framework/GLTestSupport.h"
#include "platform/Files.h"
#include "ui/LoadingIcon.h"
#include "ui/LoadingLayer.h"

// The bundle path is saved before the skip check, so TearDown restores it even when the test is
// skipped.
class LoadingScreen : public GLDrawTest {
protected:
    void SetUp() override {
        GLDrawTest::SetUp();
        previousBundle_ = Files::bundleDir();
        const auto bundle = std::filesystem::path(ZENT_SOURCE_DIR) / "content";
        Files::setBundleDir(bundle);
        // The images are made by scripts/content, which the test script runs first.
        if (!std::filesystem::exists(bundle / "loadingbar_reunus.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
    }
    void TearDown() override {
        Files::setBundleDir(previousBundle_);
        GLDrawTest::TearDown();
    }
    std::filesystem::path previousBundle_;
};

TEST(LoadingBar, ImageForEachForcedDraw) {
    // From the table: indices 0 and 1 have no fill, later indices skip some file numbers, and 23
    // and 40 both give the last image.
    const std::pair<int, const char*> table[] = {
        {0, nullptr}, {1, nullptr}, {2, "loadingbar_sisus_01.png"}, {16, "loadingbar_sisus_15.png"},
        {17, "loadingbar_sisus_18.png"}, {18, "loadingbar_sisus_19.png"}, {19, "loadingbar_sisus_20.png"},
        {20, "loadingbar_sisus_22.png"}, {21, "loadingbar_sisus_24.png"}, {22, "loadingbar_sisus_26.png"},
        {23, "loadingbar_sisus_27.png"}, {40, "loadingbar_sisus_27.png"},
    };
    for (auto [ndx, file] : table) {
        auto got = LoadingLayer::fillFileForNdx(ndx);
        if (file)
            EXPECT_EQ(got.value_or("none"), file) << ndx;
        else
            EXPECT_FALSE(got) << ndx;
    }
}

TEST_F(LoadingScreen, ForcedDrawsAdvanceTheBarUntilStopped) {
    auto layer = LoadingLayer::node();
    ASSERT_TRUE(layer);
    EXPECT_EQ(LoadingLayer::instance(), layer.get());
    ASSERT_NE(layer->barBG(), nullptr);
    // The images keep full colour depth and the default pixel format is restored.
    EXPECT_EQ(layer->barBG()->texture()->pixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);

    // These two draws match indices 0 and 1 in the table, so only the frame is shown; the third
    // draw brings the first fill.
    layer->forceDraw();
    layer->forceDraw();
    EXPECT_EQ(layer->currentFill(), nullptr);  // only the frame so far
    layer->forceDraw();
    ASSERT_NE(layer->currentFill(), nullptr);
    const size_t children = layer->childrenCount();
    layer->forceDraw();
    // Replacing the fill keeps the child count the same; only draws made before the stop are
    // counted.
    EXPECT_EQ(layer->childrenCount(), children);  // the fill is replaced, not stacked
    EXPECT_EQ(layer->nDraws(), 4);

    layer->stopForcedDraws();
    layer->forceDraw();
    EXPECT_EQ(layer->nDraws(), 4);

    layer.reset();
    // The shared instance clears when the last reference to the layer is dropped.
    EXPECT_EQ(LoadingLayer::instance(), nullptr);
}

TEST_F(LoadingScreen, MissingArtworkLeavesAWorkingEmptyScreen) {
    // A missing bundle directory leaves a layer with no children that still counts its draws and
    // never gets a fill.
    Files::setBundleDir(std::filesystem::temp_directory_path() / "zent-no-such-bundle");
    auto layer = LoadingLayer::node();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->childrenCount(), 0u);
    for (int i = 0; i < 4; ++i) layer->forceDraw();
    EXPECT_EQ(layer->nDraws(), 4);
    EXPECT_EQ(layer->currentFill(), nullptr);
}

TEST_F(LoadingScreen, SpinnerTurnsEveryNTicks) {
    // With 8 ticks between turns, ticks 1 to 7 stay at 0 and every eighth tick adds 45 degrees: 45
    // at tick 8, 90 at 16 and 135 at 24.
    auto icon = LoadingIcon::iconWithTicksBetweenRotate(8);
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->isFlipX());
    EXPECT_EQ(icon->uniqueName(), "LOADING_ICON");
    EXPECT_TRUE(icon->tickInPausedMode());
    std::vector<double> rotations;
    for (int tick = 1; tick <= 24; ++tick) {
        icon->tick(1.0f / 60);
        rotations.push_back(icon->rotation());
    }
    EXPECT_EQ(rotations[6], 0);    // tick 7
    EXPECT_EQ(rotations[7], 45);   // tick 8
    EXPECT_EQ(rotations[15], 90);  // tick 16
    EXPECT_EQ(rotations[22], 90);  // tick 23
    EXPECT_EQ(rotations[23], 135);
}

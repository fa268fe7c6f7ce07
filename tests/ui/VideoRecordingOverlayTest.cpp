// The overlay over a replay recorded to video: the progress from the replay's tick against the tick at
// which the run ended, the counter updated in the overlay's own draw step also once hidden, where its
// labels stand, and that the level scene adds it only to a replay run through the video service.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/Defaults.h"
#include "core/SimulationTimer.h"
#include "framework/CCLabelBMFont.h"
#include "replay/EveryplayRunData.h"
#include "scene/SceneTestSupport.h"
#include "services/VideoService.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "ui/VideoRecordingOverlay.h"

namespace {

// Each case is traced through progressPercent, which truncates rather than rounds. 450 of 900
// gives 50, 899 of 900 gives 99 and 9 of 900 gives 1. A tick past the end is held at 100 and a
// negative tick at 0. A run end of 0 or below counts as done once the tick is above 0, though 0 of
// 0 stays 0. The two cases near the 32-bit maximum give 100 and 99, so tick × 100 must not wrap.
TEST(VideoRecordingProgress, TickAgainstTheRunsEnd) {
    struct Case {
        int32_t tick, runEnd;
        int percent;
    } cases[] = {
        {450, 900, 50},  {899, 900, 99}, {900, 900, 100}, {2000, 900, 100}, {0, 900, 0},
        {1, 900, 0},     {9, 900, 1},    {0, 0, 0},       {1, 0, 100},      {300, -5, 100},
        {-4, 900, 0},    {2147483647, 2147483647, 100},   {2147483646, 2147483647, 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoRecordingOverlay::progressPercent(c.tick, c.runEnd), c.percent) << c.tick << " of " << c.runEnd;
}

// The video service, the current run data, the display size and the timer are process-wide.
// TearDown resets each of them so that no test sees another test's overlay source or run.
class VideoRecordingOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::freshHeadlessView(1024, 768)) << "no headless GL context";
        // When the font is missing the skip ends SetUp before bundle_ is filled. TearDown still
        // runs, and resetting an empty optional does nothing.
        if (!std::filesystem::exists(testsupport::contentDir() / VideoRecordingOverlay::kFont))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        bundle_.emplace();
        Defaults::initWithDisplaySize(CCSize(1024, 768));
        SimulationTimer::initializeLevel();
    }
    void TearDown() override {
        VideoService::setInstance(nullptr);
        EveryplayRunData::clearRunData();
        Defaults::clearDisplaySize();
        bundle_.reset();
    }
    // The overlay measures its progress against the last timestamp of the current run data, so
    // this sets the run's end tick.
    static void runEndsAt(int tick) {
        RefPtr<EveryplayRunData> run = EveryplayRunData::runDataWith(ZentTimeScore(), "level01", true, false, false);
        run->setLastTimeStamp(tick);
        EveryplayRunData::setCurrentRunData(run.get());
    }
    // Each call advances the shared simulation timer by fixed steps, so the tick the overlay reads
    // is the sum of all ticks() calls since SetUp.
    static void ticks(int n) {
        for (int i = 0; i < n; ++i) SimulationTimer::instance()->tick(SimulationTimer::timeStep());
    }

    std::optional<testsupport::ContentBundle> bundle_;
};

// At 1024 × 768 the centre is (512, 384). The words stand 20 above it. The counter has anchor x 1,
// so its right edge is at 512 + 30, and it stands 20 below the centre.
TEST_F(VideoRecordingOverlayTest, ShowsItsWordsAndCounterInTheMiddle) {
    RefPtr<VideoRecordingOverlay> overlay = VideoRecordingOverlay::node();
    EXPECT_EQ(VideoRecordingOverlay::instance(), overlay.get());
    auto* words = dynamic_cast<CCLabelBMFont*>(overlay->processingText());
    ASSERT_TRUE(words);
    ASSERT_TRUE(overlay->percentageText());
    EXPECT_EQ(words->string(), "Processing Video");
    EXPECT_EQ(words->fntFile(), "existence_22_b1.fnt");
    EXPECT_EQ(overlay->percentageText()->string(), "0 / 100");
    EXPECT_EQ(words->positionInPixels().x, 512);
    EXPECT_EQ(words->positionInPixels().y, 384 + 20);
    EXPECT_EQ(overlay->percentageText()->anchorPoint().x, 1);
    EXPECT_EQ(overlay->percentageText()->positionInPixels().x, 512 + 30);
    EXPECT_EQ(overlay->percentageText()->positionInPixels().y, 384 - 20);
    EXPECT_EQ(words->zOrder(), 1);

    // instance() follows the newest node. Once that one is released it reads null, even though the
    // first overlay is still held.
    RefPtr<VideoRecordingOverlay> later = VideoRecordingOverlay::node();
    EXPECT_EQ(VideoRecordingOverlay::instance(), later.get()) << "the overlay made last";
    later.reset();
    EXPECT_EQ(VideoRecordingOverlay::instance(), nullptr);
}

// The service is installed before the overlay is made, and every draw() or visit() adds one
// snapshot to it. The visits after hideOverlay still count, which brings the total to 3.
TEST_F(VideoRecordingOverlayTest, DrawStepUpdatesTheCounterAndCapturesTheFrameAlsoWhenHidden) {
    auto service = std::make_unique<LocalVideoService>();
    LocalVideoService* video = service.get();
    VideoService::setInstance(std::move(service));
    RefPtr<VideoRecordingOverlay> overlay = VideoRecordingOverlay::node();
    runEndsAt(900);
    ticks(450);
    overlay->draw();
    EXPECT_EQ(overlay->percentageText()->string(), "50 / 100");
    EXPECT_EQ(video->snapshots(), 1);

    // Hiding clears only the labels' visibility; the node stays visible so that visit() keeps
    // reaching draw().
    overlay->hideOverlay();
    EXPECT_TRUE(overlay->isVisible()) << "its draw step still runs";
    EXPECT_FALSE(overlay->processingText()->isVisible());
    EXPECT_FALSE(overlay->percentageText()->isVisible());
    // 450 + 449 = 899 ticks against 900, so 89 900 / 900 = 99.9, which is truncated to 99.
    ticks(449);
    overlay->visit();
    EXPECT_EQ(overlay->percentageText()->string(), "99 / 100");
    // 1099 ticks is past the run's end of 900, so the counter is held at 100.
    ticks(200);
    overlay->visit();
    EXPECT_EQ(overlay->percentageText()->string(), "100 / 100");
    EXPECT_EQ(video->snapshots(), 3) << "each drawn frame is captured, hidden or not";

    // Without run data the run counts as complete.
    EveryplayRunData::clearRunData();
    overlay->draw();
    EXPECT_EQ(overlay->percentageText()->string(), "100 / 100");
}

// Only direct children of the scene are counted. Each overlay found must also carry z-order
// 1000004.
class VideoRecordingOverlayScene : public LevelSceneFixture {
protected:
    static int overlaysIn(CCNode* scene) {
        int n = 0;
        for (const RefPtr<CCNode>& c : scene->children())
            if (dynamic_cast<VideoRecordingOverlay*>(c.get())) {
                EXPECT_EQ(c->zOrder(), 1000004);
                ++n;
            }
        return n;
    }
};

// Each case starts a fresh level. The layer sits two levels below the scene, so its grandparent is
// the node that is searched. Only the video-service replay settings add an overlay, and that
// overlay must be the scene's last child.
TEST_F(VideoRecordingOverlayScene, OnlyAReplayThroughTheVideoServiceHasTheOverlay) {
    struct Case {
        const char* name;
        RefPtr<ReplaySettings> settings;
        int overlays;
    } cases[] = {
        {"game", ReplaySettings::replaySettingsForGame(), 0},
        {"replay", ReplaySettings::replaySettingsForReplay(), 0},
        {"video replay", ReplaySettings::replaySettingsForEveryplay(), 1},
    };
    for (const Case& c : cases) {
        GameSimulationLayer* layer = start("level01", nullptr, c.settings.get());
        ASSERT_NE(layer, nullptr) << c.name;
        CCNode* scene = layer->parent()->parent();
        EXPECT_EQ(overlaysIn(scene), c.overlays) << c.name;
        if (c.overlays) {
            EXPECT_EQ(scene->children().back().get(), VideoRecordingOverlay::instance()) << "above everything";
        }
    }
}

}  // namespace

// A replay recorded as a video: the updater starts the recording on its first draw, the replay
// stops it at the step where the recorded run ended, marks the run recorded and offers the video
// (the sharing dialog for a top-runs post, else the player) with the game paused until the
// service's view closes; leaving the foreground cancels it early and offers nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/SimulationTimer.h"
#include "framework/CCDirector.h"
#include "replay/EveryplayIntegration.h"
#include "replay/EveryplayRunData.h"
#include "replay/TapOnlyReplayController.h"
#include "replay/TapOnlyReplayControllerUpdater.h"
#include "scene/ReplaySettings.h"
#include "services/VideoService.h"
#include "support/TouchFeed.h"

namespace {

// The local service reads a path that does not exist. The tests read back from it only the views
// asked for, the session developer data and whether a session is open.
class VideoReplay : public ::testing::Test {
protected:
    void SetUp() override {
        director = testsupport::startDirectorWithoutGL();
        auto s = std::make_unique<LocalVideoService>("/nonexistent/top_videos.json");
        service = s.get();
        VideoService::setInstance(std::move(s));
        EveryplayIntegration::resetState();
        SimulationTimer::initializeLevel();
        // The run lasted 20000 ms. setLastTimeStamp(30) makes step 30 the recorded run's last
        // step, which recordUntilTimeStamp reports and at which the recording stops.
        data = EveryplayRunData::runDataWith(ZentTimeScore::initWithMillis(20000), "level01", true, false, false);
        data->setLastTimeStamp(30);
        EveryplayRunData::setCurrentRunData(data.get());
    }
    void TearDown() override {
        EveryplayRunData::clearRunData();
        EveryplayIntegration::resetState();
        VideoService::setInstance(nullptr);
        CCDirector::purgeSharedDirector();
    }
    void start(ReplaySettings* settings) {
        replay = TapOnlyReplayController::initWithGestures({}, settings);
        // The updater receives only the settings' everyPlay flag.
        updater = TapOnlyReplayControllerUpdater::init(settings->everyPlayEnabled());
    }
    // Frames as the level scene runs them: world step, controller tick, then the draw.
    void frames(int n, const std::function<void(int)>& each = nullptr) {
        // Each callback receives the timer's time stamp after the draw, so step 1 belongs to the
        // first frame.
        for (int i = 0; i < n; ++i) {
            SimulationTimer::instance()->tick(0);
            replay->tick(0, false);
            updater->draw();
            if (each) each(SimulationTimer::instance()->timeStamp());
        }
    }

    CCDirector* director = nullptr;
    LocalVideoService* service = nullptr;
    RefPtr<EveryplayRunData> data;
    RefPtr<TapOnlyReplayController> replay;
    RefPtr<TapOnlyReplayControllerUpdater> updater;
};

}  // namespace

TEST_F(VideoReplay, RecordsUntilTheRunsLastStepThenOffersTheVideo) {
    struct Case {
        bool goldRunPost;
        const char* view;
    } cases[] = {{true, "sharing"}, {false, "player"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // The fixture's SetUp and TearDown run around the whole test, so each case calls them
        // again to start from a fresh run, service and director.
        SetUp();
        data->setGoldRunPost(c.goldRunPost);
        start(ReplaySettings::replaySettingsForEveryplay().get());
        EXPECT_EQ(replay->recordUntilTimeStamp(), 30);
        int stoppedAt = -1;
        frames(40, [&](int step) {
            // stoppedAt keeps the first step at which the replay reports the video as shown.
            if (stoppedAt < 0 && replay->everyPlayShown()) stoppedAt = step;
            if (step == 1) { EXPECT_EQ(EveryplayIntegration::recordingState(), 2) << "recording from the first draw"; }
        });
        EXPECT_EQ(stoppedAt, 30);
        EXPECT_EQ(EveryplayIntegration::recordingState(), 0);
        EXPECT_TRUE(data->runRecorded());
        EXPECT_EQ(service->viewsAsked(), std::vector<std::string>{c.view});
        // gold_time follows goldRunPost, and level_time is the run's 20000 ms.
        EXPECT_EQ(service->sessionDeveloperData().value("gold_time", -1), c.goldRunPost ? 1 : 0);
        EXPECT_EQ(service->sessionDeveloperData().value("level_time", -1), 20000);
        EXPECT_FALSE(director->isPaused()) << "the closed view gave the game back";
        TearDown();
    }
}

TEST_F(VideoReplay, LeavingTheForegroundEndsItEarlyWithoutAVideo) {
    start(ReplaySettings::replaySettingsForEveryplay().get());
    int stoppedAt = -1;
    frames(40, [&](int step) {
        // The switch comes at step 12, well before the run's last step of 30.
        if (step == 12) EveryplayIntegration::toBackground();
        if (stoppedAt < 0 && replay->everyPlayShown()) stoppedAt = step;
    });
    EXPECT_EQ(stoppedAt, 13) << "the next step notices the cancelled recording";
    EXPECT_TRUE(data->recordingCancelled());
    EXPECT_FALSE(data->runRecorded());
    EXPECT_TRUE(service->viewsAsked().empty());
    EXPECT_EQ(EveryplayIntegration::recordingState(), 0);
}

TEST_F(VideoReplay, APlainReplayRecordsNothing) {
    // The plain replay settings leave everyPlay off, so forty frames open no session, start no
    // recording and leave the run unrecorded.
    start(ReplaySettings::replaySettingsForReplay().get());
    frames(40);
    EXPECT_FALSE(replay->everyPlayShown());
    EXPECT_FALSE(service->sessionOpen());
    EXPECT_EQ(EveryplayIntegration::recordingState(), 0);
    EXPECT_FALSE(data->runRecorded());
}

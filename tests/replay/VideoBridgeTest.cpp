// The bridge to the gameplay-video service: its recording state machine over a service whose
// notices the test delivers, the metadata each run sends, when the player and sharing dialog may
// open, and the current run data's life.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "core/SimulationTimer.h"
#include "replay/EveryplayIntegration.h"
#include "replay/EveryplayRunData.h"
#include "services/VideoService.h"

using nlohmann::json;

namespace {

// A service that counts what it is asked and sends notices only when the test says so.
class ScriptedVideoService : public VideoService {
public:
    void configure(const VideoServiceSettings& s, const VideoCaptureSettings& c) override {
        settings = s;
        capture = c;
        ++configures;
    }
    void startRecording() override { ++starts; }
    void stopRecording() override { ++stops; }
    void snapshotRenderbuffer() override { ++snapshots; }
    void mergeSessionDeveloperData(const json& entries) override { merges.push_back(entries); }
    void playLastRecording() override { views.push_back("player"); }
    void showSharingModal() override { views.push_back("sharing"); }
    void playVideo(const json& v) override { views.push_back("video " + v.value("video_url", "")); }
    void showServiceView() override { views.push_back("service view"); }
    std::shared_ptr<VideoSearchTask> search(const std::string&, double, SearchCompletion) override { return nullptr; }
    void send(VideoNotice n) { notify(n); }

    VideoServiceSettings settings;
    VideoCaptureSettings capture;
    int configures = 0, starts = 0, stops = 0, snapshots = 0;
    std::vector<json> merges;
    std::vector<std::string> views;
};

class VideoBridge : public ::testing::Test {
protected:
    // Order matters here: defaults exist before anything reads them, and the scripted service is
    // installed before the bridge is set up with no delegate. Recording state and the current run
    // data are then reset, so each test starts idle with no run.
    void SetUp() override {
        Defaults::init();
        auto s = std::make_unique<ScriptedVideoService>();
        // The raw pointer stays usable after the unique_ptr is moved into setInstance. TearDown
        // later replaces the instance with null, and the tests use the pointer only between these
        // two points.
        service = s.get();
        VideoService::setInstance(std::move(s));
        EveryplayIntegration::initEveryplay(nullptr);
        EveryplayIntegration::resetState();
        EveryplayRunData::clearRunData();
    }
    void TearDown() override {
        EveryplayRunData::clearRunData();
        EveryplayIntegration::resetState();
        VideoService::setInstance(nullptr);
        // The trailer-mode override set by one test is erased here, so it can't turn off offering
        // in the tests that follow.
        Defaults::instance()->replacedValues().erase("TRAILER_MODE_ENABLED");
    }
    // Drives the bridge into a recording state through the ordinary calls and notices.
    void reach(int state) {
        // Each state is reached through the calls before it: 1 is starting, 2 is recording after
        // the service reports the start, 3 is stopping. For example, reach(3) starts, sends
        // RecordingStarted, then stops.
        if (state >= 1) EveryplayIntegration::startRecording();
        if (state >= 2) service->send(VideoNotice::RecordingStarted);
        if (state >= 3) EveryplayIntegration::stopRecording();
        ASSERT_EQ(EveryplayIntegration::recordingState(), state);
    }
    static RefPtr<EveryplayRunData> runData(bool passed, bool secret, bool gold = false) {
        // The fixed 12340 ms time and level01 name are what MetadataOfARun expects. Note that
        // runDataWith takes passed, gold, secret, while this helper takes passed, secret, gold.
        return EveryplayRunData::runDataWith(ZentTimeScore::initWithMillis(12340), "level01", passed, gold, secret);
    }
    int mergesWith(const char* key) const {
        int n = 0;
        // Counting by key tells the full metadata dictionary apart from the single-key merges such
        // as gold_time or pre_launch.
        for (const json& m : service->merges) n += m.contains(key);
        return n;
    }

    ScriptedVideoService* service = nullptr;
};

}  // namespace

TEST_F(VideoBridge, RecordingStateMachine) {
    enum Event { Start, Stop, Started, Stopped, Background };
    struct Case {
        const char* name;
        int from;
        std::vector<Event> events;
        int to;
        bool stopPending;
        // These counts cover only the service calls made by the case's events. The loop takes its
        // baseline after reach, because the service's counters grow across all cases.
        int captureStarts, captureStops;  // asked of the service by the events
    } cases[] = {
        {"idle start", 0, {Start}, 1, false, 1, 0},
        {"start while starting", 1, {Start}, 1, false, 0, 0},
        {"start while recording", 2, {Start}, 2, false, 0, 0},
        {"start while stopping", 3, {Start}, 3, false, 0, 0},
        {"stop while starting", 1, {Stop}, 1, true, 0, 0},
        {"started", 1, {Started}, 2, false, 0, 0},
        {"stop before the start is reported", 1, {Stop, Started}, 3, false, 0, 1},
        {"stop while recording", 2, {Stop}, 3, false, 0, 1},
        {"background while recording", 2, {Background}, 3, false, 0, 1},
        {"stop while stopping", 3, {Stop}, 3, true, 0, 0},
        {"stopped while starting", 1, {Stop, Stopped}, 0, false, 0, 0},
        {"stopped while recording", 2, {Stopped}, 0, false, 0, 0},
        {"stopped while stopping", 3, {Stop, Stopped}, 0, false, 0, 0},
        {"stop while idle", 0, {Stop}, 0, false, 0, 0},
        {"background while idle", 0, {Background}, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting before reach lets every case start from its own state, even though one service
        // and one bridge serve the whole table.
        EveryplayIntegration::resetState();
        reach(c.from);
        const int starts = service->starts, stops = service->stops;
        for (Event e : c.events) {
            switch (e) {
                case Start: EveryplayIntegration::startRecording(); break;
                case Stop: EveryplayIntegration::stopRecording(); break;
                case Started: service->send(VideoNotice::RecordingStarted); break;
                case Stopped: service->send(VideoNotice::RecordingStopped); break;
                case Background: EveryplayIntegration::toBackground(); break;
            }
        }
        EXPECT_EQ(EveryplayIntegration::recordingState(), c.to);
        // A stop asked for while starting is only noted. In "stop before the start is reported",
        // Stop sets the pending flag with no service stop; the later Started notice carries it
        // out. That gives state 3, clears the flag and makes exactly one capture stop.
        EXPECT_EQ(EveryplayIntegration::stopPending(), c.stopPending);
        // isRunning counts stopping as running; only state 0 is idle.
        EXPECT_EQ(EveryplayIntegration::isRunning(), c.to != 0);
        EXPECT_EQ(service->starts - starts, c.captureStarts);
        EXPECT_EQ(service->stops - stops, c.captureStops);
    }
}

TEST_F(VideoBridge, LeavingTheForegroundCancelsOnlyARunningRecording) {
    RefPtr<EveryplayRunData> data = runData(true, false);
    EveryplayRunData::setCurrentRunData(data.get());
    reach(1);
    // In state 1 nothing is being captured yet, so going to the background cancels nothing. It
    // still notes the stop, which the next Started notice carries out.
    EveryplayIntegration::toBackground();
    EXPECT_FALSE(data->recordingCancelled()) << "nothing was being recorded yet";
    service->send(VideoNotice::RecordingStarted);
    EXPECT_EQ(EveryplayIntegration::recordingState(), 3) << "the noted stop is carried out";
    // The stopped notice returns the bridge to idle, so the second start reaches the service
    // again.
    service->send(VideoNotice::RecordingStopped);

    EveryplayIntegration::startRecording();
    service->send(VideoNotice::RecordingStarted);
    EveryplayIntegration::toBackground();
    EXPECT_TRUE(data->recordingCancelled());
    service->send(VideoNotice::RecordingStopped);
    // The next recording starts uncancelled.
    EveryplayIntegration::startRecording();
    // Starting a new recording clears the cancelled mark that the previous background left on the
    // same run data.
    EXPECT_FALSE(data->recordingCancelled());
}

TEST_F(VideoBridge, MetadataOfARun) {
    struct Case {
        bool passed, secret, faceCam;
        bool hasTime;
    } cases[] = {
        {true, false, false, true}, {false, true, true, true}, {true, true, false, true}, {false, false, false, false}};
    for (const Case& c : cases) {
        RefPtr<EveryplayRunData> d = runData(c.passed, c.secret);
        d->setFaceCam(c.faceCam);
        const json m = EveryplayIntegration::runMetaData(*d);
        json expected = {{"level_name", "level01"},        {"face_cam", c.faceCam ? 1 : 0},
                         {"gold_time", 0},                 {"level_passed", c.passed ? 1 : 0},
                         {"secret_found", c.secret ? 1 : 0}, {"pre_launch", 0}};
        if (c.hasTime) expected["level_time"] = 12340;
        EXPECT_EQ(m, expected) << "passed " << c.passed << " secret " << c.secret;
        // Every value must be an integer or a string, whatever the case.
        for (const auto& [key, value] : m.items()) EXPECT_TRUE(value.is_string() || value.is_number_integer()) << key;
    }
}

TEST_F(VideoBridge, MetadataIsSentOncePerRecordingAndAgainBeforeTheVideoIsOffered) {
    reach(2);
    RefPtr<EveryplayRunData> data = runData(true, false, true);
    EveryplayRunData::setCurrentRunData(data.get());
    // The gold mark comes from the gold argument of the current run data.
    EXPECT_TRUE(EveryplayIntegration::currentVideoIsGold());
    EveryplayIntegration::setRunMetaData(data.get());
    // Once the metadata is sent for this recording, playLastRecording sends it once more, ahead of
    // the player.
    EXPECT_EQ(mergesWith("level_name"), 1) << "one dictionary per recording";

    service->merges.clear();
    EveryplayIntegration::playLastRecording();
    ASSERT_EQ(service->merges.size(), 2u);
    EXPECT_TRUE(service->merges[0].contains("level_name")) << "the run's metadata first";
    // Playing adds gold_time 0 after the metadata and before the player opens. The share dialog
    // below merges gold_time 1 before opening the sharing view.
    EXPECT_EQ(service->merges[1], (json{{"gold_time", 0}}));
    EveryplayIntegration::showShareDialog();
    EXPECT_EQ(service->merges.back(), (json{{"gold_time", 1}}));
    EXPECT_EQ(service->views, (std::vector<std::string>{"player", "sharing"}));

    // A new recording forgets the gold mark and sends the metadata again.
    service->send(VideoNotice::RecordingStopped);
    EveryplayIntegration::startRecording();
    service->send(VideoNotice::RecordingStarted);
    // A new recording clears the gold mark and the sent flag. Its start merges only pre_launch 0,
    // as the last merge shows.
    EXPECT_FALSE(EveryplayIntegration::currentVideoIsGold());
    EXPECT_FALSE(EveryplayIntegration::runMetaDataSent());
    EXPECT_TRUE(service->merges.back() == (json{{"pre_launch", 0}}));
}

TEST_F(VideoBridge, AfterAnUploadStartedTheVideoIsNotOfferedAgainUntilANewRun) {
    RefPtr<EveryplayRunData> data = runData(true, false);
    EveryplayRunData::setCurrentRunData(data.get());
    // The upload notice marks the current video as uploaded. From then on, neither play nor share
    // opens a view or records one.
    service->send(VideoNotice::UploadStarted);
    EXPECT_TRUE(EveryplayIntegration::currentVideoUploaded());
    EveryplayIntegration::playLastRecording();
    EveryplayIntegration::showShareDialog();
    EXPECT_TRUE(service->views.empty());

    EveryplayRunData::clearRunData();
    // Clearing the run data also clears the uploaded mark, so playing offers the player again even
    // with no current run.
    EXPECT_FALSE(EveryplayIntegration::currentVideoUploaded());
    EXPECT_EQ(EveryplayRunData::currentRunData(), nullptr);
    EveryplayIntegration::playLastRecording();
    EXPECT_EQ(service->views, (std::vector<std::string>{"player"}));
}

TEST_F(VideoBridge, InTrailerModeNothingIsOffered) {
    Defaults::instance()->replacedValues()["TRAILER_MODE_ENABLED"] = true;
    EveryplayIntegration::playLastRecording();
    EveryplayIntegration::showShareDialog();
    // In trailer mode both calls return before merging anything, so the service sees neither
    // metadata nor views.
    EXPECT_TRUE(service->views.empty());
    EXPECT_TRUE(service->merges.empty());
}

TEST_F(VideoBridge, FaceCameraSnapshotsPlaysAndTheServiceView) {
    RefPtr<EveryplayRunData> data = runData(true, false);
    EveryplayRunData::setCurrentRunData(data.get());
    service->merges.clear();
    // The face-camera notice sets the flag on the current run data and merges face_cam 1 on its
    // own.
    service->send(VideoNotice::FaceCamStarted);
    EXPECT_TRUE(data->faceCam());
    EXPECT_EQ(service->merges, (std::vector<json>{{{"face_cam", 1}}}));
    EveryplayIntegration::stopHUDRecording();
    // stopHUDRecording asks the service for exactly one renderbuffer snapshot.
    EXPECT_EQ(service->snapshots, 1);
    EveryplayIntegration::playVideo({{"video_url", "u1"}});
    EveryplayIntegration::showEveryPlay();
    // playVideo passes the dictionary through; the scripted service shows its video_url in the
    // view it logs.
    EXPECT_EQ(service->views, (std::vector<std::string>{"video u1", "service view"}));
}

TEST_F(VideoBridge, SetUpConfiguresTheServiceFromTheSettings) {
    struct Listener : EveryplayDelegate {
        void everyplayShown() override { log.push_back("shown"); }
        void everyplayHidden() override { log.push_back("hidden"); }
        void everyplayRecordingStarted() override { log.push_back("started"); }
        void everyplayReadyForRecording(int) override { log.push_back("ready"); }
        void everyplayRecordingStopped() override { log.push_back("stopped"); }
        void everyplayFaceCamSessionStarted() override { log.push_back("face"); }
        void everyplayUploadDidStart(const std::string&) override { log.push_back("upload"); }
        std::vector<std::string> log;
    } listener;
    // Initialising again configures the service once more and installs this listener as the
    // delegate.
    EveryplayIntegration::initEveryplay(&listener);
    EXPECT_EQ(service->configures, 1);
    EXPECT_EQ(service->capture.maxRecordingMinutes, 1);
    EXPECT_EQ(service->capture.motionFactor, 4);
    EXPECT_EQ(service->capture.targetFps, 60);
    // The client key, secret and redirect are checked only for their form, not for their values.
    EXPECT_TRUE(VideoServiceSettings::isClientKey(service->settings.clientId));
    EXPECT_TRUE(VideoServiceSettings::isClientKey(service->settings.clientSecret));
    EXPECT_EQ(service->settings.redirectUri().rfind("https://", 0), 0u);
    EXPECT_EQ(service->settings.redirectUri().substr(service->settings.redirectUri().size() - 5), "/auth");
    // Notices now reach the delegate, which forwards them.
    for (VideoNotice n : {VideoNotice::RecordingStarted, VideoNotice::RecordingStopped, VideoNotice::ViewShown,
                          VideoNotice::ViewHidden, VideoNotice::UploadStarted, VideoNotice::FaceCamStarted,
                          VideoNotice::ReadyForRecording})
        service->send(n);
    // Each notice reaches exactly one delegate callback, in the order it was sent.
    EXPECT_EQ(listener.log,
              (std::vector<std::string>{"started", "stopped", "shown", "hidden", "upload", "face", "ready"}));
    // Setting up again with no delegate keeps the listener, a local, from being called once this
    // test returns.
    EveryplayIntegration::initEveryplay(nullptr);
}

TEST_F(VideoBridge, RunDataStampsTheRunsLastTick) {
    SimulationTimer::initializeLevel();
    // Seven fixed steps move the timer's last game time stamp past zero before the run data is
    // made.
    for (int i = 0; i < 7; ++i) SimulationTimer::instance()->tick(SimulationTimer::timeStep());
    RefPtr<EveryplayRunData> d = EveryplayRunData::runDataWith(ZentTimeScore::initWithMillis(5000), "level02", true,
                                                               false, false);
    // The run data copies the timer's last time stamp when it is created.
    EXPECT_EQ(d->lastTimeStamp(), SimulationTimer::instance()->lastGameTimeStamp());
    EXPECT_GT(d->lastTimeStamp(), 0);
    // A new run data starts with every mark off: no gold post, not recorded, no face camera, not
    // cancelled.
    EXPECT_FALSE(d->goldRunPost() || d->runRecorded() || d->faceCam() || d->recordingCancelled());
    EXPECT_EQ(d->levelName(), "level02");
}

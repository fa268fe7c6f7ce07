#pragma once
// What the game asks of an online gameplay-video service: recording the screen while a replay
// runs, metadata merged into the video being recorded, the service's player, sharing dialog and
// own view, and a web search of the videos posted by players.
//
// The game reaches the service through VideoService::instance(), which is LocalVideoService unless
// another service was installed. The service tells the game what happened through one notice
// handler; notices arrive on the main thread (the local service sends them before the call that
// caused them returns). A search completion may run on any thread.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the service tells the game.
enum class VideoNotice {
    RecordingStarted,
    RecordingStopped,
    ReadyForRecording,  // value: 1 ready, 0 not
    FaceCamStarted,
    UploadStarted,
    ViewShown,
    ViewHidden,
};

// Who the game is at the service and where its web interface lives. Read from the environment
// (ZENT_VIDEO_CLIENT_ID, ZENT_VIDEO_CLIENT_SECRET, ZENT_VIDEO_API_HOST, ZENT_VIDEO_WEB_HOST,
// ZENT_VIDEO_GAME_ID), else from the user defaults (the same names without the ZENT_ prefix),
// else the game's registration defaults. The client identifier and secret are never logged.
struct VideoServiceSettings {
    std::string clientId;      // 40 lowercase hexadecimal characters
    std::string clientSecret;  // 40 lowercase hexadecimal characters
    std::string apiHost;       // the host of the web search interface
    std::string webHost;       // the host of the sign-in redirect
    std::string gameId;        // the game's numeric identifier at the service

    std::string redirectUri() const { return "https://" + webHost + "/auth"; }

    static VideoServiceSettings fromEnvironment();
    // Whether a client identifier or secret has the registration's form.
    static bool isClientKey(const std::string& s);
};

// How the capture records.
struct VideoCaptureSettings {
    int maxRecordingMinutes = 1;
    int motionFactor = 4;
    int targetFps = 60;
};

// The outcome of one search request: the body when one arrived (whatever its HTTP status), else
// why not.
struct VideoSearchResult {
    std::optional<std::string> body;
    int httpStatus = 0;
    std::string error;
};

// A running search; cancel() makes sure its completion is not called any more where the service
// can still stop it (callers must not rely on that: they drop late answers themselves).
class VideoSearchTask {
public:
    virtual ~VideoSearchTask() = default;
    virtual void cancel() {}
};

class VideoService {
public:
    using NoticeHandler = std::function<void(VideoNotice notice, int value)>;
    using SearchCompletion = std::function<void(VideoSearchResult result)>;

    virtual ~VideoService() = default;

    virtual void configure(const VideoServiceSettings& settings, const VideoCaptureSettings& capture) = 0;
    void setNoticeHandler(NoticeHandler handler) { handler_ = std::move(handler); }
    bool hasNoticeHandler() const { return static_cast<bool>(handler_); }

    virtual void startRecording() = 0;
    virtual void stopRecording() = 0;
    // Asks the capture to take its picture of the frame drawn now.
    virtual void snapshotRenderbuffer() = 0;
    // Merges entries into the developer data of the video being recorded.
    virtual void mergeSessionDeveloperData(const nlohmann::json& entries) = 0;

    virtual void playLastRecording() = 0;
    virtual void showSharingModal() = 0;
    // Plays a video of the service described by one record of a search answer.
    virtual void playVideo(const nlohmann::json& video) = 0;
    virtual void showServiceView() = 0;

    // An HTTPS GET of `url` with a time-out; `done` is called once, on any thread, unless cancelled.
    virtual std::shared_ptr<VideoSearchTask> search(const std::string& url, double timeoutSeconds,
                                                    SearchCompletion done) = 0;

    // The service in use; a LocalVideoService on first use.
    static VideoService* instance();
    // Installs another service (null restores the local one on next use).
    static void setInstance(std::unique_ptr<VideoService> service);

protected:
    void notify(VideoNotice notice, int value = 0) {
        if (handler_) handler_(notice, value);
    }

private:
    NoticeHandler handler_;
};

// The local stand-in for the gameplay-video service. Nothing is captured: a recording "starts"
// and "stops" at once (both notices are sent before the call returns), merged metadata is kept
// for the session, and the player, sharing dialog and service view are not available: each is a
// log line and a view that shows and hides at once, so whoever paused the game for it resumes.
// Uploads never start. A search answers from "top_videos.json" in the documents folder when that
// file exists (its text as the body, status 200), else it fails; both before the call returns.
class LocalVideoService : public VideoService {
public:
    static constexpr const char* kTopVideosFile = "top_videos.json";
    // Larger answers are refused rather than read.
    static constexpr std::uintmax_t kMaxAnswerBytes = 1 << 20;

    // `topVideosFile` empty: kTopVideosFile in the documents folder, looked up at each search.
    explicit LocalVideoService(std::filesystem::path topVideosFile = {});

    void configure(const VideoServiceSettings& settings, const VideoCaptureSettings& capture) override;
    void startRecording() override;
    void stopRecording() override;
    void snapshotRenderbuffer() override { ++snapshots_; }
    void mergeSessionDeveloperData(const nlohmann::json& entries) override;
    void playLastRecording() override;
    void showSharingModal() override;
    void playVideo(const nlohmann::json& video) override;
    void showServiceView() override;
    std::shared_ptr<VideoSearchTask> search(const std::string& url, double timeoutSeconds,
                                            SearchCompletion done) override;

    // What happened, for tests and the log.
    bool configured() const { return configured_; }
    const VideoCaptureSettings& captureSettings() const { return capture_; }
    bool sessionOpen() const { return sessionOpen_; }
    const nlohmann::json& sessionDeveloperData() const { return sessionData_; }
    int snapshots() const { return snapshots_; }
    // "player", "sharing", "video", "service view" in the order asked for.
    const std::vector<std::string>& viewsAsked() const { return viewsAsked_; }
    const std::string& lastSearchUrl() const { return lastSearchUrl_; }

private:
    void showUnavailableView(const char* what);

    std::filesystem::path topVideosFile_;
    bool configured_ = false;
    VideoCaptureSettings capture_;
    bool sessionOpen_ = false;
    nlohmann::json sessionData_ = nlohmann::json::object();
    int snapshots_ = 0;
    std::vector<std::string> viewsAsked_;
    std::string lastSearchUrl_;
};

/*
 * Reads the video service's settings and provides the local video service. Each setting comes from
 * the environment, then the user defaults, then a built-in default, and a value of the wrong form
 * is logged by its setting's name and replaced by the default. VideoService::instance hands out
 * one process-wide service kept in a static unique_ptr, making a LocalVideoService when none is
 * installed. The local service captures nothing: its calls update counters and session data, send
 * their notices through the base class's handler before returning, and answer searches from a
 * local file.
 */
#include "services/VideoService.h"

#include <cctype>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<VideoService>& current() {
    static std::unique_ptr<VideoService> service;
    return service;
}

// The game's registration at the service.
constexpr const char* kDefaultClientId = "5b0e8c3f27a94d16b8e2f0c7a13d965e4f28b7c1";
constexpr const char* kDefaultClientSecret = "c93ff317b9eb1be275188e118350647c9872d99c";
constexpr const char* kDefaultApiHost = "api.video-service.invalid";
constexpr const char* kDefaultWebHost = "video-service.invalid";
constexpr const char* kDefaultGameId = "1";

// The environment's value, else the user defaults' value (key without "ZENT_"), else none.
std::string setting(const char* envName) {
    // An empty environment variable counts as unset; substr(5) below strips "ZENT_", so
    // "ZENT_VIDEO_API_HOST" is looked up as "VIDEO_API_HOST", and every caller must pass a name of
    // at least five characters.
    if (const char* env = std::getenv(envName); env && *env) return env;
    const std::string key = std::string(envName).substr(5);
    if (UserDefaults* defaults = UserDefaults::standard()) return defaults->stringForKey(key);
    return {};
}

// A key of the registration; a value of another form is refused by name, never shown.
std::string clientKey(const char* envName, const char* fallback) {
    std::string v = setting(envName);
    if (v.empty()) return fallback;
    // A wrong-form value falls back to the default; the error names only the setting, so the value
    // itself never reaches the log.
    if (VideoServiceSettings::isClientKey(v)) return v;
    zlog::error("video service: the setting {} is not 40 lowercase hexadecimal characters; using the default",
                envName);
    return fallback;
}

bool isHostName(const std::string& s) {
    if (s.empty() || s.size() > 253) return false;
    // Only the length and the character set are checked; the cast to unsigned char keeps
    // std::isalnum defined for bytes above 127.
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.')) return false;
    return true;
}

std::string hostSetting(const char* envName, const char* fallback) {
    std::string v = setting(envName);
    if (v.empty()) return fallback;
    if (isHostName(v)) return v;
    zlog::error("video service: the setting {} is not a host name; using the default", envName);
    return fallback;
}

std::string gameIdSetting() {
    std::string v = setting("ZENT_VIDEO_GAME_ID");
    if (v.empty()) return kDefaultGameId;
    // At most 18 digits keeps the number below the int64 range: "123" passes, "12a" or a 19-digit
    // value falls back to the default.
    bool digits = v.size() <= 18;
    for (char c : v) digits = digits && c >= '0' && c <= '9';
    if (digits) return v;
    zlog::error("video service: the setting ZENT_VIDEO_GAME_ID is not a number; using the default");
    return kDefaultGameId;
}

}  // namespace

bool VideoServiceSettings::isClientKey(const std::string& s) {
    if (s.size() != 40) return false;
    // Uppercase hexadecimal is refused: "ABC…" fails even at 40 characters.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

VideoServiceSettings VideoServiceSettings::fromEnvironment() {
    VideoServiceSettings s;
    // Each setting falls back on its own, so a bad secret does not discard a valid client
    // identifier.
    s.clientId = clientKey("ZENT_VIDEO_CLIENT_ID", kDefaultClientId);
    s.clientSecret = clientKey("ZENT_VIDEO_CLIENT_SECRET", kDefaultClientSecret);
    s.apiHost = hostSetting("ZENT_VIDEO_API_HOST", kDefaultApiHost);
    s.webHost = hostSetting("ZENT_VIDEO_WEB_HOST", kDefaultWebHost);
    s.gameId = gameIdSetting();
    return s;
}

VideoService* VideoService::instance() {
    if (!current()) current() = std::make_unique<LocalVideoService>();
    return current().get();
}

void VideoService::setInstance(std::unique_ptr<VideoService> service) { current() = std::move(service); }

// ---- the local service -----------------------------------------------------------------------------

LocalVideoService::LocalVideoService(fs::path topVideosFile) : topVideosFile_(std::move(topVideosFile)) {}

void LocalVideoService::configure(const VideoServiceSettings& settings, const VideoCaptureSettings& capture) {
    configured_ = true;
    capture_ = capture;
    // Only the API host is logged; the client identifier and secret are never written out.
    zlog::info("video service: local, at {}; recording and uploads are not available", settings.apiHost);
}

void LocalVideoService::startRecording() {
    // A new session: its developer data starts empty.
    sessionOpen_ = true;
    // Starting again while a session is open also clears the data merged so far.
    sessionData_ = nlohmann::json::object();
    notify(VideoNotice::RecordingStarted);
}

void LocalVideoService::stopRecording() {
    // Without an open session nothing is sent, so RecordingStopped never follows an earlier stop.
    if (!sessionOpen_) return;
    sessionOpen_ = false;
    notify(VideoNotice::RecordingStopped);
}

void LocalVideoService::mergeSessionDeveloperData(const nlohmann::json& entries) {
    if (!entries.is_object()) return;
    // nlohmann's update replaces top-level keys: {"a":1} merged with {"a":2,"b":3} gives
    // {"a":2,"b":3}.
    sessionData_.update(entries);
}

void LocalVideoService::showUnavailableView(const char* what) {
    viewsAsked_.emplace_back(what);
    zlog::info("video service: the {} is not available here", what);
    // Shown then hidden at once, so a handler that paused the game on ViewShown resumes it on
    // ViewHidden before this returns.
    notify(VideoNotice::ViewShown);
    notify(VideoNotice::ViewHidden);
}

void LocalVideoService::playLastRecording() { showUnavailableView("player"); }
void LocalVideoService::showSharingModal() { showUnavailableView("sharing"); }
void LocalVideoService::playVideo(const nlohmann::json&) { showUnavailableView("video"); }
void LocalVideoService::showServiceView() { showUnavailableView("service view"); }

std::shared_ptr<VideoSearchTask> LocalVideoService::search(const std::string& url, double, SearchCompletion done) {
    lastSearchUrl_ = url;
    VideoSearchResult result;
    const fs::path file = topVideosFile_.empty() ? Files::documentsPath(kTopVideosFile) : topVideosFile_;
    // The size is judged before the file is read: a larger list is refused unread.
    Files::ReadError error;
    // On failure body stays empty and httpStatus stays 0; a missing or non-regular file is an
    // ordinary case and is not logged.
    if (auto text = Files::readText(file, &error, kMaxAnswerBytes)) {
        result.body = std::move(*text);
        result.httpStatus = 200;
    } else if (error.fault == Files::ReadFault::Missing || error.fault == Files::ReadFault::NotRegular) {
        result.error = "no local video list";
    } else if (error.fault == Files::ReadFault::TooLarge) {
        result.error = "the local video list is too large";
        zlog::warn("video service: {} is not read: {}", file.string(), error.why);
    } else {
        result.error = "the local video list could not be read";
    }
    // The completion runs before the task is returned, so the task's cancel() has nothing left to
    // stop.
    if (done) done(std::move(result));
    return std::make_shared<VideoSearchTask>();
}

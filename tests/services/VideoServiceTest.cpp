// The local gameplay-video service: its recording notices come at once, metadata is kept per
// session, views it cannot show open and close at once, searches answer from the documents folder's
// list or fail; and the service's settings: credentials and hosts from the environment when they
// have the right form, else the defaults, with the credentials never written to the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "services/VideoService.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh empty temporary folder as the documents folder, reset standard user
// defaults, and a service whose notices are collected in order.
class LocalVideo : public ::testing::Test {
protected:
    void SetUp() override {
        // The static counter and the process id keep folders apart: the second test run by process
        // 4100 uses zent_video_4100_1, so no test sees another's files.
        static int n = 0;
        dir = fs::temp_directory_path() / ("zent_video_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        // Clears anything left behind by an earlier run that had the same process id and counter
        // before the folder is made again.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The old documents folder is saved so TearDown can point Files back at it before the
        // temporary folder is deleted.
        previousDocuments = Files::documentsDir();
        Files::setDocumentsDir(dir);
        UserDefaults::resetStandard();
        // Only the kind of notice is recorded; the int that comes with it is ignored, so tests
        // compare sequences of kinds.
        service.setNoticeHandler([this](VideoNotice n, int) { notices.push_back(n); });
    }
    void TearDown() override {
        Files::setDocumentsDir(previousDocuments);
        UserDefaults::resetStandard();
        fs::remove_all(dir);
    }
    // Uses a fixed URL and a count of 20. If the callback ran later or never, out would stay
    // default-constructed and the count check below would fail.
    VideoSearchResult searchNow() {
        VideoSearchResult out;
        int calls = 0;
        service.search("https://h/search?type=video", 20, [&](VideoSearchResult r) {
            out = std::move(r);
            ++calls;
        });
        EXPECT_EQ(calls, 1) << "the local service answers once, before the call returns";
        return out;
    }

    fs::path dir, previousDocuments;
    LocalVideoService service;
    std::vector<VideoNotice> notices;
};

// Sets environment variables for one test and puts the old values back.
class EnvVars {
public:
    // The old value, or nullopt if the variable was unset, is saved before the change. A null
    // value unsets the variable.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // Restores in reverse order, so a name set twice ends with its first saved value. For A=x then
    // A=y, the saved pairs are (A, original) and (A, x); x is put back first, then the original.
    ~EnvVars() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

// A stop with no recording open emits nothing, and a second stop after the first emits nothing
// either.
TEST_F(LocalVideo, RecordingNoticesComeAtOnceAndAStopWithoutStartIsSilent) {
    service.stopRecording();
    EXPECT_TRUE(notices.empty());
    service.startRecording();
    EXPECT_TRUE(service.sessionOpen());
    service.stopRecording();
    service.stopRecording();
    // Exactly two notices: one from the start and one from the first stop only.
    EXPECT_EQ(notices, (std::vector<VideoNotice>{VideoNotice::RecordingStarted, VideoNotice::RecordingStopped}));
    EXPECT_FALSE(service.sessionOpen());
}

// Merges overwrite matching keys, keep the other keys, ignore non-objects, and are cleared when a
// new recording starts.
TEST_F(LocalVideo, MetadataIsMergedPerSession) {
    service.startRecording();
    service.mergeSessionDeveloperData({{"level_name", "level01"}, {"gold_time", 0}});
    // gold_time changes from 0 to 1 while level_name stays level01.
    service.mergeSessionDeveloperData({{"gold_time", 1}});
    service.mergeSessionDeveloperData(nlohmann::json::array({1, 2}));  // not a dictionary: ignored
    EXPECT_EQ(service.sessionDeveloperData(), (nlohmann::json{{"level_name", "level01"}, {"gold_time", 1}}));
    service.stopRecording();
    service.startRecording();
    EXPECT_TRUE(service.sessionDeveloperData().empty()) << "a new recording starts without the old metadata";
}

// Each of the four view calls adds one Shown and one Hidden notice at once, which gives 8 in all,
// checked in pairs below.
TEST_F(LocalVideo, ViewsItCannotShowOpenAndCloseAtOnce) {
    service.playLastRecording();
    service.showSharingModal();
    service.playVideo({{"video_url", "u"}});
    service.showServiceView();
    EXPECT_EQ(service.viewsAsked(), (std::vector<std::string>{"player", "sharing", "video", "service view"}));
    ASSERT_EQ(notices.size(), 8u);
    for (size_t i = 0; i < notices.size(); i += 2) {
        EXPECT_EQ(notices[i], VideoNotice::ViewShown);
        EXPECT_EQ(notices[i + 1], VideoNotice::ViewHidden) << "whoever paused the game for the view gets it back";
    }
    for (VideoNotice n : notices) EXPECT_NE(n, VideoNotice::UploadStarted) << "nothing is ever uploaded";
}

// With no list file, the result has no body and a non-empty error.
TEST_F(LocalVideo, SearchAnswersFromTheDocumentsFolderOrFails) {
    VideoSearchResult none = searchNow();
    EXPECT_FALSE(none.body);
    EXPECT_FALSE(none.error.empty());

    // The file's bytes come back unchanged as the body, with status 200 and no error.
    std::ofstream(dir / LocalVideoService::kTopVideosFile, std::ios::binary) << "[1, 2]";
    VideoSearchResult found = searchNow();
    ASSERT_TRUE(found.body);
    EXPECT_EQ(*found.body, "[1, 2]");
    EXPECT_EQ(found.httpStatus, 200);
    EXPECT_TRUE(found.error.empty());
    EXPECT_EQ(service.lastSearchUrl(), "https://h/search?type=video");

    // A list larger than any answer is refused unread, by its size: a sparse file one byte over.
    std::ofstream(dir / LocalVideoService::kTopVideosFile, std::ios::binary | std::ios::trunc).put('[');
    // The sparse file is kMaxAnswerBytes + 1 bytes long; the expected log gives that size as
    // 1048577, so the limit is 1048576 bytes.
    fs::resize_file(dir / LocalVideoService::kTopVideosFile, LocalVideoService::kMaxAnswerBytes + 1);
    // Stderr is captured so the refusal message can be checked word for word.
    testing::internal::CaptureStderr();
    VideoSearchResult tooBig = searchNow();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(tooBig.body);
    EXPECT_EQ(tooBig.error, "the local video list is too large");
    EXPECT_NE(log.find("top_videos.json is not read: it has 1048577 bytes, more than the 1 MB a file may have"),
              std::string::npos)
        << log;

    // A folder of that name is not a list.
    fs::remove(dir / LocalVideoService::kTopVideosFile);
    // A directory with the list's name gives no body, just like a missing file.
    fs::create_directories(dir / LocalVideoService::kTopVideosFile);
    EXPECT_FALSE(searchNow().body);
}

TEST_F(LocalVideo, SettingsComeFromTheEnvironmentWhenWellFormedAndKeysAreNeverLogged) {
    // Both keys are 40 lowercase hex characters. The refused cases below include the same id in
    // uppercase.
    const std::string id = "0123456789abcdef0123456789abcdef01234567";
    const std::string secret = "fedcba9876543210fedcba9876543210fedcba98";
    {
        EnvVars env;
        env.set("ZENT_VIDEO_CLIENT_ID", id.c_str());
        env.set("ZENT_VIDEO_CLIENT_SECRET", secret.c_str());
        env.set("ZENT_VIDEO_API_HOST", "api.example.test");
        env.set("ZENT_VIDEO_WEB_HOST", "example.test");
        env.set("ZENT_VIDEO_GAME_ID", "4242");
        testing::internal::CaptureStderr();
        const VideoServiceSettings s = VideoServiceSettings::fromEnvironment();
        service.configure(s, VideoCaptureSettings{});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.clientId, id);
        EXPECT_EQ(s.clientSecret, secret);
        EXPECT_EQ(s.apiHost, "api.example.test");
        EXPECT_EQ(s.redirectUri(), "https://example.test/auth");
        EXPECT_EQ(s.gameId, "4242");
        // Neither key appears in stderr, either while the settings are read or while the service
        // is configured with them.
        EXPECT_EQ(log.find(id), std::string::npos);
        EXPECT_EQ(log.find(secret), std::string::npos);
    }

    // Read after the variables are restored. The defaults must themselves pass isClientKey.
    const VideoServiceSettings defaults = VideoServiceSettings::fromEnvironment();
    EXPECT_TRUE(VideoServiceSettings::isClientKey(defaults.clientId));
    EXPECT_TRUE(VideoServiceSettings::isClientKey(defaults.clientSecret));

    // Values of the wrong form are refused by name and the defaults used; the value is not shown.
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {{"ZENT_VIDEO_CLIENT_ID", "0123456789ABCDEF0123456789ABCDEF01234567"},
                 {"ZENT_VIDEO_CLIENT_SECRET", "tooshort"},
                 {"ZENT_VIDEO_API_HOST", "evil.test/path?x=1"},
                 {"ZENT_VIDEO_WEB_HOST", "a b"},
                 {"ZENT_VIDEO_GAME_ID", "12&x=3"}};
    // Each case sets only one malformed variable. Every field must still equal the defaults, so a
    // refused value is never partly applied.
    for (const Case& c : cases) {
        // Created inside the loop, so each case's variable is restored before the next case runs.
        EnvVars env;
        env.set(c.name, c.value);
        testing::internal::CaptureStderr();
        const VideoServiceSettings s = VideoServiceSettings::fromEnvironment();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.clientId, defaults.clientId) << c.name;
        EXPECT_EQ(s.clientSecret, defaults.clientSecret) << c.name;
        EXPECT_EQ(s.apiHost, defaults.apiHost) << c.name;
        EXPECT_EQ(s.webHost, defaults.webHost) << c.name;
        EXPECT_EQ(s.gameId, defaults.gameId) << c.name;
        EXPECT_NE(log.find(c.name), std::string::npos) << "the refused setting is named";
        EXPECT_EQ(log.find(c.value), std::string::npos) << "its value is not shown: " << c.name;
    }
}

TEST(VideoServiceInstance, IsTheLocalServiceUnlessReplaced) {
    // Passing nullptr brings back the default instance, which must be a LocalVideoService.
    VideoService::setInstance(nullptr);
    EXPECT_NE(dynamic_cast<LocalVideoService*>(VideoService::instance()), nullptr);
    // The path is never read here; only the identity of the installed instance is checked.
    auto other = std::make_unique<LocalVideoService>("/nonexistent/list.json");
    VideoService* raw = other.get();
    VideoService::setInstance(std::move(other));
    EXPECT_EQ(VideoService::instance(), raw);
    // Resets to the default so later tests do not see this replacement.
    VideoService::setInstance(nullptr);
}

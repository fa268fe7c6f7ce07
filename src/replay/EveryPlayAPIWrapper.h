#pragma once
// The fastest videos of a level on the gameplay-video service, for the rankings menu of the
// level-end screen. One wrapper per level-end screen asks once; a new wrapper, cancelRequests and
// the level's teardown drop the answers of the one before.
//
// The answer is outside data: it is parsed here and only an array of whole video records reaches
// the delegate ("user"/"username" text, "metadata"/"level_time" whole milliseconds, "video_url"
// text; other records are skipped, at most kLimit kept, fastest first). Anything else is a failure.
//
// The service may complete on another thread. The completion holds the request's lock while it
// looks at the answer and never touches game state; the outcome is handed to the main thread (at
// once when the service answers before its call returns, else at the next frame of the director's scheduler): a
// success is queued to the end of the next world tick, a failure goes to onLoadFailed.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Ref.h"

class VideoSearchTask;

// Told the answer of a top-videos query.
class EveryPlayAPIDelegate {
public:
    virtual ~EveryPlayAPIDelegate() = default;
    virtual void onTopVideosLoaded(const nlohmann::json& videos) = 0;
    virtual void onLoadFailed() = 0;
};

class EveryPlayAPIWrapper : public Ref {
public:
    static constexpr int kLimit = 4;
    static constexpr double kTimeoutSeconds = 20;
    // Deeper answers are refused before they are parsed.
    static constexpr int kMaxDepth = 32;

    // A wrapper for the level; it becomes the live one, the previous live one is cancelled.
    static RefPtr<EveryPlayAPIWrapper> initForLevel(const std::string& levelName);
    // Cancels and lets go of the live wrapper.
    static void teardownLevel();
    static EveryPlayAPIWrapper* liveWrapper();

    ~EveryPlayAPIWrapper() override;

    void fetchTopVideos();
    void cancelRequests();

    // The search address of a level's fastest videos posted for the top list.
    static std::string topVideosSearchURL(std::string_view host, std::string_view gameId, std::string_view levelName);
    // Every byte of `s` but letters, digits and "-._~" written "%XX" (a blank "%20").
    static std::string percentEncode(std::string_view s);
    // The videos of `levelName` in an answer body, or none when it is not an array of records (see above).
    static std::optional<nlohmann::json> videosFromAnswer(std::string_view body, std::string_view levelName);

    // One video record as the delegate expects it, with the url "MOCK URL".
    static nlohmann::json createResultRowWithName(const std::string& name, int time);
    // Five records with awkward names (long, right-to-left, digits, blanks), for trying the menu.
    static nlohmann::json createMockVideoResults();

    const std::string& levelName() const { return levelName_; }
    void setLevelName(const std::string& v) { levelName_ = v; }
    EveryPlayAPIDelegate* delegate() const { return delegate_; }
    // The delegate is kept (when it is a reference-counted object) until the wrapper goes.
    void setDelegate(EveryPlayAPIDelegate* d);
    VideoSearchTask* task() const { return task_.get(); }
    bool topVideosFetched() const { return topVideosFetched_; }
    bool cancelled() const { return cancelled_; }

    struct Request;  // one request's lock, cancel flag and outcome, shared with its completion

private:
    void deliver();
    void deliverVideos(Ref* answer);
    void stopPolling();

    std::string levelName_;
    EveryPlayAPIDelegate* delegate_ = nullptr;
    RefPtr<Ref> delegateKept_;
    bool topVideosFetched_ = false;
    bool cancelled_ = false;
    std::shared_ptr<VideoSearchTask> task_;
    std::shared_ptr<Request> request_;
    bool polling_ = false;
};

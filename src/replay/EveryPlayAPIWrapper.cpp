/*
 * Fetches the fastest videos of a level from a video search service and hands them to a delegate
 * on the main thread. `initForLevel` sets up the one live wrapper, cancelling the previous one.
 * `fetchTopVideos` builds a search URL and starts a search whose completion, on any thread, parses
 * the body into a `Request` shared under a mutex. The main thread then finds the answer either at
 * once or by polling each frame. `deliver` queues the videos to run after the world's tick, and
 * `deliverVideos` calls the delegate only when that request is still current and not cancelled.
 * Cancelling marks the request, so late completions and queued answers are dropped.
 */
#include "replay/EveryPlayAPIWrapper.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/GameRunner.h"
#include "core/SelectorCommand.h"
#include "framework/CCDirector.h"
#include "framework/CCScheduler.h"
#include "platform/Log.h"
#include "services/VideoService.h"

using nlohmann::json;

namespace {

// Bodies over 1 MiB (1048576 bytes) are refused before parsing.
constexpr std::size_t kMaxAnswerBytes = 1 << 20;
constexpr const char* kPollKey = "topVideosAnswer";

// Function-local static: one slot for the live wrapper, created on first use.
RefPtr<EveryPlayAPIWrapper>& live() {
    static RefPtr<EveryPlayAPIWrapper> wrapper;
    return wrapper;
}


// Whether brackets nest deeper than `limit` anywhere outside strings.
bool nestsDeeperThan(std::string_view text, int limit) {
    // Scans before parsing so deep nesting is refused without the parser descending into it;
    // string and escape tracking keeps brackets inside quotes from counting. Example: "[[1]]" with
    // limit 1 reaches depth 2 and returns true.
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Null for a non-object or a missing key, so `recordTime` can chain lookups without checking types
// at each step.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The run time of a whole record in milliseconds, or -1 when the record is not whole.
int64_t recordTime(const json& record, std::string_view levelName) {
    const json* user = member(record, "user");
    const json* name = user ? member(*user, "username") : nullptr;
    const json* meta = member(record, "metadata");
    const json* time = meta ? member(*meta, "level_time") : nullptr;
    const json* url = member(record, "video_url");
    // A record needs a string username, a string video URL and a level time; anything else is
    // skipped.
    if (!name || !name->is_string() || !url || !url->is_string() || !time) return -1;
    // Fractional times such as 1503.5 are refused.
    if (!time->is_number_integer()) return -1;  // unsigned counts as integer too
    int64_t ms = 0;
    if (time->is_number_unsigned()) {
        const uint64_t u = time->get<uint64_t>();
        // Unsigned values above INT32_MAX are refused before conversion, so the cast cannot wrap.
        if (u > uint64_t(INT32_MAX)) return -1;
        ms = int64_t(u);
    } else {
        ms = time->get<int64_t>();
    }
    // Times must lie in 0 to 2147483647 ms.
    if (ms < 0 || ms > INT32_MAX) return -1;
    // A video of another level does not belong in this level's list.
    if (const json* level = member(*meta, "level_name"); level && (!level->is_string() || *level != levelName))
        return -1;
    return ms;
}

}  // namespace

// Shared by the wrapper, the search completion and any queued answer, so it outlives whichever
// lets go last; every field is read and written under `lock`.
struct EveryPlayAPIWrapper::Request {
    std::mutex lock;
    bool cancelled = false;
    bool answered = false;                 // the completion has left its outcome
    std::optional<json> videos;            // the outcome: videos, or none for a failure
    std::string levelName;
};

namespace {
// The parsed videos carried to the end of a world tick, with the request they answer.
class TopVideosAnswer : public Ref {
public:
    // Moved in from the request, already filtered, sorted and capped.
    json videos;
    std::shared_ptr<EveryPlayAPIWrapper::Request> request;
};
}  // namespace

// ---- the address and the answer ------------------------------------------------------------------------

std::string EveryPlayAPIWrapper::percentEncode(std::string_view s) {
    // Every byte outside letters, digits and - . _ ~ becomes %XX in uppercase hex; a space gives
    // %20, and a multi-byte UTF-8 character gives one %XX per byte.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            // The high four bits come first, then the low four.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string EveryPlayAPIWrapper::topVideosSearchURL(std::string_view host, std::string_view gameId,
                                                    std::string_view levelName) {
    // Game id and level name are encoded, so "Level 1&2" becomes Level%201%262 and cannot split
    // the query.
    std::string url = "https://";
    url += host;
    url += "/search?type=video&game_id=";
    url += percentEncode(gameId);
    url += "&limit=" + std::to_string(kLimit);
    url += "&filter=metadata.pre_launch:0&filter=metadata.gold_time:1&filter=metadata.face_cam:0";
    url += "&filter=metadata.level_name:" + percentEncode(levelName);
    // Ascending time asks for the fastest runs first; the answer is still sorted locally below.
    url += "&sort=metadata.level_time:asc";
    return url;
}

std::optional<json> EveryPlayAPIWrapper::videosFromAnswer(std::string_view body, std::string_view levelName) {
    // Empty, oversized or too-deep bodies give no value, which callers treat as a failed load.
    if (body.empty() || body.size() > kMaxAnswerBytes || nestsDeeperThan(body, kMaxDepth)) return std::nullopt;
    // Parsing without exceptions; invalid JSON comes back discarded instead of throwing.
    json parsed = json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
    // The pointers refer into `parsed`, which lives until the copies below are made.
    std::vector<std::pair<int64_t, const json*>> whole;
    for (const json& record : parsed) {
        const int64_t ms = recordTime(record, levelName);
        if (ms >= 0) whole.emplace_back(ms, &record);
    }
    // A stable sort keeps the service's order among equal times.
    std::stable_sort(whole.begin(), whole.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    json videos = json::array();
    // At most kLimit records are kept, after sorting, so the fastest survive.
    for (std::size_t i = 0; i < whole.size() && i < std::size_t(kLimit); ++i) videos.push_back(*whole[i].second);
    // An empty or fully skipped array is still a success and yields an empty list.
    if (whole.size() < parsed.size())
        zlog::warn("top videos: {} of {} records are not whole videos of this level; skipped",
                   parsed.size() - whole.size(), parsed.size());
    return videos;
}

// Mock rows have the shape `recordTime` accepts; with no level name they pass for any level.
json EveryPlayAPIWrapper::createResultRowWithName(const std::string& name, int time) {
    return {{"user", {{"username", name}}}, {"metadata", {{"level_time", time}}}, {"video_url", "MOCK URL"}};
}

// Five rows, already in ascending time.
json EveryPlayAPIWrapper::createMockVideoResults() {
    return json::array({createResultRowWithName("Abcdefghijklmnopqrstuvwxyzabcdefghi", 1503),
                        createResultRowWithName("\u0645\u062D\u0645\u062F \u0639\u0644\u064A", 2503),
                        createResultRowWithName("player9!", 3503), createResultRowWithName("Two Words", 45030),
                        createResultRowWithName("?! .. ,; !", 500001)});
}

// ---- the live wrapper -----------------------------------------------------------------------------------

RefPtr<EveryPlayAPIWrapper> EveryPlayAPIWrapper::initForLevel(const std::string& levelName) {
    // The previous wrapper is cancelled so its completion, polling and queued answer are dropped.
    if (live()) live()->cancelRequests();
    RefPtr<EveryPlayAPIWrapper> w = makeRef<EveryPlayAPIWrapper>();
    w->levelName_ = levelName;
    live() = w;
    return w;
}

void EveryPlayAPIWrapper::teardownLevel() {
    // Taken out of the slot before cancelling; the local keeps the wrapper alive through
    // `cancelRequests`.
    RefPtr<EveryPlayAPIWrapper> w = std::move(live());
    live() = nullptr;
    if (w) w->cancelRequests();
}

EveryPlayAPIWrapper* EveryPlayAPIWrapper::liveWrapper() { return live().get(); }

EveryPlayAPIWrapper::~EveryPlayAPIWrapper() {
    // Marks the request so a completion still in flight leaves nothing behind; polling is stopped
    // so the scheduled lambda, which holds a raw `this`, no longer runs.
    if (request_) {
        std::lock_guard<std::mutex> hold(request_->lock);
        request_->cancelled = true;
    }
    stopPolling();
}

void EveryPlayAPIWrapper::setDelegate(EveryPlayAPIDelegate* d) {
    delegate_ = d;
    // A delegate that is a `Ref` is also retained; any other delegate gives a null here and is
    // held only by the raw pointer.
    delegateKept_ = RefPtr<Ref>(dynamic_cast<Ref*>(d));
}

void EveryPlayAPIWrapper::cancelRequests() {
    if (request_) {
        std::lock_guard<std::mutex> hold(request_->lock);
        request_->cancelled = true;
    }
    // The cancelled flag set above covers a completion that runs anyway after the task is
    // cancelled.
    if (task_) task_->cancel();
    task_.reset();
    request_.reset();
    stopPolling();
    // Clearing this lets a later `fetchTopVideos` start a fresh search.
    topVideosFetched_ = false;
    cancelled_ = true;
}

void EveryPlayAPIWrapper::fetchTopVideos() {
    // One search per wrapper until it is cancelled.
    if (topVideosFetched_) return;
    topVideosFetched_ = true;
    cancelled_ = false;
    const VideoServiceSettings settings = VideoServiceSettings::fromEnvironment();
    const std::string url = topVideosSearchURL(settings.apiHost, settings.gameId, levelName_);
    auto request = std::make_shared<Request>();
    request->levelName = levelName_;
    request_ = request;
    // The completion sees only the request: it may outlive this wrapper and run on any thread.
    auto completion = [request](VideoSearchResult result) {
        std::lock_guard<std::mutex> hold(request->lock);
        // The first result wins; results after cancelling are ignored.
        if (request->cancelled || request->answered) return;
        // Success needs a body and no error; otherwise `videos` stays empty and the answer counts
        // as a failure.
        if (result.body && result.error.empty()) request->videos = videosFromAnswer(*result.body, request->levelName);
        request->answered = true;
    };
    // The search may call the completion before returning; that case is handled just below without
    // polling.
    task_ = VideoService::instance()->search(url, kTimeoutSeconds, completion);
    if (request_ != request) return;  // cancelled meanwhile
    bool answered = false;
    {
        std::lock_guard<std::mutex> hold(request->lock);
        answered = request->answered;
    }
    if (answered) {
        deliver();
        return;
    }
    // Answered later on another thread: looked for once a frame on the main thread.
    polling_ = true;
    // Interval 0 runs the check every frame; it is removed in `stopPolling`, which both
    // `cancelRequests` and the destructor call.
    CCDirector::sharedDirector()->scheduler()->scheduleSelector(kPollKey, this, 0, false, [this](ccTime) {
        bool ready = false;
        if (request_) {
            std::lock_guard<std::mutex> hold(request_->lock);
            ready = request_->answered && !request_->cancelled;
        }
        if (!ready) return;
        // Keeps the wrapper alive through `stopPolling` and `deliver`, even if one of them drops
        // the last other reference.
        RefPtr<EveryPlayAPIWrapper> keep(this);
        // Stopped before delivering, so the answer is delivered once.
        stopPolling();
        deliver();
    });
}

void EveryPlayAPIWrapper::stopPolling() {
    if (!polling_) return;
    polling_ = false;
    if (CCDirector* director = CCDirector::sharedDirector())
        if (CCScheduler* scheduler = director->scheduler()) scheduler->unscheduleSelector(kPollKey, this);
}

void EveryPlayAPIWrapper::deliver() {
    // A local copy keeps the request alive even if `request_` is reset during delivery.
    std::shared_ptr<Request> request = request_;
    if (!request) return;
    std::optional<json> videos;
    {
        std::lock_guard<std::mutex> hold(request->lock);
        if (request->cancelled || !request->answered) return;
        // The videos are moved out under the lock; `answered` stays true, so the completion cannot
        // write again.
        videos = std::move(request->videos);
    }
    task_.reset();
    if (!videos) {
        zlog::info("top videos of {}: not loaded", levelName_);
        if (delegate_) delegate_->onLoadFailed();
        return;
    }
    // With no world the answer is dropped and the delegate hears nothing.
    GameRunner* world = GameRunner::unsafeInstance();
    if (!world) return;  // no world to hand the answer to: dropped
    RefPtr<TopVideosAnswer> answer = makeRef<TopVideosAnswer>();
    answer->videos = std::move(*videos);
    answer->request = request;
    // The delegate runs after the world's tick; the answer carries its request so `deliverVideos`
    // can check it against the current one.
    world->runAfterTick(SelectorCommandWithData::selectorCommandWithDelegate<EveryPlayAPIWrapper, Ref>(
        this, &EveryPlayAPIWrapper::deliverVideos, answer.get()));
}

void EveryPlayAPIWrapper::deliverVideos(Ref* answer) {
    auto* a = dynamic_cast<TopVideosAnswer*>(answer);
    // Cancelled while queued (whether or not a new request has started since): dropped.
    if (!a || !delegate_ || a->request != request_) return;
    {
        // Cancelling under the same lock after queueing still stops the answer here.
        std::lock_guard<std::mutex> hold(a->request->lock);
        if (a->request->cancelled) return;
    }
    // The delegate receives the sorted, capped array, which may be empty.
    delegate_->onTopVideosLoaded(a->videos);
}

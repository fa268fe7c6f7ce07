// The top-videos query: the search address, what of an answer reaches the rankings menu, and the
// road of an answer from the service (possibly on another thread) to the menu at the end of a world
// tick, with cancelled and replaced queries dropping theirs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/GameRunner.h"
#include "framework/CCDirector.h"
#include "framework/CCScheduler.h"
#include "replay/EveryPlayAPIWrapper.h"
#include "services/VideoService.h"
#include "support/TouchFeed.h"
#include "support/WorldFixture.h"

using nlohmann::json;

namespace {

// Builds one answer record as text, adding a level_name to its metadata only when a level is
// given. A record without a level_name still passes the level check in videosFromAnswer: in the
// five-record test only "a" names level01, yet b, c and d are kept, while a record naming level02
// is dropped.
std::string record(const std::string& name, int ms, const std::string& level = "") {
    json r = EveryPlayAPIWrapper::createResultRowWithName(name, ms);
    if (!level.empty()) r["metadata"]["level_name"] = level;
    return r.dump();
}

// A service whose searches wait until the test answers them.
class PendingSearchService : public VideoService {
public:
    // The task only notes that cancel() reached it, so a test can see that cancelRequests passed
    // through to the service's task.
    struct Task : VideoSearchTask {
        void cancel() override { cancelled = true; }
        bool cancelled = false;
    };
    // Only search is observed here; the recording and view calls do nothing, so wrapper code that
    // makes them runs without effect.
    void configure(const VideoServiceSettings&, const VideoCaptureSettings&) override {}
    void startRecording() override {}
    void stopRecording() override {}
    void snapshotRenderbuffer() override {}
    void mergeSessionDeveloperData(const json&) override {}
    void playLastRecording() override {}
    void showSharingModal() override {}
    void playVideo(const json&) override {}
    void showServiceView() override {}
    // Nothing answers here. The completion is stored at the same index as the URL, the timeout and
    // the task, so index i in answer, fail and tasks means the i-th search made since those
    // vectors were last cleared.
    std::shared_ptr<VideoSearchTask> search(const std::string& url, double timeout, SearchCompletion done) override {
        urls.push_back(url);
        timeouts.push_back(timeout);
        completions.push_back(std::move(done));
        auto t = std::make_shared<Task>();
        tasks.push_back(t);
        return t;
    }
    // Runs the stored completion at once, on whichever thread calls answer, so a test calling it
    // from a std::thread delivers from another thread. at() throws for an index that no search has
    // filled.
    void answer(size_t i, const std::string& body, int status = 200) {
        VideoSearchResult r;
        r.body = body;
        r.httpStatus = status;
        completions.at(i)(r);
    }
    // A result with an error text and no body, which the wrapper reports to the menu as a failure.
    void fail(size_t i) {
        VideoSearchResult r;
        r.error = "timed out";
        completions.at(i)(r);
    }
    std::vector<std::string> urls;
    std::vector<double> timeouts;
    std::vector<SearchCompletion> completions;
    std::vector<std::shared_ptr<Task>> tasks;
};

// Counts delegate calls: each onTopVideosLoaded adds its list to loaded and each onLoadFailed adds
// one to failures, so a test can tell one delivery from two, and a silent drop from a failure.
class RecordingMenu : public Ref, public EveryPlayAPIDelegate {
public:
    void onTopVideosLoaded(const json& videos) override { loaded.push_back(videos); }
    void onLoadFailed() override { ++failures; }
    std::vector<json> loaded;
    int failures = 0;
};

class VideoQuery : public testsupport::WorldFixture {
protected:
    // The order matters. The world comes first, so frame() has a world to tick; then the director,
    // whose scheduler frame() updates; then the pending service, installed as the instance the
    // wrapper searches through, with a raw pointer taken before ownership moves.
    void SetUp() override {
        WorldFixture::SetUp();
        director = testsupport::startDirectorWithoutGL();
        auto s = std::make_unique<PendingSearchService>();
        service = s.get();
        VideoService::setInstance(std::move(s));
        menu = makeRef<RecordingMenu>();
    }
    // Ends the level before dropping the menu and the service, and purges the director before the
    // world fixture goes.
    void TearDown() override {
        EveryPlayAPIWrapper::teardownLevel();
        menu.reset();
        VideoService::setInstance(nullptr);
        CCDirector::purgeSharedDirector();
        WorldFixture::TearDown();
    }
    // Each new wrapper becomes the live one, as the replacement test reads back from liveWrapper,
    // so making a second wrapper is how these tests replace a query. Its callbacks go to the
    // recording menu.
    RefPtr<EveryPlayAPIWrapper> wrapperFor(const std::string& level) {
        RefPtr<EveryPlayAPIWrapper> w = EveryPlayAPIWrapper::initForLevel(level);
        w->setDelegate(menu.get());
        return w;
    }
    // One drawn frame's scheduler update, then one world tick.
    void frame() {
        // The scheduler update picks a handed-over answer up and queues it, and the world tick
        // then delivers it, so one frame in this order moves an answer into the menu.
        director->scheduler()->update(1.0 / 60);
        world->tick(GameRunner::timeStep(), false);
    }

    CCDirector* director = nullptr;
    PendingSearchService* service = nullptr;
    RefPtr<RecordingMenu> menu;
};

}  // namespace

TEST(TopVideosAddress, QueryItemsInOrderWithTheLevelNameEncoded) {
    EXPECT_EQ(EveryPlayAPIWrapper::topVideosSearchURL("api.example.test", "77", "level01"),
              "https://api.example.test/search?type=video&game_id=77&limit=4&filter=metadata.pre_launch:0"
              "&filter=metadata.gold_time:1&filter=metadata.face_cam:0&filter=metadata.level_name:level01"
              "&sort=metadata.level_time:asc");
    // Each level name must come out percent-encoded between "level_name:" and "&sort=". Space, &,
    // =, #, %, +, / and ? are escaped, a non-ASCII letter becomes its UTF-8 bytes (ä as %C3%A4),
    // and an empty name leaves the filter value empty but keeps the item.
    struct Case {
        const char* level;
        const char* encoded;
    } cases[] = {
        {"dark world 2", "dark%20world%202"},
        {"a&limit=100", "a%26limit%3D100"},
        {"x#frag", "x%23frag"},
        {"50%", "50%25"},
        {"a+b/c?d", "a%2Bb%2Fc%3Fd"},
        {"tähti", "t%C3%A4hti"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string url = EveryPlayAPIWrapper::topVideosSearchURL("h", "1", c.level);
        EXPECT_NE(url.find(std::string("&filter=metadata.level_name:") + c.encoded + "&sort="), std::string::npos)
            << c.level << " -> " << url;
        // However the level is named, the query keeps its items: one limit, one sort, no fragment.
        EXPECT_EQ(url.find('#'), std::string::npos) << c.level;
        // Exactly one "limit=" makes find and rfind agree. For "a&limit=100" the would-be second
        // item is escaped to "limit%3D100", so only the address's own limit=4 remains.
        EXPECT_EQ(url.find("limit="), url.rfind("limit=")) << c.level;
        EXPECT_EQ(url.find(' '), std::string::npos) << c.level;
    }
}

TEST(TopVideosAnswer, WholeRecordsOfTheLevelFastestFirstAtMostFour) {
    // In answer order the times are 500, 100, 400, 200 and 300. Sorted ascending they give a, b,
    // c, d, e, and the cut at four drops e, the slowest.
    const std::string five = "[" + record("e", 500) + "," + record("a", 100, "level01") + "," + record("d", 400) +
                             "," + record("b", 200) + "," + record("c", 300) + "]";
    std::optional<json> v = EveryPlayAPIWrapper::videosFromAnswer(five, "level01");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), 4u);
    const char* names[] = {"a", "b", "c", "d"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ((*v)[i]["user"]["username"], names[i]);
    EXPECT_EQ((*v)[0]["video_url"], "MOCK URL") << "a record is kept whole, for the player";
    // An empty list is a valid answer: it comes back as an empty array, not as the empty optional
    // that means failure.
    EXPECT_EQ(EveryPlayAPIWrapper::videosFromAnswer("[]", "level01"), json::array());
}

TEST(TopVideosAnswer, MalformedAnswersFailAndBrokenRecordsAreSkipped) {
    // Two outcomes are kept apart. A body that is not a readable JSON array fails as a whole:
    // empty, HTML, truncated, an object or a string, nested too deep, bad UTF-8, or a number
    // beyond 64 bits. An array item of the wrong shape is skipped and the rest are kept: not an
    // object, a name or time of the wrong type, a fractional, negative or huge time, no video_url,
    // or another level's name.
    struct Case {
        const char* name;
        std::string body;
        int kept;  // -1: the answer fails
    } cases[] = {
        {"empty", "", -1},
        {"not json", "<html>502</html>", -1},
        {"truncated", "[" + record("a", 1).substr(0, 20), -1},
        {"dictionary", R"({"videos": [])" "}", -1},
        {"text", R"("videos")", -1},
        {"too deep", std::string(40, '[') + std::string(40, ']'), -1},
        {"deep inside a record", "[" + std::string(35, '[') + std::string(35, ']') + "]", -1},
        {"numbers and nulls", "[1, null, true, \"x\", []]", 0},
        {"name not text", R"([{"user":{"username":5},"metadata":{"level_time":5},"video_url":"u"}])", 0},
        {"user not a dictionary", R"([{"user":"x","metadata":{"level_time":5},"video_url":"u"}])", 0},
        {"time as text", R"([{"user":{"username":"a"},"metadata":{"level_time":"5"},"video_url":"u"}])", 0},
        {"time fractional", R"([{"user":{"username":"a"},"metadata":{"level_time":5.5},"video_url":"u"}])", 0},
        {"time negative", R"([{"user":{"username":"a"},"metadata":{"level_time":-1},"video_url":"u"}])", 0},
        {"time huge", R"([{"user":{"username":"a"},"metadata":{"level_time":99999999999999},"video_url":"u"}])", 0},
        {"time beyond 64 bits", R"([{"user":{"username":"a"},"metadata":{"level_time":1e400},"video_url":"u"}])", -1},
        {"no url", R"([{"user":{"username":"a"},"metadata":{"level_time":5}}])", 0},
        {"another level", "[" + record("a", 5, "level02") + "]", 0},
        {"level name not text", R"([{"user":{"username":"a"},"metadata":{"level_time":5,"level_name":1},"video_url":"u"}])", 0},
        {"bad utf-8 in a name", "[{\"user\":{\"username\":\"\xff\"},\"metadata\":{\"level_time\":5},\"video_url\":\"u\"}]", -1},
        {"one good among bad", "[3, " + record("ok", 7) + ", {}]", 1},
        {"brackets inside names", "[" + record(std::string(50, '['), 7) + "]", 1},
    };
    // Each body is read for level01. Fifty '[' inside a username are string text, not nesting, so
    // that record is kept.
    for (const Case& c : cases) {
        std::optional<json> v = EveryPlayAPIWrapper::videosFromAnswer(c.body, "level01");
        if (c.kept < 0) {
            EXPECT_FALSE(v) << c.name;
        } else {
            ASSERT_TRUE(v) << c.name;
            EXPECT_EQ(int(v->size()), c.kept) << c.name;
        }
    }
}

TEST(TopVideosAnswer, AHugeArrayIsReadWithinItsLimits) {
    std::string body = "[";
    // Times run from 100000 down to 90001, so the fastest four are the last four records written,
    // 90001 to 90004, which the checks expect first to fourth.
    for (int i = 0; i < 10000; ++i) body += (i ? "," : "") + record("p" + std::to_string(i), 100000 - i);
    body += "]";
    // Keeps this answer under the 1 MiB that the refused one exceeds, so a failure here could come
    // only from the records.
    ASSERT_LT(body.size(), size_t(1 << 20));
    std::optional<json> v = EveryPlayAPIWrapper::videosFromAnswer(body, "level01");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), 4u);
    EXPECT_EQ((*v)[0]["metadata"]["level_time"], 90001);
    EXPECT_EQ((*v)[3]["metadata"]["level_time"], 90004);
    // An answer larger than any real one is refused unread.
    std::string big = "[" + std::string((1 << 20) + 10, ' ') + "]";
    // This body is valid JSON, an empty array padded with spaces, yet at 1 MiB plus 12 bytes it is
    // refused, so the bound is on size alone.
    EXPECT_FALSE(EveryPlayAPIWrapper::videosFromAnswer(big, "level01"));
}

TEST(TopVideosAnswer, MockResultsAreWholeRecords) {
    const json mock = EveryPlayAPIWrapper::createMockVideoResults();
    ASSERT_EQ(mock.size(), 5u);
    EXPECT_EQ(mock[0]["user"]["username"].get<std::string>().size(), 35u);
    const int times[] = {1503, 2503, 3503, 45030, 500001};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(mock[i]["metadata"]["level_time"], times[i]);
    // The five mock records, read back as an answer, give four, the most any answer yields.
    std::optional<json> v = EveryPlayAPIWrapper::videosFromAnswer(mock.dump(), "level01");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), 4u);
}

TEST_F(VideoQuery, OneRequestAndItsAnswerAtTheEndOfAWorldTick) {
    RefPtr<EveryPlayAPIWrapper> w = wrapperFor("dark world 1");
    w->fetchTopVideos();
    // A second call, made while the first is still unanswered, sends no new request.
    w->fetchTopVideos();
    ASSERT_EQ(service->urls.size(), 1u) << "asked once";
    // The wrapper's timeout reaches the service as 20.
    EXPECT_EQ(service->timeouts[0], 20);
    EXPECT_NE(service->urls[0].find("level_name:dark%20world%201&"), std::string::npos);
    // topVideosFetched is already true once the request is made, before any answer arrives.
    EXPECT_TRUE(w->topVideosFetched());

    // An HTTP error with a readable list is still a list: the menu judges the content.
    service->answer(0, "[" + record("a", 100) + "]", 500);
    EXPECT_TRUE(menu->loaded.empty()) << "nothing reaches the menu outside the main loop";
    // The status of 500 did not stop the list: one frame delivers it, and no failure is counted.
    frame();
    ASSERT_EQ(menu->loaded.size(), 1u);
    EXPECT_EQ(menu->loaded[0][0]["user"]["username"], "a");
    EXPECT_EQ(menu->failures, 0);
    frame();
    EXPECT_EQ(menu->loaded.size(), 1u) << "delivered once";
}

TEST_F(VideoQuery, FailuresReachTheMenu) {
    struct Case {
        const char* name;
        std::function<void(PendingSearchService*)> answer;
    } cases[] = {
        {"transfer error", [](PendingSearchService* s) { s->fail(0); }},
        {"empty body", [](PendingSearchService* s) { s->answer(0, ""); }},
        {"not a list", [](PendingSearchService* s) { s->answer(0, "{\"error\":\"x\"}"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing urls and completions makes index 0 this case's request; tasks are left to grow.
        // Each case's new wrapper replaces the previous case's wrapper as the live one.
        service->urls.clear();
        service->completions.clear();
        // Reset so that each case expects exactly one failure.
        menu->failures = 0;
        RefPtr<EveryPlayAPIWrapper> w = wrapperFor("level01");
        w->fetchTopVideos();
        c.answer(service);
        frame();
        EXPECT_EQ(menu->failures, 1);
        EXPECT_TRUE(menu->loaded.empty());
    }
}

TEST_F(VideoQuery, CancelledAndReplacedQueriesDropTheirAnswers) {
    RefPtr<EveryPlayAPIWrapper> first = wrapperFor("level01");
    first->fetchTopVideos();
    // The cancel reaches the service's task and also marks the wrapper itself.
    first->cancelRequests();
    EXPECT_TRUE(service->tasks[0]->cancelled);
    EXPECT_TRUE(first->cancelled());
    // The cancelled wrapper may ask again; this becomes request 1.
    first->fetchTopVideos();
    ASSERT_EQ(service->urls.size(), 2u) << "after a cancel it may ask again";
    // Request 0 is answered after its cancel, so its list never reaches the menu, even across a
    // frame.
    service->answer(0, "[" + record("late", 1) + "]");
    frame();
    EXPECT_TRUE(menu->loaded.empty()) << "the cancelled request's answer is dropped";

    // A new level-end screen's wrapper replaces the live one: the old request's answer is dropped.
    RefPtr<EveryPlayAPIWrapper> second = wrapperFor("level01");
    EXPECT_EQ(EveryPlayAPIWrapper::liveWrapper(), second.get());
    // Request 1 belongs to the replaced first wrapper. Answered now, its list is dropped.
    service->answer(1, "[" + record("old", 1) + "]");
    // The second wrapper's own request is index 2, and only its "new" list reaches the menu.
    second->fetchTopVideos();
    service->answer(2, "[" + record("new", 1) + "]");
    frame();
    ASSERT_EQ(menu->loaded.size(), 1u);
    EXPECT_EQ(menu->loaded[0][0]["user"]["username"], "new");

    // Cancelled while the success waits for the end of the tick: dropped as well, also when the
    // wrapper has asked again meanwhile.
    second->cancelRequests();
    // This is request 3, the one whose answer gets queued below.
    second->fetchTopVideos();
    service->answer(3, "[" + record("queued", 1) + "]");
    director->scheduler()->update(1.0 / 60);  // handed over and queued to the end of the tick
    // Cancelled after the answer is queued but before the tick. Asking again as request 4 does not
    // revive the queued answer.
    second->cancelRequests();
    second->fetchTopVideos();
    world->tick(GameRunner::timeStep(), false);
    EXPECT_EQ(menu->loaded.size(), 1u) << "the queued answer of the cancelled request";
    // Request 4's answer is handed over and queued. teardownLevel then clears the live wrapper
    // before the frame, so even the newest answer is dropped.
    service->answer(4, "[" + record("queued again", 1) + "]");
    director->scheduler()->update(1.0 / 60);
    EveryPlayAPIWrapper::teardownLevel();
    EXPECT_EQ(EveryPlayAPIWrapper::liveWrapper(), nullptr);
    frame();
    EXPECT_EQ(menu->loaded.size(), 1u);
    // Drops are silent: none of them counts as a failure.
    EXPECT_EQ(menu->failures, 0);
}

TEST_F(VideoQuery, AnAnswerFromAnotherThreadIsHandedToTheMainLoop) {
    RefPtr<EveryPlayAPIWrapper> w = wrapperFor("level01");
    w->fetchTopVideos();
    // The thread is joined before the checks, so the answer has been handed over; it still waits
    // for the frame to reach the menu.
    std::thread loader([this] { service->answer(0, "[" + record("t", 9) + "]"); });
    loader.join();
    EXPECT_TRUE(menu->loaded.empty());
    frame();  // the scheduler picks the answer up and queues it; the world tick delivers it
    ASSERT_EQ(menu->loaded.size(), 1u);
    EXPECT_EQ(menu->loaded[0][0]["user"]["username"], "t");

    // A wrapper that goes away before its answer arrives is never called back.
    RefPtr<EveryPlayAPIWrapper> gone = wrapperFor("level02");
    // This is request 1, answered below from another thread.
    gone->fetchTopVideos();
    EveryPlayAPIWrapper::teardownLevel();
    // Both references go after teardownLevel, so neither wrapper need exist when the late answer
    // arrives.
    gone.reset();
    w.reset();
    std::thread late([this] { service->answer(1, "[" + record("x", 1) + "]"); });
    late.join();
    frame();
    EXPECT_EQ(menu->loaded.size(), 1u);
}

TEST_F(VideoQuery, ASuccessWithoutAWorldIsDropped) {
    RefPtr<EveryPlayAPIWrapper> w = wrapperFor("level01");
    w->fetchTopVideos();
    GameRunner::cleanup();  // the level is gone
    ASSERT_EQ(GameRunner::unsafeInstance(), nullptr);
    service->answer(0, "[" + record("a", 1) + "]");
    // Only the scheduler update runs. With no world there is no tick, and the success is neither
    // delivered nor counted as a failure.
    director->scheduler()->update(1.0 / 60);
    EXPECT_TRUE(menu->loaded.empty());
    EXPECT_EQ(menu->failures, 0);
}

TEST_F(VideoQuery, TheLocalServiceAnswersFromItsFile) {
    // The process id keeps the file name apart from other test processes that run at the same
    // time.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zent_top_videos_" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << "[" << record("local", 4200) << "]";
    // Replaces the pending service; the service pointer is not used after this.
    VideoService::setInstance(std::make_unique<LocalVideoService>(file));
    RefPtr<EveryPlayAPIWrapper> w = wrapperFor("level01");
    w->fetchTopVideos();
    // The local answer reaches the menu within a single frame.
    frame();
    ASSERT_EQ(menu->loaded.size(), 1u);
    EXPECT_EQ(menu->loaded[0][0]["metadata"]["level_time"], 4200);

    std::filesystem::remove(file);
    // With the file removed, the failure reaches the menu during fetchTopVideos itself, with no
    // frame run, so failures goes from 0 to 1.
    RefPtr<EveryPlayAPIWrapper> missing = wrapperFor("level01");
    missing->fetchTopVideos();
    EXPECT_EQ(menu->failures, 1) << "no list: a clean failure";
}

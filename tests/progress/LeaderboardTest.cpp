// Leaderboards through the game's client over the local service: sign-in, the top ten and the
// player's own score of the current level's board, score reports and the load rationing per level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "framework/CCTouch.h"
#include "framework/audio/AudioEngine.h"
#include "level/LevelOrder2.h"
#include "level/LevelTestSupport.h"
#include "level/SpriteData.h"
#include "platform/Files.h"
#include "services/LocalGameCenter.h"
#include "services/LocalLeaderboards.h"
#include "progress/GameCenterWrapper.h"
#include "ui/LeaderboardOverlay.h"

namespace fs = std::filesystem;

namespace {

class CountingVisualizer : public Ref, public ScoreVisualizer {
public:
    void onScoresLoaded() override { ++told; }
    int told = 0;
};

class CountingCallback : public AuthenticationCallback {
public:
    void onAuthenticationCompleted() override { ++told; }
    int told = 0;
};

// A service that counts the calls it gets and can be signed out.
class CountingService : public LocalGameCenter {
public:
    using LocalGameCenter::LocalGameCenter;
    void loadTopScores(const std::string& lb, int count,
                       std::function<void(std::optional<LeaderboardScores>)> done) override {
        ++loads;
        LocalGameCenter::loadTopScores(lb, count, std::move(done));
    }
    void reportScore(const std::string& lb, int64_t score, std::function<void(bool)> done) override {
        ++reports;
        LocalGameCenter::reportScore(lb, score, std::move(done));
    }
    bool playerAuthenticated() const override { return signedIn && LocalGameCenter::playerAuthenticated(); }
    int loads = 0, reports = 0;
    bool signedIn = true;
};

RefPtr<SpriteData> nodeRecord(const std::string& level, const std::string& board, const std::string& dwLevel,
                              const std::string& dwBoard, const std::string& screenName = "") {
    std::string custom = "<key>levelFile</key><string>" + level + "</string>";
    if (!screenName.empty()) custom += "<key>levelScreenName</key><string>" + screenName + "</string>";
    if (!board.empty()) custom += "<key>leaderboardID</key><string>" + board + "</string>";
    if (!dwLevel.empty()) custom += "<key>dwLevelFile</key><string>" + dwLevel + "</string>";
    if (!dwBoard.empty()) custom += "<key>DWLeaderboardID</key><string>" + dwBoard + "</string>";
    return SpriteData::initWithData(parsePlist(plistDoc("<dict><key>id</key><string>node_" + level +
                                                        "</string><key>custom_data</key><dict>" + custom +
                                                        "</dict></dict>")),
                                    nullptr);
}

class LeaderboardTest : public testing::Test {
protected:
    void SetUp() override {
        static int n = 0;
        dir = fs::temp_directory_path() / ("zent_gc_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto s = std::make_unique<CountingService>(dir / "leaderboards.json", "Me");
        service = s.get();
        GameCenterService::setInstance(std::move(s));
        records = {nodeRecord("level_a", "lb_a", "dw_a", "lb_dw_a", "Metal_Ground"),
                   nodeRecord("level_b", "lb_b", "", ""),
                   nodeRecord("level_c", "NONE", "", "")};
        order = LevelOrder2::initWithLevelData({records[0].get(), records[1].get(), records[2].get()}, {}, {}, {});
        gc = GameCenterWrapper::initInstanceAuthenticating(&callback, nullptr);
    }
    void TearDown() override {
        order = nullptr;
        GameCenterService::setInstance(nullptr);
        fs::remove_all(dir);
    }
    // Other players' scores already on a board.
    void seed(const std::string& board, int players) {
        for (int i = 0; i < players; ++i) service->store().report(board, "P" + std::to_string(i), 1000 + 100 * i);
    }

    fs::path dir;
    CountingService* service = nullptr;
    CountingCallback callback;
    std::vector<RefPtr<SpriteData>> records;
    RefPtr<LevelOrder2> order;
    GameCenterWrapper* gc = nullptr;
};

TEST_F(LeaderboardTest, SignInCompletesAtOnceAndAlwaysSucceedsLocally) {
    EXPECT_EQ(callback.told, 1);
    EXPECT_EQ(GameCenterWrapper::instance(), gc);
    EXPECT_TRUE(gc->gcEnabled());
    EXPECT_TRUE(gc->playerAuthenticated());
    EXPECT_EQ(gc->localPlayerName(), "Me");
    gc->showLoginDialogIfNecessary();  // the local service hands over no dialog: nothing happens
    EXPECT_TRUE(gc->playerAuthenticated());
}

TEST_F(LeaderboardTest, LevelSetUpLoadsTheTopTenAndThePlayersOwnScore) {
    seed("lb_a", 14);
    service->store().report("lb_a", "Me", 1650);  // between P6 (1600) and P7 (1700)
    gc->initializeLevel("level_a");
    EXPECT_EQ(service->loads, 1);
    EXPECT_EQ(gc->currentLB(), "lb_a");
    LeaderBoardData* data = gc->currentLBData();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->loadedScores().size(), 10u);
    EXPECT_EQ(data->loadedScores()[0], (LBScore{1000, "P0"}));
    EXPECT_EQ(data->loadedScores()[7], (LBScore{1650, "Me"}));
    EXPECT_EQ(data->loadedScores()[9], (LBScore{1800, "P8"}));
    EXPECT_EQ(data->nTotalScores(), 15);
    EXPECT_EQ(data->localPlayerScore(), (LBScore{1650, "Me"}));
    EXPECT_EQ(data->localPlayerRank(), 8);
    EXPECT_EQ(data->worldRecord().hundredsOfSec(), 1000);
    EXPECT_EQ(data->ownRecord().formatTime(), "16.50");
    // The set-up's load leaves one load for the level-end menu.
    EXPECT_FALSE(gc->scoresLoaded());

    // A dark-world level has its own board.
    gc->initializeLevel("dw_a");
    EXPECT_EQ(gc->currentLB(), "lb_dw_a");
    EXPECT_EQ(gc->currentLBData()->worldRecord(), ZentTimeScore::timeNotFound());
}

TEST_F(LeaderboardTest, TheRankingsLoadOncePerLevelUntilABetterTimeIsReported) {
    seed("lb_a", 3);
    RefPtr<CountingVisualizer> menu = makeRef<CountingVisualizer>();
    gc->initializeLevel("level_a");
    ASSERT_EQ(service->loads, 1);

    gc->loadNScores(10, "lb_a", menu.get());  // the rankings open
    EXPECT_EQ(service->loads, 2);
    EXPECT_EQ(menu->told, 1);
    EXPECT_EQ(gc->scoreVisualizer(), menu.get());
    gc->loadNScores(10, "lb_a", menu.get());  // again without a new time: neither loaded nor told
    EXPECT_EQ(service->loads, 2);
    EXPECT_EQ(menu->told, 1);

    // A time no better than the old best does not reopen loading; a better one does.
    gc->reportScoreToLB("lb_a", 5000, false);
    EXPECT_EQ(service->reports, 1);
    gc->loadNScores(10, "lb_a", menu.get());
    EXPECT_EQ(service->loads, 2);
    gc->reportScoreToLB("lb_a", 900, true);
    gc->loadNScores(10, "lb_a", menu.get());
    EXPECT_EQ(service->loads, 3);
    EXPECT_EQ(menu->told, 2);
    EXPECT_EQ(gc->currentLBData()->worldRecord().hundredsOfSec(), 900);
    EXPECT_EQ(gc->currentLBData()->localPlayerRank(), 1);

    // Restarting the same level keeps the board and loads nothing; the teardown lets go of the menu.
    gc->teardownLevel();
    EXPECT_EQ(gc->scoreVisualizer(), nullptr);
    EXPECT_EQ(menu->retainCount(), 1u);
    RefPtr<LeaderBoardData> kept(gc->currentLBData());
    gc->initializeLevel("level_a");
    EXPECT_EQ(service->loads, 3);
    EXPECT_EQ(gc->currentLBData(), kept.get());

    // Another level drops it and loads that level's board; a level without a board loads nothing.
    gc->initializeLevel("level_b");
    EXPECT_EQ(service->loads, 4);
    EXPECT_NE(gc->currentLBData(), kept.get());
    EXPECT_TRUE(gc->currentLBData()->loadedScores().empty());
    EXPECT_FALSE(gc->currentLBData()->worldRecord().isValid());
    gc->initializeLevel("level_c");
    EXPECT_EQ(service->loads, 4);
    EXPECT_EQ(gc->currentLBData(), nullptr);
}

TEST_F(LeaderboardTest, ReportsReachTheLocalBoardAndSignedOutPlayersLoadNothing) {
    gc->reportScoreToLB("lb_b", 2500, true);
    gc->reportScoreToLB("lb_b", 3000, false);  // worse: the board keeps the best
    EXPECT_EQ(service->store().scoreOf("lb_b", "Me")->score, 2500);

    service->signedIn = false;
    EXPECT_FALSE(gc->playerAuthenticated());
    gc->initializeLevel("level_b");
    EXPECT_EQ(service->loads, 0);
    EXPECT_EQ(gc->currentLBData(), nullptr);

    // A failed load leaves no data and still tells the menu.
    RefPtr<CountingVisualizer> menu = makeRef<CountingVisualizer>();
    // A service whose player never signed in: every load fails.
    GameCenterService::setInstance(std::make_unique<CountingService>(dir / "other.json", "Me"));
    gc->loadNScores(10, "lb_b", menu.get());
    EXPECT_EQ(menu->told, 1);
    EXPECT_EQ(gc->currentLBData(), nullptr);
}

TEST_F(LeaderboardTest, WithoutARunningSceneTheLeaderboardScreenClosesAtOnce) {
    seed("lb_a", 2);
    CCDirector::purgeSharedDirector();
    std::string shown;
    LeaderboardScores scores;
    service->setLeaderboardViewHandler([&](const std::string& lb, const LeaderboardScores& s) {
        shown = lb;
        scores = s;
        EXPECT_TRUE(gc->gcViewShown());
        EXPECT_TRUE(CCDirector::sharedDirector()->isPaused());
    });
    gc->initializeLevel("level_a");
    gc->showGameCenter();
    EXPECT_EQ(shown, "lb_a");
    EXPECT_EQ(scores.scores.size(), 2u);
    EXPECT_FALSE(gc->gcViewShown());
    EXPECT_FALSE(CCDirector::sharedDirector()->isPaused());
    CCDirector::purgeSharedDirector();
}

// The overlay stand-in over a running scene: the board's level by its name (never the board's id),
// the top ten, the player's own entry below them when it is not among them, and the game paused
// until a tap closes it.
TEST_F(LeaderboardTest, TheLeaderboardOverlayShowsTheBoardUntilATapClosesIt) {
    seed("lb_a", 12);
    service->store().report("lb_a", "Me", 5000);  // rank 13
    service->store().report("lb_a", std::string(40, 'x'), 1050);  // a long name is cut
    AudioEngine::startSilent();
    CCDirector::purgeSharedDirector();
    CCDirector* director = CCDirector::sharedDirector();
    director->setGLEnabled(false);
    const fs::path previousBundle = Files::bundleDir();
    Files::setBundleDir(fs::path(ZENT_SOURCE_DIR) / "content");
    RefPtr<CCScene> scene = CCScene::node();
    director->runWithScene(scene.get());
    director->drawScene();  // the scene becomes the running one
    ASSERT_EQ(director->runningScene(), scene.get());

    gc->initializeLevel("level_a");
    gc->showGameCenter();
    EXPECT_TRUE(gc->gcViewShown());
    EXPECT_TRUE(director->isPaused());
    LeaderboardOverlay* overlay = nullptr;
    for (CCNode* child : scene->children())
        if (auto* o = dynamic_cast<LeaderboardOverlay*>(child)) overlay = o;
    ASSERT_NE(overlay, nullptr);
    const std::vector<std::string>& lines = overlay->lines();
    ASSERT_EQ(lines.size(), 13u);  // title, ten entries, own entry, close hint
    EXPECT_EQ(lines[0], "LEADERBOARD: METAL GROUND");
    EXPECT_EQ(lines[1], "1. P0  10.00");
    EXPECT_EQ(lines[2], "2. " + std::string(24, 'x') + "...  10.50");
    EXPECT_EQ(lines[11], "14. Me  50.00");
    EXPECT_EQ(lines[12], "TAP TO CLOSE");
    gc->showGameCenter();  // already shown: no second overlay
    int overlays = 0;
    for (CCNode* child : scene->children()) overlays += dynamic_cast<LeaderboardOverlay*>(child) != nullptr;
    EXPECT_EQ(overlays, 1);

    // Every touch goes to the overlay first; the first tap closes it and the game resumes.
    RefPtr<CCTouch> touch = makeRef<CCTouch>(1, 100.0, 100.0);
    director->touchDispatcher()->touchesBegan({touch.get()});
    director->touchDispatcher()->touchesEnded({touch.get()});
    EXPECT_FALSE(gc->gcViewShown());
    EXPECT_FALSE(director->isPaused());
    for (CCNode* child : scene->children()) EXPECT_EQ(dynamic_cast<LeaderboardOverlay*>(child), nullptr);

    Files::setBundleDir(previousBundle);
    CCDirector::purgeSharedDirector();
}

TEST(LeaderboardOverlayTest, AnEmptyBoardSaysSo) {
    LeaderboardScores none;
    RefPtr<LeaderboardOverlay> overlay = LeaderboardOverlay::overlayWithScores("", none, "Me", nullptr);
    EXPECT_EQ(overlay->lines(), (std::vector<std::string>{"LEADERBOARD", "NO TIMES YET", "TAP TO CLOSE"}));
    overlay->close();  // not shown and nobody to tell: nothing happens
}

TEST(LBScoreTest, ScoreOrderIsAscending) {
    const LBScore a = LBScore::initWithScore(100, "a"), b = LBScore::initWithScore(200, "b");
    EXPECT_EQ(a.scoreOrder(b), -1);
    EXPECT_EQ(b.scoreOrder(a), 1);
    EXPECT_EQ(a.scoreOrder(LBScore::initWithScore(100, "c")), 0);
}

// --- the rankings' writer against its reader's rule ---------------------------------------------

// The size limit is not the reader's only bound: rankings whose text is under kMaxFileBytes may
// still hold more than the kMaxValues values the reader takes (boards of short names, each with one
// entry of the empty name, take under 8 bytes a value). Rankings the reader takes whole, exactly
// kMaxValues values, grow by one entry past that bound while their text stays under the size
// limit: the save is refused in one line, the file written before stays as it was, and the
// rankings live on in memory. (Were the larger rankings written, the next start would refuse the
// file and set it aside.)
TEST(LocalRankingsWriterTest, RankingsPastTheReadersValueBoundAreNotWrittenThoughUnderTheSizeLimit) {
    const fs::path dir =
        fs::temp_directory_path() / ("zent_rankings_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / LocalLeaderboards::kFileName;

    // The names of the boards, shortest first: printable ASCII that JSON writes as it is.
    std::string chars;
    for (char c = 0x20; c <= 0x7e; ++c)
        if (c != '"' && c != '\\') chars += c;
    std::vector<std::string> ids;
    for (char a : chars) ids.push_back({a});
    for (char a : chars)
        for (char b : chars) ids.push_back({a, b});
    // 4 values outside the boards, 4 for each board (its list, and the entry with its two values).
    const size_t boards = (LocalLeaderboards::kMaxValues - 4) / 4;
    ASSERT_EQ(4 + 4 * boards, LocalLeaderboards::kMaxValues);
    for (char a : chars)
        for (char b : chars)
            for (char c : chars)
                if (ids.size() < boards) ids.push_back({a, b, c});
    std::string text = "{\"boards\":{";
    for (size_t i = 0; i < ids.size(); ++i)
        text += (i ? ",\"" : "\"") + ids[i] + "\":[{\"player\":\"\",\"score\":0}]";
    text += "},\"format\":\"zent-leaderboards\",\"version\":1}\n";
    // The text is laid out as serialise writes it (in another order of the boards): with the entry
    // reported below, 25 bytes more, it stays under the size limit.
    ASSERT_LE(text.size() + 64, LocalLeaderboards::kMaxFileBytes);
    std::ofstream(file, std::ios::binary).write(text.data(), std::streamsize(text.size()));

    testing::internal::CaptureStderr();
    LocalLeaderboards lb(file);
    EXPECT_FALSE(lb.setAsidePath());
    EXPECT_EQ(lb.boards().size(), boards);
    // One more entry: 3 values and 25 bytes more.
    EXPECT_EQ(lb.report("a", "b", 1), LocalLeaderboards::Report::NotSaved);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    // The size was within the limit (a size over it is said first, in other words).
    EXPECT_NE(log.find("leaderboards: cannot write " + file.string() +
                       " (the rankings would not be read back: it holds more than 2097152 values); the rankings "
                       "are kept in memory"),
              std::string::npos)
        << log;
    EXPECT_EQ(Files::readText(file, nullptr, LocalLeaderboards::kMaxFileBytes), text);
    EXPECT_FALSE(fs::exists(fs::path(file) += ".bak"));
    EXPECT_EQ(lb.topScores("a", 10), (std::vector<LeaderboardEntry>{{"", 0}, {"b", 1}}));
    fs::remove_all(dir);
}

}  // namespace

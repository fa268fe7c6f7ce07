// The local leaderboard store and the local leaderboard service over it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "platform/Log.h"
#include "services/AnalyticsService.h"
#include "services/LocalGameCenter.h"
#include "services/LocalLeaderboards.h"
#include "services/ReviewPromptService.h"

namespace fs = std::filesystem;

namespace {

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        static int n = 0;
        dir = fs::temp_directory_path() / ("zent_lb_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / LocalLeaderboards::kFileName;
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    std::string read(const fs::path& p) { return Files::readText(p).value_or("<missing>"); }

    fs::path dir, file;
};

using Leaderboards = TempFolder;
using Entries = std::vector<LeaderboardEntry>;

TEST_F(Leaderboards, ScoresSurviveARestart) {
    {
        LocalLeaderboards lb(file);
        EXPECT_EQ(lb.report("level_a", "Ann", 1234), LocalLeaderboards::Report::NewBest);
        EXPECT_EQ(lb.report("level_a", "Bob", 999), LocalLeaderboards::Report::NewBest);
        EXPECT_EQ(lb.report("level_b", "Ann", 50000), LocalLeaderboards::Report::NewBest);
    }
    LocalLeaderboards again(file);
    EXPECT_FALSE(again.setAsidePath());
    EXPECT_EQ(again.topScores("level_a", 10), (Entries{{"Bob", 999}, {"Ann", 1234}}));
    EXPECT_EQ(again.topScores("level_b", 10), (Entries{{"Ann", 50000}}));
    EXPECT_EQ(again.rankOf("level_a", "Ann"), 2);
    EXPECT_TRUE(again.topScores("level_c", 10).empty());
    EXPECT_FALSE(again.scoreOf("level_c", "Ann"));
}

TEST_F(Leaderboards, LowerScoresRankFirstAndEachPlayerKeepsTheBest) {
    LocalLeaderboards lb(file);
    using R = LocalLeaderboards::Report;
    struct Step {
        const char* player;
        int64_t score;
        R expected;
    } steps[] = {
        {"Ann", 2500, R::NewBest},  {"Bob", 1800, R::NewBest},   {"Cid", 2500, R::NewBest},
        {"Ann", 2600, R::NotBetter}, {"Ann", 2500, R::NotBetter}, {"Dee", 9999, R::NewBest},
        {"Eve", 0, R::NewBest},     {"Dee", 1700, R::NewBest},   {"Fay", -1, R::Rejected},
    };
    for (const auto& s : steps) EXPECT_EQ(lb.report("lvl", s.player, s.score), s.expected) << s.player << s.score;
    EXPECT_EQ(lb.report("", "Ann", 10), R::Rejected);

    // Ann reached 2500 before Cid, so she ranks first of the two.
    Entries all{{"Eve", 0}, {"Dee", 1700}, {"Bob", 1800}, {"Ann", 2500}, {"Cid", 2500}};
    EXPECT_EQ(lb.topScores("lvl", 10), all);
    EXPECT_EQ(lb.topScores("lvl", 3), Entries(all.begin(), all.begin() + 3));
    EXPECT_TRUE(lb.topScores("lvl", 0).empty());
    EXPECT_EQ(lb.entryCount("lvl"), 5u);
    EXPECT_EQ(LocalLeaderboards(file).topScores("lvl", 10), all);
}

TEST_F(Leaderboards, UnreadableFileIsSetAsideNotOverwritten) {
    const std::string cases[] = {
        "",
        "not json at all",
        std::string("\x00\xff\x10{", 4),
        "[1, 2, 3]",
        R"({"version": 1})",
        R"({"version": 2, "boards": {}})",
        R"({"version": "1", "boards": {}})",
        R"({"format": "something else", "version": 1, "boards": {}})",
        R"({"version": 1, "boards": []})",
        R"({"version": 1, "boards": {"a": [{"player": "x", "score": 5}]})",  // cut short
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(file, text);
        zlog::setLevel(zlog::Level::Silent);
        LocalLeaderboards lb(file);
        zlog::setLevel(zlog::Level::Info);
        ASSERT_TRUE(lb.setAsidePath());
        EXPECT_EQ(*lb.setAsidePath(), dir / "leaderboards.json.corrupt");
        EXPECT_EQ(read(*lb.setAsidePath()), text);
        EXPECT_TRUE(lb.boards().empty());

        // A fresh store is written beside it; the set-aside file stays as it was.
        EXPECT_EQ(lb.report("lvl", "Ann", 100), LocalLeaderboards::Report::NewBest);
        EXPECT_EQ(read(*lb.setAsidePath()), text);
        EXPECT_EQ(LocalLeaderboards(file).topScores("lvl", 1), (Entries{{"Ann", 100}}));
    }
}

TEST_F(Leaderboards, SecondCorruptionKeepsTheFirstAndBackupIsTried) {
    {
        LocalLeaderboards lb(file);
        lb.report("lvl", "Ann", 300);
        lb.report("lvl", "Bob", 200);  // the file with Ann alone is now the backup
    }
    write(file, "garbage one");
    write(dir / "leaderboards.json.corrupt", "older garbage");
    zlog::setLevel(zlog::Level::Silent);
    LocalLeaderboards lb(file);
    zlog::setLevel(zlog::Level::Info);
    ASSERT_TRUE(lb.setAsidePath());
    EXPECT_EQ(*lb.setAsidePath(), dir / "leaderboards.json.corrupt-1");
    EXPECT_EQ(read(dir / "leaderboards.json.corrupt"), "older garbage");
    EXPECT_EQ(read(dir / "leaderboards.json.corrupt-1"), "garbage one");
    EXPECT_EQ(lb.topScores("lvl", 10), (Entries{{"Ann", 300}}));
}

TEST_F(Leaderboards, AnUnreadableFileWithEveryAsideNameTakenStaysAndIsNotSavedOver) {
    write(file, "garbage");
    write(dir / "leaderboards.json.corrupt", "old");
    for (int n = 1; n < 1000; ++n) write(dir / ("leaderboards.json.corrupt-" + std::to_string(n)), "old");
    zlog::setLevel(zlog::Level::Silent);
    LocalLeaderboards lb(file);
    EXPECT_FALSE(lb.setAsidePath());
    EXPECT_EQ(lb.report("lvl", "Ann", 300), LocalLeaderboards::Report::NotSaved);
    zlog::setLevel(zlog::Level::Info);
    EXPECT_EQ(read(file), "garbage");
    EXPECT_EQ(read(dir / "leaderboards.json.corrupt-999"), "old");
    EXPECT_EQ(lb.topScores("lvl", 10), (Entries{{"Ann", 300}}));  // kept in memory
}

TEST_F(Leaderboards, MalformedEntriesAreSkippedAndTheRestKept) {
    write(file, R"({"format": "zent-leaderboards", "version": 1, "boards": {
        "lvl": [
            {"player": "Ann", "score": 500},
            {"player": "Bob", "score": "fast"},
            {"score": 10},
            {"player": 7, "score": 10},
            {"player": "Cid", "score": -4},
            {"player": "Dee", "score": 12.5},
            {"player": "Eve", "score": 18446744073709551615},
            "Fay",
            {"player": "Ann", "score": 400},
            {"player": "Gus", "score": 450}
        ],
        "broken": {"player": "Ann", "score": 1},
        "empty": []
    }})");
    zlog::setLevel(zlog::Level::Silent);
    LocalLeaderboards lb(file);
    zlog::setLevel(zlog::Level::Info);
    EXPECT_FALSE(lb.setAsidePath());
    EXPECT_EQ(lb.topScores("lvl", 10), (Entries{{"Ann", 400}, {"Gus", 450}}));
    EXPECT_EQ(lb.boards().count("broken"), 0u);
    EXPECT_EQ(lb.boards().count("empty"), 1u);
}

TEST_F(Leaderboards, SerialisedStoreReadsBackTheSame) {
    LocalLeaderboards::Boards boards{{"a", {{"Ann", 1}, {"Bob", 2}}}, {"b", {}}, {"uni\xc3\xa9", {{"Zo\xc3\xab", 7}}}};
    LocalLeaderboards::Boards back;
    std::string why;
    ASSERT_TRUE(LocalLeaderboards::parse(LocalLeaderboards::serialise(boards), back, &why)) << why;
    EXPECT_EQ(back, boards);
}

// --- the leaderboard service ------------------------------------------------------------------

using LocalService = TempFolder;

TEST_F(LocalService, SignsInAtOnceAndNothingWorksBefore) {
    LocalGameCenter gc(file, "Me");
    bool loaded = false, reported = true;
    gc.loadTopScores("lvl", 10, [&](auto scores) { loaded = scores.has_value(); });
    gc.reportScore("lvl", 100, [&](bool ok) { reported = ok; });
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(reported);
    EXPECT_FALSE(gc.playerAuthenticated());

    int told = 0;
    gc.authenticate([&](bool ok) { told += ok ? 1 : 100; });
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(gc.playerAuthenticated());
    EXPECT_EQ(gc.localPlayerName(), "Me");
    EXPECT_FALSE(gc.hasLoginDialog());
}

TEST_F(LocalService, ReportedScoresComeBackRanked) {
    LocalGameCenter gc(file, "Me");
    gc.authenticate(nullptr);
    for (auto [who, score] : std::vector<std::pair<std::string, int64_t>>{{"A", 900}, {"B", 1100}, {"C", 1500}})
        gc.store().report("lvl", who, score);
    bool ok = false;
    gc.reportScore("lvl", 1234, [&](bool r) { ok = r; });
    EXPECT_TRUE(ok);
    gc.reportScore("lvl", 1300, nullptr);  // worse: accepted, not kept

    std::optional<LeaderboardScores> got;
    gc.loadTopScores("lvl", 3, [&](auto s) { got = std::move(s); });
    ASSERT_TRUE(got);
    ASSERT_EQ(got->scores.size(), 3u);
    EXPECT_EQ(got->scores[0].playerName, "A");
    EXPECT_EQ(got->scores[2].playerName, "Me");
    EXPECT_EQ(got->scores[2].score, 1234);
    EXPECT_EQ(got->scores[2].rank, 3);
    ASSERT_TRUE(got->localPlayerScore);
    EXPECT_EQ(got->localPlayerScore->score, 1234);
    EXPECT_EQ(got->localPlayerScore->rank, 3);
    EXPECT_EQ(got->totalScores, 4);

    // Another level's board is empty; its load succeeds with no scores and no own score.
    gc.loadTopScores("other", 10, [&](auto s) { got = std::move(s); });
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->scores.empty());
    EXPECT_FALSE(got->localPlayerScore);

    // A restart of the program finds the local player's time.
    LocalGameCenter later(file, "Me");
    later.authenticate(nullptr);
    later.loadTopScores("lvl", 10, [&](auto s) { got = std::move(s); });
    ASSERT_TRUE(got && got->localPlayerScore);
    EXPECT_EQ(got->localPlayerScore->score, 1234);
}

TEST_F(LocalService, LeaderboardScreenIsANoticeThatClosesAtOnce) {
    LocalGameCenter gc(file, "Me");
    gc.authenticate(nullptr);
    gc.reportScore("lvl", 321, nullptr);
    std::string shown;
    int count = -1, dismissed = 0;
    gc.setLeaderboardViewHandler([&](const std::string& id, const LeaderboardScores& s) {
        shown = id;
        count = s.totalScores;
    });
    gc.showLeaderboard("lvl", [&] { ++dismissed; });
    EXPECT_EQ(shown, "lvl");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(LocalService, ServicesCanBeReplaced) {
    Files::setDocumentsDir(dir);
    GameCenterService::setInstance(nullptr);
    auto* local = dynamic_cast<LocalGameCenter*>(GameCenterService::instance());
    ASSERT_TRUE(local);
    local->authenticate(nullptr);
    local->reportScore("lvl", 5, nullptr);
    EXPECT_TRUE(fs::exists(dir / "leaderboards.json"));

    struct Fake : GameCenterService {
        void authenticate(std::function<void(bool)> done) override { done(false); }
        bool playerAuthenticated() const override { return false; }
        std::string localPlayerName() const override { return "fake"; }
        void loadTopScores(const std::string&, int, std::function<void(std::optional<LeaderboardScores>)>) override {}
        void reportScore(const std::string&, int64_t, std::function<void(bool)>) override {}
        void showLeaderboard(const std::string&, std::function<void()>) override {}
    };
    GameCenterService::setInstance(std::make_unique<Fake>());
    EXPECT_EQ(GameCenterService::instance()->localPlayerName(), "fake");
    GameCenterService::setInstance(nullptr);

    ASSERT_TRUE(dynamic_cast<NullAnalytics*>(AnalyticsService::instance()));
    AnalyticsService::instance()->markDeathAtLevel("lvl", 1, 2);  // does nothing, must not fail

    ReviewPromptService::setInstance(nullptr);
    auto* review = dynamic_cast<LocalReviewPrompt*>(ReviewPromptService::instance());
    ASSERT_TRUE(review);
    EXPECT_EQ(review->timesAsked(), 0);
    EXPECT_FALSE(review->lastAsked());
    auto before = std::chrono::system_clock::now();
    review->requestReview();
    review->requestReview();
    EXPECT_EQ(review->timesAsked(), 2);
    ASSERT_TRUE(review->lastAsked());
    EXPECT_GE(*review->lastAsked(), before);
}

}  // namespace

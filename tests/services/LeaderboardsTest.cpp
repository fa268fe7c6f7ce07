// The local leaderboard store and the local leaderboard service over it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "platform/Log.h"
#include "services/AnalyticsService.h"
#include "services/LocalGameCenter.h"
#include "services/LocalLeaderboards.h"
#include "services/ReviewPromptService.h"
#include "support/BoundedChild.h"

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

// A file that is no store, or one past the limits on nesting and values, is set aside like the
// other saves, said in one line, and never written over; a fresh store is saved in its place.
TEST_F(Leaderboards, UnreadableFileIsSetAsideNotOverwritten) {
    const std::string deep = std::string(LocalLeaderboards::kMaxDepth - 1, '[') + std::string(LocalLeaderboards::kMaxDepth - 1, ']');
    std::string manyValues = R"({"version": 1, "boards": {"a": [0)";
    // The object, its version, the boards and the list are four values; the zeros make one too many.
    for (size_t i = 1; i < LocalLeaderboards::kMaxValues - 3; ++i) manyValues += ",0";
    manyValues += "]}}";
    struct Case {
        std::string text;
        std::string why;
    } cases[] = {
        {"", "not valid JSON"},
        {"not json at all", "not valid JSON"},
        {std::string("\x00\xff\x10{", 4), "not valid JSON (a NUL byte at offset 0)"},
        {"[1, 2, 3]", "the top level is not an object"},
        {R"({"version": 1})", "no \"boards\" object"},
        {R"({"version": 2, "boards": {}})", "missing or unknown version"},
        {R"({"version": "1", "boards": {}})", "missing or unknown version"},
        {R"({"format": "something else", "version": 1, "boards": {}})", "not a leaderboard file"},
        {R"({"version": 1, "boards": []})", "no \"boards\" object"},
        {R"({"version": 1, "boards": {"a": [{"player": "x", "score": 5}]})", "not valid JSON"},  // cut short
        // Nested one level past the limit inside a store, and one value past the count.
        {R"({"version": 1, "boards": {"a": )" + deep + "}}", "it nests deeper than 64 levels"},
        {manyValues, "it holds more than 2097152 values"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(file, c.text);
        testing::internal::CaptureStderr();
        LocalLeaderboards lb(file);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(lb.setAsidePath());
        const std::string aside = lb.setAsidePath()->filename().string();
        EXPECT_EQ(aside.rfind("leaderboards.json.damaged-", 0), 0u) << aside;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("leaderboards: " + file.string() + " cannot be read (" + c.why + ") and is kept as " + aside +
                           "; there is no backup; starting with empty rankings"),
                  std::string::npos)
            << log;
        EXPECT_EQ(read(*lb.setAsidePath()), c.text);
        EXPECT_TRUE(lb.boards().empty());

        // A fresh store is written beside it; the set-aside file stays as it was.
        EXPECT_EQ(lb.report("lvl", "Ann", 100), LocalLeaderboards::Report::NewBest);
        EXPECT_EQ(read(*lb.setAsidePath()), c.text);
        EXPECT_EQ(LocalLeaderboards(file).topScores("lvl", 1), (Entries{{"Ann", 100}}));
    }
    // One level less deep is read.
    LocalLeaderboards::Boards boards;
    std::string why;
    EXPECT_TRUE(LocalLeaderboards::parse(R"({"version": 1, "boards": {"a": )" + deep.substr(1, deep.size() - 2) + "}}",
                                         boards, &why))
        << why;
}

// A file over the size limit is refused by its size, before it is read, and set aside with the
// backup used: sparse files one byte over the limit and of a terabyte (zero bytes, which would read
// as no JSON). The load runs in a child process: one that read the terabyte would show as a hang
// or a crash.
TEST_F(Leaderboards, AFileOverTheSizeLimitIsSetAsideAndTheBackupUsed) {
    for (uintmax_t size : {LocalLeaderboards::kMaxFileBytes + 1, uintmax_t(1) << 40}) {
        SCOPED_TRACE(size);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        {
            LocalLeaderboards lb(file);
            lb.report("lvl", "Ann", 300);
            lb.report("lvl", "Bob", 200);  // the file with Ann alone is now the backup
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc).put('{');
        std::error_code sizeError;
        fs::resize_file(file, size, sizeError);
        if (sizeError) continue;  // a file system without room for so large a sparse file
        const testsupport::BoundedChildResult r = testsupport::inBoundedChild([&] {
            testing::internal::CaptureStderr();
            LocalLeaderboards lb(file);
            const bool backupUsed = lb.topScores("lvl", 10) == Entries{{"Ann", 300}};
            return std::string(backupUsed ? "backup used\n" : "backup not used\n") + testing::internal::GetCapturedStderr();
        });
        ASSERT_TRUE(r.finished) << r.how;
        EXPECT_EQ(std::count(r.text.begin(), r.text.end(), '\n'), 2) << r.text;
        EXPECT_EQ(r.text.rfind("backup used\n", 0), 0u) << r.text;
        EXPECT_NE(r.text.find("cannot be read (it has " + std::to_string(size) +
                              " bytes, more than the 16 MB a file may have) and is kept as leaderboards.json.damaged-"),
                  std::string::npos)
            << r.text;
        EXPECT_NE(r.text.find("; using the backup leaderboards.json.bak"), std::string::npos) << r.text;
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("leaderboards.json.damaged-", 0) == 0) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::file_size(aside[0]), size);
        // The store taken from the backup is written back at once: the next start finds it.
        LocalLeaderboards::Boards written;
        std::string why;
        ASSERT_TRUE(LocalLeaderboards::parse(read(file), written, &why)) << why;
        EXPECT_EQ(written["lvl"], (Entries{{"Ann", 300}}));
    }
}

TEST_F(Leaderboards, SecondCorruptionKeepsTheFirstAndBackupIsTried) {
    {
        LocalLeaderboards lb(file);
        lb.report("lvl", "Ann", 300);
        lb.report("lvl", "Bob", 200);  // the file with Ann alone is now the backup
    }
    constexpr int64_t kStamp = 1000000000;
    const std::string first = "leaderboards.json.damaged-" + std::to_string(kStamp);
    write(file, "garbage one");
    write(dir / first, "older garbage");
    Files::setDamagedStampForTesting(kStamp);
    zlog::setLevel(zlog::Level::Silent);
    LocalLeaderboards lb(file);
    zlog::setLevel(zlog::Level::Info);
    Files::setDamagedStampForTesting(0);
    ASSERT_TRUE(lb.setAsidePath());
    EXPECT_EQ(*lb.setAsidePath(), dir / (first + "-1"));
    EXPECT_EQ(read(dir / first), "older garbage");
    EXPECT_EQ(read(dir / (first + "-1")), "garbage one");
    EXPECT_EQ(lb.topScores("lvl", 10), (Entries{{"Ann", 300}}));
}

// A store whose file is gone but whose backup is there (a save or a set-aside between the two)
// takes the backup, says so in one line, and puts it back in place.
TEST_F(Leaderboards, AMissingFileWithABackupTakesTheBackup) {
    const std::string backup = LocalLeaderboards::serialise({{"lvl", {{"Ann", 300}}}});
    write(fs::path(file) += ".bak", backup);
    testing::internal::CaptureStderr();
    LocalLeaderboards lb(file);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("leaderboards.json is missing; using the backup leaderboards.json.bak"), std::string::npos) << log;
    EXPECT_EQ(lb.topScores("lvl", 10), (Entries{{"Ann", 300}}));
    EXPECT_EQ(read(file), backup);
    EXPECT_EQ(read(fs::path(file) += ".bak"), backup);
}

TEST_F(Leaderboards, AnUnreadableFileWithEveryAsideNameTakenStaysAndIsNotSavedOver) {
    // The set-aside names carry a fixed time, so every one of them is taken however long this runs.
    constexpr int64_t kStamp = 1000000000;
    const std::string taken = "leaderboards.json.damaged-" + std::to_string(kStamp);
    write(file, "garbage");
    for (int n = 0; n < 1000; ++n) write(dir / (taken + (n ? "-" + std::to_string(n) : "")), "old");
    Files::setDamagedStampForTesting(kStamp);
    testing::internal::CaptureStderr();
    LocalLeaderboards lb(file);
    EXPECT_FALSE(lb.setAsidePath());
    EXPECT_EQ(lb.report("lvl", "Ann", 300), LocalLeaderboards::Report::NotSaved);
    EXPECT_EQ(lb.report("lvl", "Ann", 200), LocalLeaderboards::Report::NotSaved);
    const std::string log = testing::internal::GetCapturedStderr();
    Files::setDamagedStampForTesting(0);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "saving says nothing more: " << log;
    EXPECT_NE(log.find("cannot be read (not valid JSON); it could not be moved aside and is kept where it is and "
                       "not saved over (the rankings are kept in memory only); there is no backup"),
              std::string::npos)
        << log;
    EXPECT_EQ(read(file), "garbage");
    EXPECT_EQ(read(dir / (taken + "-999")), "old");
    EXPECT_FALSE(fs::exists(fs::path(file) += ".bak"));
    EXPECT_EQ(lb.topScores("lvl", 10), (Entries{{"Ann", 200}}));  // kept in memory
}

// A store the player may not open is not damaged: it stays where it is, is never saved over (the
// rankings of the run live in memory), the backup is read in its place when there is one, and
// one line says so. The failure is made by the reader's test switch, so this runs the same as
// root or not; the next test does it with a real file.
TEST_F(Leaderboards, AStoreThePlayerMayNotOpenIsKeptInPlaceAndNotSavedOver) {
    const std::string stored = LocalLeaderboards::serialise({{"lvl", {{"Ann", 300}}}});
    const std::string backup = LocalLeaderboards::serialise({{"lvl", {{"Bob", 400}}}});
    for (bool withBackup : {false, true}) {
        SCOPED_TRACE(withBackup ? "with a backup" : "without a backup");
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        write(file, stored);
        if (withBackup) write(fs::path(file) += ".bak", backup);
        Files::setOpenFailureForTesting(file, EACCES);
        testing::internal::CaptureStderr();
        LocalLeaderboards lb(file);
        EXPECT_EQ(lb.report("lvl", "Cid", 100), LocalLeaderboards::Report::NotSaved);
        const std::string log = testing::internal::GetCapturedStderr();
        Files::setOpenFailureForTesting(file, 0);

        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("leaderboards.json cannot be read (it may not be opened: Permission denied); it is kept where "
                           "it is and not saved over (the rankings are kept in memory only); " +
                           std::string(withBackup ? "using the backup leaderboards.json.bak"
                                                  : "there is no backup; starting with empty rankings")),
                  std::string::npos)
            << log;
        EXPECT_FALSE(lb.setAsidePath());
        EXPECT_EQ(lb.topScores("lvl", 10),
                  withBackup ? (Entries{{"Cid", 100}, {"Bob", 400}}) : (Entries{{"Cid", 100}}));
        EXPECT_EQ(read(file), stored);
        EXPECT_EQ(read(fs::path(file) += ".bak"), withBackup ? backup : "<missing>");
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names.size(), withBackup ? 2u : 1u) << "nothing set aside, nothing left behind";

        // Readable again: the next start finds the rankings, and saves go to the file.
        LocalLeaderboards later(file);
        EXPECT_EQ(later.topScores("lvl", 10), (Entries{{"Ann", 300}}));
        EXPECT_EQ(later.report("lvl", "Cid", 100), LocalLeaderboards::Report::NewBest);
    }
}

// The same with a real file of mode 0600 owned by another user (the tests may run as root, who may
// read any file: the store is then loaded in a child process as the user "nobody").
TEST_F(Leaderboards, AStoreOfAnotherUserIsKeptInPlace) {
    const std::string stored = LocalLeaderboards::serialise({{"lvl", {{"Ann", 300}}}});
    write(file, stored);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(dir, fs::perms::all);  // a folder the user may write into
    if (::geteuid() != 0) fs::permissions(file, fs::perms::none);  // not root: the owner may not read it either
    const testsupport::BoundedChildResult r = testsupport::inBoundedChild([&] {
        // Reached from the working folder: the folders above it may be closed to that user.
        if (::chdir(dir.c_str()) != 0 || !testsupport::becomeUnprivilegedUser()) return std::string("skip");
        if (::access(".", R_OK | W_OK | X_OK) != 0 || ::access(LocalLeaderboards::kFileName, R_OK) == 0)
            return std::string("skip");
        testing::internal::CaptureStderr();
        LocalLeaderboards lb(LocalLeaderboards::kFileName);
        const bool notSaved = lb.report("lvl", "Cid", 100) == LocalLeaderboards::Report::NotSaved;
        const bool inMemory = lb.topScores("lvl", 10) == Entries{{"Cid", 100}};
        return std::string(notSaved && inMemory ? "in memory\n" : "lost\n") + testing::internal::GetCapturedStderr();
    });
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(r.finished) << r.how;
    if (r.text == "skip") GTEST_SKIP() << "no way to run as a user who may not read the file";
    EXPECT_EQ(std::count(r.text.begin(), r.text.end(), '\n'), 2) << r.text;
    EXPECT_EQ(r.text.rfind("in memory\n", 0), 0u) << r.text;
    EXPECT_NE(r.text.find("leaderboards.json cannot be read (it may not be opened: Permission denied); it is kept where it is"),
              std::string::npos)
        << r.text;
    EXPECT_EQ(read(file), stored);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"leaderboards.json"});
}

// Each board keeps each player's best score, ranked lowest first, equal scores in the order they
// were reached: reading a list of entries gives the board that reporting them in that order gives.
TEST_F(Leaderboards, ABoardReadsAsItsEntriesReportedInOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int64_t>> entries;  // in file order
        Entries expected;
    } cases[] = {
        {"ties in file order", {{"Ann", 5}, {"Bob", 4}, {"Cid", 5}, {"Dee", 4}}, {{"Bob", 4}, {"Dee", 4}, {"Ann", 5}, {"Cid", 5}}},
        {"a better score later moves the player behind equal ones reached before",
         {{"Ann", 5}, {"Bob", 4}, {"Cid", 5}, {"Bob", 5}, {"Ann", 4}},
         {{"Bob", 4}, {"Ann", 4}, {"Cid", 5}}},
        {"a repeated best score keeps its first place",
         {{"Ann", 3}, {"Bob", 3}, {"Ann", 3}, {"Cid", 2}, {"Ann", 7}},
         {{"Cid", 2}, {"Ann", 3}, {"Bob", 3}}},
        {"worse scores later change nothing", {{"Ann", 1}, {"Ann", 2}, {"Bob", 0}, {"Bob", 9}}, {{"Bob", 0}, {"Ann", 1}}},
        {"one player", {{"Ann", 9}, {"Ann", 8}, {"Ann", 8}, {"Ann", 10}}, {{"Ann", 8}}},
        {"empty", {}, {}},
    };
    // A store that cannot be saved (its folder is a file), so reporting stays in memory.
    std::ofstream(dir / "blocker") << "x";
    const fs::path unsaved = dir / "blocker" / LocalLeaderboards::kFileName;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = R"({"version": 1, "boards": {"lvl": [)";
        for (size_t i = 0; i < c.entries.size(); ++i)
            text += fmt::format(R"({}{{"player": "{}", "score": {}}})", i ? ", " : "", c.entries[i].first, c.entries[i].second);
        text += "]}}";
        LocalLeaderboards::Boards boards;
        std::string why;
        ASSERT_TRUE(LocalLeaderboards::parse(text, boards, &why)) << why;
        EXPECT_EQ(boards["lvl"], c.expected) << text;

        zlog::setLevel(zlog::Level::Silent);
        LocalLeaderboards reported(unsaved);
        for (const auto& [player, score] : c.entries) reported.report("lvl", player, score);
        zlog::setLevel(zlog::Level::Info);
        EXPECT_EQ(reported.topScores("lvl", 100), c.expected);
    }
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
    testing::internal::CaptureStderr();
    LocalLeaderboards lb(file);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("leaderboards: 7 entries and 1 board skipped (the first: board \"broken\" is not a list)"),
              std::string::npos)
        << log;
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

// A damaged backup restored over a missing file goes back byte for byte, whatever its layout (a
// hand-edited file with its own spacing stays as it was).
TEST_F(Leaderboards, ARestoredBackupKeepsItsBytes) {
    const std::string backup = "{ \"format\" : \"zent-leaderboards\",\n  \"version\": 1,\n  \"boards\": {\"lvl\": [ {\"player\":\"Ann\", \"score\": 300} ]} }\n";
    write(fs::path(file) += ".bak", backup);
    write(file, "damaged");
    zlog::setLevel(zlog::Level::Silent);
    LocalLeaderboards lb(file);
    zlog::setLevel(zlog::Level::Info);
    EXPECT_EQ(lb.topScores("lvl", 10), (Entries{{"Ann", 300}}));
    EXPECT_EQ(read(file), backup);
}

// Rankings are written compact: an entry takes the 35 or so bytes the reader's size limit is
// reckoned with, not half as much again in tabs and line breaks.
TEST_F(Leaderboards, RankingsAreWrittenCompact) {
    const std::string text = LocalLeaderboards::serialise({{"lvl", {{"Ann", 300}, {"Bob", 400}}}});
    EXPECT_EQ(text, R"({"boards":{"lvl":[{"player":"Ann","score":300},{"player":"Bob","score":400}]},)"
                    R"("format":"zent-leaderboards","version":1})" "\n");
}

// The writer never writes what the reader refuses. Rankings whose text is exactly the size limit are
// written and read back whole; one byte more and the save is refused in one line, with the file
// written before kept and the rankings kept in memory.
TEST_F(Leaderboards, RankingsAtTheSizeLimitAreWrittenAndOnePastItAreNot) {
    const std::string base = LocalLeaderboards::serialise({{"lvl", {{"", 1}}}});
    const std::string atLimit(size_t(LocalLeaderboards::kMaxFileBytes) - base.size(), 'n');
    {
        LocalLeaderboards lb(file);
        ASSERT_EQ(lb.report("lvl", atLimit, 1), LocalLeaderboards::Report::NewBest);
    }
    EXPECT_EQ(fs::file_size(file), LocalLeaderboards::kMaxFileBytes);
    const std::string written = read(file);
    LocalLeaderboards back(file);
    EXPECT_FALSE(back.setAsidePath());
    EXPECT_EQ(back.topScores("lvl", 10), (Entries{{atLimit, 1}}));

    testing::internal::CaptureStderr();
    EXPECT_EQ(back.report("lvl", atLimit, 0), LocalLeaderboards::Report::NewBest);  // same size: written
    EXPECT_EQ(back.report("lvl", "x", 5), LocalLeaderboards::Report::NotSaved);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("leaderboards: cannot write " + file.string() + " (the rankings take 16777241 bytes, more "
                       "than the 16 MB the file may have); the rankings are kept in memory"),
              std::string::npos)
        << log;
    EXPECT_EQ(back.topScores("lvl", 10), (Entries{{atLimit, 0}, {"x", 5}}));
    EXPECT_EQ(LocalLeaderboards(file).topScores("lvl", 10), (Entries{{atLimit, 0}}));
}

// A NUL byte is not JSON: the text after it is not taken on trust, and the document is refused.
TEST_F(Leaderboards, ANulByteInTheDocumentIsRefused) {
    const std::string valid = LocalLeaderboards::serialise({{"lvl", {{"Ann", 300}}}});
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"after the document", valid + std::string(1, '\0') + "{\"junk\":"},
        {"inside a name", R"({"format":"zent-leaderboards","version":1,"boards":{"lvl":[{"player":"A)" +
                              std::string(1, '\0') + R"(nn","score":3}]}})"},
        {"alone", std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalLeaderboards::Boards boards;
        std::string why;
        EXPECT_FALSE(LocalLeaderboards::parse(c.text, boards, &why));
        EXPECT_NE(why.find("NUL byte"), std::string::npos) << why;
    }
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

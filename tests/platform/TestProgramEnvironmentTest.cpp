// What every test program gets from tests/support before its first test: a temporary folder of its
// own that it removes at exit, the removal of the folders that ended programs left behind, and a
// crash report on standard error. Checked on copies of this program started with a temporary
// folder of the test's choosing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "../app/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENT_ASAN_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZENT_ASAN_BUILD 1
#endif

// The names in a folder.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The number of a process that has ended.
pid_t endedProcess() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

class TestProgramEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(base_);
        fs::create_directories(base_);
    }
    void TearDown() override { fs::remove_all(base_); }

    // This program, run with `filter` and the temporary folder `base_`, as CTest would start it.
    testsupport::ChildResult runCopy(const std::string& filter) {
        testsupport::ChildRun run;
        run.program = fs::read_symlink("/proc/self/exe");
        run.args = {"--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"};
        // A program of its own: not a part of a sharded run this one may be.
        run.unsetEnv = {"ZENT_TEST_TMPDIR", "XDG_DATA_HOME", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX",
                        "GTEST_SHARD_STATUS_FILE"};
        run.setEnv["TMPDIR"] = base_.string();
        run.setEnv["ZENT_TEST_CHILD_NOTE"] = notePath().string();
        return testsupport::runChild(run);
    }

    fs::path notePath() const { return base_.parent_path() / (base_.filename().string() + ".note"); }
    std::string note() const {
        std::ifstream in(notePath());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path base_;
};

}  // namespace

// Run only as the child of the tests below: notes the folders it was given and writes into them.
TEST(TestProgramEnvironmentChild, DISABLED_WritesItsTemporaryFiles) {
    const char* notePath = std::getenv("ZENT_TEST_CHILD_NOTE");
    ASSERT_NE(notePath, nullptr);
    const fs::path temp = fs::temp_directory_path();
    std::ofstream(notePath) << temp.string() << "\n" << std::getenv("XDG_DATA_HOME") << "\n";
    fs::create_directories(temp / "scratch");
    std::ofstream(temp / "scratch" / "file.txt") << "x";
    std::ofstream(temp / "loose.txt") << "x";
}

TEST(TestProgramEnvironmentChild, DISABLED_Crashes) {
    const char* notePath = std::getenv("ZENT_TEST_CHILD_NOTE");
    ASSERT_NE(notePath, nullptr);
    std::ofstream(notePath) << fs::temp_directory_path().string() << "\n";
    raise(SIGSEGV);
}

TEST_F(TestProgramEnvironment, EveryTemporaryFileGoesIntoTheProgramsOwnFolderWhichGoesAtExit) {
    // This program's own.
    const fs::path temp = fs::temp_directory_path();
    EXPECT_EQ(temp.filename().string().rfind("zent-test-" + std::to_string(getpid()) + "-", 0), 0u) << temp;
    EXPECT_EQ(fs::path(std::getenv("XDG_DATA_HOME")), temp / "data");

    const testsupport::ChildResult child = runCopy("TestProgramEnvironmentChild.DISABLED_WritesItsTemporaryFiles");
    ASSERT_EQ(child.status, 0) << child.stderrText;
    std::istringstream lines(note());
    std::string childTemp, childData;
    std::getline(lines, childTemp);
    std::getline(lines, childData);
    EXPECT_EQ(fs::path(childTemp).parent_path(), base_);
    EXPECT_EQ(fs::path(childTemp).filename().string().rfind("zent-test-", 0), 0u) << childTemp;
    EXPECT_EQ(fs::path(childData), fs::path(childTemp) / "data");
    EXPECT_TRUE(namesIn(base_).empty()) << "left behind: " << *namesIn(base_).begin();
}

TEST_F(TestProgramEnvironment, FoldersOfEndedProgramsAreRemovedByTheNextOne) {
    const std::string ended = "zent-test-" + std::to_string(endedProcess()) + "-AbCdEf";
    const std::string living = "zent-test-" + std::to_string(getpid()) + "-GhIjKl";
    for (const std::string& name : {ended, living, std::string("zent-test-notanumber-x"), std::string("other")}) {
        fs::create_directories(base_ / name / "data");
        std::ofstream(base_ / name / "data" / "stats.data") << "x";
    }
    const testsupport::ChildResult child = runCopy("TestProgramEnvironmentChild.DISABLED_WritesItsTemporaryFiles");
    ASSERT_EQ(child.status, 0) << child.stderrText;
    EXPECT_EQ(namesIn(base_), (std::set<std::string>{living, "zent-test-notanumber-x", "other"}));
}

TEST_F(TestProgramEnvironment, ACrashSaysWhereAndItsFolderGoesWithTheNextProgram) {
    const testsupport::ChildResult crashed = runCopy("TestProgramEnvironmentChild.DISABLED_Crashes");
    EXPECT_NE(crashed.status, 0);
#ifndef ZENT_ASAN_BUILD
    // The signal, then the stack frames with this program among them (a sanitizer build's runtime
    // writes a report of its own instead).
    EXPECT_NE(crashed.stderrText.find("Exceptionsignal: 11\n"), std::string::npos) << crashed.stderrText;
    EXPECT_NE(crashed.stderrText.find(fs::read_symlink("/proc/self/exe").filename().string() + "(+0x"),
              std::string::npos)
        << crashed.stderrText;
#endif
    std::istringstream lines(note());
    std::string left;
    std::getline(lines, left);
    EXPECT_TRUE(fs::exists(left)) << "a crashed program cannot clean up: " << left;

    const testsupport::ChildResult next = runCopy("TestProgramEnvironmentChild.DISABLED_WritesItsTemporaryFiles");
    ASSERT_EQ(next.status, 0) << next.stderrText;
    EXPECT_TRUE(namesIn(base_).empty()) << "left behind: " << *namesIn(base_).begin();
}

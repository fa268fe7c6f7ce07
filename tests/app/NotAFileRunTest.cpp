// The game's executable handed things that are not files where it reads files: a FIFO or a link to
// the zero device as the saved progress or as the recorded run. Each is said in one line and the
// game goes on (or, for a recorded run the user named, ends with status 2); none blocks the start
// or reads without end. The child is killed if it does not end, so a hang fails the test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ChildProcess.h"

namespace fs = std::filesystem;
using testsupport::ChildResult;
using testsupport::ChildRun;

namespace {

class NotAFileRun : public ::testing::Test {
protected:
    void SetUp() override {
        zent = testsupport::zentExecutable();
        ASSERT_TRUE(fs::exists(zent)) << zent << " is not built";
        root = fs::temp_directory_path() / ("zent-not-a-file-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    ChildResult run(const fs::path& docs, std::vector<std::string> args) const {
        ChildRun r;
        r.program = zent;
        r.workingDir = root;
        r.args = {"--documents", docs.string(), "--size", "64x48", "--headless"};
        r.args.insert(r.args.end(), args.begin(), args.end());
        r.unsetEnv = {"ZENT_BUNDLE_DIR"};
        return testsupport::runChild(r);
    }

    static int linesWith(const std::string& text, const std::string& needle) {
        std::istringstream in(text);
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find(needle) != std::string::npos;
        return n;
    }

    fs::path zent;
    fs::path root;
};

struct Kind {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* says;
};

std::vector<Kind> kinds() {
    return {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "it is a FIFO, not a regular file"},
        {"link to the zero device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "it is a character device, not a regular file"},
    };
}

}  // namespace

TEST_F(NotAFileRun, SavedProgressThatIsNotAFileIsSetAsideInOneLineAndTheGamePlays) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        const fs::path docs = root / (std::string("docs ") + k.name);
        fs::create_directories(docs);
        k.make(docs / "stats.data");
        const ChildResult result = run(docs, {"--frames", "3"});
        EXPECT_EQ(result.status, 0) << result.stderrText;
        EXPECT_EQ(linesWith(result.stderrText, "stats.data"), 1) << result.stderrText;
        EXPECT_EQ(linesWith(result.stderrText, k.says), 1) << result.stderrText;
        // Set aside, and a readable save in its place.
        int aside = 0;
        for (const auto& e : fs::directory_iterator(docs))
            aside += e.path().filename().string().rfind("stats.data.damaged-", 0) == 0;
        EXPECT_EQ(aside, 1);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(docs / "stats.data")));
    }
}

TEST_F(NotAFileRun, ARecordedRunThatIsNotAFileIsAUsageErrorInOneLine) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        const fs::path docs = root / (std::string("docs ") + k.name);
        fs::create_directories(docs);
        const fs::path replay = root / (std::string("run ") + k.name);
        k.make(replay);
        const ChildResult result = run(docs, {"--level", "level01", "--replay", replay.string()});
        EXPECT_EQ(result.status, 2) << result.stderrText;
        // Every line the program wrote, log lines too: the cause is said once, in its own line.
        std::vector<std::string> lines;
        std::istringstream in(result.stderrText);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), 1u) << result.stderrText;
        EXPECT_EQ(lines[0].rfind("zent: ", 0), 0u) << result.stderrText;
        EXPECT_NE(lines[0].find(replay.string() + ": " + k.says), std::string::npos) << result.stderrText;
    }
}

// The game's executable started as a user would start it: from various folders, with bundles and
// levels that are missing or broken, sizes the GL cannot draw and no display.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/ChildProcess.h"
#include "input/TapGestureCommand.h"
#include "replay/ReplaySlotFiles.h"
#include "support/BoundedChild.h"

namespace fs = std::filesystem;
using testsupport::ChildResult;
using testsupport::ChildRun;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A scratch folder inside the build folder (so that a hard link of the executable can be made in
// it), with bundles good and bad.
class CommandLineRun : public ::testing::Test {
protected:
    void SetUp() override {
        zent = testsupport::zentExecutable();
        ASSERT_TRUE(fs::exists(zent)) << zent << " is not built";
        root = testsupport::testProgramDir() / ("zent-cli-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "elsewhere");
        fs::create_directories(root / "no_order");
        fs::create_directories(root / "broken_bundle");
        fs::create_directories(root / "lonely");
        fs::create_directories(root / "docs");
        fs::create_directories(root / "damaged_order");
        writeFile(root / "damaged_order" / "mock_world_map.cpd", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>");
        writeFile(root / "a_file", "not a folder");
        // The bundle's level order cut in the middle, beside a level that reads.
        fs::create_directories(root / "cut_order");
        {
            std::ifstream in(fs::path(ZENT_SOURCE_DIR) / "content" / "mock_world_map.cpd", std::ios::binary);
            const std::string order((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            writeFile(root / "cut_order" / "mock_world_map.cpd", order.substr(0, order.size() / 2));
        }
        fs::copy_file(fs::path(ZENT_SOURCE_DIR) / "content" / "level01.cpd", root / "cut_order" / "level01.cpd");
        fs::copy_file(fs::path(ZENT_SOURCE_DIR) / "content" / "mock_world_map.cpd",
                      root / "broken_bundle" / "mock_world_map.cpd");
        writeFile(root / "broken_bundle" / "cut_short.cpd",
                  "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>level_info</key><dict>");
        writeFile(root / "broken_bundle" / "listed.cpd",
                  "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><array><string>a</string></array></plist>\n");
        // The executable alone, far from any bundle: a hard link keeps /proc/self/exe here.
        std::error_code ec;
        fs::create_hard_link(zent, root / "lonely" / "zent", ec);
        if (ec) fs::copy_file(zent, root / "lonely" / "zent");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path zent;
    fs::path root;
};

}  // namespace

TEST_F(CommandLineRun, BundleLevelSizeAndDisplayProblemsAreSaidInOneLineWithStatusTwo) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after --documents DIR
        bool headless;
        int status;
        const char* says;  // part of the message line; empty: no message expected
        bool lonely = false;                          // run the executable that has no bundle near it
        std::map<std::string, std::string> env = {};  // set for the run
        std::vector<std::string> unset = {};          // taken out of the environment
        bool oneLine = true;                          // the whole message is one line
    };
    const std::string r = root.string();
    const std::vector<Case> cases = {
        {"bundle found beside the build folder", {"--frames", "2"}, true, 0, ""},
        {"level named by its file", {"--frames", "2", "--level", "level01.cpd"}, true, 0, ""},
        {"named bundle that does not exist", {"--bundle", r + "/nothing_here"}, true, 2, "nothing_here: no such folder"},
        {"named bundle without a level order", {"--bundle", "../no_order"}, true, 2, "holds no level order"},
        {"bundle named by the environment, without a level order", {}, true, 2, "ZENT_BUNDLE_DIR",
         false, {{"ZENT_BUNDLE_DIR", r + "/no_order"}}},
        {"no bundle anywhere", {"--frames", "2"}, true, 2, "no bundle found", true},
        {"window larger than a window can be", {"--size", "16385x64"}, true, 2, "each side from 1 to 16384", false, {},
         {}, false},
        {"no display and no --headless", {"--frames", "2"}, false, 2, "no display found", false, {},
         {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}},
        {"offscreen driver without --headless", {"--frames", "2"}, false, 2, "run with --headless", false,
         {{"SDL_VIDEODRIVER", "offscreen"}}},
    };
    for (const Case& c : cases) {
        ChildRun run;
        run.program = c.lonely ? root / "lonely" / "zent" : zent;
        run.workingDir = root / "elsewhere";
        run.args = {"--documents", (root / "docs").string()};
        if (std::find(c.args.begin(), c.args.end(), "--size") == c.args.end()) run.args.insert(run.args.end(), {"--size", "64x48"});
        if (c.headless) run.args.push_back("--headless");
        run.args.insert(run.args.end(), c.args.begin(), c.args.end());
        run.setEnv = c.env;
        run.unsetEnv = c.unset;
        if (!c.env.count("ZENT_BUNDLE_DIR")) run.unsetEnv.push_back("ZENT_BUNDLE_DIR");
        ChildResult result = testsupport::runChild(run);
        EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.stderrText;
        std::vector<std::string> lines = result.messageLines();
        if (!*c.says) {
            EXPECT_TRUE(lines.empty()) << c.name << "\n" << result.stderrText;
            continue;
        }
        ASSERT_FALSE(lines.empty()) << c.name << "\n" << result.stderrText;
        if (c.oneLine) {
            // Libraries may add lines of their own (a display library looking for its server).
            const auto ours = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("zent: ", 0) == 0; });
            EXPECT_EQ(ours, 1) << c.name << "\n" << result.stderrText;
        }
        EXPECT_NE(result.stderrText.find(c.says), std::string::npos) << c.name << "\n" << result.stderrText;
    }
}

// What a command line can fix ends the program with status 2 and exactly one line on standard
// error: the cause, said once, without the readers' log lines or a second line of advice.
TEST_F(CommandLineRun, UsageErrorsAreOneLineOnStandardError) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after --headless --size 64x48
        std::string says;               // part of the line
    };
    const std::string r = root.string();
    const std::string docs = (root / "docs").string();
    const std::vector<Case> cases = {
        {"level file cut short", {"--bundle", r + "/broken_bundle", "--level", "cut_short"}, "cannot read level \"cut_short\": "},
        {"level file that is no dictionary", {"--bundle", r + "/broken_bundle", "--level", "listed.cpd"},
         "of type array, not a level dictionary"},
        {"damaged level order named as a level", {"--bundle", r + "/damaged_order", "--level", "mock_world_map"},
         "cannot read the level order: " + r + "/damaged_order/mock_world_map.cpd: "},
        {"damaged level order", {"--bundle", r + "/damaged_order"}, "cannot read the level order: "},
        {"level order cut short", {"--bundle", r + "/cut_order"},
         "cannot read the level order: " + r + "/cut_order/mock_world_map.cpd: "},
        {"level order cut short, a level named", {"--bundle", r + "/cut_order", "--level", "level01"},
         "cannot read the level order: " + r + "/cut_order/mock_world_map.cpd: "},
        {"unknown level", {"--level", "level99"}, "unknown level \"level99\""},
        {"level named with another suffix", {"--level", "level01.png"}, "unknown level \"level01.png\""},
        {"level named with its suffix twice", {"--level", "level01.cpd.cpd"}, "unknown level \"level01.cpd\""},
        {"empty level", {"--level", ""}, "--level"},
        {"empty bundle", {"--bundle", ""}, "--bundle"},
        {"window size that is no size", {"--size", "0x600"}, "--size"},
        {"negative frame count", {"--frames", "-1"}, "--frames"},
        {"unknown option", {"--levle", "level01"}, "--levle"},
        {"documents folder that is a file", {"--documents", r + "/a_file"}, "not a folder"},
        {"documents folder inside a file", {"--documents", r + "/a_file/docs"}, "cannot be made"},
    };
    for (const Case& c : cases) {
        ChildRun run;
        run.program = zent;
        run.workingDir = root / "elsewhere";
        run.args = {"--headless", "--size", "64x48", "--frames", "2"};
        if (std::find(c.args.begin(), c.args.end(), "--documents") == c.args.end()) run.args.insert(run.args.end(), {"--documents", docs});
        run.args.insert(run.args.end(), c.args.begin(), c.args.end());
        run.unsetEnv.push_back("ZENT_BUNDLE_DIR");
        ChildResult result = testsupport::runChild(run);
        EXPECT_EQ(result.status, 2) << c.name << "\n" << result.stderrText;
        std::vector<std::string> lines;
        std::istringstream in(result.stderrText);
        for (std::string line; std::getline(in, line);) lines.push_back(line);  // log lines count too
        ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << result.stderrText;
        EXPECT_EQ(lines[0].rfind("zent: ", 0), 0u) << c.name << ": " << lines[0];
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << c.name << ": " << lines[0];
    }
}

// A documents folder named on the command line that cannot be written is refused before the game
// starts; the default folder, unusable, leaves the game playing with its progress in memory.
TEST_F(CommandLineRun, DocumentsFolderThatCannotBeWritten) {
    const fs::path locked = root / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // The game's standard error goes to a file in a temporary folder the user it runs as may write.
    const fs::path scratch = root / "scratch";
    fs::create_directories(scratch);
    fs::permissions(scratch, fs::perms::all);
    ChildRun run;
    run.program = zent;
    run.workingDir = root / "elsewhere";
    run.args = {"--headless", "--size", "64x48", "--frames", "2", "--documents", locked.string()};
    run.unsetEnv.push_back("ZENT_BUNDLE_DIR");
    // Run as a user other than root (root may write in any folder), from a child process.
    const testsupport::BoundedChildResult named = testsupport::inBoundedChild([&] {
        if (!testsupport::becomeUnprivilegedUser() || ::access(zent.c_str(), X_OK) != 0 ||
            ::access(scratch.c_str(), W_OK | X_OK) != 0 || ::access(run.workingDir.c_str(), X_OK) != 0)
            return std::string("skip");
        ChildRun asUser = run;
        asUser.setEnv["TMPDIR"] = scratch.string();
        ::setenv("TMPDIR", scratch.c_str(), 1);
        const ChildResult result = testsupport::runChild(asUser);
        return std::to_string(result.status) + "\n" + result.stderrText;
    });
    ASSERT_TRUE(named.finished) << named.how;
    if (named.text == "skip") GTEST_SKIP() << "no user without the permission to write in the folder to run as";
    const size_t split = named.text.find('\n');
    const std::string status = named.text.substr(0, split), said = named.text.substr(split + 1);
    EXPECT_EQ(status, "2") << said;
    EXPECT_EQ(said.find("zent: --documents " + locked.string() + ": the folder cannot be written"), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // The default folder under a data home that is a file: the game plays all the same.
    run.args = {"--headless", "--size", "64x48", "--frames", "2"};
    run.setEnv["XDG_DATA_HOME"] = (root / "a_file").string();
    ChildResult fallback = testsupport::runChild(run);
    EXPECT_EQ(fallback.status, 0) << fallback.stderrText;
    fs::permissions(locked, fs::perms::owner_all);
}

// A save killed part way leaves its temporary file in the documents folder; the game removes it
// as it starts, and leaves the saves, their backups and a save another game is writing now.
TEST_F(CommandLineRun, StartRemovesTemporaryFilesOfKilledSaves) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const fs::path docs = root / "docs";
    const std::string killed = "stats.data.tmp-" + std::to_string(child) + "-0";
    const std::string writing = "stats.data.tmp-" + std::to_string(getpid()) + "-0";
    for (const std::string& name : {killed, killed + ".bak", writing, std::string("notes.tmp-1-2.txt")})
        writeFile(docs / name, "part of a save");
    ChildRun run;
    run.program = zent;
    run.workingDir = root / "elsewhere";
    run.args = {"--documents", docs.string(), "--size", "64x48", "--headless", "--frames", "2"};
    run.unsetEnv.push_back("ZENT_BUNDLE_DIR");
    ChildResult result = testsupport::runChild(run);
    ASSERT_EQ(result.status, 0) << result.stderrText;
    EXPECT_FALSE(fs::exists(docs / killed));
    EXPECT_FALSE(fs::exists(docs / (killed + ".bak")));
    EXPECT_TRUE(fs::exists(docs / writing)) << "its writer is still running";
    EXPECT_TRUE(fs::exists(docs / "notes.tmp-1-2.txt")) << "not a name a save gives";
}

// A headless replay's product is its result line: when standard output cannot take it (a full
// disk) the run fails with status 1 and one line on standard error saying so, instead of ending
// as a success with the line lost.
TEST_F(CommandLineRun, AResultLineThatCannotBeWrittenFailsTheRun) {
    const fs::path slot = root / "one_tap.data";
    std::string error;
    ASSERT_TRUE(ReplaySlotFiles::writeSlotFile(slot, {TapGestureCommand::initWithTimeStamp(10, cpv(500, 300))}, &error))
        << error;
    struct Case {
        const char* output;
        int status;
        const char* says;  // the message line after "zent: "; empty: none
    };
    const Case cases[] = {
        {"/dev/full", 1, "the result line cannot be written to standard output: No space left on device"},
        {"/dev/null", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        if (!fs::exists(c.output)) GTEST_SKIP() << "no " << c.output << " here";
        ChildRun run;
        run.program = "/bin/sh";
        run.workingDir = root / "elsewhere";
        run.args = {"-c", "exec \"$0\" --headless --size 64x48 --documents \"$1\" --level level01 --replay \"$2\" > " +
                              std::string(c.output),
                    zent.string(), (root / "docs").string(), slot.string()};
        run.unsetEnv.push_back("ZENT_BUNDLE_DIR");
        const ChildResult result = testsupport::runChild(run);
        EXPECT_EQ(result.status, c.status) << result.stderrText;
        // Besides the log lines of a run ("[info] ..."), the cause alone, said once.
        const std::vector<std::string> lines = result.messageLines();
        if (*c.says) {
            EXPECT_EQ(lines, std::vector<std::string>{std::string("zent: ") + c.says}) << result.stderrText;
            std::istringstream in(result.stderrText);
            int mentions = 0;
            for (std::string line; std::getline(in, line);) mentions += line.find("result line") != std::string::npos;
            EXPECT_EQ(mentions, 1) << result.stderrText;
        } else {
            EXPECT_TRUE(lines.empty()) << result.stderrText;
        }
    }
}

/*
 * Checks how the command line fills RunOptions and what parseCommandLine returns: -1 when the run
 * may go on, 0 after --help, and 2 after a usage error. The error goes to stderr as a single line
 * starting with the program's name. The tests also cover parseWindowSize, which the --size option
 * uses, and how a ".cpd" suffix is taken off the --level value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace {
// Puts "zent" in front of the arguments as argv[0], so the options start at argv[1] as they would
// on a real command line; the usage errors below are expected to start with this name.
int parse(std::vector<const char*> args, RunOptions& o) {
    args.insert(args.begin(), "zent");
    return parseCommandLine(int(args.size()), args.data(), o);
}
}  // namespace

TEST(CommandLine, DefaultsAndEveryOption) {
    RunOptions d;
    // With no arguments the parse returns -1 to let the run go on, and every field keeps its
    // default.
    EXPECT_EQ(parse({}, d), -1);
    EXPECT_FALSE(d.headless);
    EXPECT_EQ(d.frames, 0);
    EXPECT_EQ(d.width, 1024);
    EXPECT_EQ(d.height, 768);

    RunOptions o;
    EXPECT_EQ(parse({"--headless", "--frames", "120", "--size", "800x600", "--bundle", "b", "--documents", "d",
                     "--screenshot", "s.png", "--level", "lvl", "--replay", "r.data"},
                    o),
              -1);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.bundleDir, "b");
    EXPECT_EQ(o.documentsDir, "d");
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.level, "lvl");
    EXPECT_EQ(o.replay, "r.data");
}

// Every usage error is said in one line of the program's own, without a second line of advice;
// an empty value is no way to leave an option out.
TEST(CommandLine, UsageErrorsAreOneLineAndEndWithStatusTwo) {
    const std::vector<std::vector<const char*>> bad = {
        {"--size", "800"}, {"--size", "0x600"}, {"--size", "800x-1"}, {"--size", "x"}, {"--size", "99999x10"},
        {"--frames", "-3"}, {"--frames", "many"}, {"--unknown"}, {"--bundle"}, {"--bundle", ""},
        {"--documents", ""}, {"--level", ""}, {"--replay", ""}, {"--screenshot", ""},
    };
    for (const auto& args : bad) {
        // Used only in failure messages; the value is shown in quotes so an empty one can be seen.
        const std::string shown = std::string(args[0]) + " \"" + (args.size() > 1 ? args[1] : "") + "\"";
        RunOptions o;
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(args, o), 2) << shown;
        const std::string said = testing::internal::GetCapturedStderr();
        // rfind from position 0 tests only whether the text starts with "zent: ".
        EXPECT_EQ(said.rfind("zent: ", 0), 0u) << shown << ": " << said;
        // Exactly one newline, and the next check puts it at the end: the whole message is one
        // line.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << shown << ": " << said;
        EXPECT_EQ(said.back(), '\n') << shown << ": " << said;
    }
    RunOptions o;
    testing::internal::CaptureStdout();
    // --help is no error: it returns 0 and writes to stdout, not stderr.
    EXPECT_EQ(parse({"--help"}, o), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("--level"), std::string::npos) << "--help lists the options";
}

TEST(CommandLine, WindowSizeText) {
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    } cases[] = {{"1024x768", true, 1024, 768}, {"1X1", true, 1, 1}, {"16384x16384", true, 16384, 16384},
                 {"16385x10", false, 0, 0},     {"10x", false, 0, 0}, {"x10", false, 0, 0},
                 {"10x10x10", false, 0, 0},     {" 10x10", false, 0, 0}, {"+10x10", false, 0, 0}, {"", false, 0, 0}};
    for (const auto& c : cases) {
        auto r = parseWindowSize(c.text);
        EXPECT_EQ(r.has_value(), c.ok) << c.text;
        // Checking c.ok as well keeps a case that should fail from being dereferenced if it
        // parsed.
        if (r && c.ok) {
            EXPECT_EQ(r->first, c.w);
            EXPECT_EQ(r->second, c.h);
        }
    }
}

// The GL decides whether a size it accepts can be drawn; the command line states the window
// system's limits when it refuses one.
TEST(CommandLine, RefusedSizeStatesTheLimits) {
    RunOptions o;
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse({"--size", "16385x300"}, o), 2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("each side from 1 to 16384"), std::string::npos) << said;
}

TEST(CommandLine, LevelIsNamedWithOrWithoutItsFileSuffix) {
    struct Case {
        const char* argument;
        const char* level;
    } cases[] = {{"level01", "level01"}, {"level01.cpd", "level01"}, {"a.b.cpd", "a.b"}, {".cpd", ".cpd"},
                 {"level01.cpd.cpd", "level01.cpd"}, {"level01.CPD", "level01.CPD"}, {"dir/level01.cpd", "dir/level01"}};
    // Only one exact, lower-case ".cpd" comes off the end, and a folder in the name stays; ".cpd"
    // on its own keeps its suffix, so the level name is never empty.
    for (const Case& c : cases) {
        RunOptions o;
        EXPECT_EQ(parse({"--level", c.argument}, o), -1) << c.argument;
        EXPECT_EQ(o.level, c.level) << c.argument;
    }
}

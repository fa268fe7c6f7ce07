// Recorded runs written as text become the replay slot files the game plays, and the bundle holds
// the levels and runs the content tool makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Levels.h"
#include "RecordedRuns.h"
#include "input/GestureCommand.h"
#include "input/HoldGestureCommand.h"
#include "input/TapGestureCommand.h"
#include "input/ThreeFingerGestureCommand.h"
#include "support/ContentBundle.h"

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RecordedRunText, RefusesWhatIsNotARun) {
    struct Case {
        const char* text;
        const char* error;  // a part of the message, with its line
    };
    const Case cases[] = {
        {"10 tap 1 2\n5 tap 1 2\n", "line 2: tick 5 comes before tick 10"},
        {"x tap 1 2\n", "line 1: \"x\" is not a tick"},
        {"-3 tap 1 2\n", "line 1: \"-3\" is not a tick"},
        {"99999999999 tap 1 2\n", "line 1: \"99999999999\" is not a tick"},
        {"3 jump 1 2\n", "line 1: unknown control \"jump\""},
        {"3 tap 1\n", "line 1: \"tap\" takes a point"},
        {"3 tap 1 nan\n", "line 1: the point is not two numbers"},
        {"3 tap 1e40 2\n", "line 1: the point is not two numbers"},
        {"3 hold 1 2\n4 tap 1 2\n5 release\n", "line 2: a tap while a finger is held"},
        {"3 hold 1 2\n4 hold 1 2\n", "line 2: a hold while a finger is held"},
        {"3 move 1 2\n", "line 1: a move without a held finger"},
        {"3 release\n", "line 1: a release without a held finger"},
        {"3 hold 1 2\n3 release\n", "line 2: a hold released at the tick it began"},
        {"3 hold 1 2\n4 release now\n", "line 2: \"release\" takes nothing more"},
        {"# open\n3 hold 1 2\n", "the run ends with a finger still held"},
        {"3\n", "line 1: a tick without a control"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(content::parseRecordedRun(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(RecordedRunText, BecomesTheCommandsTheReplayRuns) {
    const char* text =
        "# a comment line\n"
        "\n"
        "  12 tap 100.7 -20.2   # jump\n"
        "20 hold 300 40\n"
        "23 move 310.9 41\n"
        "25 release\n"
        "25 three_fingers 5 6\n";
    std::string error;
    auto controls = content::parseRecordedRun(text, &error);
    ASSERT_TRUE(controls) << error;
    const std::vector<uint8_t> bytes = content::recordedRunArchive(*controls);
    EXPECT_EQ(bytes, content::recordedRunArchive(*content::parseRecordedRun(text))) << "the same text, the same bytes";

    bool ok = false;
    std::vector<RefPtr<GestureCommand>> commands = GestureCommand::decodeListFromData(bytes.data(), bytes.size(), &ok, &error);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(commands.size(), 3u);
    auto* tap = dynamic_cast<TapGestureCommand*>(commands[0].get());
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->timeStamp(), 12);
    // A stored point reads back as whole numbers, cut toward zero.
    EXPECT_TRUE(cpveql(tap->p(), cpv(100, -20)));
    auto* hold = dynamic_cast<HoldGestureCommand*>(commands[1].get());
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold->timeStamp(), 20);
    // One whole-number location a step, from the hold's step to the one before its release.
    const std::vector<cpVect> expected = {cpv(300, 40), cpv(300, 40), cpv(300, 40), cpv(310, 41), cpv(310, 41)};
    ASSERT_EQ(hold->locations().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(cpveql(hold->locations()[i], expected[i])) << i;
    EXPECT_FLOAT_EQ(hold->startTime(), 20 * (0.85f / 60.0f));
    EXPECT_FLOAT_EQ(hold->endTime(), 25 * (0.85f / 60.0f));
    auto* give = dynamic_cast<ThreeFingerGestureCommand*>(commands[2].get());
    ASSERT_TRUE(give);
    EXPECT_EQ(give->timeStamp(), 25);
}

// The bundle holds each generated level and recorded run as the content tool makes them now: a
// change of the tool's levels shows here until scripts/content has been run.
TEST(GeneratedLevels, BundleHoldsWhatTheToolMakes) {
    ZENT_SKIP_WITHOUT_CONTENT();
    const fs::path bundle = fs::path(ZENT_SOURCE_DIR) / "content";
    ASSERT_FALSE(content::generatedLevels().empty());
    for (const content::GeneratedLevel& level : content::generatedLevels()) {
        SCOPED_TRACE(level.name);
        if (!level.handWritten) { EXPECT_EQ(readText(bundle / (level.name + ".cpd")), content::levelFileText(level.name)); }
        auto controls = content::parseRecordedRun(level.run);
        ASSERT_TRUE(controls);
        const std::vector<uint8_t> bytes = content::recordedRunArchive(*controls);
        const std::string onDisk = readText(bundle / content::recordedRunFileName(level.name));
        EXPECT_EQ(std::vector<uint8_t>(onDisk.begin(), onDisk.end()), bytes);
    }
}

}  // namespace

// The run's record has the bound of a replay slot file: the level's controls stop recording when
// the record holds as many commands or hold locations as a recording keeps, say so in one log line
// and go on steering the creature; what they recorded up to there is written and read back whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "input/HoldGestureCommand.h"
#include "input/TapGestureCommand.h"
#include "input/TapOnlyControls.h"
#include "input/TapWorldFixture.h"
#include "replay/ReplaySlotFiles.h"

namespace fs = std::filesystem;
using ReplaySlotFiles::SlotRead;

namespace {

int linesWith(const std::string& text, const std::string& needle) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(needle) != std::string::npos;
    return n;
}

constexpr const char* kEndLine = "the recording of this run ends at step";

class RecordingBound : public testsupport::TapWorldFixture {
protected:
    void SetUp() override {
        buildWorld();
        file = fs::temp_directory_path() / ("zent-recording-bound-" + std::to_string(getpid()) + ".data");
    }
    void TearDown() override {
        destroyWorld();
        fs::remove(file);
    }
    // A tap: a finger lifted within the tap window.
    void tap(double x) {
        RefPtr<testsupport::Finger> f = down(x, 10);
        steps(2);
        controls->onInputEnded(f.get());
        steps(1);
    }
    // The record written as a slot file and read back.
    SlotRead writtenAndReadBack() {
        std::string error;
        EXPECT_TRUE(ReplaySlotFiles::writeSlotFile(file, controls->recordedGestures(), &error)) << error;
        return ReplaySlotFiles::readSlotFile(file);
    }
    fs::path file;
};

}  // namespace

TEST_F(RecordingBound, AHoldPastTheBoundEndsTheRecordAndTheCreatureWalksOn) {
    ASSERT_NO_FATAL_FAILURE(settle());
    controls->setRecordingLimitsForTesting(10, 50);
    tap(200);
    ASSERT_EQ(controls->recordedGestures().size(), 1u);
    for (int i = 0; i < 400 && !stands(); ++i) steps(1);
    steps(30);
    ASSERT_TRUE(stands());

    // Held for 100 steps: the hold's first 50 locations fill the record.
    testing::internal::CaptureStderr();
    RefPtr<testsupport::Finger> f = down(300, 10);
    int held = 0;
    while (!controls->recordingEnded() && held < 200) steps(1), ++held;
    const double xAtTheEnd = zent->pos().x;
    steps(100);
    controls->onInputEnded(f.get());
    steps(1);
    tap(-200);
    const std::string said = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(controls->recordingEnded());
    EXPECT_EQ(linesWith(said, kEndLine), 1) << said;
    EXPECT_EQ(linesWith(said, "with 2 commands and 50 hold locations"), 1) << said;
    // The run went on: the finger still steered the creature after the record ended.
    EXPECT_GT(zent->pos().x, xAtTheEnd + 20) << "the creature walked on towards the finger";
    const std::vector<RefPtr<GestureCommand>> record = controls->recordedGestures();
    ASSERT_EQ(record.size(), 2u) << "the hold as far as it went; nothing after it";
    auto* hold = dynamic_cast<HoldGestureCommand*>(record[1].get());
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->locations().size(), 50u);
    EXPECT_GT(hold->endTime(), hold->startTime());

    const SlotRead read = writtenAndReadBack();
    ASSERT_EQ(read.outcome, SlotRead::Outcome::Commands) << read.error;
    ASSERT_EQ(read.commands.size(), 2u);
    EXPECT_NE(dynamic_cast<TapGestureCommand*>(read.commands[0].get()), nullptr);
    auto* readHold = dynamic_cast<HoldGestureCommand*>(read.commands[1].get());
    ASSERT_NE(readHold, nullptr);
    EXPECT_EQ(readHold->timeStamp(), hold->timeStamp());
    ASSERT_EQ(readHold->locations().size(), 50u);
    for (size_t i = 0; i < 50; ++i) EXPECT_TRUE(cpveql(readHold->locations()[i], hold->locations()[i])) << i;
}

TEST_F(RecordingBound, ACommandPastTheBoundEndsTheRecordOnce) {
    ASSERT_NO_FATAL_FAILURE(settle());
    controls->setRecordingLimitsForTesting(3, 1000);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 6; ++i) {
        tap(i % 2 ? 200 : -200);
        for (int s = 0; s < 400 && !stands(); ++s) steps(1);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(controls->recordingEnded());
    EXPECT_EQ(linesWith(said, kEndLine), 1) << said;
    EXPECT_EQ(controls->recordedGestures().size(), 3u);
    const SlotRead read = writtenAndReadBack();
    ASSERT_EQ(read.outcome, SlotRead::Outcome::Commands) << read.error;
    EXPECT_EQ(read.commands.size(), 3u);
}

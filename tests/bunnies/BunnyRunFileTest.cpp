// The bunny-run recorder's file: records written as text, read back step for step, and a write
// that cannot happen reported as a failure with the previous run left in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bunnies/BunnyControlsLoader.h"
#include "bunnies/SavedBunnyState.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

TEST(BunnyRunRecordTest, RecordTexts) {
    struct Case {
        const char* name;
        RefPtr<SavedBunnyState> state;
        const char* text;
    };
    const Case cases[] = {
        {"movement", SavedBunnyState::make(cpv(10, 20), cpv(0, -5), 0, 1, 1.25f),
         "1.25,10.000000,20.000000,0.000000,-5.000000,0,1"},
        {"time keeps two decimals", SavedBunnyState::make(cpv(-0.5, 3.1234567), cpv(180, 600), 3, 0, 12.3456f),
         "12.35,-0.500000,3.123457,180.000000,600.000000,3,0"},
        {"wait with flag", SavedWaitState::make(cpv(1, 2), cpvzero, 4, 0, 2.5f, 0.1f, std::string("W_TRIGGER")),
         "2.50,1.000000,2.000000,0.000000,0.000000,4,0,0.100000,W_TRIGGER"},
        {"wait without flag", SavedWaitState::make(cpv(1, 2), cpvzero, 5, 1, 2.52f, 0.05f, std::nullopt),
         "2.52,1.000000,2.000000,0.000000,0.000000,5,1,0.050000,(null)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.state->toString(), c.text) << c.name;
}

TEST(BunnyRunRecordTest, ReadsFieldsByCountAndLeadingNumber) {
    RefPtr<SavedBunnyState> move = SavedBunnyState::stateFromString("1.25,10.5,20,0,-5,2,1");
    ASSERT_FALSE(move->isWaitState());
    EXPECT_FLOAT_EQ(move->time(), 1.25f);
    EXPECT_DOUBLE_EQ(move->pos().x, 10.5);
    EXPECT_DOUBLE_EQ(move->pos().y, 20);
    EXPECT_DOUBLE_EQ(move->v().y, -5);
    EXPECT_EQ(move->movementState(), 2);
    EXPECT_EQ(move->wallDirection(), 1);

    // Anything but seven fields is a wait record; the flag text "(null)" comes back as that text.
    auto wait = SavedBunnyState::stateFromString("3,1,2,0,0,5,0,0.075,(null)");
    ASSERT_TRUE(wait->isWaitState());
    auto* w = static_cast<SavedWaitState*>(wait.get());
    EXPECT_FLOAT_EQ(w->waitTimeLeft(), 0.075f);
    EXPECT_EQ(w->waitFlag(), std::optional<std::string>("(null)"));
    auto short_ = SavedBunnyState::stateFromString("3,1,2,0,0,4,0,0.1");
    ASSERT_TRUE(short_->isWaitState());
    EXPECT_FALSE(static_cast<SavedWaitState*>(short_.get())->waitFlag().has_value());

    // A field reads as the number at its start; no number, or one that is not finite, reads as 0.
    auto odd = SavedBunnyState::stateFromString("7.5s,abc, 4x,nan,inf,+3,99999999999");
    EXPECT_FLOAT_EQ(odd->time(), 7.5f);
    EXPECT_EQ(odd->pos().x, 0);
    EXPECT_EQ(odd->pos().y, 4);
    EXPECT_EQ(odd->v().x, 0);
    EXPECT_EQ(odd->v().y, 0);
    EXPECT_EQ(odd->movementState(), 3);
    EXPECT_EQ(odd->wallDirection(), INT32_MAX);
}

class BunnyRunFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = Files::documentsDir();
        dir_ = fs::temp_directory_path() / ("zent-bunnyrun-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Files::setDocumentsDir(dir_);
    }
    void TearDown() override {
        Files::setDocumentsDir(previous_);
        fs::remove_all(dir_);
    }
    static std::string fileText(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path previous_;
    fs::path dir_;
};

TEST_F(BunnyRunFileTest, RecordsAndReadsBack) {
    EXPECT_EQ(BunnyControlsLoader::fileNameForLevel("cave_3"), dir_ / "cave_3_bunnyrun.txt");
    EXPECT_TRUE(BunnyControlsLoader::savedStatesOfLevel("cave_3").empty());

    BunnyControlsLoader::States run = {
        SavedBunnyState::make(cpv(10, 20), cpv(0, -5), 0, 1, 1.25f),
        SavedWaitState::make(cpv(11, 20), cpvzero, 4, 1, 1.27f, 0.1f, std::string("Q_TRIGGER")),
        SavedWaitState::make(cpv(11, 20), cpvzero, 5, 1, 1.28f, 0.083333f, std::nullopt),
        SavedBunnyState::make(cpv(12.25, 19.5), cpv(180, 35), 1, 0, 1.30f),
    };
    std::string error;
    ASSERT_TRUE(BunnyControlsLoader::writeBunnyRun(run, "cave_3", &error)) << error;
    const std::string text = fileText(dir_ / "cave_3_bunnyrun.txt");
    EXPECT_EQ(text,
              "1.25,10.000000,20.000000,0.000000,-5.000000,0,1;\n"
              "1.27,11.000000,20.000000,0.000000,0.000000,4,1,0.100000,Q_TRIGGER;\n"
              "1.28,11.000000,20.000000,0.000000,0.000000,5,1,0.083333,(null);\n"
              "1.30,12.250000,19.500000,180.000000,35.000000,1,0");

    BunnyControlsLoader::States back = BunnyControlsLoader::savedStatesOfLevel("cave_3");
    ASSERT_EQ(back.size(), run.size());
    for (size_t i = 0; i < run.size(); ++i) {
        EXPECT_EQ(back[i]->isWaitState(), run[i]->isWaitState()) << i;
        EXPECT_EQ(back[i]->toString(), run[i]->toString()) << i;
    }
    EXPECT_EQ(static_cast<SavedWaitState*>(back[1].get())->waitFlag(), std::optional<std::string>("Q_TRIGGER"));

    // A stray separator at the end or an empty file adds no step at the origin.
    EXPECT_EQ(BunnyControlsLoader::statesFromText(text + ";\n").size(), run.size());
    ASSERT_TRUE(BunnyControlsLoader::writeBunnyRun({}, "cave_3"));
    EXPECT_TRUE(BunnyControlsLoader::savedStatesOfLevel("cave_3").empty());
}

TEST_F(BunnyRunFileTest, ReplayAndRerecordFromTheLevelsRun) {
    // Without a run: a replay has nothing to follow and a re-record is a fresh recording.
    EXPECT_TRUE(BunnyControlsLoader::loadReplayForLevel("meadow").get()->savedStates().empty());
    RefPtr<BunnyControls> fresh = BunnyControlsLoader::loadRerecordForLevel("meadow", 0.5f, 0);
    EXPECT_FALSE(fresh->isOnReplay());
    EXPECT_TRUE(fresh->savedStates().empty());

    BunnyControlsLoader::States run;
    for (int i = 0; i < 100; ++i) run.push_back(SavedBunnyState::make(cpv(i, 0), cpvzero, 0, 0, i / 60.0f));
    ASSERT_TRUE(BunnyControlsLoader::writeBunnyRun(run, "meadow"));
    RefPtr<BunnyControls> replay = BunnyControlsLoader::loadReplayForLevel("meadow");
    EXPECT_TRUE(replay->isOnReplay());
    EXPECT_EQ(replay->savedStates().size(), 100u);

    // The restart step is offset + count × fraction, clamped to the steps there are; the
    // re-record starts 15 steps before it.
    struct Case {
        float rel;
        int offset;
        int startStep;
    };
    for (Case c : {Case{0.5f, 0, 35}, Case{0.5f, -5, 30}, Case{2.0f, 0, 84}, Case{0.123f, 10, 7}}) {
        RefPtr<BunnyControls> r = BunnyControlsLoader::loadRerecordForLevel("meadow", c.rel, c.offset);
        EXPECT_EQ(r->currentFrame(), c.startStep) << c.rel << " " << c.offset;
    }
    EXPECT_FALSE(BunnyControlsLoader::loadRerecordForLevel("meadow", -1.0f, 0)->isOnReplay());  // step 0: live at once
}

TEST_F(BunnyRunFileTest, FailedWriteIsReportedAndKeepsNothingHalfWritten) {
    // The run file's name is taken by a folder, so the finished file cannot be renamed into place.
    fs::create_directories(dir_ / "cave_3_bunnyrun.txt");
    BunnyControlsLoader::States run = {SavedBunnyState::make(cpv(1, 2), cpvzero, 0, 0, 0.5f)};
    std::string error;
    EXPECT_FALSE(BunnyControlsLoader::writeBunnyRun(run, "cave_3", &error));
    EXPECT_NE(error.find("cave_3_bunnyrun.txt"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir_ / "cave_3_bunnyrun.txt.tmp"));
    // Saving reports the failure too, instead of restarting the level as if the run were kept.
    EXPECT_FALSE(BunnyControlsLoader::saveBunnyRun(run, "cave_3"));

    // A documents folder that cannot exist (below a plain file) fails the same way.
    std::ofstream(dir_ / "plain") << "x";
    Files::setDocumentsDir(dir_ / "plain" / "docs");
    EXPECT_FALSE(BunnyControlsLoader::writeBunnyRun(run, "cave_3", &error));
}

}  // namespace

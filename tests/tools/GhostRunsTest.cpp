// The ghost runs of the generated levels: the bundle holds what the content tool makes, the game's
// reader takes every frame of them, the copies land in the "Background" layer, and the paths are
// ones a small creature could run (walking frames carry the hill's normal, no jumps in position).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GhostRuns.h"
#include "core/RandomHelper.h"
#include "replay/RunFrame.h"
#include "replay/SavedRun.h"
#include "replay/ZentRunArchive.h"
#include "platform/Log.h"
#include "support/WorldFixture.h"
#include "support/ContentBundle.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path bundleFile(const std::string& level) {
    return fs::path(ZENT_SOURCE_DIR) / "content" / (ZentRunArchive::runFileName(level) + ".xml");
}

class BundledGhostRuns : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        WorldFixture::SetUp();
        RandomHelper::resetUnsafe();
        // A reader that skips a frame piece or an entry says so: warnings show in the output.
        zlog::setLevel(zlog::Level::Warning);
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        ZentRunArchive::releaseCurrentArchive();
        WorldFixture::TearDown();
    }
};

TEST_F(BundledGhostRuns, BundleHoldsWhatTheToolMakes) {
    ASSERT_FALSE(content::ghostRunLevels().empty());
    for (const std::string& level : content::ghostRunLevels()) {
        SCOPED_TRACE(level);
        const std::string made = content::ghostRunFileText(level);
        ASSERT_FALSE(made.empty());
        // Compared as a whole, not printed: the files are long.
        EXPECT_TRUE(made == content::ghostRunFileText(level)) << "the tool makes other bytes on a second run";
        EXPECT_TRUE(readText(bundleFile(level)) == made) << "content/ is out of date: run zent_content";
    }
    EXPECT_TRUE(content::ghostRunFileText("level01").empty());
}

TEST_F(BundledGhostRuns, ReadBackWithEveryRunAndFrame) {
    for (const std::string& level : content::ghostRunLevels()) {
        SCOPED_TRACE(level);
        const std::string text = readText(bundleFile(level));
        ASSERT_FALSE(text.empty());
        std::optional<PlistValue> root = ZentRunArchive::readRunData(reinterpret_cast<const uint8_t*>(text.data()),
                                                                     text.size(), level);
        ASSERT_TRUE(root);
        RefPtr<ZentRunArchive> archive = ZentRunArchive::initWithLevelData(level, *root);

        const std::vector<content::GhostRunEntry> entries = content::ghostRunEntries(level);
        ASSERT_EQ(root->items().size(), entries.size());
        int copies = 0;
        for (const content::GhostRunEntry& e : entries) {
            SCOPED_TRACE(e.id);
            // Every frame piece of the file reads as a frame: none were skipped.
            const std::string data = root->items()[static_cast<size_t>(&e - entries.data())].get("frameData").asString();
            const auto pieces = static_cast<int>(std::count(data.begin(), data.end(), '|')) + 1;
            EXPECT_EQ(pieces, e.frames);
            const std::shared_ptr<SavedRun::FrameList> frames = archive->framesOfRun(e.id);
            ASSERT_TRUE(frames);
            EXPECT_EQ(static_cast<int>(frames->size()), e.frames);
            // Long enough to cross the level at the creature's speed (3400 points and more at about
            // 2.7 points a step).
            EXPECT_GT(e.frames, 1000);
            copies += e.copies;
        }
        // All copies run in the far layer; none in the others.
        const std::vector<RefPtr<SavedRun>>& background = archive->savedRunsOfLayer(0);
        EXPECT_EQ(static_cast<int>(background.size()), copies);
        EXPECT_TRUE(archive->savedRunsOfLayer(1).empty());
        EXPECT_TRUE(archive->savedRunsOfLayer(2).empty());
        for (const RefPtr<SavedRun>& run : background) {
            EXPECT_NEAR(run->effectiveScale(), 1.0f, 0.3f);
            EXPECT_LT(run->currentNdx(), run->runLength());
        }
    }
}

// Walking frames sit on the hill with its unit normal as their velocity, air frames rise and fall
// under a steady pull, the creature moves right by a stride a step, and nothing jumps from one
// place to another between two frames (which would show as a ghost blinking across the screen).
TEST_F(BundledGhostRuns, PathsAreRunsACreatureCouldMake) {
    for (const std::string& level : content::ghostRunLevels()) {
        const std::string text = readText(bundleFile(level));
        std::optional<PlistValue> root = ZentRunArchive::readRunData(reinterpret_cast<const uint8_t*>(text.data()),
                                                                     text.size(), level);
        ASSERT_TRUE(root);
        RefPtr<ZentRunArchive> archive = ZentRunArchive::initWithLevelData(level, *root);
        for (const content::GhostRunEntry& e : content::ghostRunEntries(level)) {
            SCOPED_TRACE(level + " " + e.id);
            const SavedRun::FrameList& frames = *archive->framesOfRun(e.id);
            int jumps = 0;
            for (size_t i = 0; i < frames.size(); ++i) {
                const RunFrame& f = *frames[i];
                ASSERT_TRUE(f.frameType() == RunFrame::kWalking || f.frameType() == RunFrame::kAir) << i;
                if (f.frameType() == RunFrame::kWalking) {
                    EXPECT_NEAR(cpvlength(f.vel()), 1.0, 0.02) << i;
                    EXPECT_GT(f.vel().y, 0.8) << i;
                } else if (i == 0 || frames[i - 1]->frameType() == RunFrame::kWalking) {
                    ++jumps;
                    EXPECT_GT(f.vel().y, 0) << "a jump starts upwards, frame " << i;
                } else {
                    EXPECT_LT(f.vel().y, frames[i - 1]->vel().y) << i;
                }
                if (i == 0) continue;
                const cpVect d = cpvsub(f.pos(), frames[i - 1]->pos());
                EXPECT_GT(d.x, 1.0) << i;
                EXPECT_LT(cpvlength(d), 12.0) << i;
            }
            EXPECT_GE(jumps, 3);
            // The run crosses the level from outside its left wall to beyond its right one.
            EXPECT_LT(frames.front()->pos().x, 0);
            EXPECT_GT(frames.back()->pos().x, 3300);
        }
    }
}

}  // namespace

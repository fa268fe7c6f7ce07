// The map always has a way on, played with the mouse through the platform's run loop. After the
// game's ending on a fresh documents folder (the boss level played by its recorded run, the credits
// and the closing picture played out) the map shows the first area with its first level's button
// where the window shows it, and a click there starts the level. A level whose file cannot be read
// is refused after the fade: the map comes back from black, is the player's again, and the log
// says why in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/GameRunner.h"
#include "platform/Screenshot.h"
#include "level/LevelOrder2.h"
#include "replay/ReplaySlotFiles.h"
#include "scene/DelayedReplaceSceneCommand.h"
#include "tutorial/BrushTutorial.h"
#include "worldmap/MapAppFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBoss = "final_boss_test_4";

class MapWayOn : public testsupport::MapAppFixture {
protected:
    MapWayOn() : MapAppFixture("map-way-on") {}

    // Starts the application headless in a w x h window on a fresh documents folder straight into
    // the boss level, whose recorded run the application replays, and draws frames until the map
    // that follows the ending is the player's. Call it inside ASSERT_NO_FATAL_FAILURE.
    void playTheEndingToTheMap(int w, int h) {
        const fs::path run = contentDir() / (std::string(kBoss) + "_recorded_run.data");
        if (!fs::exists(run)) GTEST_SKIP() << "content bundle not generated";
        ReplaySlotFiles::SlotRead read = ReplaySlotFiles::readSlotFile(run.string());
        ASSERT_EQ(read.outcome, ReplaySlotFiles::SlotRead::Outcome::Commands) << read.error;
        ASSERT_NO_FATAL_FAILURE(startApp(w, h, kBoss, &read.commands));
        for (int i = 0; i < 60 * 240 && !testsupport::runningMap(); ++i) ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_NE(testsupport::runningMap(), nullptr) << "no map after the ending";
        ASSERT_NO_FATAL_FAILURE(waitForPlayableMap(nullptr));
    }

    // The first level's button is on the map, inside the window and clear of the menu bar, and two
    // clicks where it is drawn start the level (or the brush tutorial that comes before it).
    void expectFirstLevelStartsWhereDrawn(int w, int h) {
        MapDrawingLayer* map = testsupport::runningMap();
        ASSERT_NE(map, nullptr);
        const std::string first = LevelOrder2::firstLevel();
        const auto& buttons = map->imageButtons();
        ASSERT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                                [&](const RefPtr<LevelImageButton>& b) { return b->levelName() == first; }))
            << "the first level has its button";
        EXPECT_TRUE(map->currentPath()->worldAllreadyOpen("T")) << "the first area is open";
        const SDL_Point at = windowPointOfMap(nodeOf(first));
        // The menu bar covers the window's lower edge.
        constexpr int kBar = 100;
        EXPECT_TRUE(at.x > 0 && at.x < w && at.y > 0 && at.y < h - kBar)
            << "the first level shows at (" << at.x << ", " << at.y << ") of the " << w << " x " << h << " window";
        clickMap(nodeOf(first));
        ASSERT_NE(map->currentButton(), nullptr) << "a click on the drawn node opens its lens";
        EXPECT_EQ(map->currentButton()->levelName(), first);
        steps(15);
        clickMap(nodeOf(first));
        EXPECT_EQ(map->controls()->levelOpening(), first) << "the second click opens the level";
        for (int i = 0; i < 300 && testsupport::runningMap() == map; ++i) step();
        EXPECT_EQ(testsupport::runningMap(), nullptr) << "the map gave way to the level";
        const bool level = layer() && layer()->currentLevel() == first;
        EXPECT_TRUE(level || BrushTutorial::instance()) << "the first level (or its brush tutorial) starts";
    }
};

}  // namespace

TEST_F(MapWayOn, AfterTheEndingOnAFreshSaveTheFirstLevelIsOpenWhereTheMapOpens) {
    for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{1280, 800}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ASSERT_NO_FATAL_FAILURE(playTheEndingToTheMap(w, h));
        if (IsSkipped()) return;
        steps(60);  // the fade-in from the ending's black is over
        EXPECT_FALSE(testsupport::runningMap()->inDW()) << "the light world";
        EXPECT_EQ(testsupport::runningMap()->fadeController()->opacity(), 0.0f);
        if (std::getenv("ZENT_PLAY_SHOTS")) {
            const std::vector<uint8_t> px = grab();
            fs::create_directories(std::getenv("ZENT_PLAY_SHOTS"));
            Screenshot::writePng(fs::path(std::getenv("ZENT_PLAY_SHOTS")) /
                                     ("map_after_ending_" + std::to_string(w) + "x" + std::to_string(h) + ".png"),
                                 w, h, px);
        }
        ASSERT_NO_FATAL_FAILURE(expectFirstLevelStartsWhereDrawn(w, h));
        closeApp();
    }
}

// A bundle whose level02 file is damaged: two clicks on level02 fade the map out, the start is
// refused, and the map fades back in, unlocked, with one line of the log naming the level; the
// map then starts another level as before.
TEST_F(MapWayOn, ALevelThatCannotBeReadIsRefusedAndTheMapComesBack) {
    bundle = root / "bundle";
    fs::create_directories(bundle);
    for (const fs::directory_entry& e : fs::directory_iterator(contentDir()))
        if (e.path().filename() != "level02.cpd") fs::create_symlink(e.path(), bundle / e.path().filename());
    {
        std::ofstream damaged(bundle / "level02.cpd", std::ios::binary);
        damaged << "not a level file";
    }
    ASSERT_NO_FATAL_FAILURE(openMap(1024, 768, "half_the_levels.data"));
    MapDrawingLayer* map = testsupport::runningMap();
    clickMap(nodeOf("level02"));
    ASSERT_NE(map->currentButton(), nullptr);
    ASSERT_EQ(map->currentButton()->levelName(), "level02");
    steps(15);
    testing::internal::CaptureStderr();
    clickMap(nodeOf("level02"));
    EXPECT_TRUE(map->controls()->controlsLocked()) << "locked during the fade";
    bool black = false;
    for (int i = 0; i < 120 && !(black && !map->controls()->controlsLocked()); ++i) {
        step();
        black = black || map->fadeController()->hasFadedOut();
    }
    for (int i = 0; i < 60 && map->fadeController()->opacity() > 0; ++i) step();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(black) << "the map faded out for the level";
    ASSERT_EQ(testsupport::runningMap(), map) << "the map stays";
    EXPECT_EQ(DelayedReplaceSceneCommand::pending(), nullptr);
    EXPECT_FALSE(map->controls()->controlsLocked()) << "the map is the player's again";
    EXPECT_TRUE(map->controls()->levelOpening().empty());
    EXPECT_EQ(map->fadeController()->opacity(), 0.0f) << "and shows again";
    // The file's reader says what is wrong with the file; the refused start adds one line naming
    // the level and why it does not start.
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("level \"level02\"") != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << "one line says why:\n" << log;
    EXPECT_NE(lines[0].find("not a readable level file"), std::string::npos) << lines[0];

    // The map answers again: a drag pans it, and another level starts.
    const cpVect before = map->controls()->offset();
    drag(SDL_Point{600, 384}, -200, 0, 10);
    EXPECT_NE(map->controls()->offset().x, before.x) << "a drag pans the map";
    drag(SDL_Point{400, 384}, 200, 0, 10);
    clickMap(nodeOf("level01"));
    ASSERT_NE(map->currentButton(), nullptr);
    ASSERT_EQ(map->currentButton()->levelName(), "level01");
    steps(15);
    clickMap(nodeOf("level01"));
    EXPECT_EQ(map->controls()->levelOpening(), "level01");
    for (int i = 0; i < 300 && !(layer() && layer()->firstTickDone()); ++i) step();
    ASSERT_NE(layer(), nullptr) << "the level started behind the fade";
    ASSERT_NE(layer()->game(), nullptr);
    EXPECT_EQ(layer()->game()->currentLevelName(), "level01");
}

// The end of a run as a player goes through it, headless: the creature walks into the goal bunny of
// the first bundled level (its spike strip taken away), the level-finished overlay shows, and mouse
// clicks fed through the platform's input mapping press CONTINUE and then a button of the level-end
// menu. Next fades to the level that follows in the level order, with the run's goals in the progress
// store; a second click on next changes nothing; retry starts the level again. A run into the spikes
// shows the level-failed overlay, and a click then starts the level again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "level/LevelOrder2.h"
#include "physics/PhysConstruct.h"
#include "scene/SceneTestSupport.h"
#include "support/SdlEvents.h"
#include "support/TouchFeed.h"
#include "ui/FinishHimOverlay.h"
#include "ui/LevelEndMenu2.h"
#include "ui/LevelFailedOverlay.h"
#include "progress/SavedStats.h"
#include "support/ContentBundle.h"
#include "worldmap/MapDrawingLayer.h"

namespace fs = std::filesystem;

class LevelEndFlowTest : public LevelSceneFixture {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        LevelSceneFixture::SetUp();
        docs_ = fs::temp_directory_path() / ("zent-level-end-flow-" + std::to_string(getpid()));
        fs::create_directories(docs_);
        previousDocs_ = Files::documentsDir();
        Files::setDocumentsDir(docs_);
        stats_ = std::make_unique<SavedStats>();
        SavedStats::setInstance(stats_.get());
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        LevelSceneFixture::TearDown();
        SavedStats::setInstance(nullptr);
        stats_.reset();
        Files::setDocumentsDir(previousDocs_);
        fs::remove_all(docs_);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) director->drawScene();
    }

    // A left click at the middle of the node, in window pixels as the platform reports them.
    void click(CCNode* node) {
        ASSERT_NE(node, nullptr);
        const CCSize size = node->contentSize();
        const CCPoint world = node->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
        const CCPoint view = director->convertToUI(world);
        const int x = int(view.x), y = int(view.y);
        feed_.send(director, {testsupport::mouseButtonEvent(SDL_MOUSEBUTTONDOWN, x, y),
                              testsupport::mouseButtonEvent(SDL_MOUSEBUTTONUP, x, y)});
    }

    // Plays level01 to its goal bunny and presses CONTINUE; answers the level-end menu.
    LevelEndMenu2* finishFirstLevelAndContinue() {
        GameSimulationLayer* layer = start("level01");
        EXPECT_NE(layer, nullptr);
        if (!layer) return nullptr;
        GameRunner* world = layer->game();
        if (PhysConstruct* spikes = world->findConstructWithID("spikes")) spikes->setState(2);
        frames(2);
        for (int i = 0; i < 60 * 40 && layer->gameState() != 2; ++i) {
            if (Zent2* zent = world->theZent()) zent->grabAt(cpvadd(zent->pos(), cpv(300, 0)));
            director->drawScene();
        }
        EXPECT_EQ(layer->gameState(), 2) << "the creature reached the bunny";
        FinishHimOverlay* overlay = layer->finishHimOverlay();
        EXPECT_EQ(overlay->parent(), director->runningScene()) << "the level-finished overlay shows";
        EXPECT_EQ(overlay->zOrder(), 999);
        frames(30);  // CONTINUE has faded in
        EXPECT_FALSE(LevelEndMenu2::isShowing());
        click(overlay->continueButton());
        EXPECT_TRUE(LevelEndMenu2::isShowing()) << "CONTINUE opens the level-end menu";
        EXPECT_EQ(layer->gameState(), 3);
        LevelEndMenu2* menu = LevelEndMenu2::current();
        EXPECT_NE(menu, nullptr);
        if (!menu) return nullptr;
        EXPECT_EQ(menu->parent(), overlay);
        // A second CONTINUE opens no second menu.
        overlay->continuePressed();
        int menus = 0;
        for (const auto& child : overlay->children()) menus += dynamic_cast<LevelEndMenu2*>(child.get()) != nullptr;
        EXPECT_EQ(menus, 1);
        frames(30);  // the button row is in place
        return menu;
    }

    fs::path docs_, previousDocs_;
    std::unique_ptr<SavedStats> stats_;
    testsupport::TouchFeed feed_{1024, 768};
};

namespace {
MapDrawingLayer* runningMap(CCDirector* director) {
    CCScene* scene = director->runningScene();
    if (!scene) return nullptr;
    for (const RefPtr<CCNode>& c : scene->children())
        if (auto* map = dynamic_cast<MapDrawingLayer*>(c.get())) return map;
    return nullptr;
}
}  // namespace

// Next leads to the world map, which opens on the level just played with its button open.
TEST_F(LevelEndFlowTest, ContinueThenNextGoesToTheMapWithTheGoalsSaved) {
    // The tutorial before level01 is passed and the first area open (the first visit after it
    // opens paints it without a button).
    stats_->noteGoalMet(LevelOrder2::firstLevel(), 0);
    stats_->noteAreaUnlocked("T", false);
    LevelEndMenu2* menu = finishFirstLevelAndContinue();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->nextButton()->isEnabled());
    click(menu->nextButton());
    EXPECT_TRUE(menu->buttonPressed());
    click(menu->nextButton());  // a second click while the fade runs
    for (int i = 0; i < 120 && !runningMap(director); ++i) director->drawScene();
    MapDrawingLayer* map = runningMap(director);
    ASSERT_NE(map, nullptr) << "the world map shows";
    EXPECT_EQ(GameSimulationLayer::unsafeInstance(), nullptr) << "no level runs behind the map";
    ASSERT_NE(map->currentButton(), nullptr);
    EXPECT_EQ(map->currentButton()->levelName(), "level01");
    EXPECT_TRUE(map->currentButton()->isOpen());
    frames(60);
    EXPECT_EQ(runningMap(director), map) << "one scene change only";
    EXPECT_FALSE(LevelEndMenu2::isShowing()) << "the menu went with its level";
    EXPECT_TRUE(stats_->levelFinished("level01")) << "the bronze goal is in the store";
    EXPECT_TRUE(stats_->goldGoalMet("level01")) << "the quick run met the time goal";
    EXPECT_FALSE(stats_->silverGoalMet("level01")) << "the star was not taken";
}

TEST_F(LevelEndFlowTest, ContinueThenRetryStartsTheLevelAgain) {
    LevelEndMenu2* menu = finishFirstLevelAndContinue();
    ASSERT_NE(menu, nullptr);
    GameSimulationLayer* finished = GameSimulationLayer::instance();
    click(menu->retryButton());
    GameSimulationLayer* again = GameSimulationLayer::instance();
    for (int i = 0; i < 10 && again == finished; ++i) {
        director->drawScene();
        again = GameSimulationLayer::instance();
    }
    ASSERT_NE(again, finished);
    EXPECT_EQ(again->currentLevel(), "level01");
    EXPECT_EQ(again->gameState(), 0);
    frames(10);
    EXPECT_FALSE(LevelEndMenu2::isShowing());
    EXPECT_TRUE(stats_->levelFinished("level01"));
}

TEST_F(LevelEndFlowTest, ADeathShowsTheFailedOverlayAndAClickStartsTheLevelAgain) {
    GameSimulationLayer* layer = start("level01");
    ASSERT_NE(layer, nullptr);
    GameRunner* world = layer->game();
    frames(2);
    for (int i = 0; i < 60 * 40 && layer->gameState() == 0; ++i) {
        if (Zent2* zent = world->theZent()) zent->grabAt(cpvadd(zent->pos(), cpv(300, 0)));
        director->drawScene();
    }
    ASSERT_EQ(layer->gameState(), 1) << "the creature ran into the spikes";
    LevelFailedOverlay* overlay = layer->levelFailedOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parent(), director->runningScene()) << "the level-failed overlay shows";
    EXPECT_EQ(overlay->zOrder(), 999);
    EXPECT_EQ(layer->finishHimOverlay()->parent(), nullptr);
    frames(30);  // the hints have faded in
    for (CCNode* node : {overlay->retryLabel(), overlay->menuLabel(), static_cast<CCNode*>(overlay->oneFinger()),
                         static_cast<CCNode*>(overlay->threeFingers())}) {
        auto* rgba = dynamic_cast<CCRGBAProtocol*>(node);
        ASSERT_NE(rgba, nullptr);
        EXPECT_EQ(rgba->opacity(), 255);
    }
    EXPECT_FALSE(LevelEndMenu2::isShowing());
    ASSERT_EQ(GameSimulationLayer::instance(), layer) << "the failed level waits for the player";
    click(overlay->oneFinger());  // one finger: RETRY
    GameSimulationLayer* again = GameSimulationLayer::instance();
    for (int i = 0; i < 10 && again == layer; ++i) {
        director->drawScene();
        again = GameSimulationLayer::instance();
    }
    ASSERT_NE(again, layer) << "the click started the level again";
    EXPECT_EQ(again->currentLevel(), "level01");
    EXPECT_EQ(again->gameState(), 0);
    frames(10);
    EXPECT_FALSE(LevelEndMenu2::isShowing());
    EXPECT_FALSE(stats_->levelFinished("level01"));
}

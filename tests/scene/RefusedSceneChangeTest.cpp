// A scene change to a level that cannot be read is refused when it executes, at once or after
// waiting for the video service: the running level goes on exactly as it was (its layer, game
// state, controller and running actions). A change that goes ahead still removes the actions.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "framework/CCActionInterval.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "input/GestureControllerBase.h"
#include "platform/Files.h"
#include "render/GLHelper.h"
#include "scene/DelayedReplaceSceneCommand.h"
#include "scene/GameSimulationLayer.h"
#include "scene/Initializer.h"
#include "scene/ReplaySettings.h"
#include "scene/SceneTestSupport.h"

namespace {

class RefusedSceneChangeTest : public LevelSceneFixture {
protected:
    void SetUp() override {
        LevelSceneFixture::SetUp();
        DelayedReplaceSceneCommand::setVideoServiceRunningQuery([this] { return recording; });
    }
    // A node of the level layer moving one point to the right per drawn frame.
    RefPtr<CCNode> movingNodeIn(CCNode* parent) {
        RefPtr<CCNode> node = CCNode::node();
        parent->addChild(node.get());
        node->runAction(CCMoveBy::actionWithDuration(10, CCPoint(600, 0)).get());
        return node;
    }

    bool recording = false;
};

}  // namespace

TEST_F(RefusedSceneChangeTest, TheRunningLevelGoesOnAsItWas) {
    GameSimulationLayer* layer = start("level01");
    ASSERT_NE(layer, nullptr);
    RefPtr<CCNode> mover = movingNodeIn(layer);
    std::vector<RefPtr<GestureCommand>> gestures;

    struct Request {
        const char* what;
        std::function<void()> ask;
    };
    const Request requests[] = {
        {"start", [] { GameSimulationLayer::startLevel("no_such_level", false, ReplaySettings::replaySettingsForGame().get()); }},
        {"replay with gestures",
         [&] { GameSimulationLayer::replayLevel("no_such_level", &gestures, ReplaySettings::replaySettingsForReplay().get()); }},
        {"replay without gestures",
         [] { GameSimulationLayer::replayLevel("no_such_level", nullptr, ReplaySettings::replaySettingsForReplay().get()); }},
    };
    for (const Request& r : requests) {
        for (bool waitForVideo : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (waitForVideo ? ", after the video wait" : ", at once"));
            recording = waitForVideo;
            r.ask();
            if (waitForVideo) {
                // While it waits the scene is frozen: its actions are held still, not removed.
                ASSERT_NE(DelayedReplaceSceneCommand::pending(), nullptr);
                EXPECT_TRUE(layer->finished());
                const double x = mover->position().x;
                director->drawScene();
                EXPECT_EQ(mover->position().x, x);
                EXPECT_EQ(mover->numberOfRunningActions(), 1u);
                recording = false;
                GameSimulationLayer::onEveryplayStopped();
            }
            EXPECT_EQ(DelayedReplaceSceneCommand::pending(), nullptr);
            EXPECT_EQ(GameSimulationLayer::instance(), layer);
            EXPECT_FALSE(layer->finished());
            EXPECT_EQ(layer->gameState(), 0) << "not marked as a replay run";
            EXPECT_FALSE(director->isPaused());
            ASSERT_NE(GestureControllerBase::instance(), nullptr);
            EXPECT_FALSE(GestureControllerBase::instance()->isLocked());
            // The action carries on from where it was.
            ASSERT_EQ(mover->numberOfRunningActions(), 1u);
            const double x = mover->position().x;
            director->drawScene();
            EXPECT_NEAR(mover->position().x, x + 1, 1e-6);
        }
    }

    // The level can still end with its overlay and menu.
    layer->showLevelEndMenu(false);
    EXPECT_EQ(layer->gameState(), 1);
    EXPECT_TRUE(layer->levelMenuCreated());
}

TEST_F(RefusedSceneChangeTest, AChangeThatGoesAheadRemovesTheRunningActions) {
    ASSERT_NE(start("level01"), nullptr);
    // A node outside the level scene, so that only the change can remove its action.
    RefPtr<CCNode> loose = CCNode::node();
    loose->runAction(CCMoveBy::actionWithDuration(10, CCPoint(600, 0)).get());

    recording = true;
    GameSimulationLayer::startLevel("level02", false, ReplaySettings::replaySettingsForGame().get());
    ASSERT_NE(DelayedReplaceSceneCommand::pending(), nullptr);
    EXPECT_EQ(loose->numberOfRunningActions(), 1u) << "held until the change runs";
    recording = false;
    GameSimulationLayer::onEveryplayStopped();
    ASSERT_NE(GameSimulationLayer::instance(), nullptr);
    EXPECT_EQ(GameSimulationLayer::instance()->currentLevel(), "level02");
    EXPECT_EQ(loose->numberOfRunningActions(), 0u);

    // A replay that goes ahead marks the new level's run as a replay.
    GameSimulationLayer::replayLevel("level02", nullptr, ReplaySettings::replaySettingsForReplay().get());
    ASSERT_NE(GameSimulationLayer::instance(), nullptr);
    EXPECT_EQ(GameSimulationLayer::instance()->gameState(), 5);
}

#pragma once
// A director without GL, the checkout's bundle and the reference screen, with a running scene for
// level scenes to replace; torn down level by level afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/Defaults.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "framework/audio/AudioEngine.h"
#include "input/GestureControllerBase.h"
#include "platform/Files.h"
#include "render/GLHelper.h"
#include "scene/DelayedReplaceSceneCommand.h"
#include "scene/GameSimulationLayer.h"
#include "scene/Initializer.h"
#include "scene/ReplaySettings.h"

class LevelSceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        director = CCDirector::sharedDirector();
        director->setGLEnabled(false);
        previousBundle_ = Files::bundleDir();
        Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
        Defaults::initWithDisplaySize(CCSize(1024, 768));
        // A running scene for overlays and scene changes to replace.
        director->runWithScene(CCScene::node().get());
    }
    void TearDown() override {
        DelayedReplaceSceneCommand::setVideoServiceRunningQuery(nullptr);
        GameSimulationLayer::cleanupOldScene();
        Initializer::teardownLevel();
        GLHelper::mapMode();
        Defaults::clearDisplaySize();
        Defaults::setDeviceZoomSource(nullptr);
        Files::setBundleDir(previousBundle_);
        CCDirector::purgeSharedDirector();
    }
    // Builds the level and makes its scene the running one.
    GameSimulationLayer* start(const std::string& level, GestureControllerBase* controls = nullptr,
                               ReplaySettings* settings = nullptr) {
        RefPtr<CCScene> scene = GameSimulationLayer::sceneWithLevelNamed(
            level, true, controls, nullptr, GameSimulationLayer::LevelEndOperation::ShowLevelEndMenuWin, false, nullptr,
            nullptr, false, settings, false);
        if (!scene) return nullptr;
        director->replaceScene(scene.get());
        director->drawScene();  // the replacement takes effect
        return GameSimulationLayer::instance();
    }

    CCDirector* director = nullptr;
    std::filesystem::path previousBundle_;
};

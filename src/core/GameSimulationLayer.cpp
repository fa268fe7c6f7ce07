#include "core/GameSimulationLayer.h"

#include "platform/Log.h"
#include "ui/LoadingLayer.h"

RefPtr<CCScene> GameSimulationLayer::sceneWithIntroVideo(bool recordVideo) {
    // The intro run is not playable yet: start-up ends on a scene that keeps the loading screen up.
    zlog::info("GameSimulationLayer: intro scene (record video: {})", recordVideo);
    RefPtr<CCScene> scene = CCScene::node();
    scene->addChild(LoadingLayer::node(), 0);
    return scene;
}

void GameSimulationLayer::onEveryplayStarted() {}

void GameSimulationLayer::onEveryplayStopped() {}

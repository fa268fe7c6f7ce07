#include "core/GameSimulationLayer.h"

#include "framework/CCLayer.h"
#include "platform/Log.h"

RefPtr<CCScene> GameSimulationLayer::sceneWithIntroVideo(bool recordVideo) {
    zlog::info("GameSimulationLayer: intro scene (record video: {})", recordVideo);
    RefPtr<CCScene> scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor(ccColor4B{32, 96, 112, 255}), 0);
    return scene;
}

void GameSimulationLayer::onEveryplayStarted() {}

void GameSimulationLayer::onEveryplayStopped() {}

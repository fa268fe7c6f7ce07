#pragma once
// The level scene's root layer; its class side builds the scenes.
#include "framework/CCLayer.h"
#include "framework/CCScene.h"
#include "platform/Ref.h"

class GameSimulationLayer : public CCLayer {
public:
    static RefPtr<CCScene> sceneWithIntroVideo(bool recordVideo);
    static void onEveryplayStarted();
    static void onEveryplayStopped();
};

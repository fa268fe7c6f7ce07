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

    // The level scene's root layer, where constructs add nodes of their own (skeletons); null
    // while no level scene runs. The least its callers need until the level scene sets it.
    static CCNode* rootLayer() { return rootLayerRef().get(); }
    static void setRootLayer(CCNode* layer) { rootLayerRef() = layer; }

private:
    static WeakRef<CCNode>& rootLayerRef() {
        static WeakRef<CCNode> layer;
        return layer;
    }
};

#pragma once
// The painted world map. The least the map scene and the per-level set-up need until the world map
// is built: a layer made with the map's loader and controls, with an empty menu widget.
#include <string>

#include "framework/CCLayer.h"
#include "level/ZentLevelLoader.h"
#include "ui/FadeController.h"
#include "worldmap/DrawnMapControls.h"

class MapDrawingLayer : public CCLayer {
public:
    static void initializeLevel() {}
    static void teardownLevel() {}
    static RefPtr<MapDrawingLayer> initWithLevelLoader(ZentLevelLoader* loader, DrawnMapControls* controls,
                                                       FadeController* fadeController, const std::string& currentLevel) {
        RefPtr<MapDrawingLayer> m = makeRef<MapDrawingLayer>();
        m->CCLayer::init();
        m->loader_ = loader;
        m->controls_ = controls;
        m->fadeController_ = fadeController;
        m->currentLevel_ = currentLevel;
        m->menuWidget_ = CCNode::node();
        return m;
    }
    using CCLayer::init;
    CCNode* menuWidget() const { return menuWidget_.get(); }
    const std::string& currentLevel() const { return currentLevel_; }

private:
    RefPtr<ZentLevelLoader> loader_;
    WeakRef<DrawnMapControls> controls_;
    WeakRef<FadeController> fadeController_;
    std::string currentLevel_;
    RefPtr<CCNode> menuWidget_;
};

#pragma once
// The painted world map. The least the map scene and the per-level set-up need until the world map
// is built: a layer made with the map's loader, controls and opening arguments (kept as given), with
// an empty menu widget, that ticks the scene's fade layer by 1/60 s per drawn frame.
#include <optional>
#include <string>

#include "framework/CCLayer.h"
#include "level/ZentLevelLoader.h"
#include "ui/FadeController.h"
#include "worldmap/DrawnMapControls.h"
#include "worldmap/MapOpeningPath.h"
#include "worldmap/MapOpeningState.h"

class MapDrawingLayer : public CCLayer {
public:
    static void initializeLevel() {}
    static void teardownLevel() {}
    // The opening arguments other than the loader, the controls and the fade controller.
    struct Opening {
        std::string currentLevel;
        bool bronzeGot = false, silverGot = false, goldGot = false, crownGot = false;
        bool mockOpen = false;
        RefPtr<MapOpeningPath> currentPath;
        std::optional<std::string> currentUnlock;
        std::optional<std::string> forcedCameraPath;
        bool drawAll = false;
        RefPtr<MapOpeningState> mockMapState;
        bool isCapturingVideo = false;
    };
    static RefPtr<MapDrawingLayer> initWithLevelLoader(ZentLevelLoader* loader, DrawnMapControls* controls,
                                                       FadeController* fadeController, const Opening& opening) {
        RefPtr<MapDrawingLayer> m = makeRef<MapDrawingLayer>();
        m->CCLayer::init();
        m->loader_ = loader;
        m->controls_ = controls;
        m->fadeController_ = fadeController;
        m->opening_ = opening;
        m->menuWidget_ = CCNode::node();
        m->scheduleUpdate();
        return m;
    }
    static RefPtr<MapDrawingLayer> initWithLevelLoader(ZentLevelLoader* loader, DrawnMapControls* controls,
                                                       FadeController* fadeController, const std::string& currentLevel) {
        Opening opening;
        opening.currentLevel = currentLevel;
        return initWithLevelLoader(loader, controls, fadeController, opening);
    }
    using CCLayer::init;
    void update(ccTime dt) override {
        (void)dt;
        if (FadeController* fade = fadeController_.get()) fade->tick(1.0f / 60.0f);
    }
    CCNode* menuWidget() const { return menuWidget_.get(); }
    const std::string& currentLevel() const { return opening_.currentLevel; }
    const Opening& opening() const { return opening_; }
    MapOpeningState* mockState() const { return opening_.mockMapState.get(); }

private:
    RefPtr<ZentLevelLoader> loader_;
    WeakRef<DrawnMapControls> controls_;
    WeakRef<FadeController> fadeController_;
    Opening opening_;
    RefPtr<CCNode> menuWidget_;
};

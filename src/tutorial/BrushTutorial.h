#pragma once
// The brush tutorial and its background. The least the tutorial scene needs until the tutorial is
// built: layers that keep the loader, the background and the scene shown when the tutorial ends.
#include "framework/CCLayer.h"
#include "framework/CCScene.h"
#include "level/ZentLevelLoader.h"

class BTBackground : public CCLayer {
public:
    static RefPtr<BTBackground> init(bool firstTutorial) {
        RefPtr<BTBackground> b = makeRef<BTBackground>();
        b->CCLayer::init();
        b->firstTutorial_ = firstTutorial;
        return b;
    }
    using CCLayer::init;
    bool firstTutorial() const { return firstTutorial_; }

private:
    bool firstTutorial_ = false;
};

class BrushTutorial : public CCLayer {
public:
    static RefPtr<BrushTutorial> initWithLevelLoader(ZentLevelLoader* loader, bool isFirstTutorial) {
        RefPtr<BrushTutorial> t = makeRef<BrushTutorial>();
        t->CCLayer::init();
        t->loader_ = loader;
        t->isFirstTutorial_ = isFirstTutorial;
        return t;
    }
    using CCLayer::init;
    void setBackground(BTBackground* background) { background_ = background; }
    BTBackground* background() const { return background_.get(); }
    void setNextScene(CCScene* scene) { nextScene_ = scene; }
    CCScene* nextScene() const { return nextScene_.get(); }
    bool isFirstTutorial() const { return isFirstTutorial_; }

private:
    RefPtr<ZentLevelLoader> loader_;
    WeakRef<BTBackground> background_;
    RefPtr<CCScene> nextScene_;
    bool isFirstTutorial_ = false;
};

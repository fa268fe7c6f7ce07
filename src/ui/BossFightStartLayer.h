#pragma once
// The overlay that opens a boss fight. The least the level scene needs until the menus are built: a
// layer and tickable made with the level clock.
#include "core/Tickable.h"
#include "framework/CCLayer.h"
#include "ui/LevelTimer.h"

class BossFightStartLayer : public CCLayer, public Tickable {
public:
    static RefPtr<BossFightStartLayer> initWithTimer(LevelTimer* timer) {
        RefPtr<BossFightStartLayer> l = makeRef<BossFightStartLayer>();
        l->CCLayer::init();
        l->timer_ = timer;
        return l;
    }
    using CCLayer::init;
    void tick(float dt) override { (void)dt; }
    LevelTimer* timer() const { return timer_.get(); }

private:
    WeakRef<LevelTimer> timer_;
};

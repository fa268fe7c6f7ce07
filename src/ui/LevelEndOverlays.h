#pragma once
// The level's success and failure overlays. The least the level end needs until the menus are
// built: layers that can be prepared for showing.
#include "framework/CCLayer.h"

class FinishHimOverlay : public CCLayer {
public:
    static RefPtr<FinishHimOverlay> node() {
        RefPtr<FinishHimOverlay> l = makeRef<FinishHimOverlay>();
        l->init();
        return l;
    }
    void finalizeOverlay() { finalized_ = true; }
    bool finalized() const { return finalized_; }

private:
    bool finalized_ = false;
};

class LevelFailedOverlay : public CCLayer {
public:
    static RefPtr<LevelFailedOverlay> node() {
        RefPtr<LevelFailedOverlay> l = makeRef<LevelFailedOverlay>();
        l->init();
        return l;
    }
    void finalizeOverlay() {}
};

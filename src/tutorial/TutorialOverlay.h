#pragma once
// The overlay that shows tutorial hints. The least the level scene needs until tutorials are built:
// a layer and tickable.
#include "core/Tickable.h"
#include "framework/CCLayer.h"

class TutorialOverlay : public CCLayer, public Tickable {
public:
    static RefPtr<TutorialOverlay> node() {
        RefPtr<TutorialOverlay> l = makeRef<TutorialOverlay>();
        l->init();
        return l;
    }
    void tick(float dt) override { (void)dt; }
};

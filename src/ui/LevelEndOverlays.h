#pragma once
// The level's success and failure overlays. The success overlay is still the least the level end
// needs (a layer that can be prepared for showing) plus the fade and slide its nodes share with the
// failure overlay (ui/LevelFailedOverlay.h).
#include "framework/CCActionInterval.h"
#include "framework/CCDirector.h"
#include "framework/CCLayer.h"
#include "ui/LevelFailedOverlay.h"

class FinishHimOverlay : public CCLayer {
public:
    static RefPtr<FinishHimOverlay> node() {
        RefPtr<FinishHimOverlay> l = makeRef<FinishHimOverlay>();
        l->init();
        return l;
    }
    void finalizeOverlay() { finalized_ = true; }
    bool finalized() const { return finalized_; }

    // How the end-of-run overlays' nodes come and go: a node starts transparent and fades in over
    // 0.235 s once it is in the scene; it leaves by sliding left by a screen width in 0.235 s.
    static constexpr float kFadeTime = 0.235f;
    static void fadeIn(CCNode* node) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node)) rgba->setOpacity(0);
        node->runAction(CCFadeIn::actionWithDuration(kFadeTime).get());
    }
    static void animate(CCNode* node) {
        const float width = CCDirector::sharedDirector()->winSize().width;
        node->runAction(CCMoveBy::actionWithDuration(kFadeTime, CCPoint(-width, 0)).get());
    }

private:
    bool finalized_ = false;
};

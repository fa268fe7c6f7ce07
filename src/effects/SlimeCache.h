#pragma once
// The level's pool of slime balls, drawn into the slime batch node (a tickable). The least the level
// loader needs: the slime subsystem pools and draws the balls.
#include "core/Tickable.h"
#include "framework/CCSpriteBatchNode.h"
#include "platform/Ref.h"

class SlimeCache : public Ref, public Tickable {
public:
    static RefPtr<SlimeCache> initWithNMaxSlimes(int maxSlimes, CCSpriteBatchNode* targetLayer) {
        auto c = makeRef<SlimeCache>();
        c->maxSlimes_ = maxSlimes;
        c->targetLayer_ = targetLayer;
        return c;
    }
    void tick(float) override {}
    int maxSlimes() const { return maxSlimes_; }
    CCSpriteBatchNode* targetLayer() const { return targetLayer_.get(); }

private:
    int maxSlimes_ = 0;
    WeakRef<CCSpriteBatchNode> targetLayer_;
};

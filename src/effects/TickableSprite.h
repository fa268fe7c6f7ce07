#pragma once
// A sprite wrapped as a world tickable, with velocity, turning speed and lifetime fields. Its tick
// does nothing; leaving the world takes the sprite off its parent.
#include "core/Tickable.h"
#include "framework/CCGeometry.h"
#include "framework/CCSprite.h"
#include "platform/Ref.h"

class TickableSprite : public Ref, public Tickable {
public:
    static RefPtr<TickableSprite> initWithSprite(CCSprite* sprite) {
        auto t = makeRef<TickableSprite>();
        t->sprite_ = sprite;
        return t;
    }

    // Finished while the time to live is 0 or more (so a new one, at 0, is finished at once).
    bool isFinished() override { return timeToLive_ >= 0; }
    void tick(float dt) override { (void)dt; }
    bool tickInPausedMode() override { return false; }
    void onRemoveInWorld(GameRunner* world) override {
        (void)world;
        if (CCSprite* s = sprite_.get()) s->removeFromParentAndCleanup(true);
    }

    CCPoint v() const { return v_; }
    void setV(CCPoint v) { v_ = v; }
    float angularV() const { return angularV_; }
    void setAngularV(float a) { angularV_ = a; }
    float timeToLive() const { return timeToLive_; }
    void setTimeToLive(float t) { timeToLive_ = t; }
    float z() const { return z_; }
    void setZ(float z) { z_ = z; }
    CCSprite* sprite() const { return sprite_.get(); }
    void setSprite(CCSprite* s) { sprite_ = s; }

private:
    CCPoint v_;
    float angularV_ = 0;
    float timeToLive_ = 0;
    float z_ = 0;
    WeakRef<CCSprite> sprite_;  // not kept
};

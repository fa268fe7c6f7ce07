#pragma once
// The level's pool of slime balls, a tickable of the world. Every ball (body, shape, sprite, sound) is
// made when the level loads; firing and despawning only move balls between the lists:
//
//   free --spawnBall--> to be added --flushAdd--> active --(tick answers YES)--> to be removed
//        <------------------------------------------------- flushRemove --------------------'
//
// A ball is in exactly one of free / to be added / active (an active one may also wait to be removed).
// Only active balls are in the physics space and have their sprite in the slime batch node. The space
// changes only in the two flushes, which run through the world's runWhenSafe (never inside a step).
#include <vector>

#include "core/ChipmunkCommand.h"
#include "core/Tickable.h"
#include "effects/SlimeBall.h"
#include "framework/CCSpriteBatchNode.h"
#include "platform/Ref.h"

class SlimeCache;

// The add flush of the cache, handed to the world's runWhenSafe.
class FlushDelayedAdds : public ChipmunkCommand {
public:
    explicit FlushDelayedAdds(SlimeCache* parent) : parent_(parent) {}
    void execute() override;
    SlimeCache* parent() const { return parent_.get(); }

private:
    WeakRef<SlimeCache> parent_;
};

// The remove flush of the cache, handed to the world's runWhenSafe.
class FlushDelayedRemoves : public ChipmunkCommand {
public:
    explicit FlushDelayedRemoves(SlimeCache* parent) : parent_(parent) {}
    void execute() override;
    SlimeCache* parent() const { return parent_.get(); }

private:
    WeakRef<SlimeCache> parent_;
};

class SlimeCache : public Ref, public Tickable {
public:
    static constexpr int kFlushListCapacity = 20;

    // Registers the new cache as the instance, then makes the balls into the free list. The batch node
    // may be null: the balls then simulate without being drawn.
    static RefPtr<SlimeCache> initWithNMaxSlimes(int maxSlimes, CCSpriteBatchNode* targetLayer);
    ~SlimeCache() override;
    // The registered cache, or null.
    static SlimeCache* instance();

    // The last free ball, placed at the point, reset and marked alive, but still free; null when the
    // pool is empty.
    SlimeBall* initBallAt(cpVect point);
    // Moves the ball from the free list to the to-be-added list and asks for an add flush. Only a free
    // ball is taken (the one initBallAt gave, normally); anything else is ignored.
    void spawnBall(SlimeBall* ball);
    void flushAdd();
    void flushRemove();

    // Ticks the active balls; those that answer YES wait for the remove flush, which is requested on
    // every tick.
    void tick(float dt) override;
    std::string uniqueName() const { return "SLIME_CACHE_INSTANCE"; }

    int maxSlimes() const { return maxSlimes_; }
    CCSpriteBatchNode* targetLayer() const { return slimeLayer_.get(); }
    CCSpriteBatchNode* slimeLayer() const { return slimeLayer_.get(); }
    // The lists, for drawing and inspection: active balls in the order they entered the world.
    const std::vector<RefPtr<SlimeBall>>& freeSlimes() const { return freeSlimes_; }
    const std::vector<RefPtr<SlimeBall>>& activeSlimes() const { return activeSlimes_; }
    const std::vector<RefPtr<SlimeBall>>& toBeAddedSlimes() const { return toBeAddedSlimes_; }
    const std::vector<RefPtr<SlimeBall>>& toBeRemovedSlimes() const { return toBeRemovedSlimes_; }
    FlushDelayedAdds* addCommand() const { return addCommand_.get(); }
    FlushDelayedRemoves* removeCommand() const { return removeCommand_.get(); }

private:
    std::vector<RefPtr<SlimeBall>> freeSlimes_;
    std::vector<RefPtr<SlimeBall>> activeSlimes_;
    std::vector<RefPtr<SlimeBall>> toBeAddedSlimes_;
    std::vector<RefPtr<SlimeBall>> toBeRemovedSlimes_;
    RefPtr<FlushDelayedAdds> addCommand_;
    RefPtr<FlushDelayedRemoves> removeCommand_;
    WeakRef<CCSpriteBatchNode> slimeLayer_;
    int maxSlimes_ = 0;
};

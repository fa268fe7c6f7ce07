/*
 * Runs the pool of slime balls. initWithNMaxSlimes makes every ball up front and registers the
 * cache as the instance. spawnBall queues a ball for adding, and tick queues dead balls for
 * removing. The space and the sprite layer change only inside flushAdd and flushRemove, which are
 * handed to the world's runWhenSafe. The two flush commands hold weak pointers to the cache, so a
 * flush that runs after the cache is gone does nothing.
 */
#include "effects/SlimeCache.h"

#include <algorithm>

#include "core/GameRunner.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"

namespace {

// The registered cache. Each init overwrites it, and a destructor clears it only while it still
// points at that cache.
SlimeCache*& registered() {
    static SlimeCache* cache = nullptr;
    return cache;
}

PhysicsSpace* worldSpace() {
    GameRunner* world = GameRunner::instance();
    return world ? world->physicsSpace() : nullptr;
}

// With no world, the command runs at once instead of being deferred.
void runWhenSafe(RefPtr<ChipmunkCommand> command) {
    if (GameRunner* world = GameRunner::instance()) world->runWhenSafe(std::move(command));
    else command->execute();
}

}  // namespace

void FlushDelayedAdds::execute() {
    if (SlimeCache* p = parent_.get()) p->flushAdd();
}

void FlushDelayedRemoves::execute() {
    if (SlimeCache* p = parent_.get()) p->flushRemove();
}

RefPtr<SlimeCache> SlimeCache::initWithNMaxSlimes(int maxSlimes, CCSpriteBatchNode* targetLayer) {
    auto c = makeRef<SlimeCache>();
    registered() = c.get();
    // A negative count gives an empty pool and logs an error. A count of 0 makes no balls and
    // skips the texture check.
    const int n = std::max(maxSlimes, 0);
    if (maxSlimes < 0) zlog::error("SlimeCache: a pool of {} balls asked for; made empty", maxSlimes);
    c->maxSlimes_ = n;
    c->freeSlimes_.reserve(static_cast<size_t>(n));
    c->activeSlimes_.reserve(static_cast<size_t>(n));
    c->toBeAddedSlimes_.reserve(kFlushListCapacity);
    c->toBeRemovedSlimes_.reserve(kFlushListCapacity);
    c->addCommand_ = makeRef<FlushDelayedAdds>(c.get());
    c->removeCommand_ = makeRef<FlushDelayedRemoves>(c.get());
    c->slimeLayer_ = targetLayer;
    // Every ball shares one sprite frame, so checking the first ball's texture covers them all.
    for (int i = 0; i < n; ++i) c->freeSlimes_.push_back(SlimeBall::init());
    if (n > 0 && !c->freeSlimes_.front()->sprite()->texture())
        zlog::warn("SlimeCache: sprite frame \"{}\" is not loaded; the slime balls have no picture", SlimeBall::kSpriteFrame);
    return c;
}

SlimeCache::~SlimeCache() {
    if (registered() == this) registered() = nullptr;
    // Balls still in a space leave it before they are freed (the world normally emptied it already).
    PhysicsSpace* space = worldSpace();
    // Only active balls can be in the space; free balls were never added or were already removed.
    for (auto& b : activeSlimes_) {
        if (space && space->containsBody(b->body())) b->removeFromSpace(space);
    }
}

SlimeCache* SlimeCache::instance() { return registered(); }

SlimeBall* SlimeCache::initBallAt(cpVect point) {
    if (freeSlimes_.empty()) return nullptr;
    // The ball stays in the free list until spawnBall, so a caller that does not spawn it loses
    // nothing. Only forces and position are reset here.
    SlimeBall* ball = freeSlimes_.back().get();
    cpBody* body = ball->body();
    PhysicsBody::resetForces(body);
    PhysicsBody::setPosition(body, point);
    if (CCSprite* s = ball->sprite()) s->setPosition(CCPoint(point.x, point.y));
    ball->setIsAlive(true);
    return ball;
}

void SlimeCache::spawnBall(SlimeBall* ball) {
    if (!ball) return;
    // Only the ball initBallAt handed out may leave the free list: taking "the last free ball" for any
    // other argument would put one ball in two lists.
    auto it = std::find_if(freeSlimes_.rbegin(), freeSlimes_.rend(), [ball](const RefPtr<SlimeBall>& b) { return b.get() == ball; });
    if (it == freeSlimes_.rend()) {
        zlog::error("SlimeCache: ball \"{}\" spawned while not free; ignored", ball->uniqueName());
        return;
    }
    toBeAddedSlimes_.push_back(*it);
    // std::next(it).base() turns the reverse iterator into a forward iterator to the same ball.
    freeSlimes_.erase(std::next(it).base());
    runWhenSafe(addCommand_);
}

void SlimeCache::flushAdd() {
    if (toBeAddedSlimes_.empty()) return;
    PhysicsSpace* space = worldSpace();
    CCSpriteBatchNode* layer = slimeLayer_.get();
    // Each queued ball enters the space, gets its sprite in the layer if the layer still exists,
    // and becomes active in queue order.
    for (auto& b : toBeAddedSlimes_) {
        b->addToSpace(space);
        if (layer && b->sprite()) layer->addChild(b->sprite());
        activeSlimes_.push_back(b);
    }
    toBeAddedSlimes_.clear();
}

void SlimeCache::flushRemove() {
    if (toBeRemovedSlimes_.empty()) return;
    PhysicsSpace* space = worldSpace();
    for (auto& b : toBeRemovedSlimes_) {
        auto it = std::find(activeSlimes_.begin(), activeSlimes_.end(), b);
        // A ball can be queued only once per flush. Any that is no longer active is skipped.
        if (it == activeSlimes_.end()) continue;  // already gone: never free a ball twice
        b->removeFromSpace(space);
        // The sprite leaves its batch node so a free ball is not drawn.
        if (CCSprite* s = b->sprite(); s && s->parent()) s->removeFromParentAndCleanup(true);
        freeSlimes_.push_back(b);
        activeSlimes_.erase(it);
    }
    toBeRemovedSlimes_.clear();
}

void SlimeCache::tick(float dt) {
    // Indexed walk over the balls active at the start: a ball's tick never changes the lists.
    const size_t n = activeSlimes_.size();
    for (size_t i = 0; i < n; ++i) {
        SlimeBall* b = activeSlimes_[i].get();
        // The duplicate check keeps a ball queued once even if it answers true on several ticks
        // before the flush runs.
        if (b->tick(dt) && std::find(toBeRemovedSlimes_.begin(), toBeRemovedSlimes_.end(), activeSlimes_[i]) == toBeRemovedSlimes_.end())
            toBeRemovedSlimes_.push_back(activeSlimes_[i]);
    }
    // A flush is requested on every tick. flushRemove returns at once when nothing is queued.
    runWhenSafe(removeCommand_);
}

/*
 * Makes the sprite of an enemy state. It tries a cached sheet frame, then the image file, then
 * falls back to an empty sprite. It also advances the sprite's running time when it is ticked.
 */
#include "enemies/SpriteAnimationWrapper.h"

#include "framework/CCSpriteFrameCache.h"
#include "platform/Log.h"

RefPtr<SpriteAnimationWrapper> SpriteAnimationWrapper::initWithFile(const std::string& file) {
    auto s = makeRef<SpriteAnimationWrapper>();
    s->file_ = file;
    bool ok = false;
    if (CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(file))
        ok = s->initWithSpriteFrame(frame);
    // Reached when no frame has that name or the frame fails to initialise.
    if (!ok) ok = s->CCSprite::initWithFile(file);
    if (!ok) {
        zlog::error("SpriteAnimationWrapper: no image \"{}\"; the sprite stays empty", file);
        s->init();
    }
    s->isRepeating_ = true;
    return s;
}

void SpriteAnimationWrapper::tick(float dt) {
    if (!isCurrentlyRunning_) return;
    currentTime_ += dt;
    // length_ defaults to 0, so a repeating sprite with no length set returns to 0 on every tick
    // with a positive dt. For example, 0.016 > 0 resets it.
    if (isRepeating_ && currentTime_ > length_) currentTime_ = 0;
}

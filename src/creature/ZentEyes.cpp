/*
 * Plays the creature's eye animations from one sprite sheet. Blinks that fail to load are dropped,
 * so the set may hold fewer than four or none. Each tick either replaces a finished blink with a
 * random restarted one or, once, switches to the death animation. It then advances the shown
 * animation and moves it onto the creature's tentacle holder. swapAnimationTo detaches the old
 * animation, so only the shown one is ever on the layer.
 */
#include "creature/ZentEyes.h"

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "physics/PhysConstructBase.h"

RefPtr<ZentEyes> ZentEyes::initWithZent(Zent2* zent) {
    auto eyes = makeRef<ZentEyes>();
    eyes->zent_ = zent;
    for (const char* prefix : {"eye_close_big", "eye_close_2nd", "eye_close_3rd", "eye_close_4th"}) {
        RefPtr<AnimatedSprite> blink = AnimatedSprite::animatedSpriteWithTimePerFrame(kSheet, prefix, kTimePerFrameMs, 1);
        if (!blink) continue;
        blink->setIsRepeating(false);
        blink->setComeBackFromEnd(true);
        eyes->closeAnimations_.push_back(blink);
    }
    eyes->dieAnimation_ = AnimatedSprite::animatedSpriteWithTimePerFrame(kSheet, "eye_death", kTimePerFrameMs, 1);
    if (eyes->dieAnimation_) eyes->dieAnimation_->setIsRepeating(false);
    // With no blinks loaded this shows nothing; tick then retries every frame, because the current
    // animation stays null.
    eyes->swapAnimationTo(eyes->randomCloseAnimation());
    return eyes;
}

ZentEyes::~ZentEyes() {
    // Only the shown animation needs detaching, since swapAnimationTo removes every previous one.
    if (AnimatedSprite* a = currentAnimation_.get(); a && a->parent()) a->removeFromParentAndCleanup(true);
}

void ZentEyes::setZent(Zent2* z) { zent_ = z; }

AnimatedSprite* ZentEyes::randomCloseAnimation() {
    if (closeAnimations_.empty()) return nullptr;
    const int32_t n = int32_t(closeAnimations_.size());
    int32_t i = GameRunner::safeRandomNdx(n - 1);
    // Any index outside 0..n−1 falls back to the first blink.
    if (i < 0 || i >= n) i = 0;
    AnimatedSprite* a = closeAnimations_[size_t(i)].get();
    // Restarting lets a blink that was shown before play again from its first frame.
    a->restart();
    return a;
}

void ZentEyes::swapAnimationTo(AnimatedSprite* animation) {
    if (!animation) return;
    animation->setIsCurrentlyRunning(true);
    if (AnimatedSprite* old = currentAnimation_.get(); old && old != animation && old->parent())
        old->removeFromParentAndCleanup(true);
    currentAnimation_ = animation;
    GameRunner* world = GameRunner::instance();
    CCNode* layer = world ? world->enemiesLayer() : nullptr;
    // Without a world or layer the animation still becomes current, but it is not attached
    // anywhere.
    if (layer && animation->parent() != layer) {
        if (animation->parent()) animation->removeFromParentAndCleanup(true);
        layer->addChild(animation, -1);
    }
}

void ZentEyes::tick(float dt) {
    Zent2* zent = zent_.get();
    if (!zent) return;
    if (zent->currentState() != kDeadState) {
        AnimatedSprite* current = currentAnimation_.get();
        if (!current || current->isFinished()) swapAnimationTo(randomCloseAnimation());
    } else if (!deadStarted_) {
        deadStarted_ = true;
        swapAnimationTo(dieAnimation_.get());
    }
    if (AnimatedSprite* current = currentAnimation_.get()) {
        current->tick(dt);
        PhysConstructBase::setSpritePosition(current, zent->tentacleHolder());
    }
}

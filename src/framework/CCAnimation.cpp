/*
 * Builds frame animations and a named cache for them, and implements CCAnimate, which shows an
 * animation's frames on a sprite. A CCAnimation is a list of CCAnimationFrame, each carrying a
 * weight in delay units. Its duration is the total units times delayPerUnit. CCAnimate turns each
 * frame's start into a fraction of one loop when it is initialised. In update, it then sets every
 * frame whose start has been reached, moving forward through the list.
 */
#include "framework/CCAnimation.h"

#include <cmath>

#include "framework/CCAnimationCache.h"
#include "framework/CCSprite.h"
#include "framework/CCTextureCache.h"
#include "platform/Log.h"

RefPtr<CCAnimationFrame> CCAnimationFrame::frameWithSpriteFrame(CCSpriteFrame* frame, float delayUnits) {
    auto f = makeRef<CCAnimationFrame>();
    f->spriteFrame_ = frame;
    f->delayUnits_ = delayUnits;
    return f;
}

RefPtr<CCAnimation> CCAnimation::animation() { return makeRef<CCAnimation>(); }

RefPtr<CCAnimation> CCAnimation::animationWithSpriteFrames(const std::vector<CCSpriteFrame*>& frames, float delay) {
    auto a = makeRef<CCAnimation>();
    a->delayPerUnit_ = delay;
    // Every frame gets one delay unit, so the duration is the frame count times delay. Null frames
    // are dropped by addSpriteFrame.
    for (CCSpriteFrame* f : frames) a->addSpriteFrame(f);
    return a;
}

RefPtr<CCAnimation> CCAnimation::animationWithAnimationFrames(const std::vector<CCAnimationFrame*>& frames,
                                                              float delayPerUnit, unsigned loops) {
    auto a = makeRef<CCAnimation>();
    a->delayPerUnit_ = delayPerUnit;
    a->loops_ = loops;
    for (CCAnimationFrame* f : frames) {
        if (!f) continue;
        a->frames_.push_back(f);
        a->totalDelayUnits_ += f->delayUnits();
    }
    return a;
}

void CCAnimation::addSpriteFrame(CCSpriteFrame* frame) {
    if (!frame) return;
    frames_.push_back(CCAnimationFrame::frameWithSpriteFrame(frame, 1));
    totalDelayUnits_ += 1;
}

void CCAnimation::addSpriteFrameWithFileName(const std::string& file) {
    CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addImage(file);
    if (!tex) return;
    // The frame covers the whole texture, from the origin to its content size.
    auto frame = CCSpriteFrame::frameWithTexture(tex, CCRect(CCPointZero, tex->contentSize()));
    addSpriteFrame(frame.get());
}

// ---- CCAnimate ----

RefPtr<CCAnimate> CCAnimate::actionWithAnimation(CCAnimation* animation) {
    auto a = makeRef<CCAnimate>();
    if (!a->initWithAnimation(animation)) return nullptr;
    return a;
}

bool CCAnimate::initWithAnimation(CCAnimation* animation) {
    if (!animation) {
        zlog::error("CCAnimate: no animation");
        return false;
    }
    const double singleDuration = animation->duration();
    // The action's duration covers all loops. For example, 4 units at 0.1 each over 2 loops gives
    // 0.8.
    if (!initWithDuration(singleDuration * animation->loops())) return false;
    animation_ = animation;
    splitTimes_.clear();
    double accumUnits = 0;
    const double total = animation->totalDelayUnits();
    for (const auto& f : animation->frames()) {
        // Example: unit weights [1,2,1] with a total of 4 give the starts 0, 0.25 and 0.75. With a
        // total of 0, every start is 0, so one update shows all the frames and the last one stays.
        splitTimes_.push_back(total > 0 ? accumUnits / total : 0);
        accumUnits += f->delayUnits();
    }
    return true;
}

void CCAnimate::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<CCSprite*>(target);
    origFrame_ = nullptr;
    // The frame to restore is only recorded when the animation asks for it and the target is a
    // sprite.
    if (animation_->restoreOriginalFrame() && sprite) origFrame_ = sprite->displayFrame();
    nextFrame_ = 0;
    executedLoops_ = 0;
}

void CCAnimate::stop() {
    if (animation_ && animation_->restoreOriginalFrame() && origFrame_)
        if (auto* sprite = dynamic_cast<CCSprite*>(target_)) sprite->setDisplayFrame(origFrame_.get());
    CCActionInterval::stop();
}

void CCAnimate::update(double t) {
    auto* sprite = dynamic_cast<CCSprite*>(target_);
    // Targets that are not sprites are left unchanged.
    if (!sprite || !animation_) return;
    const unsigned loops = animation_->loops();
    if (t < 1.0) {
        // For example, with 2 loops, t = 0.6 becomes 1.2. That is loop 1, so nextFrame_ restarts
        // at 0 and the position within the loop is 0.2. At t = 1.0 no scaling happens, so every
        // remaining frame is shown and the last frame is left on screen.
        t *= loops;
        const unsigned loopNumber = unsigned(t);
        if (loopNumber > executedLoops_) {
            nextFrame_ = 0;
            ++executedLoops_;
        }
        t = std::fmod(t, 1.0);
    }
    const auto& frames = animation_->frames();
    // The scan starts at nextFrame_, so within one loop a frame is set at most once.
    for (size_t i = size_t(nextFrame_); i < frames.size(); ++i) {
        if (splitTimes_[i] <= t) {
            sprite->setDisplayFrame(frames[i]->spriteFrame());
            nextFrame_ = int(i) + 1;
        } else {
            break;  // later frames start later
        }
    }
}

RefPtr<CCFiniteTimeAction> CCAnimate::reverse() const {
    std::vector<CCAnimationFrame*> reversed;
    // The same frame objects are reused in reverse order. Their delays, the delay per unit, loops
    // and the restore flag are kept, and the split times are recomputed by the new CCAnimate.
    for (auto it = animation_->frames().rbegin(); it != animation_->frames().rend(); ++it) reversed.push_back(it->get());
    auto anim = CCAnimation::animationWithAnimationFrames(reversed, animation_->delayPerUnit(), animation_->loops());
    anim->setRestoreOriginalFrame(animation_->restoreOriginalFrame());
    return actionWithAnimation(anim.get());
}

// ---- CCAnimationCache ----

namespace {
RefPtr<CCAnimationCache> g_animationCache;
}

CCAnimationCache* CCAnimationCache::sharedAnimationCache() {
    // The cache is created on first use; after purgeSharedAnimationCache, the next call creates an
    // empty one.
    if (!g_animationCache) g_animationCache = makeRef<CCAnimationCache>();
    return g_animationCache.get();
}

void CCAnimationCache::purgeSharedAnimationCache() { g_animationCache.reset(); }

void CCAnimationCache::addAnimation(CCAnimation* animation, const std::string& name) {
    // A name already in use is replaced, and a null animation is ignored.
    if (animation) animations_[name] = animation;
}

void CCAnimationCache::removeAnimationByName(const std::string& name) { animations_.erase(name); }

CCAnimation* CCAnimationCache::animationByName(const std::string& name) const {
    auto it = animations_.find(name);
    // The pointer does not own the animation; the cache keeps its own reference.
    return it == animations_.end() ? nullptr : it->second.get();
}

/*
 * A layer reached through a raw pointer in current(), which runs two lists of one-shot animations.
 * Sprite animations become children and are started. Simple animations are not children, and the
 * layer's own draw draws them. tick advances both lists and drops the finished ones. teardownLevel
 * empties the layer between levels. visualizeTapAt adds a tinted ring to the front-most layer that
 * fades and grows, then removes itself.
 */
#include "input/Animater.h"

#include <algorithm>

#include "core/GameRunner.h"
#include "framework/CCActionInstant.h"
#include "framework/CCActionInterval.h"
#include "framework/CCSprite.h"
#include "platform/Log.h"

namespace {

// A colour component of 0..1 as 0..255, truncated (0.5 gives 127); out-of-range values are clamped.
uint8_t byteOf(float v) {
    // Written as !(v > 0) so that NaN also gives 0.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(v * 255.0f);
}

template <class T>
void eraseOne(std::vector<RefPtr<T>>& list, T* item) {
    // Removes only the first entry that points to the item.
    auto it = std::find_if(list.begin(), list.end(), [item](const RefPtr<T>& p) { return p.get() == item; });
    if (it != list.end()) list.erase(it);
}

}  // namespace

// Does not own the layer. The destructor clears it.
Animater*& Animater::current() {
    static Animater* c = nullptr;
    return c;
}

Animater::~Animater() {
    // Clearing it makes sharedLayer build a new layer instead of returning a freed one.
    if (current() == this) current() = nullptr;
}

Animater* Animater::sharedLayer() {
    if (!current()) {
        // Lives to the end of the program; a later one replaces it only after this one was cleared.
        static RefPtr<Animater> made;
        // Reassigning drops this static's reference to any earlier layer.
        made = makeRef<Animater>();
        made->init();
        current() = made.get();
    }
    return current();
}

void Animater::teardownLevel() {
    Animater* a = instance();
    if (!a) return;
    a->removeAllChildrenWithCleanup(true);
    a->spriteAnimations_.clear();
    // Simple animations belong to the level that started them: one left running would be ticked and
    // drawn in the next level.
    a->simpleAnimations_.clear();
    // Detaches the emptied layer from its parent. current() is left unchanged.
    a->removeFromParentAndCleanup(true);
}

void Animater::visualizeTapAt(cpVect at, float r, float g, float b, float a) {
    GameRunner* world = GameRunner::instance();
    CCNode* front = world ? world->frontMostLayer() : nullptr;
    // A missing front layer is only logged, and no ring is made.
    if (!front) {
        zlog::debug("Animater: no front-most layer for a tap ring at ({}, {})", at.x, at.y);
        return;
    }
    RefPtr<CCSprite> ring = CCSprite::spriteWithFile(kTapRingImage);
    if (!ring) {
        zlog::warn("Animater: tap ring picture {} missing", kTapRingImage);
        return;
    }
    ring->setColor(ccColor3B{byteOf(r), byteOf(g), byteOf(b)});
    ring->setOpacity(byteOf(a));
    ring->setPositionInPixels(CCPoint(at.x, at.y));
    front->addChild(ring.get());
    // The fade-out and the scaling run together over kTapRingTime. The final callback then takes
    // the ring off the front layer.
    ring->runAction(CCSequence::actions(
                        {CCSpawn::actions({CCFadeOut::actionWithDuration(kTapRingTime).get(),
                                           CCScaleBy::actionWithDuration(kTapRingTime, kTapRingGrowth).get()})
                             .get(),
                         CCCallFuncN::actionWithBlock([](CCNode* node) { sharedLayer()->removeSprite(node); }).get()})
                        .get());
}

void Animater::playSpriteAnimationOnce(AnimaterSpriteAnimation* animation) {
    if (!animation) return;
    // The list holds a reference as well as the parent.
    spriteAnimations_.emplace_back(animation);
    addChild(animation);
    animation->start();
}

void Animater::playSimpleAnimationOnce(AnimaterSimpleAnimation* animation) {
    // Not added as a child: it is ticked by tick and drawn by draw.
    if (animation) simpleAnimations_.emplace_back(animation);
}

void Animater::removeSpriteAnimation(AnimaterSpriteAnimation* animation) {
    // Holds the animation across removeChild, so it is not freed before it is erased from the
    // list.
    RefPtr<AnimaterSpriteAnimation> keep(animation);
    // Removed as a child only if it is still this layer's child.
    if (animation && animation->parent() == this) removeChild(animation, true);
    eraseOne(spriteAnimations_, animation);
}

void Animater::removeSimpleAnimation(AnimaterSimpleAnimation* animation) { eraseOne(simpleAnimations_, animation); }

void Animater::removeSprite(CCNode* node) {
    if (node) node->removeFromParentAndCleanup(true);
}

void Animater::tick(float dt) {
    // Copies: an animation may start or end others while it ticks.
    std::vector<RefPtr<AnimaterSpriteAnimation>> sprites = spriteAnimations_;
    std::vector<AnimaterSpriteAnimation*> finishedSprites;
    for (const RefPtr<AnimaterSpriteAnimation>& s : sprites) {
        s->tick(dt);
        if (s->isFinished()) finishedSprites.push_back(s.get());
    }
    // Removal waits until every animation has ticked, so the copies stay valid while they are
    // iterated.
    for (AnimaterSpriteAnimation* s : finishedSprites) removeSpriteAnimation(s);

    std::vector<RefPtr<AnimaterSimpleAnimation>> simples = simpleAnimations_;
    std::vector<AnimaterSimpleAnimation*> finishedSimples;
    for (const RefPtr<AnimaterSimpleAnimation>& s : simples) {
        s->tick(dt);
        if (s->isFinished()) finishedSimples.push_back(s.get());
    }
    for (AnimaterSimpleAnimation* s : finishedSimples) removeSimpleAnimation(s);
}

void Animater::draw() {
    // The layer's children are drawn first, then the simple animations over them, from a copy of
    // the list.
    CCLayer::draw();
    std::vector<RefPtr<AnimaterSimpleAnimation>> simples = simpleAnimations_;
    for (const RefPtr<AnimaterSimpleAnimation>& s : simples) s->draw();
}

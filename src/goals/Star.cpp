/*
 * Builds a star as a flying enemy with a circle shape, a picture and a constant spin. Goals
 * register with addDelegate. A touch by the creature calls collect, which tells the registered
 * delegates and sets state 2. A delegate that is a Ref is tracked by a weak reference, so one
 * released before the touch is skipped.
 */
#include "goals/Star.h"

#include <cmath>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "goals/GoalSettingsBase.h"
#include "platform/Log.h"
#include "render/BodyFollowingSprite.h"

void Star::initStar(cpVect at) {
    FlyingEnemyBase::initAt(at, kShapeCollisionType, kCollisionGroup, kRadius);
    // Every star starts plain. Goals recolour the star they take.
    color_ = kPlainStar;
    starReachedDelegates_.clear();
    RefPtr<BodyFollowingSprite> picture = BodyFollowingSprite::spriteWithFile("pikkutahti1.png");
    if (!picture) picture = makeRef<BodyFollowingSprite>();  // the missing frame is logged; the star still works
    picture->setPosition(CCPoint(at.x, at.y));
    picture->setInitialRot(cpv(1, 0));
    picture_ = picture.get();
    addSprite(picture.get());
    // Set here for the first step. updateVelocity sets it again on every step.
    cpBodySetAngularVelocity(body(), kSpin);
}

RefPtr<Star> Star::initAt(cpVect at) {
    auto star = makeRef<Star>();
    star->initStar(at);
    return star;
}

void Star::addDelegate(StarReachedDelegate* delegate) {
    if (!delegate) return;
    // Whether the delegate is a Ref decides weak tracking. A delegate that is not a Ref is called
    // through its raw pointer every time.
    auto* counted = dynamic_cast<Ref*>(delegate);
    starReachedDelegates_.push_back({delegate, WeakRef<Ref>(counted), counted != nullptr});
}

std::vector<StarReachedDelegate*> Star::starReachedDelegates() const {
    std::vector<StarReachedDelegate*> alive;
    for (const Registered& r : starReachedDelegates_)
        if (!r.counted || r.life) alive.push_back(r.delegate);
    return alive;
}

void Star::setStarReachedDelegates(const std::vector<StarReachedDelegate*>& delegates) {
    starReachedDelegates_.clear();
    for (StarReachedDelegate* d : delegates) addDelegate(d);
}

bool Star::collect(Zent2* zent) {
    // State 2 marks a collected star, so a second touch returns false and the delegates hear of it
    // only once.
    if (state() == 2 || (zent && zent->isDying())) return false;
    // Holds the star until setState, so it survives any release made while the delegates are told.
    RefPtr<Star> keep(this);
    // Each delegate is held while it is told; one that went since it registered is skipped.
    const std::vector<Registered> told = starReachedDelegates_;
    for (const Registered& r : told) {
        if (!r.counted) {
            r.delegate->onStarReached(this);
            continue;
        }
        // Turns the weak reference into a strong one. It is null when the delegate is gone.
        RefPtr<Ref> hold(r.life.get());
        if (hold) r.delegate->onStarReached(this);
    }
    setState(2);
    return true;
}

bool Star::dieOnCollisionWithZent() {
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    // A dying creature leaves the star in place. With no world or no creature the star dies.
    return !(zent && zent->isDying());
}

void Star::handleCOllisionWithZent(Zent2* zent, cpVect) { collect(zent); }

void Star::updateVelocity(float) {
    // Reapplied because the world's step zeroes it.
    if (cpBody* b = body()) cpBodySetAngularVelocity(b, kSpin);
}

void Star::tick(float dt, GameRunner* world, bool parentStationary) {
    FlyingEnemyBase::tick(dt, world, parentStationary);
    if (picture_) picture_->tick(dt, this);
}

/*
 * Builds the worm. Its machine has the single crawling state, entered on the start signal, whose
 * behaviour walks the nearest edge in the stored direction.
 */
#include "enemies/SMWorm.h"

#include <cmath>

#include "core/GameRunner.h"
#include "enemies/EnemyBehaviours.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "physics/PhysicsBody.h"

RefPtr<SMWorm> SMWorm::initAt(cpVect at, bool clockwise) {
    auto worm = makeRef<SMWorm>();
    cpBody* body = PhysicsBody::newBody(1, 1);
    cpBodySetPosition(body, at);
    cpShape* shape = GameRunner::circleShapeLogging("SMWorm", body, kRadius, cpvzero);
    // Group 905, the same group the shredder and flying roach use.
    worm->initWithBody(body, shape, kShapeCollisionType, 905);
    // The direction must be set before postInit, because the crawling behaviour reads it when the
    // start signal is handled.
    worm->goingClockwise_ = clockwise;
    worm->registerStateChangeFromAnyState(kCrawling, StateMachineBehaviourBase::kSignalStart);
    worm->postInit();
    return worm;
}

RefPtr<Behaviour> SMWorm::behaviourForState(int32_t state) {
    // Any other state has no behaviour.
    if (state != kCrawling) return nullptr;
    GameRunner* world = GameRunner::instance();
    // Without a running world the walk starts with no edge.
    Edge* edge = world ? world->findNearesEdgeAt(pos(), 20, cpv(0, 1)) : nullptr;
    // A tilt of 3 pi accepts every edge; rotation speed 20 turns the body onto each edge at once.
    return WalkOnSurface::initWithOptimalSurfaceNormal(cpv(0, 1), static_cast<float>(3 * M_PI), edge, 50, 20,
                                                       goingClockwise_, 10);
}

RefPtr<SpriteAnimationWrapper> SMWorm::animationForState(int32_t) {
    return SpriteAnimationWrapper::initWithFile("monkija.png");
}

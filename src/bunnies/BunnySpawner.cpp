/*
 * Places an anchor on a rogue body that, on the first "SPAWN_BUNNY" event after it enters the
 * world, makes an ExplodingBunny at its position and shoots it along its facing. It then hangs the
 * bunny on each named rope path. Each path becomes a main rope fixed at the path's first point
 * with a free end of its own, plus up to two leg ropes from that end to the bunny's limbs 0 and 1.
 * The ropes are added to the world as tickables and kept in spawnedRopes_.
 */
#include "bunnies/BunnySpawner.h"

#include <cmath>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "bunnies/BunnyRope.h"
#include "bunnies/ExplodingBunny.h"
#include "bunnies/MultiSpriteConstruct.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

BunnySpawner::BunnySpawner(cpVect at, cpVect rot, RopeDatas ropes)
    : SimpleConstruct(kCollisionType, anchorAt(at, rot), {}, nullptr) {
    cpBodySetUserData(body(), this);
    ropeDatasByRopeNames_ = std::move(ropes);
    setAffectedByGravity(false);
    postInit();
}

BunnySpawner::~BunnySpawner() = default;

cpBody* BunnySpawner::anchorAt(cpVect at, cpVect rot) {
    cpBody* b = PhysicsBody::newRogueBody();
    PhysicsBody::setPosition(b, at);
    // Only the direction of rot counts: (0, 5) gives an angle of π/2, so the bunny is later shot
    // along (0, shootSpeed_), because the body's rotation is a unit vector.
    PhysicsBody::setAngle(b, std::atan2(rot.y, rot.x));
    return b;
}

void BunnySpawner::onBirthInWorld(GameRunner* world) {
    SimpleConstruct::onBirthInWorld(world);
    EventSystem::listen(this, "SPAWN_BUNNY");
}

void BunnySpawner::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    (void)eventName, (void)triggerer, (void)event;
    if (bunnySpawned_) return;
    // The flag is set before the checks below, so a spawn that fails is not retried on a later
    // event.
    bunnySpawned_ = true;
    GameRunner* world = GameRunner::instance();
    if (!world) {
        zlog::error("BunnySpawner \"{}\": no world to shoot the bunny into", uniqueName());
        return;
    }
    RefPtr<ExplodingBunny> bunny = ExplodingBunny::createAt(pos(), false, true, false, collisionsDisabledTimer_);
    if (!bunny) {
        zlog::error("BunnySpawner \"{}\": no bunny could be made", uniqueName());
        return;
    }
    spawnedBunny_ = bunny;
    bunny->spawn(true, cpvmult(cpBodyGetRotation(body()), double(shootSpeed_)));
    // Each named path gets its own main rope and leg ropes on the same bunny.
    for (const auto& [name, path] : ropeDatasByRopeNames_) {
        if (path.size() < 2) {
            zlog::warn("BunnySpawner \"{}\": rope \"{}\" has {} points, a rope needs two; the bunny flies without it",
                       uniqueName(), name, path.size());
            continue;
        }
        hangOnRope(world, bunny.get(), path);
    }
}

void BunnySpawner::hangOnRope(GameRunner* world, ExplodingBunny* bunny, const std::vector<RefPtr<VectorWrapper>>& path) {
    std::vector<cpVect> points;
    points.reserve(path.size());
    // A null point is read as the origin.
    for (const auto& p : path) points.push_back(p ? p->v() : cpvzero);

    RefPtr<BunnyRope> main = BunnyRope::initWithPathPoints(points, kRopeSectionLength);
    main->setSoundsEnabled(true);
    MultiSpriteConstruct* limbs[] = {bunny->getLimb(0), bunny->getLimb(1)};
    RefPtr<BunnyRope> legs[2];
    for (int i = 0; i < 2; ++i) {
        MultiSpriteConstruct* limb = limbs[i];
        if (!limb || !limb->body()) {
            zlog::warn("BunnySpawner \"{}\": the bunny has no limb {}; it hangs without that leg rope", uniqueName(), i);
            continue;
        }
        const cpVect attach = cpvadd(cpBodyGetPosition(limb->body()), limb->grabOffset());
        // The leg ropes are measured from the main rope's initial end (the path's last point) to
        // each limb's position plus its grab offset, and that distance is their maximum length.
        legs[i] = BunnyRope::initFrom(main->initialEnd(), attach, kRopeSectionLength);
    }
    // The order matters: each start comes before its end, because the end methods build the joint
    // from the start body, and the main rope's free end must exist before the legs can start at it
    // through attachToRope.
    main->attachToFixedPoint(points.front());
    main->initOtherEndAsFree();
    for (int i = 0; i < 2; ++i) {
        if (!legs[i]) continue;
        legs[i]->attachToRope(main.get());
        legs[i]->attachOtherEndTo(limbs[i]);
    }
    // The ropes are added only once they are fully attached, so their joints and bodies exist
    // whenever onBirthInWorld runs on them.
    world->addTickable(main);
    spawnedRopes_.push_back(main);
    for (const RefPtr<BunnyRope>& leg : legs) {
        if (!leg) continue;
        world->addTickable(leg);
        spawnedRopes_.push_back(leg);
    }
}

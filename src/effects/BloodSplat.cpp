/*
 * Builds a one-shot blood burst from the buffered particle file, aims it along the velocity
 * mirrored about the surface, and adds it to the world's layer when there is a world; the burst
 * removes itself once finished.
 */
#include "effects/BloodSplat.h"

#include <cmath>

#include "core/GameRunner.h"
#include "effects/BetterParticleSystem.h"

RefPtr<BetterParticleSystem> BloodSplat::spillBloodFrom(cpVect point, cpVect v, cpVect normal) {
    auto system = BetterParticleSystem::particleWithBufferedFile(kParticleFile);
    // Mirrored about the surface; a normal of no length (or not a number) leaves the velocity as it is.
    const double nn = cpvlengthsq(normal);
    cpVect r = v;
    // For v = (0, -10) and normal (0, 1): r = (0, 10), so the angle is 90 degrees, the speed 5 and
    // the variance 2.5.
    if (nn > 0 && std::isfinite(nn)) r = cpvsub(v, cpvmult(normal, 2.0 * cpvdot(v, normal) / nn));
    const double speed = cpvlength(v) / 2.0;
    // Any non-finite result aims the burst at 0 degrees with no speed.
    const bool usable = std::isfinite(speed) && std::isfinite(r.x) && std::isfinite(r.y);
    system->setAngle(usable ? float(std::atan2(r.y, r.x) * 180.0 / M_PI) : 0.0f);
    system->setStencilMode(2);
    system->setPositionType(kCCPositionTypeRelative);
    system->setPosition(CCPoint(0, 0));
    system->setSourcePosition(CCPoint(point.x, point.y));
    system->setAutoRemoveOnFinish(true);
    system->setSpeed(usable ? float(speed) : 0.0f);
    system->setSpeedVar(usable ? float(speed / 2.0) : 0.0f);
    if (GameRunner* world = GameRunner::instance())
        if (CCNode* layer = world->beforeZentLayer()) layer->addChild(system.get());
    return system;
}

#pragma once
// A splatter of blood where something was cut: a "blood_splatter_new.plist" particle system at the
// point, thrown along the velocity mirrored about the normal, added in front of the level's sprites.
// This holds the least the areas need; the particle effects' own work builds on it.
#include <chipmunk/chipmunk.h>

#include <cmath>

#include "core/GameRunner.h"
#include "effects/BetterParticleSystem.h"

class BloodSplat {
public:
    static RefPtr<BetterParticleSystem> spillBloodFrom(cpVect point, cpVect v, cpVect normal) {
        auto system = BetterParticleSystem::particleWithBufferedFile("blood_splatter_new.plist");
        system->setStencilMode(2);
        system->setSourcePosition(CCPoint(static_cast<float>(point.x), static_cast<float>(point.y)));
        cpVect thrown = v;
        const double n = cpvlength(normal);
        if (n > 0 && std::isfinite(n)) {
            const cpVect unit = cpvmult(normal, 1.0 / n);
            thrown = cpvsub(v, cpvmult(unit, 2.0 * cpvdot(v, unit)));
        }
        const float speed = std::isfinite(cpvlength(thrown)) ? static_cast<float>(cpvlength(thrown)) : 0.0f;
        if (speed > 0) system->setAngle(static_cast<float>(std::atan2(thrown.y, thrown.x) * 180.0 / M_PI));
        system->setSpeed(speed * 0.5f);
        system->setSpeedVar(speed * 0.25f);
        system->setAutoRemoveOnFinish(true);
        if (GameRunner* world = GameRunner::instance())
            if (CCNode* layer = world->beforeZentLayer()) layer->addChild(system.get());
        return system;
    }
};

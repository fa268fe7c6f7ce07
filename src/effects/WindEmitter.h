#pragma once
// The particles of a wind area: a "wind.plist" emitter at the area, added in front of the level's
// sprites. This holds the least the areas need; the particle effects' own work builds on it (its
// lifespan and particle count follow the area's size and direction).
#include <chipmunk/chipmunk.h>

#include "core/GameRunner.h"
#include "effects/BetterParticleSystem.h"

class WindEmitter {
public:
    static RefPtr<BetterParticleSystem> startWindAt(cpVect point, float width, float height, cpVect windDirection) {
        (void)width, (void)height, (void)windDirection;
        auto system = BetterParticleSystem::particleWithBufferedFile("wind.plist");
        system->setSourcePosition(CCPoint(static_cast<float>(point.x), static_cast<float>(point.y)));
        if (GameRunner* world = GameRunner::instance())
            if (CCNode* layer = world->beforeZentLayer()) layer->addChild(system.get());
        return system;
    }
};

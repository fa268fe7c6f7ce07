/*
 * Builds the wind streaks of one area from the cached particle file. It rewrites the file's
 * lifespan and particle count for the area, then sets the streak spread, direction and colour
 * fade. It adds the system to the world's layer and runs it ahead so the streaks are already
 * present.
 */
#include "effects/WindEmitter.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/GameRunner.h"
#include "framework/CCParticleSystem.h"
#include "level/LevelValues.h"
#include "level/TextureStore.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

RefPtr<WindEmitter> WindEmitter::startWindAt(cpVect point, float width, float height, cpVect windDirection) {
    const PlistValue& cached = TextureStore::fileAsDict(kFile);
    if (!cached.isDict()) {
        zlog::error("wind: \"{}\" cannot be read; the area shows no streaks", kFile);
        return nullptr;
    }
    PlistValue dict = cached;
    const float speed = LevelValues::floatValue(dict.find("speed"));
    const float fileMax = LevelValues::floatValue(dict.find("maxParticles"));
    // An area 700 wide with speed 350 gives a 2-second lifespan. A speed of 0 gives infinity and a
    // negative width gives a negative value; both keep the file's lifespan.
    const double lifespan = double(width) / double(speed);
    // A file without a speed keeps its own lifespan rather than streaks that never die.
    if (std::isfinite(lifespan) && lifespan >= 0)
        dict.set("particleLifespan", PlistValue(fmt::format("{:f}", lifespan)));
    else
        zlog::warn("wind: an area {} wide with the streak speed {} of \"{}\" gives no lifespan; the file's own is kept",
                   width, speed, kFile);
    double count = double(width) / kReferenceWidth * double(height) / kReferenceHeight * double(fileMax);
    // The negated test also turns NaN into 0. For example, 1400 × 100 with a file maximum of 200
    // gives 400, then capped at the system limit.
    if (!(count >= 0)) count = 0;
    count = std::min(count, double(CCParticleSystem::kMaxParticles));
    dict.set("maxParticles", PlistValue(fmt::format("{}", int(count))));

    auto system = makeRef<WindEmitter>();
    if (!system->initWithDictionary(dict)) return nullptr;
    // Perpendicular to the wind: for direction (1, 0) the spread is (0, height / 2).
    system->setPosVar(CCPoint(-height / 2 * windDirection.y, height / 2 * windDirection.x));
    system->setAngle(float(cpvtoangle(windDirection) * 180.0 / M_PI));
    // Streaks fade in over their first 100 points and out over their last: a width of 700 puts the
    // white stops at about 0.143 and 0.857.
    const float edge = width > 0 ? 100 / width : 0;
    system->initColorStops({ColorStop::colorStop(system->startColor(), 0),
                            ColorStop::colorStop({1, 1, 1, 1}, edge),
                            ColorStop::colorStop({1, 1, 1, 1}, 1 - edge),
                            ColorStop::colorStop(system->endColor(), 1)});
    system->setStencilMode(2);
    system->setPositionType(kCCPositionTypeRelative);
    system->setPosition(CCPoint(0, 0));
    system->setSourcePosition(CCPoint(point.x, point.y));
    system->setAutoRemoveOnFinish(true);
    if (GameRunner* world = GameRunner::instance())
        if (CCNode* layer = world->beforeZentLayer()) layer->addChild(system.get());
    // Twenty steps of 0.1 seconds give the two-second warm-up.
    for (int i = 0; i < 20; ++i) system->update(0.1f);
    return system;
}

void WindEmitter::initParticle(tCCParticle* particle) {
    BParticleSystemWithMultiColor::initParticle(particle);
    // The particle's rotation runs the opposite way to the emission angle, so it is negated to
    // make the streak lie along the wind.
    particle->rotation = -angle_;
}

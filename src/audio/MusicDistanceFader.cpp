/*
 * Scales the music by the creature's distance once "START_MUSIC" has fired. The constructor ties
 * the physics body back to the object, onBirthInWorld subscribes to the event, and notifyEvent
 * latches fadingEnabled_. From then on every tick turns the distance into a factor for ZentDJ.
 */
#include "audio/MusicDistanceFader.h"

#include <cmath>

#include "audio/ZentDJ.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"

MusicDistanceFader::MusicDistanceFader(uint64_t type, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite)
    : SimpleConstruct(type, body, shapes, sprite) {
    cpBodySetUserData(body, this);
    postInit();
}

void MusicDistanceFader::onBirthInWorld(GameRunner* world) {
    SimpleConstruct::onBirthInWorld(world);
    EventSystem::listen(this, "START_MUSIC");
}

void MusicDistanceFader::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    SimpleConstruct::notifyEvent(eventName, triggerer, event);
    if (eventName == "START_MUSIC") fadingEnabled_ = true;
}

float MusicDistanceFader::factorForDistance(float d) {
    // A non-finite distance gives silence rather than a NaN factor.
    if (!std::isfinite(d)) return 0;
    if (d <= kFullVolumeDistance) return 1;
    if (d >= kSilentDistance) return 0;
    // Linear between the two bounds: at 1600 the factor is 1 - 900 / 1800 = 0.5.
    return 1 - (d - kFullVolumeDistance) / (kSilentDistance - kFullVolumeDistance);
}

void MusicDistanceFader::tick(float dt, GameRunner* world, bool parentStationary) {
    SimpleConstruct::tick(dt, world, parentStationary);
    if (!fadingEnabled_) return;
    Zent2* zent = world ? world->theZent() : nullptr;
    // With no creature the music stays at the last factor it was given.
    if (!zent) return;
    ZentDJ::instance()->updateMusic(factorForDistance(static_cast<float>(cpvdist(zent->pos(), pos()))));
}

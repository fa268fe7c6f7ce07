/*
 * Implements the boss machine's shredder and movement sound sources for the positional sound
 * system. Both measure distance only along the machine's axis through axisDistance and hold the
 * machine weakly. Once it is gone, distance reads -1 and pitch updates are skipped. Each source
 * registers itself with the positional system when created and unregisters in its destructor if it
 * registered. The shredder maps the system's gain onto the range above its floor; the movement
 * source sets its pitch from the machine's speed on every tick.
 */
#include "audio/BTTSounds.h"

#include <algorithm>
#include <cmath>

#include "audio/PositionSensitiveSoundSystem.h"
#include "core/EventSystem.h"
#include "boss/DizerIzaruzaza.h"

namespace {
float axisDistance(DizerIzaruzaza* btt, cpVect point) {
    if (!btt) return -1;
    const cpVect at = btt->bttPos();
    return static_cast<float>(btt->horizontalMode() ? std::fabs(point.x - at.x) : std::fabs(point.y - at.y));
}
}  // namespace

// ---- BTTShredderSounds ----

BTTShredderSounds::~BTTShredderSounds() {
    if (registered_) PositionSensitiveSoundSystem::instance()->unregisterSoundSource(this);
}

RefPtr<BTTShredderSounds> BTTShredderSounds::initWithBtt(DizerIzaruzaza* btt) { return make<BTTShredderSounds>(btt); }

void BTTShredderSounds::setUp(DizerIzaruzaza* btt) {
    btt_ = btt;
    soundGroupName_ = soundGroup();
    soundSource_ = makeRef<ZetSoundSource>();
    soundSource_->initGroupOfDataName(soundGroupName_);
    PositionSensitiveSoundSystem::instance()->registerSoundSource(this);
    registered_ = true;
    soundSource_->startPlayingFromGroup(soundGroupName_);
}

float BTTShredderSounds::maxGainDistance() {
    DizerIzaruzaza* btt = btt_.get();
    return maxDist() + (btt && !btt->horizontalMode() ? 100.0f : 0.0f);
}

float BTTShredderSounds::zeroGainDistance() {
    DizerIzaruzaza* btt = btt_.get();
    return maxDist() + zeroDist() + (btt && !btt->horizontalMode() ? 100.0f : 0.0f);
}

float BTTShredderSounds::distanceFromSource(cpVect point) { return axisDistance(btt_.get(), point); }

void BTTShredderSounds::setRelativeGain(float gain) {
    if (!soundSource_) return;
    const float floor = minVol();
    // Maps gain 0..1 onto floor..1: with the 0.3 floor, gain 0.5 gives 0.3 + 0.5 × 0.7 = 0.65;
    // with the constant sounds stopped, the floor is 0 and the gain passes through unchanged.
    soundSource_->setRelativeGain(floor + gain * (1 - floor), soundGroupName_);
}

void BTTShredderSounds::tickWithParent(float dt, PhysConstruct*) {
    if (soundSource_) soundSource_->tick(dt);
}

// ---- BTTMovementSounds ----

BTTMovementSounds::~BTTMovementSounds() {
    if (registered_) PositionSensitiveSoundSystem::instance()->unregisterSoundSource(this);
}

RefPtr<BTTMovementSounds> BTTMovementSounds::initWithBtt(DizerIzaruzaza* btt) {
    auto s = makeRef<BTTMovementSounds>();
    s->btt_ = btt;
    // The field initializers have already set the group name and made the sound source, so the
    // source can be initialized right after construction.
    s->soundSource_->initGroupOfDataName(s->soundGroupName_);
    PositionSensitiveSoundSystem::instance()->registerSoundSource(s.get());
    s->registered_ = true;
    for (const char* e : {"BTT_START_SHREDDER_SOUNDS", "BTT_STOP_SHREDDER_SOUNDS"}) EventSystem::listen(s.get(), e);
    return s;
}

void BTTMovementSounds::updatePitch() {
    DizerIzaruzaza* btt = btt_.get();
    if (!btt) return;
    // The clamp keeps the speed inside the mapping's 100..400 range; for example, a speed of 50 is
    // treated as 100 and gives pitch 0.8.
    const float s = std::clamp(btt->currentSpeed(), 100.0f, 400.0f);
    soundSource_->setSourceMasterPitch(PositionSensitiveSoundSystem::pitchForEffectiveSpeed(s, 100, 400, 0.8f, 1.2f));
}

void BTTMovementSounds::tickWithParent(float dt, PhysConstruct*) {
    updatePitch();
    soundSource_->tick(dt);
}

void BTTMovementSounds::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    if (eventName == "BTT_START_SHREDDER_SOUNDS" || eventName == "BTT_STOP_SHREDDER_SOUNDS")
        EventSystem::fire("SHOW_TEXT", this, eventName);
}

float BTTMovementSounds::distanceFromSource(cpVect point) { return axisDistance(btt_.get(), point); }

/*
 * Tracks the fader made last. Once one of its events enables it, each tick first runs down the
 * pre-fade timer, then lowers the master effects volume and pushes it to the playing groups.
 * notifyEvent only ever sets enabled_, and stopFading is the one way back.
 */
#include "audio/SoundDeathFader.h"

#include <algorithm>

#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "level/LevelOrder2.h"

namespace {
SoundDeathFader* gCurrent = nullptr;

bool inBossFight() {
    GameRunner* world = GameRunner::instance();
    LevelOrder2* order = LevelOrder2::instance();
    // Without a world or a level order, nothing counts as a boss fight.
    return world && order && order->isBossFight(world->currentLevelName());
}
}  // namespace

SoundDeathFader::SoundDeathFader() { gCurrent = this; }

SoundDeathFader::~SoundDeathFader() {
    // Only the current fader clears the pointer, so an older one going away leaves a newer one in
    // place.
    if (gCurrent == this) gCurrent = nullptr;
}

RefPtr<SoundDeathFader> SoundDeathFader::init() {
    auto f = makeRef<SoundDeathFader>();
    for (const char* e : {"ZENT_DIED", "FEAST_STARTED", "FADE_SOUNDS"}) EventSystem::listen(f.get(), e);
    return f;
}

SoundDeathFader* SoundDeathFader::instance() { return gCurrent; }

void SoundDeathFader::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    if (eventName == "FADE_SOUNDS") enabled_ = true;
    else if ((eventName == "ZENT_DIED" || eventName == "FEAST_STARTED") && !inBossFight()) enabled_ = true;
}

void SoundDeathFader::tick(float dt) {
    if (!enabled_) return;
    // The wait lasts until the timer goes below 0, so it can run one tick past the full second.
    if (preFadeTimer_ >= 0) {
        preFadeTimer_ -= dt;
        return;
    }
    if (fadeTimer_ >= 0) {
        fadeTimer_ -= dt;
        // The volume is the share of the fade still left: with 1.5 s of 3 remaining it is 0.5.
        ZetSoundSource::setMasterEffectsVol(std::max(fadeTimer_ / kFadeTime, 0.0f));
    } else {
        ZetSoundSource::setMasterEffectsVol(0);
    }
    reapplyGains();
}

void SoundDeathFader::reapplyGains() {
    // Sounds take the master volume as they start; loops already running are given it here, so
    // that they fade too. Groups fading out keep their own fade.
    for (ZetSoundSource* source : ZetSoundSource::currentSoundSources())
        for (const auto& [name, group] : source->soundGroups())
            if (!group->fadingOut()) group->updateGainFade(group->gainFade());
}

void SoundDeathFader::stopFading() {
    enabled_ = false;
    ZetSoundSource::setMasterEffectsVol(1);
    reapplyGains();
}

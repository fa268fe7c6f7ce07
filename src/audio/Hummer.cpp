/*
 * Implements a humming object. The constructor gives it a ZetSoundSource as the construct's
 * ticking sound. initWithData reads the gain distances, the inclusion-area name and hummerType,
 * sets up that kind's two groups and registers with the positional system. From then on the system
 * turns both loops on and off through setSoundsEnabled and scales them through setRelativeGain,
 * using the straight distance to the body's position.
 */
#include "audio/Hummer.h"

#include "audio/PositionSensitiveSoundSystem.h"
#include "level/LevelValues.h"
#include "platform/Log.h"

Hummer::Hummer(cpBody* body) : SimpleConstruct(kCollisionType, body, {}, nullptr), sound_(makeRef<ZetSoundSource>()) {
    setSoundSource(TickableHandle(sound_));
    postInit();
}

Hummer::~Hummer() {
    // Only a registered hummer is taken out of the system.
    if (registered_) PositionSensitiveSoundSystem::instance()->unregisterSoundSource(this);
}

std::optional<std::pair<std::string, std::string>> Hummer::groupsForType(const std::string& type) {
    if (type == "ZL_HUMMER_STANDARD") return std::pair<std::string, std::string>{"DYNAMIC_HUMMER_1", "DYNAMIC_HUMMER_2"};
    if (type == "ZL_HUMMER_ELECTRICITY")
        return std::pair<std::string, std::string>{"DYNAMIC_HUMMER_ELEC_1", "DYNAMIC_HUMMER_ELEC_2"};
    if (type == "ZL_HUMMER_PISTONS")
        return std::pair<std::string, std::string>{"DYNAMIC_HUMMER_PISTONS_1", "DYNAMIC_HUMMER_PISTONS_2"};
    if (type == "ZL_HUMMER_FINALBOSS")
        return std::pair<std::string, std::string>{"DYNAMIC_HUMMER_FINALBOSS_1", "DYNAMIC_HUMMER_FINALBOSS_2"};
    return std::nullopt;
}

RefPtr<Hummer> Hummer::initWithData(const SpriteData& record, cpBody* body) {
    auto h = makeRef<Hummer>(body);
    auto number = [&](const char* key) { return LevelValues::floatValue(record.custom(key)); };
    h->maxGainRadius_ = number("sound_max_gain_distance");
    const bool customFade = LevelValues::exactFlag(record.custom("use_custom_fade_dist"));
    // Without a custom fade the gain reaches zero 200 units past full gain: a max-gain distance of
    // 50 gives zero gain at 250.
    h->zeroGainRadius_ = h->maxGainRadius_ + (customFade ? number("sound_zero_gain_distance") : 200.0f);
    h->inclusion_.setName(LevelValues::text(record.custom("sound_inclusion_area_name")).value_or(""));
    const std::string type = LevelValues::text(record.custom("hummerType")).value_or("");
    // An unknown kind leaves both names empty. The hummer is still registered, but every gain and
    // enable call returns early.
    if (auto groups = groupsForType(type)) {
        h->group1Name_ = groups->first;
        h->group2Name_ = groups->second;
        h->sound_->initGroupOfDataName(h->group1Name_);
        h->sound_->initGroupOfDataName(h->group2Name_);
    } else {
        zlog::warn("level record \"{}\": hummer kind \"{}\" is not known; the hummer is silent", record.ID(), type);
    }
    PositionSensitiveSoundSystem::instance()->registerSoundSource(h.get());
    h->registered_ = true;
    return h;
}

void Hummer::tick(float dt, GameRunner* world, bool parentStationary) {
    // The inclusion areas are looked up before the construct's own tick runs.
    inclusion_.lookUp();
    SimpleConstruct::tick(dt, world, parentStationary);
}

// Without a body the hummer answers -1 as its distance.
float Hummer::distanceFromSource(cpVect point) { return body() ? static_cast<float>(cpvdist(point, cpBodyGetPosition(body()))) : -1.0f; }

void Hummer::setRelativeGain(float gain) {
    if (group1Name_.empty()) return;
    sound_->setRelativeGain(gain, group1Name_);
    sound_->setRelativeGain(gain, group2Name_);
}

void Hummer::setSoundsEnabled(bool enabled) {
    // Only a change acts, so repeated enables do not restart the loops.
    if (enabled == soundsEnabled_) return;
    soundsEnabled_ = enabled;
    if (group1Name_.empty()) return;
    if (enabled) {
        sound_->startPlayingFromGroup(group1Name_);
        sound_->startPlayingFromGroup(group2Name_);
    } else {
        sound_->stopAllGroups(group1Name_, true);
        sound_->stopAllGroups(group2Name_, true);
    }
}

/*
 * Builds and runs a chain's extra clicking sound. initWithParentChain reads the custom keys, joins
 * the parent chain, makes the ZetSoundSource and registers with the positional system; after that
 * the chain calls tickWithChainSpeed every step. Each tick sets the pitch from the chain's speed
 * and adds the step's link travel to an offset, which sounds once each time it wraps past 0 or
 * soundDelimeter. The positional system asks insideCrudeArea and distanceFromSource and feeds a
 * gain back through setRelativeGain. Those queries use the extra chains when a list was given and
 * the parent alone otherwise.
 */
#include "audio/ChainExtraSoundSource.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "audio/PositionSensitiveSoundSystem.h"
#include "level/LevelValues.h"
#include "physics/Chain2.h"

namespace {
// Looks a custom key up and reads it as a float through LevelValues.
float number(const PlistValue& data, const char* key) { return LevelValues::floatValue(data.find(key)); }
}  // namespace

ChainExtraSoundSource::ChainExtraSoundSource() = default;

ChainExtraSoundSource::~ChainExtraSoundSource() {
    // Only a source that was registered is taken out, so dropping an inert source leaves the
    // system untouched.
    if (registered_) PositionSensitiveSoundSystem::instance()->unregisterSoundSource(this);
}

RefPtr<ChainExtraSoundSource> ChainExtraSoundSource::initWithParentChain(Chain2* parent, const PlistValue& customData,
                                                                        const std::optional<std::vector<Chain2*>>& extraChains) {
    auto source = makeRef<ChainExtraSoundSource>();
    // Without the flag the source keeps a null sound_, is never registered and stays out of the
    // chain, so its tick and gain calls do nothing.
    if (!LevelValues::exactFlag(customData.find("sound_enabled"))) return source;
    source->parentChain_ = parent;
    if (extraChains) {
        // The parent is appended last so its distance counts with the extra chains; with no list
        // given the vector stays empty and the parent alone answers the queries.
        source->extraChains_ = *extraChains;
        if (parent) source->extraChains_.push_back(parent);
    }
    source->readKeys(customData);
    if (parent) parent->addExtraSound(source.get());
    source->sound_ = makeRef<ZetSoundSource>();
    source->sound_->initGroupOfDataName(source->soundGroupName_);
    PositionSensitiveSoundSystem::instance()->registerSoundSource(source.get());
    source->registered_ = true;
    return source;
}

void ChainExtraSoundSource::readKeys(const PlistValue& data) {
    currentChainSoundOffset_ = number(data, "sound_offset");
    soundGroupName_ = LevelValues::text(data.find("sound_group")).value_or("");
    soundDelimeter_ = number(data, "sound_delimeter");
    maxGainDistance_ = number(data, "sound_max_gain_distance");
    const bool customFade = LevelValues::exactFlag(data.find("use_custom_fade_dist"));
    // Without a custom fade the gain reaches zero 200 units past full gain: a max-gain distance of
    // 100 gives zero gain at 300.
    zeroGainDistance_ = maxGainDistance_ + (customFade ? number(data, "sound_zero_gain_distance") : 200.0f);
    // Taken as an absolute value because it bounds the travel clamp below as -max..max.
    soundMaxSpeed_ = std::fabs(number(data, "sound_max_speed"));
    maxPitchSpeed_ = number(data, "sound_max_pitch_speed");
    minPitchSpeed_ = number(data, "sound_min_pitch_speed");
    maxPitch_ = number(data, "sound_max_pitch");
    minPitch_ = number(data, "sound_min_pitch");
    inclusion_.setName(LevelValues::text(data.find("sound_inclusion_area_name")).value_or(""));
}

void ChainExtraSoundSource::sound() {
    if (soundsEnabled_) sound_->playOnceFromGroup(soundGroupName_);
}

void ChainExtraSoundSource::tickWithChainSpeed(float v, float dt) {
    if (!sound_) return;  // an inert source
    inclusion_.lookUp();
    // Pitch from the parent chain's speed, held inside the pitch map's speed range.
    const float chainSpeed = parentChain_ ? std::fabs(parentChain_->chainSpeed()) : std::fabs(v);
    // The bounds are ordered with min and max, so a record with its two pitch speeds swapped still
    // gives a valid clamp range.
    const float s = std::clamp(chainSpeed, std::min(minPitchSpeed_, maxPitchSpeed_), std::max(minPitchSpeed_, maxPitchSpeed_));
    sound_->setSourceMasterPitch(
        PositionSensitiveSoundSystem::pitchForEffectiveSpeed(s, minPitchSpeed_, maxPitchSpeed_, minPitch_, maxPitch_));
    // Link travel, at most one sound a step; travel backwards wraps below 0.
    if (std::isfinite(v) && std::isfinite(dt)) {
        // Example: delimiter 10, offset 9, speed 30 clamped to a max of 20, step 0.1 gives an
        // offset of 11, which wraps to 1 and sounds once. Travel beyond one delimiter in a step is
        // worked off over later steps.
        currentChainSoundOffset_ += std::clamp(v, -soundMaxSpeed_, soundMaxSpeed_) * dt;
        if (currentChainSoundOffset_ < 0) {
            currentChainSoundOffset_ += soundDelimeter_;
            // Backward travel from 1 by 3 gives -2, which wraps to 8 and sounds once.
            sound();
        } else if (currentChainSoundOffset_ >= soundDelimeter_) {
            currentChainSoundOffset_ -= soundDelimeter_;
            sound();
        }
    }
    // The sound is ticked even when a non-finite speed or step skipped the travel update.
    sound_->tick(dt);
}

bool ChainExtraSoundSource::insideCrudeArea(cpVect point) {
    // With no extra chains only the parent counts; with no parent the point is never inside.
    if (extraChains_.empty()) return parentChain_ && parentChain_->insideCrudeArea(point);
    return std::any_of(extraChains_.begin(), extraChains_.end(), [&](Chain2* c) { return c && c->insideCrudeArea(point); });
}

float ChainExtraSoundSource::distanceFromSource(cpVect point) {
    // A negative distance means none; the loop below skips chains that answer negative and returns
    // -1 when none answered.
    if (extraChains_.empty()) return parentChain_ ? parentChain_->distanceFromSource(point) : -1.0f;
    float best = FLT_MAX;
    bool any = false;
    for (Chain2* c : extraChains_) {
        if (!c) continue;
        const float d = c->distanceFromSource(point);
        if (d < 0) continue;
        best = std::min(best, d);
        any = true;
    }
    return any ? best : -1.0f;
}

void ChainExtraSoundSource::setRelativeGain(float gain) {
    // An inert source ignores the gain.
    if (sound_) sound_->setSourceMasterGain(gain);
}

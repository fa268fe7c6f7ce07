/*
 * Keeps one replaceable system in a static slot and, on each tick, turns every registered source's
 * distance from the listener into a relative gain. Sources come in through registerSoundSource and
 * leave through unregisterSoundSource. Tick walks a snapshot of that list, gates each source on
 * its crude and inclusion areas, and only then applies relativeGainForDistance. The listener is
 * the creature, or in map mode the point the map last set.
 */
#include "audio/PositionSensitiveSoundSystem.h"

#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "creature/Zent2.h"

namespace {
RefPtr<PositionSensitiveSoundSystem>& systemSlot() {
    // The slot is allocated once and never freed, so it is not torn down with other statics.
    static auto* slot = new RefPtr<PositionSensitiveSoundSystem>();
    return *slot;
}
}  // namespace

PositionSensitiveSoundSystem* PositionSensitiveSoundSystem::instance() {
    if (!systemSlot()) systemSlot() = makeRef<PositionSensitiveSoundSystem>();
    return systemSlot().get();
}

void PositionSensitiveSoundSystem::initializeLevel() { systemSlot() = makeRef<PositionSensitiveSoundSystem>(); }

void PositionSensitiveSoundSystem::registerSoundSource(PositionSensitiveSoundSource* source) {
    if (!source) return;
    // A duplicate is appended again; unregisterSoundSource removes every copy.
    sources_.push_back(source);
    source->setRelativeGain(0);
}

void PositionSensitiveSoundSystem::unregisterSoundSource(PositionSensitiveSoundSource* source) {
    std::erase(sources_, source);
}

float PositionSensitiveSoundSystem::relativeGainForDistance(float d, float maxGain, float zeroGain) {
    if (!std::isfinite(d) || d < 0) return 0;  // a source with no place is not heard
    // The zero-gain test comes first, so equal distances step straight from 1 to 0. Example: full
    // gain to 100 and silence from 300 give 0.5 at d = 200.
    if (d >= zeroGain) return 0;
    if (d <= maxGain) return 1;
    // Here maxGain < d < zeroGain, so the span is positive.
    return 1 - (d - maxGain) / (zeroGain - maxGain);
}

float PositionSensitiveSoundSystem::relativeGainForDistance(float d, PositionSensitiveSoundSource* s) {
    return relativeGainForDistance(d, s->maxGainDistance(), s->zeroGainDistance());
}

bool PositionSensitiveSoundSystem::checkSoundInclusionAreas(PositionSensitiveSoundSource* source,
                                                            cpVect listener) const {
    if (mapMode_) return true;
    const std::vector<cpShape*>* areas = source->soundInclusionAreas();
    if (!areas || areas->empty()) return true;
    return std::any_of(areas->begin(), areas->end(), [&](cpShape* shape) {
        // A signed point-query distance of 0 or less means the listener is inside the shape or on
        // its edge; null shapes never count.
        return shape && cpShapePointQuery(shape, listener, nullptr) <= 0;
    });
}

std::optional<cpVect> PositionSensitiveSoundSystem::listenerPoint() const {
    // Until the map sets a point this is empty, and tick does nothing.
    if (mapMode_) return mapListener_;
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    if (!zent) return std::nullopt;
    return zent->pos();
}

void PositionSensitiveSoundSystem::tick(float) {
    std::optional<cpVect> at = listenerPoint();
    if (!at) return;  // nobody to listen yet
    const cpVect p = *at;
    // A source may leave the list while the pass runs (its owner going away): walk a copy and
    // skip those no longer listed.
    const std::vector<PositionSensitiveSoundSource*> pass = sources_;
    for (PositionSensitiveSoundSource* s : pass) {
        if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) continue;
        // A source gated out here is switched off but keeps the last gain it was given.
        if (!s->insideCrudeArea(p) || !checkSoundInclusionAreas(s, p)) {
            if (s->soundsEnabled()) s->setSoundsEnabled(false);
            continue;
        }
        float gain = relativeGainForDistance(s->distanceFromSource(p), s);
        // The negated test also catches a NaN gain, which a NaN distance bound would produce.
        if (!(gain > 0)) {
            if (s->soundsEnabled()) s->setSoundsEnabled(false);
            gain = 0;
        } else if (!s->soundsEnabled()) {
            s->setSoundsEnabled(true);
        }
        s->setRelativeGain(gain);
    }
}

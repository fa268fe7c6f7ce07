/*
 * Drives the map's sounds from per-phase stroke counts and timers that tick advances. startDraw
 * and stopDraw count the live strokes of each phase. The first stroke starts the phase's drawing
 * group, and the last stroke only arms a stop timer, which the next tick fires unless a new stroke
 * cancels it first. tick also steps the music fade set by fadeOutMusic or fadeInMusic.
 * MapCutBrushSoundsEvent is started by a phase-0 stroke through the parent layer's cut event; when
 * ticked with this source, it fades the drawing group once its delay runs out.
 */
#include "worldmap/MapSoundSource.h"

#include "audio/ZentDJ.h"
#include "core/LogickTokenizer.h"
#include "level/LevelValues.h"
#include "level/SpriteData.h"
#include "progress/SettingsData.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/MapOpeningPath.h"

namespace {
// Each of these groups is prepared once in init; the drawing, lock-opening and locked-tap groups
// are the ones this file plays.
const char* const kGroups[] = {"MAP_LOCK_OPENING",       "CONTINUOUS_MAP_DRAWN",         "MAP_LOCKED_LOCK_TAP",
                               "MAP_DASHED_LINE_START",  "MAP_CIRCLE_LINE_START",        "MAP_LEVEL_STARS_START",
                               "MAP_BLACK_DRAWING_START", "MAP_DETAIL_DRAWING_TEXT_START", "MAP_LOCK_BLACK_DRAWINGS_START",
                               "MAP_LOCK_LOCK_START",    "MAP_LOCK_SINGLE_DRAWING_START", "MAP_LOCK_ERASER_ZIGZAG_START",
                               "MAP_DYNAMIC_DASH",       "MAP_DYNAMIC_ERASER",           "TRANSITION_TO_DARK_WORLD",
                               "TRANSITION_FROM_DARK_WORLD"};
}  // namespace

RefPtr<MapSoundSource> MapSoundSource::init() {
    RefPtr<MapSoundSource> s = makeRef<MapSoundSource>();
    s->soundSource_ = makeRef<ZetSoundSource>();
    for (const char* g : kGroups) s->soundSource_->initGroupOfDataName(g);
    // Phases 0 to 4 start at zero strokes; brushCount also reads 0 for any phase missing from the
    // map.
    for (int phase = 0; phase <= 4; ++phase) s->brushCountsByPhase_[phase] = 0;
    // A new source starts with the music dipping, as if controls were off; tick applies the volume
    // over the next 0.3 s.
    s->fadeOutMusic();
    return s;
}

std::optional<std::string> MapSoundSource::drawGroupPhase(int phase) {
    if (phase == 0) return std::string(kDrawGroup);
    return std::nullopt;
}

int MapSoundSource::brushCount(int phase) const {
    auto it = brushCountsByPhase_.find(phase);
    return it == brushCountsByPhase_.end() ? 0 : it->second;
}

void MapSoundSource::startDraw(int phase) {
    // Only phase 0 triggers the parent layer's cut event; activate only sets the started flag, so
    // later strokes leave a running cut timer as it is.
    if (phase == 0 && parentMDL_)
        if (MapCutBrushSoundsEvent* cut = parentMDL_->cutEvent()) cut->activate();
    // The first stroke of a phase either starts the group, or cancels the stop still pending from
    // a stroke that ended in the same frame, so the sound goes on without restarting.
    if (brushCount(phase) == 0) {
        std::optional<std::string> group = drawGroupPhase(phase);
        auto pending = brushEndTimersByPhase_.find(phase);
        if (group && pending == brushEndTimersByPhase_.end()) {
            if (soundSource_) soundSource_->startPlayingFromGroup(*group);
        } else if (pending != brushEndTimersByPhase_.end()) {
            brushEndTimersByPhase_.erase(pending);
        }
    }
    brushCountsByPhase_[phase] = brushCount(phase) + 1;
}

void MapSoundSource::stopDraw(int phase) {
    const int n = brushCount(phase);
    // A stop with no matching start is ignored, so a count never goes below zero.
    if (n == 0) return;
    // A timer of -1 runs out on the very next tick whatever dt is, which gives startDraw one frame
    // to take over.
    if (n == 1 && !stopPending(phase)) brushEndTimersByPhase_[phase] = -1;
    brushCountsByPhase_[phase] = n - 1;
}

void MapSoundSource::fadeOutMusic() {
    musicFadeTimer_ = kMusicFadeTime;
    fadingOut_ = true;
}

void MapSoundSource::fadeInMusic() {
    musicFadeTimer_ = kMusicFadeTime;
    fadingOut_ = false;
}

void MapSoundSource::onLockOpen() {
    if (soundSource_) soundSource_->playOnceFromGroup("MAP_LOCK_OPENING");
}

void MapSoundSource::onLockedTap() {
    if (soundSource_) soundSource_->playOnceFromGroup("MAP_LOCKED_LOCK_TAP");
}

void MapSoundSource::killSounds() {
    if (!soundSource_) return;
    soundSource_->fadeOutGroup(kDrawGroup);
    soundSource_->stopAll();
}

// t counts down from 0.3, and k = t / 0.3. A fade-out goes from 1.0 at k = 1 to 0.3 at k = 0, and
// a fade-in goes the other way; t = 0.15 gives 0.65 either way. Below zero the end value holds.
float MapSoundSource::musicFadeVol(float t, bool fadingOut) {
    if (t < 0) return fadingOut ? kMusicDipVolume : 1.0f;
    const float k = t / kMusicFadeTime;
    return fadingOut ? kMusicDipVolume + (1 - kMusicDipVolume) * k : kMusicDipVolume + (1 - kMusicDipVolume) * (1 - k);
}

void MapSoundSource::setMusicVol(float factor) {
    SettingsData* settings = SettingsData::instance();
    // The factor scales the saved volume, or 1.0 when there are no settings.
    const float saved = settings ? settings->soundVolume() : 1.0f;
    if (ZentDJ* dj = ZentDJ::instance()) dj->setMusicVolume(saved * factor);
}

void MapSoundSource::tick(float dt) {
    if (soundSource_) soundSource_->tick(dt);
    // The tick that pushes the timer below zero still applies the final volume through the t < 0
    // case of musicFadeVol; later ticks leave the music alone.
    if (musicFadeTimer_ > 0) {
        musicFadeTimer_ -= dt;
        setMusicVol(musicFadeVol(musicFadeTimer_, fadingOut_));
    }
    for (auto it = brushEndTimersByPhase_.begin(); it != brushEndTimersByPhase_.end();) {
        it->second -= dt;
        if (it->second <= 0) {
            if (std::optional<std::string> group = drawGroupPhase(it->first); group && soundSource_)
                soundSource_->stopAllGroups(*group);
            // erase returns the next entry, which keeps the loop valid while expired timers are
            // removed.
            it = brushEndTimersByPhase_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- cut event -------------------------------------------------------------------------------------------

RefPtr<MapCutBrushSoundsEvent> MapCutBrushSoundsEvent::initWithSpriteData(const SpriteData& record) {
    RefPtr<MapCutBrushSoundsEvent> e = makeRef<MapCutBrushSoundsEvent>();
    e->activateOnMapUnlock_ = LevelValues::text(record.custom("brushActivateOnUnlock")).value_or("");
    if (std::optional<std::string> cond = LevelValues::nonEmptyText(record.custom("brushEnabledInState")))
        e->activeInMapState_ = LogickTokenizer::tokenizeString(*cond);
    // The timer starts at cutDelay - 1, so a cutDelay of 3 fades 2 s after activation; a cutDelay
    // under 1 starts it negative, and tick then never fades.
    e->cutTimer_ = LevelValues::floatValue(record.custom("cutDelay")) - 1;
    return e;
}

bool MapCutBrushSoundsEvent::activeInPath(const MapOpeningPath* path, const std::optional<std::string>& unlock,
                                          const LevelData*, const MapVisibilityState*, bool generationPhase) const {
    if (generationPhase) return false;
    // The event needs a non-empty trigger equal to the unlock being played; a record with no state
    // condition then always applies.
    if (activateOnMapUnlock_.empty() || !unlock || *unlock != activateOnMapUnlock_) return false;
    if (!activeInMapState_) return true;
    return activeInMapState_->trueInConditions(path ? path->openSet() : std::set<std::string>());
}

void MapCutBrushSoundsEvent::tick(float dt, MapSoundSource* sounds) {
    // The fade fires on the one tick that takes the timer below zero; the early return skips every
    // later tick, so it happens once.
    if (!started_ || cutTimer_ < 0) return;
    timeFromStart_ += dt;
    cutTimer_ -= dt;
    if (cutTimer_ < 0 && sounds && sounds->soundSource()) sounds->soundSource()->fadeOutGroup(MapSoundSource::kDrawGroup);
}

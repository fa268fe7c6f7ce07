/*
 * Gives every game object that makes sound a ZetSoundSource, which holds named EffectGroups set up
 * from SoundSettings data and plays, starts, stops, cuts and fades them by name. A level's sources
 * are collected in a class-wide list: initializeLevel opens it, each constructor adds to it,
 * teardownLevel stops and releases them. SoundSourcesHandler is remade for each level and holds
 * two shared things, the running cooldowns that handleCooldownInit reads and sets and the mute
 * factor that MUTE, UNMUTE and LEVEL_STARTED events switch. Each source's tick steps all of its
 * groups and drops finished entries from its playing list.
 */
#include "audio/ZetSoundSource.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundSettings.h"
#include "audio/SoundSourcesHandler.h"
#include "core/EventSystem.h"
#include "framework/audio/AudioEngine.h"
#include "progress/SettingsData.h"

namespace {

// State shared by every source. It lives on the heap, so it is never destroyed.
struct ClassState {
    // The current level's sources; null until the first level.
    std::vector<RefPtr<ZetSoundSource>>* sources = nullptr;
    // Level master volume, multiplied into each masterXVol result.
    float masterEffects = 1;
    bool background = false;
};

ClassState& state() {
    // Kept past the end of main: sources may still be let go by objects destroyed at exit.
    static ClassState* s = new ClassState();
    return *s;
}

// Holds the current level's handler. Like the class state, the holder is heap-made and never
// freed.
RefPtr<SoundSourcesHandler>& handlerSlot() {
    static auto* slot = new RefPtr<SoundSourcesHandler>();
    return *slot;
}

float gMuteFactor = 1;

}  // namespace

// ---- SoundSourcesHandler ----

SoundSourcesHandler::SoundSourcesHandler() {
    gMuteFactor = 1;
    // One handler listens for all three events. A new handler starts unmuted, so remaking it at
    // level start also clears any mute.
    for (const char* e : {"MUTE", "UNMUTE", "LEVEL_STARTED"}) EventSystem::listen(this, e);
}

SoundSourcesHandler* SoundSourcesHandler::instance() {
    // Made on first request when no level has made one yet.
    if (!handlerSlot()) handlerSlot() = makeRef<SoundSourcesHandler>();
    return handlerSlot().get();
}

SoundSourcesHandler* SoundSourcesHandler::currentOrNull() { return handlerSlot().get(); }

// The old handler is released. Its cooldown map goes with it, so each level starts with no
// cooldowns running.
void SoundSourcesHandler::replaceForNewLevel() { handlerSlot() = makeRef<SoundSourcesHandler>(); }

// Counts each cooldown down and drops it at zero or below. For example, 0.5 s with dt 0.2 reads
// 0.3, then 0.1, then −0.1 and is erased on the third tick.
void SoundSourcesHandler::tick(float dt) {
    for (auto& [name, left] : cooldownGroups_) left -= dt;
    std::erase_if(cooldownGroups_, [](const auto& entry) { return entry.second <= 0; });
}

void SoundSourcesHandler::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    if (eventName == "MUTE") gMuteFactor = 0;
    if (eventName == "UNMUTE" || eventName == "LEVEL_STARTED") gMuteFactor = 1;
}

float SoundSourcesHandler::muteFactor() { return gMuteFactor; }
void SoundSourcesHandler::setMuteFactor(float f) { gMuteFactor = f; }

// ---- ZetSoundSource ----

ZetSoundSource::ZetSoundSource() {
    // Sources built before the first initializeLevel are not added to any level list.
    if (state().sources) state().sources->emplace_back(this);
}

ZetSoundSource::~ZetSoundSource() {
    // Each group was made with this source as its owner (groupForName) and is told before the
    // source goes.
    for (auto& [name, group] : soundGroups_) group->forgetOwner();
}

void ZetSoundSource::initializeLevel() {
    // Later levels reuse the list object. The first level allocates it.
    if (state().sources) teardownLevel();
    else state().sources = new std::vector<RefPtr<ZetSoundSource>>();
    state().masterEffects = 1;
    SoundSourcesHandler::replaceForNewLevel();
    state().background = false;
}

void ZetSoundSource::teardownLevel() {
    if (!state().sources) return;
    // Stopping may not add or drop sources, but take the list out first all the same.
    std::vector<RefPtr<ZetSoundSource>> sources;
    // After the swap the shared list is empty, so sources made from here on belong to the new
    // list. The old sources are released when the local vector goes out of scope.
    sources.swap(*state().sources);
    for (auto& s : sources) s->stopAll();
}

std::vector<ZetSoundSource*> ZetSoundSource::currentSoundSources() {
    std::vector<ZetSoundSource*> out;
    if (state().sources) {
        for (auto& s : *state().sources) out.push_back(s.get());
    }
    return out;
}

void ZetSoundSource::setMasterEffectsVol(float v) { state().masterEffects = v; }
float ZetSoundSource::masterEffectVol() { return state().masterEffects * SettingsData::instance()->effectsVolume(); }
float ZetSoundSource::masterAmbientVol() { return state().masterEffects * SettingsData::instance()->ambientVolume(); }
float ZetSoundSource::masterMusicVol() { return state().masterEffects * SettingsData::instance()->soundVolume(); }
void ZetSoundSource::setVolumeSettings(float effects, float ambient, float music) {
    // NaN and infinities become 0 and the rest are clamped to 0 to 1, then rounded to a percent.
    // For example, 0.456 gives 46, 1.7 gives 100, and NaN gives 0.
    auto percent = [](float v) { return std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 100); };
    SettingsData* settings = SettingsData::instance();
    settings->setEffectsVolN(percent(effects));
    settings->setAmbientVolN(percent(ambient));
    settings->setSoundVolN(percent(music));
}
void ZetSoundSource::toBackgroundCleanup() { state().background = true; }

EffectGroup* ZetSoundSource::groupForName(const std::string& name) {
    // operator[] inserts an empty slot for a new name, which is filled at once, so any name yields
    // a group.
    auto& g = soundGroups_[name];
    if (!g) g = makeRef<EffectGroup>(name, this);
    return g.get();
}

void ZetSoundSource::addEffect(const std::string& file, const std::string& group, float volume) {
    if (!file.empty()) AudioEngine::instance()->preloadEffect(file);
    groupForName(group)->addEffect(file, volume);
}

void ZetSoundSource::initGroup(const std::string& name, const std::string& dataName) {
    // Recorded before the lookup, and the group is made even when no settings data is found.
    groupName_ = name;
    SoundSettings* settings = SoundSettings::instance();
    SoundGroup* data = settings ? settings->groupForDataName(dataName) : nullptr;
    EffectGroup* group = groupForName(name);
    if (!data) return;
    for (const auto& file : data->soundEffects) {
        auto it = data->gainsByEffect.find(file);
        // An effect with no gain entry plays at gain 1.
        addEffect(file, name, it == data->gainsByEffect.end() ? 1.0f : it->second);
    }
    // Delay, post-init and volume classes are applied only after all effects are added.
    group->setMeanDelay(data->meanDelay, data->variance);
    group->postInitWith(data);
    group->setVolumeClasses(data->logEvents, data->ambient, data->music);
}

void ZetSoundSource::fire(const char* event, const std::string& name) { EventSystem::fire(event, this, name); }

bool ZetSoundSource::handleCooldownInit(EffectGroup* group) {
    SoundSourcesHandler* handler = SoundSourcesHandler::currentOrNull();
    SoundGroup* data = group->soundData();
    // With no handler or no settings data, a group is never held back by a cooldown.
    if (!handler || !data) return true;
    auto& cooldowns = handler->cooldownGroups();
    auto it = cooldowns.find(data->cooldownGroup);
    // A group is refused while its cooldown group still has time left. Groups that share a
    // cooldownGroup block one another.
    if (it != cooldowns.end() && it->second > 0) return false;
    // The cooldown starts only when playing is allowed, so a refused request does not extend it.
    cooldowns[data->cooldownGroup] = data->cooldownTime;
    return true;
}

void ZetSoundSource::playOnceFromGroup(const std::string& name) {
    if (killed_) return;
    auto it = soundGroups_.find(name);
    if (it == soundGroups_.end()) return;
    RefPtr<EffectGroup> group = it->second;
    // A cooldown refusal returns before any cut, so a refused group stops nothing.
    if (!handleCooldownInit(group.get())) return;
    cutTaggedGroups(group.get());
    // nSoundsPreSpawn sounds are played. setStarted(false) afterwards marks this as a one-shot
    // rather than a started loop.
    playNEffectsFromGroup(group->nSoundsPreSpawn(), name);
    group->setStarted(false);
    if (group->logEvents()) fire("EVENT_PLAYED_ONCE", name);
}

void ZetSoundSource::playNEffectsFromGroup(int n, const std::string& name) {
    if (killed_) return;
    EffectGroup* group = groupForName(name);
    group->setTimeTillNextEffect(group->initialDelay());
    group->setStarted(false);
    // Only counts above one keep the group in the playing list, where tick carries out the
    // remaining sounds.
    if (n > 1) loopingSounds_.emplace_back(group);
    const bool now = group->initialDelay() == 0;
    // The count is set before the spawn, which takes its sound off it.
    group->setNMoreSoundsToPlay(n);
    if (n >= 1 && now) group->spawnSound();
    // Trace: with n 3 and delay 0, one sound spawns now and 2 remain. With a nonzero delay nothing
    // spawns and 3 remain. With n 1 and delay 0, it spawns once and 0 remain.
    group->setNMoreSoundsToPlay(now ? n - 1 : n);
}

void ZetSoundSource::startPlayingFromGroup(const std::string& name) {
    if (killed_) return;
    auto it = soundGroups_.find(name);
    if (it == soundGroups_.end()) return;
    RefPtr<EffectGroup> group = it->second;
    cutTaggedGroups(group.get());
    group->setStarted(true);
    group->setTimeTillNextEffect(group->initialDelay());
    // No cooldown check happens here, and nothing stops a second entry for a group already in the
    // list. groupPlaying, stopAllGroups, stopOneGroup and tick's removal match every entry of the
    // group.
    loopingSounds_.push_back(group);
    if (group->initialDelay() == 0) group->spawnSound();
    if (group->logEvents()) fire("EVENT_STARTED_PLAYING", name);
}

void ZetSoundSource::cutTaggedGroups(EffectGroup* group) {
    SoundGroup* data = group ? group->soundData() : nullptr;
    if (!data || data->tagsToCut.empty()) return;
    std::vector<ZetSoundSource*> sources = currentSoundSources();
    // Also covers a source that is not in the level list, such as one built before
    // initializeLevel.
    if (std::find(sources.begin(), sources.end(), this) == sources.end()) sources.push_back(this);
    for (ZetSoundSource* source : sources) {
        for (auto& [name, other] : source->soundGroups_) {
            SoundGroup* od = other->soundData();
            if (!od) continue;
            const bool tagged = std::any_of(data->tagsToCut.begin(), data->tagsToCut.end(),
                                            [&](const std::string& t) { return od->tags.count(t) > 0; });
            if (!tagged) continue;
            // This can stop the calling group itself if it carries one of its own cut tags. Every
            // list entry of a cut group is removed.
            other->stop(true);
            std::erase(source->loopingSounds_, other);
        }
    }
}

void ZetSoundSource::stopAllGroups(const std::string& name, bool forceCut) {
    std::vector<RefPtr<EffectGroup>> stopped;
    // Entries are taken out before any stop or event runs. A listener that restarts the group on
    // EVENT_STOPPED therefore adds an entry that stays.
    std::erase_if(loopingSounds_, [&](const RefPtr<EffectGroup>& g) {
        if (g->name() != name) return false;
        stopped.push_back(g);
        return true;
    });
    for (auto& g : stopped) {
        g->stop(forceCut);
        g->setStarted(false);
        if (g->logEvents()) fire("EVENT_STOPPED", name);
    }
}

void ZetSoundSource::stopOneGroup(const std::string& name) {
    auto it = soundGroups_.find(name);
    if (it == soundGroups_.end()) return;
    RefPtr<EffectGroup> group = it->second;
    group->stop(true);
    group->setStarted(false);
    std::erase(loopingSounds_, group);
}

// Every group is cut, including ones that are not in the playing list.
void ZetSoundSource::stopAll() {
    for (auto& [name, group] : soundGroups_) {
        group->stop(true);
        group->setStarted(false);
    }
    loopingSounds_.clear();
}

void ZetSoundSource::killSoundSource() {
    stopAll();
    // The flag is set after stopping. Afterwards tick and the play and start calls return early,
    // but stop calls still work.
    killed_ = true;
}

// Unlike setRelativeGain, this and setMeanDelay create the group when the name is unknown.
void ZetSoundSource::fadeOutGroup(const std::string& name) { groupForName(name)->fadeOutSlowly(); }

void ZetSoundSource::setMeanDelay(float mean, float variance, const std::string& group) {
    groupForName(group)->setMeanDelay(mean, variance);
}

void ZetSoundSource::setRelativeGain(float gain, const std::string& group) {
    auto it = soundGroups_.find(group);
    if (it != soundGroups_.end()) it->second->updateGainFade(gain);
}

bool ZetSoundSource::groupPlaying(const std::string& name) const {
    return std::any_of(loopingSounds_.begin(), loopingSounds_.end(),
                       [&](const RefPtr<EffectGroup>& g) { return g->name() == name; });
}

void ZetSoundSource::tick(float dt) {
    if (killed_) return;
    // Groups may be cut from the lists while they tick: hold them for the pass. The holding list is
    // kept between ticks so that a step allocates nothing.
    std::vector<RefPtr<EffectGroup>>& held = tickHeld_;
    held.clear();
    for (auto& [name, g] : soundGroups_) held.push_back(g);
    // Every group gets stoppedTick, whether it is playing or not. Only playing entries get tick.
    for (auto& g : held) g->stoppedTick(dt);
    held.assign(loopingSounds_.begin(), loopingSounds_.end());
    std::vector<EffectGroup*>& finished = tickFinished_;
    finished.clear();
    for (auto& g : held) {
        g->tick(dt);
        if (g->isFinished()) finished.push_back(g.get());
    }
    if (!finished.empty())
        std::erase_if(loopingSounds_, [&](const RefPtr<EffectGroup>& g) {
            // Matched by pointer, so all entries of a finished group are removed together.
            return std::find(finished.begin(), finished.end(), g.get()) != finished.end();
        });
    held.clear();
}

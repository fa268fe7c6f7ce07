/*
 * Runs one sound group on a ZetSoundSource. postInitWith copies a SoundGroup's settings; spawn
 * picks the next file, starts it as a voice with varied gain and pitch, and sets the countdown to
 * the next sound. stop and fadeOutSlowly end voices by the cut-off rule. stoppedTick runs every
 * tick for voice timers, fade-ins, fade-outs and the delayed sounds of an unstarted request, while
 * tick repeats started groups. Both paths share nMoreSoundsToPlay_, timeTillNextEffect_ and
 * started_.
 */
#include "audio/EffectGroup.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundSourcesHandler.h"
#include "audio/ZetSoundSource.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/AudioSource.h"

namespace {
// Most repeat countdowns a group runs in one tick, whatever N_SOUNDS says.
constexpr int kMaxSpawnPassesPerTick = 64;

// A zero variance keeps the mean without drawing a random number.
float varied(float mean, float variance) {
    return variance == 0 ? mean : GameRunner::unsafeRandomWithMean(mean, variance);
}
}  // namespace

EffectGroup::EffectGroup(std::string name, ZetSoundSource* parent) : name_(std::move(name)), parent_(parent) {}

void EffectGroup::addEffect(const std::string& file, float volume) {
    effects_.push_back(file);
    // Adding a file twice keeps both entries in the list, and the later volume wins.
    volumeForEffect_[file] = volume;
}

void EffectGroup::postInitWith(SoundGroup* data) {
    soundData_ = data;
    // Null data leaves the defaults and makes continuousGroup false.
    if (!data) return;
    initialDelay_ = data->initialDelay;
    nSoundsPreSpawn_ = data->nSounds;
    selectType_ = data->selectType;
    cutOffType_ = data->cutOffType;
    gainVariance_ = data->gainVariance;
    pitchVariance_ = data->pitchVariance;
    panVariance_ = data->panVariance;
    maxSounds_ = data->nMaxSounds;
    fadeInTicks_ = data->nFadeInTicks;
    fadeOutTicksTotal_ = data->nFadeOutTicks;
    // These tables replace any gains added earlier through addEffect.
    volumeForEffect_ = data->gainsByEffect;
    pitchForEffect_ = data->pitchByEffect;
    panForEffect_ = data->panByEffect;
}

float EffectGroup::volumeFor(const std::string& file) const {
    float v = SoundSourcesHandler::muteFactor();
    // A group's gain is the product of the mute factor, its class master volume, the parent's
    // gain, the group fade and the file's own gain; ambient wins over music.
    v *= ambient_ ? ZetSoundSource::masterAmbientVol()
                  : music_ ? ZetSoundSource::masterMusicVol() : ZetSoundSource::masterEffectVol();
    if (parent_) v *= parent_->sourceMasterGain();
    v *= gainFade_;
    // A file without an entry keeps the product unchanged.
    if (auto it = volumeForEffect_.find(file); it != volumeForEffect_.end()) v *= it->second;
    return v;
}

float EffectGroup::pitchFor(const std::string& file) const {
    float p = parent_ ? parent_->sourceMasterPitch() : 1.0f;
    if (auto it = pitchForEffect_.find(file); it != pitchForEffect_.end()) p *= it->second;
    // The pitch fade multiplies last, on top of the parent and per-file pitch.
    return p * pitchFade_;
}

float EffectGroup::panFor(const std::string& file) const {
    auto it = panForEffect_.find(file);
    // Files without a pan entry are centred.
    return it == panForEffect_.end() ? 0.0f : it->second;
}

float EffectGroup::spawn(bool play, bool retryRefused) {
    // The MAX_SOUNDS cap counts timers, not reachable voices; at the cap nothing changes, not even
    // the countdown or the request count.
    if (static_cast<long>(effectTimers_.size()) >= maxSounds_) return 0;
    const int n = static_cast<int>(effects_.size());
    float duration = 0;
    if (n > 0) {
        int ndx = 0;
        if (n > 1) {
            if (selectType_ == SoundGroup::kRandom || selectType_ == SoundGroup::kTotalRandom) {
                // The choice of file is part of what a replay repeats.
                ndx = std::clamp(GameRunner::safeRandomNdx(n - 1), 0, n - 1);
                // kRandom never repeats the last file: with 3 files and last index 2, a draw of 2
                // becomes 1; with last index 0, a draw of 0 becomes 1.
                if (selectType_ == SoundGroup::kRandom && ndx == currentEffectNdx_) ndx = ndx == n - 1 ? ndx - 1 : ndx + 1;
            } else {
                // Sequential order starts at 0 and wraps: with 3 files it goes 0, 1, 2, 0.
                ndx = currentEffectNdx_ < 0 ? 0 : (currentEffectNdx_ + 1) % n;
            }
        }
        currentEffectNdx_ = ndx;
        if (SimulationTimer* timer = SimulationTimer::instance()) lastSpawnTime_ = timer->runTime();
        const std::string& file = effects_[static_cast<size_t>(ndx)];
        if (play) {
            const float g = volumeFor(file);
            const float p = pitchFor(file);
            const bool continuous = continuousGroup();
            // A continuous group ends its previous voice by the cut-off rule before starting the
            // next, which also clears the timers.
            if (continuous) stop(false);
            const float g2 = varied(g, gainVariance_);
            const float p2 = varied(p, pitchVariance_);
            // A non-continuous sound with a varied gain at or below 0 is not started but still
            // uses up a sound and sets the countdown below.
            if (g2 > 0 || continuous) {
                fadingOut_ = false;
                RefPtr<AudioSource> s = file.empty() ? nullptr : AudioEngine::instance()->soundSourceForFile(file);
                if (!s) {
                    // No voice for the file: this sound of the request is given up, and the next
                    // one comes after the group's usual pause instead of at once.
                    --nMoreSoundsToPlay_;
                    timeTillNextEffect_ = std::max(0.0f, varied(meanDelay_, delayVar_));
                    return 0;
                }
                s->setLooping(continuous);
                // With a fade-in longer than one tick the voice starts silent at tick 0 and
                // stoppedTick raises it.
                int fadeIn = -1;
                if (fadeInTicks_ > 1) {
                    s->setGain(0);
                    fadeIn = 0;
                } else {
                    s->setGain(std::max(g2, 0.0f));
                }
                s->setPitch(std::max(p2, 0.0f));
                if (!s->play()) {
                    // Refused by the engine: one more try with a fresh choice, no more.
                    if (retryRefused) return spawn(play, false);
                    --nMoreSoundsToPlay_;
                    timeTillNextEffect_ = std::max(0.0f, varied(meanDelay_, delayVar_));
                    return 0;
                }
                duration = s->durationInSeconds();
                sounds_.push_back({file, s, fadeIn});
                // The timer keeps the voice counted for MAX_SOUNDS until its length has elapsed in
                // stoppedTick.
                effectTimers_.push_back(duration);
            }
        }
    }
    --nMoreSoundsToPlay_;
    // Example: a 2 s sound with a mean delay of 0.5 and no variance gives a countdown of 2.5 s.
    timeTillNextEffect_ = duration + varied(meanDelay_, delayVar_);
    return timeTillNextEffect_;
}

void EffectGroup::cutSound(AudioSource* s) {
    // The gain is zeroed before stopping.
    s->setGain(0);
    s->stop();
}

void EffectGroup::stopAndForgetAll() {
    for (auto& v : sounds_) cutSound(v.source.get());
    sounds_.clear();
}

void EffectGroup::stop(bool force) {
    bool anyFading = false;
    // Disabled voices are dropped. A forced stop cuts every rule but kNever; an unforced stop cuts
    // only kCut.
    std::erase_if(sounds_, [&](Voice& v) {
        AudioSource* s = v.source.get();
        if (!s->enabled()) return true;
        s->setLooping(false);
        const bool cut = force ? cutOffType_ != SoundGroup::kNever : cutOffType_ == SoundGroup::kCut;
        if (cut) {
            cutSound(s);
            return true;
        }
        v.fadeInTicks = -1;
        // Surviving voices stop looping; under kFadeOut they fade out linearly, and under other
        // rules they play to their end.
        if (cutOffType_ == SoundGroup::kFadeOut) anyFading = true;
        return false;
    });
    if (anyFading) {
        fadingOut_ = true;
        useLogFade_ = false;
    }
    // Clearing the timers frees the MAX_SOUNDS cap at once.
    fadeOutTicks_ = 0;
    for (auto& v : sounds_) v.fadeInTicks = -1;
    effectTimers_.clear();
}

void EffectGroup::fadeOutSlowly() {
    fadingOut_ = true;
    useLogFade_ = true;
}

bool EffectGroup::isFinished() const { return !started_ && nMoreSoundsToPlay_ <= 0; }

void EffectGroup::updateGainFade(float gain) {
    gainFade_ = gain;
    for (auto& v : sounds_) {
        if (v.source->enabled() && v.source->isPlaying()) v.source->setGain(volumeFor(v.file));
    }
}

void EffectGroup::updatePitchFade(float pitch) {
    pitchFade_ = pitch;
    for (auto& v : sounds_) {
        if (v.source->enabled() && v.source->isPlaying()) v.source->setPitch(std::max(pitchFor(v.file), 0.0f));
    }
}

void EffectGroup::stoppedTick(float dt) {
    // Voices counted for MAX_SOUNDS run out by their length.
    for (auto& t : effectTimers_) t -= dt;
    // Expired timers are removed.
    std::erase_if(effectTimers_, [](float t) { return t <= 0; });
    // Sounds that have ended are let go.
    std::erase_if(sounds_, [](const Voice& v) { return !v.source->enabled() || !v.source->isPlaying(); });

    for (auto& v : sounds_) {
        if (v.fadeInTicks < 0) continue;
        ++v.fadeInTicks;
        // Example: a 4-tick fade-in gives gains of 0.25, 0.5, 0.75 and 1 of the full volume, and
        // then the voice stops fading.
        float f = fadeInTicks_ > 0 ? static_cast<float>(v.fadeInTicks) / static_cast<float>(fadeInTicks_) : 1.0f;
        if (f >= 1) {
            f = 1;
            v.fadeInTicks = -1;
        }
        if (v.source->isPlaying()) v.source->setGain(f * volumeFor(v.file));
    }

    if (fadingOut_) {
        if (fadeOutTicksTotal_ <= 0) {
            // No fade length: the fade ends at once.
            stopAndForgetAll();
            fadingOut_ = false;
            useLogFade_ = false;
        } else if (useLogFade_) {
            if (fadeOutTicks_ < fadeOutTicksTotal_) {
                // Logarithmic curve: with 9 fade ticks, tick 0 gives 1 and tick 4 gives 1 -
                // ln5/ln10, about 0.30.
                const float f = 1.0f - std::log(static_cast<float>(fadeOutTicks_) + 1.0f) /
                                           std::log(static_cast<float>(fadeOutTicksTotal_) + 1.0f);
                for (auto& v : sounds_) v.source->setGain(std::max(0.0f, f) * volumeFor(v.file));
                ++fadeOutTicks_;
                // On the last tick the gains are forced to 0 and the log fade is turned off. The
                // next tick takes the linear branch, finds every gain at 0 and forgets the voices.
                if (fadeOutTicks_ == fadeOutTicksTotal_) {
                    for (auto& v : sounds_) v.source->setGain(0);
                    useLogFade_ = false;
                }
            } else {
                // Silent by now; stopping them keeps a faded loop from running on unreachable.
                stopAndForgetAll();
                fadingOut_ = false;
            }
        } else {
            // Linear fade: each tick takes 1/total off each voice's current gain, so with 5 ticks
            // a gain of 1 reaches 0 in 5 ticks. With no voices left, allSilent stays true and the
            // fade ends.
            const float step = 1.0f / static_cast<float>(fadeOutTicksTotal_);
            bool allSilent = true;
            for (auto& v : sounds_) {
                float g = std::max(0.0f, v.source->gain() - step);
                v.source->setGain(g);
                if (g > 0) allSilent = false;
            }
            if (allSilent) {
                stopAndForgetAll();
                fadingOut_ = false;
            }
        }
    }

    // Only an unstarted request with sounds left and a positive countdown counts down here; it
    // spawns when the countdown crosses below 0.
    if (!started_ && timeTillNextEffect_ > 0 && nMoreSoundsToPlay_ >= 1) {
        timeTillNextEffect_ -= dt;
        if (timeTillNextEffect_ < 0) spawnSound();
    }
}

void EffectGroup::tick(float dt) {
    // A started continuous group already has its looping voice, so there is nothing to repeat.
    if (started_ && continuousGroup()) return;
    // Each pass subtracts dt again, so n passes count down n·dt per tick. A count of 0 or less
    // gives no passes, and the count is capped at 64.
    const int passes = std::min(nSoundsPreSpawn_, kMaxSpawnPassesPerTick);
    for (int i = 0; i < passes; ++i) {
        timeTillNextEffect_ -= dt;
        if (timeTillNextEffect_ < 0 && (started_ || nMoreSoundsToPlay_ >= 1)) spawnSound();
    }
    // Voices that have ended are dropped.
    std::erase_if(sounds_, [](const Voice& v) { return !v.source->enabled() || !v.source->isPlaying(); });
}

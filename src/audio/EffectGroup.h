#pragma once
// A sound group playing on one ZetSoundSource: the files of its SoundGroup with their gains and
// pitches, the countdown to its next sound, its fades and the voices it has started.
//
// Every voice the group starts stays reachable until it ends or is cut, also when a later sound of
// the same file starts or a fade has silenced it, so stops never leave a voice sounding behind.
#include <map>
#include <string>
#include <vector>

#include "audio/SoundGroup.h"
#include "platform/Ref.h"

class AudioSource;
class ZetSoundSource;

class EffectGroup : public Ref {
public:
    EffectGroup(std::string name, ZetSoundSource* parent);

    // Copies the description's timing, selection, cut-off and variances and its file tables.
    void postInitWith(SoundGroup* data);
    void addEffect(const std::string& file, float volume);

    // Every tick, played or not: voice timers, fade-ins, fade-outs and delayed single sounds.
    void stoppedTick(float dt);
    // Ticks of groups in their source's looping list: repeats.
    void tick(float dt);

    // Starts the next sound; answers the countdown to the one after it (0 when none started).
    float spawnSound() { return spawnSoundPlay(true); }
    // Advances the choice and countdown without sounding.
    float spawnSoundSilent() { return spawnSoundPlay(false); }
    float spawnSoundPlay(bool play) { return spawn(play, true); }

    float volumeFor(const std::string& file) const;
    float pitchFor(const std::string& file) const;
    float panFor(const std::string& file) const;
    void updateGainFade(float gain);
    void updatePitchFade(float pitch);

    // Stops the group: sounds are cut, left to end or faded by the group's cut-off rule.
    void stop() { stop(false); }
    void stop(bool force);
    // A slow (logarithmic) fade of every sound.
    void fadeOutSlowly();
    // NO while started; otherwise YES when no sound of the request is left to come.
    bool isFinished() const;

    const std::string& name() const { return name_; }
    const std::vector<std::string>& effects() const { return effects_; }
    SoundGroup* soundData() const { return soundData_.get(); }
    bool started() const { return started_; }
    void setStarted(bool started) { started_ = started; }
    float timeTillNextEffect() const { return timeTillNextEffect_; }
    void setTimeTillNextEffect(float t) { timeTillNextEffect_ = t; }
    int nMoreSoundsToPlay() const { return nMoreSoundsToPlay_; }
    void setNMoreSoundsToPlay(int n) { nMoreSoundsToPlay_ = n; }
    int currentEffectNdx() const { return currentEffectNdx_; }
    float initialDelay() const { return initialDelay_; }
    int nSoundsPreSpawn() const { return nSoundsPreSpawn_; }
    int cutOffType() const { return cutOffType_; }
    bool continuousGroup() const { return soundData_ && soundData_->continuous; }
    bool fadingOut() const { return fadingOut_; }
    float gainFade() const { return gainFade_; }
    float pitchFade() const { return pitchFade_; }
    bool logEvents() const { return logEvents_; }
    bool ambient() const { return ambient_; }
    bool music() const { return music_; }
    void setMeanDelay(float mean, float variance) { meanDelay_ = mean, delayVar_ = variance; }
    void setVolumeClasses(bool log, bool ambient, bool music) { logEvents_ = log, ambient_ = ambient, music_ = music; }
    // Voices counted as sounding (for MAX_SOUNDS).
    size_t effectTimerCount() const { return effectTimers_.size(); }
    // The voices the group still reaches, with their files.
    struct Voice {
        std::string file;
        RefPtr<AudioSource> source;
        int fadeInTicks = -1;  // ticks done of its fade-in; -1 when it is not fading in
    };
    const std::vector<Voice>& soundSources() const { return sounds_; }
    void forgetOwner() { parent_ = nullptr; }

private:
    float spawn(bool play, bool retryRefused);
    void cutSound(AudioSource* s);
    void stopAndForgetAll();

    std::string name_;
    ZetSoundSource* parent_;  // not kept: the source owns its groups
    std::vector<std::string> effects_;
    std::map<std::string, float> volumeForEffect_;
    std::map<std::string, float> panForEffect_;
    std::map<std::string, float> pitchForEffect_;
    float gainVariance_ = 0, pitchVariance_ = 0, panVariance_ = 0;
    float meanDelay_ = 0, delayVar_ = 0;
    float timeTillNextEffect_ = 0;
    int currentEffectNdx_ = -1;
    float lastSpawnTime_ = 0;
    int nMoreSoundsToPlay_ = -1;
    float initialDelay_ = 0;
    float gainFade_ = 1, pitchFade_ = 1;
    int cutOffType_ = SoundGroup::kCut, selectType_ = SoundGroup::kLoop;
    int nSoundsPreSpawn_ = 1;
    int maxSounds_ = 10;
    int fadeInTicks_ = 1, fadeOutTicksTotal_ = 5;
    std::vector<Voice> sounds_;
    bool started_ = false;
    std::vector<float> effectTimers_;
    RefPtr<SoundGroup> soundData_;
    bool useLogFade_ = false;
    bool fadingOut_ = false;
    int fadeOutTicks_ = 0;
    bool logEvents_ = false, ambient_ = false, music_ = false;
};

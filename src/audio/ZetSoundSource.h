#pragma once
// The object through which everything in the game makes sound. A source holds playing groups
// (EffectGroup) by name, each set up from a group of the sound settings, and plays, starts, stops,
// fades and scales them by name. Its owner ticks it once per tick.
//
// The class side keeps the current level's sources (alive until the level is torn down) and the
// master volumes.
#include <map>
#include <string>
#include <vector>

#include "audio/EffectGroup.h"
#include "core/Tickable.h"
#include "platform/Ref.h"

class ZetSoundSource : public Ref, public Tickable {
public:
    ZetSoundSource();
    ~ZetSoundSource() override;

    void tick(float dt) override;

    // Sets up the group of that settings name (the group takes the same name).
    virtual void initGroupOfDataName(const std::string& name) { initGroup(name, name); }
    // Sets up group `name` from settings group `dataName` ("DEFAULT" when there is none).
    void initGroup(const std::string& name, const std::string& dataName);
    void addEffect(const std::string& file, const std::string& group, float volume = 1);
    // The group of that name, made empty when new.
    EffectGroup* groupForName(const std::string& name);

    // Plays the group once (N_SOUNDS sounds), unless its cooldown runs.
    virtual void playOnceFromGroup(const std::string& name);
    void playNEffectsFromGroup(int n, const std::string& name);
    // Starts the group: a continuous group plays one looping sound, others repeat until stopped.
    void startPlayingFromGroup(const std::string& name);
    // Stops the started entries of that group by its cut-off rule (or cut when `forceCut`).
    void stopAllGroups(const std::string& name, bool forceCut = false);
    void stopOneGroup(const std::string& name);
    void stopAll();
    void fadeOutGroup(const std::string& name);
    void setMeanDelay(float mean, float variance, const std::string& group);
    void setRelativeGain(float gain, const std::string& group);
    bool groupPlaying(const std::string& name) const;
    // Cuts, on every source of the level, the groups tagged with what `group` cuts.
    void cutTaggedGroups(EffectGroup* group);
    // YES when the group's cooldown lets it play (and starts the cooldown).
    static bool handleCooldownInit(EffectGroup* group);

    // stopAll, then silent for good.
    void killSoundSource();
    // Silent for good, without stopping what sounds.
    void mute() { killed_ = true; }
    bool killed() const { return killed_; }

    virtual void setSourceMasterGain(float gain) { masterGain_ = gain; }
    virtual void setSourceMasterPitch(float pitch) { masterPitch_ = pitch; }
    float sourceMasterGain() const { return masterGain_; }
    float sourceMasterPitch() const { return masterPitch_; }
    bool playInMennu() const { return playInMenu_; }
    void setPlayInMennu(bool p) { playInMenu_ = p; }
    const std::map<std::string, RefPtr<EffectGroup>>& soundGroups() const { return soundGroups_; }
    const std::vector<RefPtr<EffectGroup>>& loopingSounds() const { return loopingSounds_; }
    // The name of the last group set up on this source.
    const std::string& groupName() const { return groupName_; }

    // Per level: tears down the previous level's sources, master volume 1, a new handler.
    static void initializeLevel();
    // Stops and lets go of every source of the level.
    static void teardownLevel();
    static std::vector<ZetSoundSource*> currentSoundSources();
    static void setMasterEffectsVol(float v);
    static float masterEffectVol();
    static float masterAmbientVol();
    static float masterMusicVol();
    // Sets the player's volume settings (0 to 1 each, kept to the nearest percent) in the saved
    // settings (SettingsData), which the master volumes read.
    static void setVolumeSettings(float effects, float ambient, float music);
    static void toBackgroundCleanup();

private:
    void fire(const char* event, const std::string& name);

    std::vector<RefPtr<EffectGroup>> loopingSounds_;
    // Scratch lists of tick(), kept so that a step allocates nothing.
    std::vector<RefPtr<EffectGroup>> tickHeld_;
    std::vector<EffectGroup*> tickFinished_;
    std::map<std::string, RefPtr<EffectGroup>> soundGroups_;
    bool playInMenu_ = false;
    bool killed_ = false;
    float masterGain_ = 1;
    float masterPitch_ = 1;
    std::string groupName_;
};

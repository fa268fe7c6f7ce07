#pragma once
// A construct's event-driven sound source: groups of sounds set up from the sound settings by name,
// played once, with a source-wide gain and pitch. This holds the least its callers need (an empty
// source ticked with its construct, and the group, gain and pitch calls of the chains); the audio
// work builds on it.
#include <string>

#include "core/Tickable.h"
#include "platform/Ref.h"

class ZetSoundSource : public Ref, public Tickable {
public:
    void tick(float dt) override { (void)dt; }

    // Sets up the sound group of the sound-settings entry of that name.
    virtual void initGroupOfDataName(const std::string& name) { groupName_ = name; }
    // Plays the group once.
    virtual void playOnceFromGroup(const std::string& name) { (void)name; }
    virtual void setSourceMasterGain(float gain) { masterGain_ = gain; }
    virtual void setSourceMasterPitch(float pitch) { masterPitch_ = pitch; }

    const std::string& groupName() const { return groupName_; }
    float sourceMasterGain() const { return masterGain_; }
    float sourceMasterPitch() const { return masterPitch_; }

    // The per-level reset and teardown of the sources.
    static void initializeLevel() {}
    static void teardownLevel() {}

private:
    std::string groupName_;
    float masterGain_ = 1;
    float masterPitch_ = 1;
};

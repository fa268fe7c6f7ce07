#pragma once
// The sound operations of a recorded creature, one small command each, kept per frame of a visual
// replay and issued again to a sound source when the frame is played. Each writes itself as a short
// text item ("<type>", "<type>=<group>" or "5=<group>=<gain>") and is read back from one.
//
// Commands on the creature's wind and tentacle-connect groups are stored and written like any other
// but do nothing when applied: those groups are driven by the live game, never by a replay.
#include <optional>
#include <string>
#include <string_view>

#include "platform/Ref.h"

class ZetSoundSource;

class SavedSoundState : public Ref {
public:
    static constexpr int kStopAll = 1;
    static constexpr int kStopGroup = 2;
    static constexpr int kPlayOnce = 3;
    static constexpr int kStartPlaying = 4;
    static constexpr int kSetRelativeGain = 5;

    ~SavedSoundState() override = default;

    // Reads the item's own fields from the "="-separated text; false when the text is not one.
    virtual bool initFromString(std::string_view text);
    virtual std::string convertToString() const;
    // Applies the command to the source.
    virtual void controlSoundSource(ZetSoundSource* source) const { (void)source; }
    virtual int ssType() const { return -1; }

    // The command of one item text. Nothing for a type other than 1 to 5 (`unknownType` is then
    // set, and the item is to be skipped) or for text that is not an item of its type.
    static RefPtr<SavedSoundState> createStateFromString(std::string_view text, bool* unknownType = nullptr);
};

class StopAllSoundsState : public SavedSoundState {
public:
    static RefPtr<StopAllSoundsState> init() { return makeRef<StopAllSoundsState>(); }
    void controlSoundSource(ZetSoundSource* source) const override;
    int ssType() const override { return kStopAll; }
};

class GroupSoundState : public SavedSoundState {
public:
    bool initFromString(std::string_view text) override;
    std::string convertToString() const override;
    // The groups a replay never drives.
    bool illegalSoundGroupName() const;

    const std::string& groupName() const { return groupName_; }
    void setGroupName(std::string name) { groupName_ = std::move(name); }

protected:
    std::string groupName_;
};

class StopGroupState : public GroupSoundState {
public:
    static RefPtr<StopGroupState> initWithGroup(std::string group);
    void controlSoundSource(ZetSoundSource* source) const override;
    int ssType() const override { return kStopGroup; }
};

class PlayOnceFromGroupState : public GroupSoundState {
public:
    static RefPtr<PlayOnceFromGroupState> initWithGroup(std::string group);
    void controlSoundSource(ZetSoundSource* source) const override;
    int ssType() const override { return kPlayOnce; }
};

class StartPlayingFromGroupState : public GroupSoundState {
public:
    static RefPtr<StartPlayingFromGroupState> initWithGroup(std::string group);
    void controlSoundSource(ZetSoundSource* source) const override;
    int ssType() const override { return kStartPlaying; }
};

class SetRelativeGainState : public GroupSoundState {
public:
    static RefPtr<SetRelativeGainState> initWithGroup(std::string group, float relGain);
    bool initFromString(std::string_view text) override;
    std::string convertToString() const override;
    void controlSoundSource(ZetSoundSource* source) const override;
    int ssType() const override { return kSetRelativeGain; }

    float relGain() const { return relGain_; }
    void setRelGain(float g) { relGain_ = g; }

private:
    float relGain_ = 0;
};

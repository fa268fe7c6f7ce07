#pragma once
// The boss machine's sounds. Three shredder loops (BTTShredderSounds and its two higher variants)
// are heard by the listener's distance along the machine's axis only, and never fall below a floor
// while the machine's constant sounds run; BTTMovementSounds keeps a movement group's gain and pitch
// current with the machine's speed for the sounds the machine plays on its source. The machine makes
// them and ticks them.
#include <string>

#include "audio/PSSSTickProxy.h"
#include "audio/PositionSensitiveSoundSource.h"
#include "audio/ZetSoundSource.h"
#include "core/EventListener.h"
#include "platform/Ref.h"

class DizerIzaruzaza;

class BTTShredderSounds : public Ref, public PositionSensitiveSoundSource, public PSSSTickProxy {
public:
    ~BTTShredderSounds() override;
    // Sets its group up, registers with the positional system and starts the loop.
    static RefPtr<BTTShredderSounds> initWithBtt(DizerIzaruzaza* btt);

    virtual const char* soundGroup() const { return "BTT_SHREDDER_SOUND"; }
    virtual float maxDist() const { return 400; }
    virtual float zeroDist() const { return 600; }
    // The floor of the loop's gain: 0.3 while the constant sounds run, else 0.
    float minVol() const { return constantSoundsStopped_ ? 0.0f : 0.3f; }

    void stopConstantSounds() { constantSoundsStopped_ = true; }
    void startConstantSounds() { constantSoundsStopped_ = false; }

    void tickWithParent(float dt, PhysConstruct* parent) override;

    // ---- PositionSensitiveSoundSource ----
    bool insideCrudeArea(cpVect) override { return true; }
    // Along the machine's axis: |dx| in horizontal mode, else |dy|; -1 once the machine is gone.
    float distanceFromSource(cpVect point) override;
    const std::vector<cpShape*>* soundInclusionAreas() override { return nullptr; }
    // 100 further when the machine does not sweep horizontally.
    float maxGainDistance() override;
    float zeroGainDistance() override;
    void setRelativeGain(float gain) override;
    bool soundsEnabled() override { return soundsEnabled_; }
    // Only stored: the loop runs regardless.
    void setSoundsEnabled(bool enabled) override { soundsEnabled_ = enabled; }
    void associateWithParent(PhysConstruct*) override {}

    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    const std::string& soundGroupName() const { return soundGroupName_; }
    bool constantSoundsStopped() const { return constantSoundsStopped_; }

protected:
    template <class T>
    static RefPtr<T> make(DizerIzaruzaza* btt) {
        auto s = makeRef<T>();
        s->setUp(btt);
        return s;
    }
    void setUp(DizerIzaruzaza* btt);

private:
    WeakRef<DizerIzaruzaza> btt_;
    bool soundsEnabled_ = true;
    bool constantSoundsStopped_ = true;
    std::string soundGroupName_;
    RefPtr<ZetSoundSource> soundSource_;
    bool registered_ = false;
};

class BTTShredderSoundsHigh : public BTTShredderSounds {
public:
    static RefPtr<BTTShredderSoundsHigh> initWithBtt(DizerIzaruzaza* btt) { return make<BTTShredderSoundsHigh>(btt); }
    const char* soundGroup() const override { return "BTT_SHREDDER_SOUND_HIGH"; }
    float maxDist() const override { return 300; }
    float zeroDist() const override { return 400; }
};

class BTTShredderSoundsHigh2 : public BTTShredderSounds {
public:
    static RefPtr<BTTShredderSoundsHigh2> initWithBtt(DizerIzaruzaza* btt) { return make<BTTShredderSoundsHigh2>(btt); }
    const char* soundGroup() const override { return "BTT_SHREDDER_SOUND_HIGH2"; }
    float maxDist() const override { return 300; }
    float zeroDist() const override { return 200; }
};

class BTTMovementSounds : public Ref, public PositionSensitiveSoundSource, public PSSSTickProxy, public EventListener {
public:
    ~BTTMovementSounds() override;
    // Sets "BTT_MOVE_SOUND" up, registers with the positional system and listens to the shredder
    // sound events.
    static RefPtr<BTTMovementSounds> initWithBtt(DizerIzaruzaza* btt);

    // Pitch 0.8 at speed 100 or less, 1.2 at 400 or more, linear between.
    void updatePitch();
    void tickWithParent(float dt, PhysConstruct* parent) override;
    // Shows the shredder sound events in the developer text display.
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    // ---- PositionSensitiveSoundSource ----
    bool insideCrudeArea(cpVect) override { return true; }
    float distanceFromSource(cpVect point) override;
    const std::vector<cpShape*>* soundInclusionAreas() override { return nullptr; }
    float maxGainDistance() override { return 400; }
    float zeroGainDistance() override { return 900; }
    void setRelativeGain(float gain) override { soundSource_->setSourceMasterGain(gain); }
    bool soundsEnabled() override { return soundsEnabled_; }
    void setSoundsEnabled(bool enabled) override { soundsEnabled_ = enabled; }
    void associateWithParent(PhysConstruct*) override {}

    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    const std::string& soundGroupName() const { return soundGroupName_; }

private:
    WeakRef<DizerIzaruzaza> btt_;
    bool soundsEnabled_ = true;
    std::string soundGroupName_ = "BTT_MOVE_SOUND";
    RefPtr<ZetSoundSource> soundSource_ = makeRef<ZetSoundSource>();
    bool registered_ = false;
};

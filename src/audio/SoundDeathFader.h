#pragma once
// Fades every sound effect out after the creature dies, a feast begins or "FADE_SOUNDS" fires: after a
// wait of 1 s of tick time the master effects volume falls linearly from 1 to 0 over 3 s and stays 0
// until a menu calls stopFading. Sounds already playing follow the volume as it falls. The music is not an effect and plays on. In a boss fight the
// creature's death and the feast do not fade; "FADE_SOUNDS" does.
#include "core/EventListener.h"
#include "core/Tickable.h"
#include "platform/Ref.h"

class SoundDeathFader : public Ref, public Tickable, public EventListener {
public:
    SoundDeathFader();
    ~SoundDeathFader() override;
    // Becomes the class's instance and listens to its events on the current bus.
    static RefPtr<SoundDeathFader> init();
    // The one made last, or null.
    static SoundDeathFader* instance();

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tick(float dt) override;
    // Disables the fader and restores the effects volume; the timers keep what is left of them.
    void stopFading();

    bool enabled() const { return enabled_; }
    bool fading() const { return enabled_; }
    float preFadeTimer() const { return preFadeTimer_; }
    float fadeTimer() const { return fadeTimer_; }

    static constexpr float kPreFadeTime = 1;
    static constexpr float kFadeTime = 3;

private:
    static void reapplyGains();

    float preFadeTimer_ = kPreFadeTime;
    float fadeTimer_ = kFadeTime;
    bool enabled_ = false;
};

#pragma once
// One effect voice: a decoded sound file played through its own OpenAL source. Made by
// AudioEngine::soundSourceForFile; the game keeps it in a RefPtr.
//
// When the game lets go of a source that is still playing, the engine keeps a one-shot sound
// alive until it ends; a looping sound that nobody holds any more is stopped at the next update,
// since nothing could ever stop it otherwise.
//
// On the silent engine (no sound device) a source behaves as if it played: play() answers true
// when enabled, and isPlaying() stays true for the sound's length (divided by the pitch) on the
// engine's clock, which advances by the time given to AudioEngine::update; a looping sound plays
// until stopped.
#include <memory>
#include <string>

#include "platform/Ref.h"

class AudioEngine;
struct AudioClip;

class AudioSource : public Ref {
public:
    ~AudioSource() override;

    void setLooping(bool looping);
    bool looping() const { return looping_; }
    // Linear gain; negative or non-finite values read as 0.
    void setGain(float gain);
    float gain() const { return gain_; }
    // Playback-rate factor; clamped to [kMinPitch, kMaxPitch], non-finite values read as 1.
    void setPitch(float pitch);
    float pitch() const { return pitch_; }

    // Starts the sound from its beginning (restarts it when already playing). Answers whether it
    // started: false when the source is disabled or the engine has shut down.
    bool play();
    bool isPlaying() const;
    void stop();

    // A disabled source refuses to play; disabling stops it.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // Length of the sound file in seconds (not scaled by the pitch).
    float durationInSeconds() const;
    const std::string& fileName() const;

    static constexpr float kMinPitch = 0.01f;
    static constexpr float kMaxPitch = 16.0f;

private:
    friend class AudioEngine;
    AudioSource(AudioEngine* engine, std::shared_ptr<AudioClip> clip, unsigned alSource);
    void detach();  // the engine is going away

    AudioEngine* engine_;
    std::shared_ptr<AudioClip> clip_;
    unsigned al_ = 0;  // 0 on the silent engine
    bool looping_ = false;
    bool enabled_ = true;
    float gain_ = 1.0f;
    float pitch_ = 1.0f;
    // Silent engine: engine clock at play() and whether it is "playing".
    double startedAt_ = 0;
    bool silentPlaying_ = false;
};

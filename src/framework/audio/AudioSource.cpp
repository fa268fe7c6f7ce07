/*
 * Plays one voice through its own OpenAL source or, when that source id is 0, fakes playback on
 * the engine's clock. Each setter stores a cleaned value and also passes it to the AL source when
 * there is one, so the getters report the same value in either mode. The constructor and
 * destructor keep the engine's set of live sources up to date, and each successful play() is
 * reported to the engine.
 */
#include "framework/audio/AudioSource.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "framework/audio/AudioEngine.h"

AudioSource::AudioSource(AudioEngine* engine, std::shared_ptr<AudioClip> clip, unsigned alSource)
    : engine_(engine), clip_(std::move(clip)), al_(alSource) {
    // Registering here is what liveVoiceCount() counts.
    engine_->sources_.insert(this);
}

AudioSource::~AudioSource() {
    if (engine_) engine_->onSourceGone(this);
    detach();
}

void AudioSource::detach() {
    if (al_ != 0) {
        ALuint s = al_;
        alSourceStop(s);
        // Unbinding the buffer before deleting the source leaves the clip's shared buffer attached
        // to no source.
        alSourcei(s, AL_BUFFER, 0);
        alDeleteSources(1, &s);
        al_ = 0;
    }
    engine_ = nullptr;
    silentPlaying_ = false;
}

void AudioSource::setLooping(bool looping) {
    looping_ = looping;
    if (al_) alSourcei(al_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

void AudioSource::setGain(float gain) {
    gain_ = std::isfinite(gain) ? std::max(gain, 0.0f) : 0.0f;
    if (al_) alSourcef(al_, AL_GAIN, gain_);
}

void AudioSource::setPitch(float pitch) {
    pitch_ = std::isfinite(pitch) ? std::clamp(pitch, kMinPitch, kMaxPitch) : 1.0f;
    if (al_) alSourcef(al_, AL_PITCH, pitch_);
}

bool AudioSource::play() {
    if (!engine_ || !enabled_) return false;
    if (al_) {
        // Clears any older error so the check below reflects only alSourcePlay.
        alGetError();
        alSourcePlay(al_);
        if (alGetError() != AL_NO_ERROR) return false;
    } else {
        startedAt_ = engine_->clock();
        silentPlaying_ = true;
    }
    engine_->onSourcePlayed(this);
    return true;
}

bool AudioSource::isPlaying() const {
    if (!engine_) return false;
    if (al_) {
        ALint state = AL_STOPPED;
        alGetSourcei(al_, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
    if (!silentPlaying_) return false;
    if (looping_) return true;
    // Example: a 2 s clip at pitch 0.5 reads as playing until the clock is 4 s past startedAt_.
    return engine_->clock() - startedAt_ < clip_->duration / pitch_;
}

void AudioSource::stop() {
    if (al_) alSourceStop(al_);
    silentPlaying_ = false;
}

void AudioSource::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) stop();
}

float AudioSource::durationInSeconds() const { return clip_ ? float(clip_->duration) : 0.0f; }

const std::string& AudioSource::fileName() const {
    static const std::string none;
    return clip_ ? clip_->name : none;
}

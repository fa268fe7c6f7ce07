/*
 * Streams one song at a time through a single OpenAL source with a fixed set of queued buffers.
 * play() fills and queues them from an AudioDecoder. update() runs each frame: it refills the
 * buffers OpenAL has finished, restarts playback after an underrun, and reports the end of a
 * non-looping song through onEnded_. Without an AL source, the player only advances a position by
 * the time passed to update(). detach() releases everything when the engine goes away.
 */
#include "framework/audio/MusicPlayer.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "framework/audio/AudioDecoder.h"
#include "framework/audio/AudioEngine.h"
#include "platform/Files.h"
#include "platform/Log.h"

MusicPlayer::MusicPlayer(AudioEngine* engine, unsigned alSource) : engine_(engine), al_(alSource) {
    if (al_) {
        buffers_.resize(kBufferCount);
        alGetError();
        alGenBuffers(ALsizei(kBufferCount), buffers_.data());
        // When the buffers cannot be made, the source is deleted too. That leaves al_ at 0, so
        // every later call takes the same path as the silent engine.
        if (alGetError() != AL_NO_ERROR) {
            zlog::error("audio: no buffers for music; music is off");
            buffers_.clear();
            ALuint s = al_;
            alDeleteSources(1, &s);
            al_ = 0;
        }
    }
    // Holds one buffer's worth of frames at the most channels AudioDecoder allows.
    scratch_.resize(kFramesPerBuffer * AudioDecoder::kMaxChannels);
}

MusicPlayer::~MusicPlayer() { detach(); }

void MusicPlayer::detach() {
    if (al_) {
        ALuint s = al_;
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
        alDeleteSources(1, &s);
        al_ = 0;
    }
    if (!buffers_.empty()) {
        alDeleteBuffers(ALsizei(buffers_.size()), buffers_.data());
        buffers_.clear();
    }
    decoder_.reset();
    active_ = paused_ = false;
    engine_ = nullptr;
}

bool MusicPlayer::play(std::string_view file, bool loop) {
    // Stopping first releases any previous song's decoder and queue, so a failed play leaves the
    // player stopped.
    stop();
    if (!engine_) return false;
    std::filesystem::path path(file);
    std::error_code ec;
    // A path that names an existing file is used as is; anything else is looked up in the bundle.
    if (!std::filesystem::is_regular_file(path, ec)) {
        auto found = Files::bundlePath(file);
        if (!found) {
            zlog::error("audio: song \"{}\" is not in the bundle", file);
            return false;
        }
        path = *found;
    }
    decoder_ = AudioDecoder::open(path);
    if (!decoder_) return false;  // logged by the decoder
    file_ = std::string(file);
    loop_ = loop;
    drained_ = false;

    if (!al_) {
        silentDuration_ = decoder_->durationInSeconds();
        silentPosition_ = 0;
        decoder_.reset();  // nothing will be read
        active_ = true;
        return true;
    }

    size_t queued = 0;
    // A song shorter than the whole queue fills only some buffers; the loop stops at the first
    // buffer that gets no audio.
    for (unsigned b : buffers_) {
        if (!fillBuffer(b)) break;
        ALuint buf = b;
        alSourceQueueBuffers(al_, 1, &buf);
        ++queued;
    }
    if (queued == 0) {
        zlog::error("audio: song \"{}\" holds no audio", file);
        alSourcei(al_, AL_BUFFER, 0);
        decoder_.reset();
        return false;
    }
    applyGain();
    alSourcePlay(al_);
    active_ = true;
    return true;
}

bool MusicPlayer::fillBuffer(unsigned buffer) {
    if (drained_ || !decoder_) return false;
    const size_t ch = size_t(decoder_->channels());
    size_t got = 0;
    bool justRewound = false;
    // Example: a looping song shorter than one buffer is read, rewound and read again until the
    // buffer is full.
    while (got < kFramesPerBuffer) {
        size_t n = decoder_->read(scratch_.data() + got * ch, kFramesPerBuffer - got);
        got += n;
        if (n > 0) {
            justRewound = false;
            continue;
        }
        // End of the file: start again when looping (once in a row, so an empty file cannot spin).
        if (!loop_ || justRewound || !decoder_->rewind()) {
            drained_ = true;
            break;
        }
        justRewound = true;
    }
    // With no frames, the buffer is left unfilled and the caller does not queue it.
    if (got == 0) return false;
    alBufferData(buffer, ch == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, scratch_.data(),
                 ALsizei(got * ch * sizeof(int16_t)), decoder_->sampleRate());
    return true;
}

void MusicPlayer::stop() {
    if (al_) {
        alSourceStop(al_);
        alSourcei(al_, AL_BUFFER, 0);  // unqueues every buffer
    }
    decoder_.reset();
    active_ = paused_ = false;
    drained_ = false;
}

void MusicPlayer::pause() {
    if (!active_ || paused_) return;
    if (al_) alSourcePause(al_);
    paused_ = true;
}

void MusicPlayer::resume() {
    if (!active_ || !paused_) return;
    if (al_) alSourcePlay(al_);
    paused_ = false;
}

bool MusicPlayer::isPlaying() const { return active_ && !paused_; }

void MusicPlayer::setVolume(float volume) {
    volume_ = std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f;
    applyGain();
}

void MusicPlayer::applyGain() {
    if (al_) alSourcef(al_, AL_GAIN, volume_);
}

void MusicPlayer::update(double dt) {
    if (!active_ || paused_) return;
    bool ended = false;
    if (!al_) {
        // Example: a 3 s song with dt of 1/60 ends on the update where the position reaches 3 s; a
        // looping song never ends here.
        silentPosition_ += dt;
        if (!loop_ && silentPosition_ >= silentDuration_) ended = true;
    } else {
        ALint processed = 0;
        alGetSourcei(al_, AL_BUFFERS_PROCESSED, &processed);
        // Each finished buffer is refilled and queued again. Once the decoder is drained, buffers
        // stay unqueued, so the queue shrinks until it is empty and the song counts as ended.
        for (; processed > 0; --processed) {
            ALuint b = 0;
            alSourceUnqueueBuffers(al_, 1, &b);
            if (fillBuffer(b)) alSourceQueueBuffers(al_, 1, &b);
        }
        ALint state = AL_STOPPED, queued = 0;
        alGetSourcei(al_, AL_SOURCE_STATE, &state);
        alGetSourcei(al_, AL_BUFFERS_QUEUED, &queued);
        if (state != AL_PLAYING) {
            if (queued > 0) alSourcePlay(al_);  // ran dry before a refill: carry on
            else ended = true;
        }
    }
    if (ended) {
        // The player is stopped before the callback runs, so the listener sees isPlaying() as
        // false and can call play().
        if (al_) alSourcei(al_, AL_BUFFER, 0);
        decoder_.reset();
        active_ = false;
        // Copy first: the listener may start the next song.
        auto notice = onEnded_;
        if (notice) notice();
    }
}

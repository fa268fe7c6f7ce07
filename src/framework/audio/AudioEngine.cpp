/*
 * Runs the single process-wide audio engine. Each start function replaces any running engine with
 * one of three kinds: one on a real device, one on an OpenAL Soft loopback device rendered on
 * request, or a silent one with no context. Effects are decoded whole into clips that are cached
 * by file leaf name, failed loads included. Each voice is an AudioSource with its own OpenAL
 * source bound to a clip's buffer. Sources report playback through onSourcePlayed, and update
 * calls reclaim to drop voices that have finished or that loop with no outside holder.
 */
#include "framework/audio/AudioEngine.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/audio/AudioDecoder.h"
#include "framework/audio/AudioSource.h"
#include "framework/audio/MusicPlayer.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {
// Deliberately never destroyed at exit: OpenAL's own teardown may already have run by then.
AudioEngine* g_engine = nullptr;

// Keeps what follows the last slash or backslash, so "sfx/boom.wav" and "boom.wav" share one clip.
std::string leafOf(std::string_view file) {
    auto slash = file.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

// A context on the device, made current; null (context and device closed) when either fails.
ALCcontext* makeCurrentContext(ALCdevice* dev, const ALCint* attrs) {
    // On any failure the device is closed as well, so a null result leaves the caller nothing to
    // clean up.
    ALCcontext* ctx = alcCreateContext(dev, attrs);
    if (ctx && alcMakeContextCurrent(ctx)) return ctx;
    if (ctx) alcDestroyContext(ctx);
    alcCloseDevice(dev);
    return nullptr;
}
}  // namespace

AudioClip::~AudioClip() {
    if (buffer != 0) alDeleteBuffers(1, &buffer);
}

// Starts an engine on the default device the first time one is asked for.
AudioEngine* AudioEngine::instance() {
    if (!g_engine) startWithDevice();
    return g_engine;
}

// Shuts down any previous engine first. A non-null engine comes back even when the device fails;
// it then runs silent, with no context.
AudioEngine* AudioEngine::startWithDevice(std::string_view deviceName) {
    shutdown();
    auto* e = new AudioEngine();
    if (e->openDevice(deviceName)) {
        e->mode_ = Mode::Device;
    } else {
        zlog::warn("audio: no sound device{}{}; sound is off", deviceName.empty() ? "" : " named ", deviceName);
        e->mode_ = Mode::Silent;
    }
    e->makeContextObjects();
    g_engine = e;
    return e;
}

// Same pattern as startWithDevice, but sound is rendered into caller buffers through
// renderLoopback.
AudioEngine* AudioEngine::startLoopback(int sampleRate) {
    shutdown();
    auto* e = new AudioEngine();
    if (e->openLoopback(sampleRate)) {
        e->mode_ = Mode::Loopback;
    } else {
        zlog::warn("audio: loopback device unavailable; sound is off");
        e->mode_ = Mode::Silent;
    }
    e->makeContextObjects();
    g_engine = e;
    return e;
}

AudioEngine* AudioEngine::startSilent() {
    shutdown();
    auto* e = new AudioEngine();
    e->mode_ = Mode::Silent;
    e->makeContextObjects();
    g_engine = e;
    return e;
}

// Deleting the engine runs its destructor, which detaches voices and closes OpenAL; the global is
// cleared afterwards.
void AudioEngine::shutdown() {
    delete g_engine;
    g_engine = nullptr;
}

bool AudioEngine::isStarted() { return g_engine != nullptr; }

namespace {

// Runs `open` with the process's standard error going to a temporary file: probing the system's
// sound back ends for the default device prints pages of library errors when there is no sound
// card. What they printed is logged at debug level; the caller reports the outcome in one line.
template <class F>
auto withQuietStandardError(F&& open) {
    // Flushes before redirecting and again before restoring, so buffered text goes to the right
    // destination. If the temporary file or the descriptor copies cannot be made, open runs with
    // stderr untouched.
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    const int saved = capture ? dup(STDERR_FILENO) : -1;
    if (saved < 0 || dup2(fileno(capture), STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        if (capture) std::fclose(capture);
        return open();
    }
    auto result = open();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(capture);
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, capture)) > 0 && text.size() < 16384) text.append(chunk, n);
    std::fclose(capture);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) zlog::debug("audio: the sound libraries said:\n{}", text);
    return result;
}

}  // namespace

// An empty name asks OpenAL for its default device. The device's actual mixing rate is read back
// into sampleRate_.
bool AudioEngine::openDevice(std::string_view name) {
    std::string n(name);
    auto [dev, ctx] = withQuietStandardError([&]() -> std::pair<ALCdevice*, ALCcontext*> {
        ALCdevice* d = alcOpenDevice(n.empty() ? nullptr : n.c_str());
        return {d, d ? makeCurrentContext(d, nullptr) : nullptr};
    });
    if (!dev || !ctx) return false;
    device_ = dev;
    context_ = ctx;
    ALCint rate = 0;
    alcGetIntegerv(dev, ALC_FREQUENCY, 1, &rate);
    sampleRate_ = rate;
    return true;
}

// Needs the ALC_SOFT_loopback extension and all three of its functions. The context renders stereo
// float samples at the requested rate, and renderSamples_ keeps the render function for
// renderLoopback.
bool AudioEngine::openLoopback(int sampleRate) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    auto openFn = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supportedFn =
        reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto renderFn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openFn || !supportedFn || !renderFn) return false;
    ALCdevice* dev = openFn(nullptr);
    if (!dev) return false;
    if (!supportedFn(dev, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(dev);
        return false;
    }
    const ALCint attrs[] = {ALC_FREQUENCY,      sampleRate,     ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, 0};
    ALCcontext* ctx = makeCurrentContext(dev, attrs);
    if (!ctx) return false;
    device_ = dev;
    context_ = ctx;
    renderSamples_ = reinterpret_cast<void*>(renderFn);
    sampleRate_ = sampleRate;
    return true;
}

// Runs in every mode. Without a context, or when alGenSources fails, the music player is given
// source 0.
void AudioEngine::makeContextObjects() {
    ALuint musicSource = 0;
    if (context_) {
        // Effects and music are not placed in space: no distance attenuation.
        alDistanceModel(AL_NONE);
        alListenerf(AL_GAIN, 1.0f);
        // Clears any pending error, so the check that follows reflects alGenSources alone.
        alGetError();
        alGenSources(1, &musicSource);
        if (alGetError() != AL_NO_ERROR) musicSource = 0;
        if (musicSource) {
            alSourcei(musicSource, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(musicSource, AL_ROLLOFF_FACTOR, 0.0f);
        }
    }
    music_ = std::unique_ptr<MusicPlayer>(new MusicPlayer(this, musicSource));
}

// Music and voices are detached while the context still exists, so AudioSources the game still
// holds stop calling OpenAL. Buffers of clips still held elsewhere are deleted later by
// ~AudioClip, after the context is gone.
AudioEngine::~AudioEngine() {
    if (music_) music_->detach();
    music_.reset();
    // Voices the game still holds go quiet and refuse to play.
    std::vector<AudioSource*> held(sources_.begin(), sources_.end());
    for (AudioSource* s : held) s->detach();
    sources_.clear();
    playing_.clear();
    clips_.clear();
    if (context_) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context_));
    }
    if (device_) alcCloseDevice(static_cast<ALCdevice*>(device_));
}

// The first request for a leaf name always creates and caches a clip. Later requests return that
// same clip, whether or not it loaded, so a missing file is reported once.
std::shared_ptr<AudioClip> AudioEngine::clipFor(std::string_view file) {
    std::string key = leafOf(file);
    if (auto it = clips_.find(key); it != clips_.end()) return it->second;

    auto clip = std::make_shared<AudioClip>();
    clip->name = key;
    clips_[key] = clip;  // failures are remembered too, so they are reported once

    auto path = Files::bundlePath(key);
    if (!path) {
        zlog::error("audio: sound file \"{}\" is not in the bundle", key);
        return clip;
    }
    auto decoder = AudioDecoder::open(*path);
    if (!decoder) return clip;  // the decoder logged why

    // With no context, only the duration is needed. A file of unknown length is decoded up to the
    // effect limit just to count its frames.
    if (!context_) {
        // Silent engine: only the length is needed.
        if (decoder->frameCount() >= 0) {
            clip->duration = decoder->durationInSeconds();
        } else {
            AudioDecoder::Pcm pcm;
            AudioDecoder::decodeAll(*decoder, pcm, size_t(kMaxEffectSeconds * decoder->sampleRate()), key);
            clip->duration = double(pcm.frames()) / pcm.sampleRate;
        }
        clip->ok = true;
        return clip;
    }

    AudioDecoder::Pcm pcm;
    // The cap is kMaxEffectSeconds times the file's sample rate in frames; longer files are cut
    // with a warning.
    AudioDecoder::decodeAll(*decoder, pcm, size_t(kMaxEffectSeconds * decoder->sampleRate()), key);
    if (pcm.frames() == 0) {
        zlog::error("audio: sound file \"{}\" holds no audio", key);
        return clip;
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        zlog::error("audio: no buffer for \"{}\"", key);
        return clip;
    }
    // Any channel count other than 2 is uploaded as mono.
    alBufferData(buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
                 ALsizei(pcm.samples.size() * sizeof(int16_t)), pcm.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        zlog::error("audio: cannot upload \"{}\"", key);
        return clip;
    }
    clip->buffer = buffer;
    clip->duration = double(pcm.frames()) / pcm.sampleRate;
    clip->ok = true;
    return clip;
}

bool AudioEngine::preloadEffect(std::string_view file) { return clipFor(file)->ok; }

// Does not load: true only for a clip already loaded successfully.
bool AudioEngine::isPreloaded(std::string_view file) const {
    auto it = clips_.find(leafOf(file));
    return it != clips_.end() && it->second->ok;
}

void AudioEngine::unloadEffect(std::string_view file) {
    // Voices still playing the file keep its buffer until they are gone.
    clips_.erase(leafOf(file));
}

// Returns null for a clip that failed to load, or when kMaxVoices voices exist even after
// reclaiming. A silent engine still makes an AudioSource, around source name 0.
RefPtr<AudioSource> AudioEngine::soundSourceForFile(std::string_view file) {
    auto clip = clipFor(file);
    if (!clip->ok) return nullptr;
    if (sources_.size() >= kMaxVoices) reclaim();
    if (sources_.size() >= kMaxVoices) {
        zlog::debug("audio: every voice is in use; \"{}\" is not played", clip->name);
        return nullptr;
    }
    ALuint s = 0;
    if (context_) {
        alGetError();
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR || s == 0) {
            zlog::debug("audio: OpenAL has no free source for \"{}\"", clip->name);
            return nullptr;
        }
        alSourcei(s, AL_BUFFER, ALint(clip->buffer));
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    }
    return RefPtr<AudioSource>(new AudioSource(this, std::move(clip), s));
}

// Stops every voice through a copy of the set, in case stopping changes sources_.
void AudioEngine::stopAllSounds() {
    std::vector<AudioSource*> all(sources_.begin(), sources_.end());
    for (AudioSource* s : all) s->stop();
}

// muted_ is recorded even without a context; the listener gain changes only when one exists.
void AudioEngine::setMute(bool mute) {
    muted_ = mute;
    if (context_) alListenerf(AL_GAIN, mute ? 0.0f : 1.0f);
}

// A non-finite or non-positive dt leaves the clock alone and reaches the music player as 0.
// reclaim runs on every call.
void AudioEngine::update(double dt) {
    if (std::isfinite(dt) && dt > 0) clock_ += dt;
    music_->update(std::isfinite(dt) && dt > 0 ? dt : 0.0);
    reclaim();
}

// A retain count of 1 means playing_ holds the only reference. A looping orphan is stopped because
// nothing else could stop it; a playing one-shot orphan is kept until it finishes. The survivors
// are swapped in before any stop call runs, so stop callbacks see the new list.
void AudioEngine::reclaim() {
    // Keep voices that still sound; stop looping ones nobody holds any more.
    std::vector<RefPtr<AudioSource>> done;
    std::vector<RefPtr<AudioSource>> keep;
    keep.reserve(playing_.size());
    for (auto& s : playing_) {
        bool orphan = s->retainCount() == 1;
        if (s->isPlaying() && !(orphan && s->looping())) keep.push_back(std::move(s));
        else done.push_back(std::move(s));
    }
    playing_ = std::move(keep);
    for (auto& s : done) s->stop();
    // `done` releases the orphans here, which frees their voices.
}

// A linear search keeps each source in the list at most once. The reference it takes keeps a
// one-shot voice sounding after the game lets go of it.
void AudioEngine::onSourcePlayed(AudioSource* source) {
    for (auto& s : playing_)
        if (s.get() == source) return;
    playing_.emplace_back(source);
}

void AudioEngine::onSourceGone(AudioSource* source) { sources_.erase(source); }

// Outside loopback mode it fills frames * 2 floats (stereo) with silence and returns false; out
// must always hold frames * 2 floats.
bool AudioEngine::renderLoopback(float* out, size_t frames) {
    if (mode_ != Mode::Loopback || !renderSamples_) {
        std::fill(out, out + frames * 2, 0.0f);
        return false;
    }
    auto fn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderSamples_);
    fn(static_cast<ALCdevice*>(device_), out, ALCsizei(frames));
    return true;
}

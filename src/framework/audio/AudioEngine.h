#pragma once
// The framework's audio engine: preloaded sound effects played through one AudioSource per sound,
// one background-music player, mute and stop-all. Backed by OpenAL Soft; files are decoded with
// libsndfile (and CafIma4Decoder for IMA4 CAF files) once and kept as OpenAL buffers.
//
// Three modes:
//  - Device:   the default output device (alcOpenDevice).
//  - Loopback: OpenAL Soft's loopback device; nothing is heard, and renderLoopback() mixes the
//              next samples on demand. Tests use it to inspect what the engine plays.
//  - Silent:   no device could be opened. The API works the same; sources play "silently" on the
//              engine's own clock (see AudioSource.h), and the music player ends songs on it too.
//
// Everything runs on the main thread. The game calls update(dt) once per frame: it refills the
// music stream, delivers the end-of-song notice and reclaims finished voices.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Ref.h"

class AudioSource;
class MusicPlayer;

// A decoded sound file shared by the sources that play it.
struct AudioClip {
    std::string name;
    unsigned buffer = 0;   // OpenAL buffer; 0 on the silent engine or when loading failed
    double duration = 0;   // seconds
    bool ok = false;
    ~AudioClip();
};

class AudioEngine {
public:
    enum class Mode { Device, Loopback, Silent };

    // The engine; the first call starts it on the default device (falling back to silence).
    static AudioEngine* instance();
    // Replace the running engine (its sources go quiet and refuse to play afterwards).
    // startWithDevice: the named output device, or the default one for an empty name; silent
    // when it cannot be opened.
    static AudioEngine* startWithDevice(std::string_view deviceName = {});
    static AudioEngine* startLoopback(int sampleRate = 44100);
    static AudioEngine* startSilent();
    static void shutdown();
    // Whether an engine runs (instance() starts one with the default device when none does).
    static bool isStarted();

    ~AudioEngine();

    Mode mode() const { return mode_; }
    bool isSilent() const { return mode_ == Mode::Silent; }
    int sampleRate() const { return sampleRate_; }

    // Decodes a bundle sound file once and keeps it. False (with a logged error, once per file)
    // when it is missing or cannot be decoded.
    bool preloadEffect(std::string_view file);
    bool isPreloaded(std::string_view file) const;
    void unloadEffect(std::string_view file);

    // A new voice for a sound file (preloading it when needed). Null when the file cannot be
    // loaded or every voice is in use.
    RefPtr<AudioSource> soundSourceForFile(std::string_view file);

    // Stops every effect voice (the music is left alone).
    void stopAllSounds();
    // Mute silences effects and music without changing what plays; unmuting brings them back.
    void setMute(bool mute);
    bool isMuted() const { return muted_; }

    MusicPlayer& music() { return *music_; }

    // Once per frame on the main thread.
    void update(double dt = 1.0 / 60.0);

    // Loopback mode: mixes the next `frames` frames as interleaved stereo floats into `out`.
    // False (and `out` zeroed) in other modes.
    bool renderLoopback(float* out, size_t frames);

    // Seconds advanced through update(); the silent engine's clock.
    double clock() const { return clock_; }

    // Voices the engine hands out at most.
    static constexpr size_t kMaxVoices = 200;
    // Longest effect decoded into memory, in seconds.
    static constexpr double kMaxEffectSeconds = 600;

    size_t liveVoiceCount() const { return sources_.size(); }

private:
    AudioEngine() = default;
    bool openDevice(std::string_view name);
    bool openLoopback(int sampleRate);
    void makeContextObjects();
    std::shared_ptr<AudioClip> clipFor(std::string_view file);
    void reclaim();
    void onSourcePlayed(AudioSource* source);
    void onSourceGone(AudioSource* source);

    friend class AudioSource;
    friend class MusicPlayer;

    Mode mode_ = Mode::Silent;
    void* device_ = nullptr;   // ALCdevice*
    void* context_ = nullptr;  // ALCcontext*
    void* renderSamples_ = nullptr;  // alcRenderSamplesSOFT
    int sampleRate_ = 0;
    bool muted_ = false;
    double clock_ = 0;
    std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
    std::unordered_set<AudioSource*> sources_;         // every live source
    std::vector<RefPtr<AudioSource>> playing_;         // sources started and not yet seen to end
    std::unique_ptr<MusicPlayer> music_;
};

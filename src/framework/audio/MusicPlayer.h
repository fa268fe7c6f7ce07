#pragma once
// The one background-music player. Songs are streamed: a few short buffers are decoded ahead and
// refilled from AudioEngine::update, so starting a song never decodes the whole file.
// The end-of-song notice is delivered from update(), on the thread that calls it, once per song
// that ends by itself (never for a looping song or after stop()).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AudioDecoder;
class AudioEngine;

class MusicPlayer {
public:
    ~MusicPlayer();

    // Plays a song from its beginning, replacing the current one. `file` is a path to an existing
    // file or a bundle file name. False, with a logged error and the player stopped, when the
    // file is missing or cannot be decoded.
    bool play(std::string_view file, bool loop);
    void stop();
    void pause();
    void resume();
    // Playing: a song is loaded and not paused (on a device this includes a brief underrun).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    const std::string& currentFile() const { return file_; }

    float volume() const { return volume_; }
    // Linear gain of the music; negative or non-finite values read as 0.
    void setVolume(float volume);

    void setSongEndedCallback(std::function<void()> callback) { onEnded_ = std::move(callback); }

    static constexpr size_t kBufferCount = 4;
    static constexpr size_t kFramesPerBuffer = 8192;

private:
    friend class AudioEngine;
    MusicPlayer(AudioEngine* engine, unsigned alSource);
    void update(double dt);
    void detach();
    bool fillBuffer(unsigned buffer);  // false when no more data will come
    void applyGain();

    AudioEngine* engine_;
    unsigned al_ = 0;  // 0 on the silent engine
    std::vector<unsigned> buffers_;
    std::vector<int16_t> scratch_;
    std::unique_ptr<AudioDecoder> decoder_;
    std::string file_;
    std::function<void()> onEnded_;
    bool loop_ = false;
    bool active_ = false;    // a song is loaded
    bool paused_ = false;
    bool drained_ = false;   // the decoder has nothing more to give
    float volume_ = 1.0f;
    double silentPosition_ = 0;  // silent engine: seconds played
    double silentDuration_ = 0;
};

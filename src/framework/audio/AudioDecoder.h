#pragma once
// Sound-file decoding to interleaved signed 16-bit PCM, either whole (effects) or piece by piece
// (streamed music). libsndfile reads WAV, OGG, FLAC, MP3 and PCM CAF files; CAF files holding
// IMA4 ADPCM go through our own CafIma4Decoder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // Frames in the whole file, or -1 when the format does not say.
    int64_t frameCount() const { return frameCount_; }
    double durationInSeconds() const {
        return frameCount_ > 0 && sampleRate_ > 0 ? double(frameCount_) / sampleRate_ : 0.0;
    }

    // Reads up to `frames` frames of interleaved samples into `out` (room for frames * channels()).
    // Answers the number of frames read; 0 at the end of the file or after a decoding error.
    virtual size_t read(int16_t* out, size_t frames) = 0;
    // Goes back to the first frame; false when the file cannot be re-read.
    virtual bool rewind() = 0;

    // Opens a file, choosing the decoder from its first bytes. Null with a logged error when the
    // file is missing, unreadable, of an unknown format, or has more than two channels.
    static std::unique_ptr<AudioDecoder> open(const std::filesystem::path& path);

    // Decodes a whole file at most `maxFrames` long (longer files are cut with a warning).
    struct Pcm {
        std::vector<int16_t> samples;  // interleaved
        int channels = 0;
        int sampleRate = 0;
        size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    };
    static bool decodeAll(AudioDecoder& decoder, Pcm& out, size_t maxFrames, const std::string& name);

    // Upper limits every decoder enforces on what a file claims.
    static constexpr int kMaxChannels = 2;
    static constexpr int kMinSampleRate = 1000;
    static constexpr int kMaxSampleRate = 384000;

protected:
    int channels_ = 0;
    int sampleRate_ = 0;
    int64_t frameCount_ = -1;
};

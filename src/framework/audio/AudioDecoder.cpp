/*
 * Chooses a decoder by sniffing the file's first bytes. CAF files that CafIma4Decoder recognises
 * are read whole into memory and decoded by it. Every other file goes to a libsndfile decoder,
 * which checks the channel count and sample rate against AudioDecoder's limits before it is handed
 * out. decodeAll drains any decoder, in fixed chunks, into one interleaved buffer capped at a
 * frame limit.
 */
#include "framework/audio/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>

#include "framework/audio/CafIma4Decoder.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// Every format libsndfile reads (WAV, OGG, FLAC, MP3, PCM CAF ...).
class SndfileDecoder : public AudioDecoder {
public:
    // Each rejection closes the SNDFILE handle before returning null.
    static std::unique_ptr<SndfileDecoder> open(const std::filesystem::path& path) {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (!f) {
            zlog::error("audio: cannot decode {}: {}", path.string(), sf_strerror(nullptr));
            return nullptr;
        }
        if (info.channels < 1 || info.channels > kMaxChannels) {
            zlog::error("audio: {} has {} channels; only mono and stereo are played", path.string(), info.channels);
            sf_close(f);
            return nullptr;
        }
        if (info.samplerate < kMinSampleRate || info.samplerate > kMaxSampleRate) {
            zlog::error("audio: {} has an unusable sample rate {}", path.string(), info.samplerate);
            sf_close(f);
            return nullptr;
        }
        auto d = std::unique_ptr<SndfileDecoder>(new SndfileDecoder());
        d->file_ = f;
        d->path_ = path;
        d->channels_ = info.channels;
        d->sampleRate_ = info.samplerate;
        // A negative count, or one equal to SF_COUNT_MAX, is stored as -1 (length unknown).
        d->frameCount_ = info.frames >= 0 && info.frames < SF_COUNT_MAX ? int64_t(info.frames) : -1;
        return d;
    }
    ~SndfileDecoder() override {
        if (file_) sf_close(file_);
    }
    // sf_readf_short counts frames, so out needs room for frames * channels samples. A zero or
    // negative result becomes 0, which callers take as the end.
    size_t read(int16_t* out, size_t frames) override {
        if (!file_ || frames == 0) return 0;
        sf_count_t n = sf_readf_short(file_, out, sf_count_t(frames));
        return n > 0 ? size_t(n) : 0;
    }
    // Tries a seek first. If that fails, it reopens the file from the stored path and keeps the
    // new handle only when the channel count is unchanged. Otherwise file_ stays null, and from
    // then on read answers 0 and rewind false.
    bool rewind() override {
        if (!file_) return false;
        if (sf_seek(file_, 0, SEEK_SET) == 0) return true;
        // Some formats cannot seek: open the file again.
        sf_close(file_);
        SF_INFO info{};
        file_ = sf_open(path_.c_str(), SFM_READ, &info);
        if (!file_ || info.channels != channels_) {
            if (file_) sf_close(file_);
            file_ = nullptr;
            zlog::error("audio: cannot rewind {}", path_.string());
            return false;
        }
        return true;
    }

private:
    // Private, so open, which validates the file first, is the only way to make one.
    SndfileDecoder() = default;
    SNDFILE* file_ = nullptr;
    std::filesystem::path path_;
};

}  // namespace

// A file shorter than 64 bytes leaves got below 64; the sniffer is told how many bytes are valid.
std::unique_ptr<AudioDecoder> AudioDecoder::open(const std::filesystem::path& path) {
    // Peek at the first bytes to find CAF files, which may hold IMA4.
    uint8_t head[64] = {};
    size_t got = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    } else {
        zlog::error("audio: cannot open {}", path.string());
        return nullptr;
    }
    // The IMA4 decoder works on the whole file in memory; why receives its reason for failing.
    if (CafIma4Decoder::isCafIma4(head, got)) {
        auto bytes = Files::readBytes(path);
        if (!bytes) {
            zlog::error("audio: cannot read {}", path.string());
            return nullptr;
        }
        std::string why;
        auto d = CafIma4Decoder::fromBytes(std::move(*bytes), &why);
        if (!d) zlog::error("audio: cannot decode {}: {}", path.string(), why);
        return d;
    }
    return SndfileDecoder::open(path);
}

// Grows the sample vector one chunk (4096 frames) at a time and decodes straight into it; a short
// read ends the loop. For example, maxFrames 10000 on a long file reads 4096, 4096 and 1808 frames
// and then stops at the limit. It returns true in every case, including an empty result.
bool AudioDecoder::decodeAll(AudioDecoder& decoder, Pcm& out, size_t maxFrames, const std::string& name) {
    out.channels = decoder.channels();
    out.sampleRate = decoder.sampleRate();
    out.samples.clear();
    const size_t ch = size_t(decoder.channels());
    // Reserves only when the length is known, and never for more than maxFrames.
    if (decoder.frameCount() > 0)
        out.samples.reserve(std::min<size_t>(size_t(decoder.frameCount()), maxFrames) * ch);
    constexpr size_t kChunk = 4096;
    size_t frames = 0;
    while (frames < maxFrames) {
        size_t want = std::min(kChunk, maxFrames - frames);
        out.samples.resize((frames + want) * ch);
        size_t n = decoder.read(out.samples.data() + frames * ch, want);
        frames += n;
        if (n < want) break;
    }
    // Drops the unfilled tail of the last chunk.
    out.samples.resize(frames * ch);
    // At exactly the limit it reads up to 16 more frames, only to learn whether anything was cut.
    // probe holds 16 frames of up to 2 channels, and the frames it reads are consumed from the
    // decoder.
    if (frames == maxFrames) {
        int16_t probe[2 * 16];
        if (decoder.read(probe, 16) > 0)
            zlog::warn("audio: {} is longer than {} frames; the rest is dropped", name, maxFrames);
    }
    return true;
}

/*
 * Supplies the audio tests with a temporary bundle folder, sine signals written through
 * libsndfile, and an IMA4 encoder with a CAF writer that also returns the exact samples a decoder
 * must yield. TempBundle redirects Files' bundle directory for its lifetime, so bare file names in
 * the tests resolve into that folder. makeIma4Caf pads the input to whole 64-frame packets and
 * encodes each channel's block with encodeBlock, carrying a predictor and step index per channel
 * from packet to packet. It then writes a big-endian caff header, a desc chunk, an optional pakt
 * chunk and a data chunk. left, rms and zeroCrossings measure the float output that the engine
 * tests render.
 */
#pragma once
// Helpers for the audio tests: a temporary bundle folder, sound files written with libsndfile, an
// IMA4 encoder and CAF writer, and measurements of rendered samples.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Files.h"

namespace audiotest {

namespace fs = std::filesystem;

// Points the bundle at a fresh temporary folder for the life of the object.
class TempBundle {
public:
    // The folder name combines the process id with a per-process counter, so parallel test
    // processes and successive bundles never share a folder. remove_all clears leftovers from an
    // earlier run that had the same pid.
    TempBundle() {
        previous_ = Files::bundleDir();
        dir_ = fs::temp_directory_path() /
               ("zent_audio_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Files::setBundleDir(dir_);
    }
    // Restores the previous bundle directory before deleting. The error_code overload keeps a
    // failed removal from throwing out of the destructor.
    ~TempBundle() {
        Files::setBundleDir(previous_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }
    fs::path path(const std::string& name) const { return dir_ / name; }
    // Writes the bytes unchanged; an empty vector produces a zero-length file.
    void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    fs::path previous_, dir_;
};

// Sine samples, interleaved, the same on every channel.
inline std::vector<float> sine(int rate, int channels, double seconds, double freq, double amplitude) {
    // Frame count is rounded: 0.5 s at 22050 Hz gives 11025 frames.
    size_t frames = size_t(std::lround(seconds * rate));
    std::vector<float> out(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i) {
        // Sample i is A·sin(2π·f·i/rate). At 441 Hz and 44100 Hz one period is exactly 100
        // samples.
        float v = float(amplitude * std::sin(2 * M_PI * freq * double(i) / rate));
        for (int c = 0; c < channels; ++c) out[i * size_t(channels) + size_t(c)] = v;
    }
    return out;
}

// Writes a sine with libsndfile in the given format (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...).
inline bool writeSine(const fs::path& path, int format, int rate = 44100, int channels = 1, double seconds = 1.0,
                      double freq = 441.0, double amplitude = 0.5) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    // Returns false without creating a file when the format, channel and rate combination is not
    // writable by this libsndfile build.
    if (!sf_format_check(&info)) return false;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    auto samples = sine(rate, channels, seconds, freq, amplitude);
    // The frame count is the sample count divided by channels.
    sf_writef_float(f, samples.data(), sf_count_t(samples.size() / size_t(channels)));
    sf_close(f);
    return true;
}

// The same check writeSine makes, at a fixed 44100 Hz and without writing anything.
inline bool canWrite(int format, int channels = 1) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = format;
    return sf_format_check(&info);
}

// Left channel of interleaved stereo.
inline std::vector<float> left(const std::vector<float>& stereo, size_t from = 0) {
    std::vector<float> out;
    // Takes even indices from frame `from` onward; a trailing unpaired sample is ignored.
    for (size_t i = from * 2; i + 1 < stereo.size(); i += 2) out.push_back(stereo[i]);
    return out;
}

inline double rms(const std::vector<float>& v) {
    // An empty vector gives 0 instead of dividing by zero.
    if (v.empty()) return 0;
    double s = 0;
    for (float x : v) s += double(x) * x;
    return std::sqrt(s / double(v.size()));
}

inline size_t zeroCrossings(const std::vector<float>& v) {
    size_t n = 0;
    // Counts sign changes, treating 0 as non-negative. A sine of f Hz crosses about 2f times per
    // second.
    for (size_t i = 1; i < v.size(); ++i)
        if ((v[i - 1] < 0) != (v[i] < 0)) ++n;
    return n;
}

// --- IMA4 in CAF --------------------------------------------------------------------------

inline const int kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Step-index change for each 4-bit code. It is indexed by the whole code, including sign bit 8.
inline const int kImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Encodes one channel's 64 samples into a 34-byte block; `recon` receives what a decoder yields.
// `pred` and `index` carry the coder state from block to block.
inline void encodeBlock(const int16_t* in, size_t stride, uint8_t* block, int16_t* recon, int& pred, int& index) {
    // The header keeps only the predictor's top 9 bits, so the encoder truncates its own predictor
    // the same way first. That keeps encoder and decoder starting each block from equal state.
    pred = int16_t(pred & 0xFF80);
    uint16_t header = uint16_t((pred & 0xFF80) | (index & 0x7F));
    block[0] = uint8_t(header >> 8);
    block[1] = uint8_t(header & 0xFF);
    std::memset(block + 2, 0, 32);
    for (int i = 0; i < 64; ++i) {
        int step = kImaSteps[index];
        int diff = in[size_t(i) * stride] - pred;
        int code = 0;
        if (diff < 0) {
            code = 8;
            diff = -diff;
        }
        int s = step;
        // The magnitude bits come from comparing against step, then step/2, then step/4,
        // subtracting each part that fits.
        if (diff >= s) { code |= 4; diff -= s; }
        s >>= 1;
        if (diff >= s) { code |= 2; diff -= s; }
        s >>= 1;
        if (diff >= s) code |= 1;
        // Rebuilds the difference the way a decoder does from the code alone (step/8 plus the
        // selected parts, negated for the sign), so `recon` equals decoder output rather than the
        // input.
        int d = step >> 3;
        if (code & 1) d += step >> 2;
        if (code & 2) d += step >> 1;
        if (code & 4) d += step;
        if (code & 8) d = -d;
        // The predictor stays in int16 range and the index in 0..88, the bounds of the 89-entry
        // step table.
        pred = std::clamp(pred + d, -32768, 32767);
        index = std::clamp(index + kImaIndex[code], 0, 88);
        recon[i] = int16_t(pred);
        // Two codes per byte, even sample in the low nibble: codes 3 then 9 give 0x93.
        block[2 + i / 2] |= uint8_t((i & 1) ? code << 4 : code);
    }
}

// Big-endian, most significant byte first.
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
inline void put64(std::vector<uint8_t>& b, uint64_t v) {
    put32(b, uint32_t(v >> 32));
    put32(b, uint32_t(v));
}
inline void putTag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

// The defaults describe a valid mono 44100 Hz ima4 file. Tests override single fields to produce
// invalid or unusual ones.
struct CafOptions {
    double sampleRate = 44100;
    uint32_t channels = 1;
    const char* format = "ima4";
    uint32_t bytesPerPacket = 0;  // 0: 34 * channels
    uint32_t framesPerPacket = 64;
    bool pakt = false;
    int64_t validFrames = 0;
    int32_t priming = 0;
    int64_t dataSizeOverride = 0;  // non-zero: written in the data chunk header instead
};

struct Ima4File {
    std::vector<uint8_t> bytes;
    std::vector<int16_t> decoded;  // interleaved samples a decoder must give (whole packets)
};

// Encodes interleaved 16-bit samples (padded to whole packets with silence) as an IMA4 CAF file.
inline Ima4File makeIma4Caf(std::vector<int16_t> samples, const CafOptions& o = {}) {
    const size_t ch = o.channels;
    size_t frames = samples.size() / ch;
    // Rounds up to whole packets: 441 frames give 7 packets, padded with silence to 448.
    size_t packets = (frames + 63) / 64;
    samples.resize(packets * 64 * ch, 0);
    Ima4File f;
    f.decoded.resize(samples.size());
    std::vector<uint8_t> data;
    // One predictor and step index per channel, carried across packets.
    std::vector<int> pred(ch, 0), index(ch, 0);
    std::vector<int16_t> recon(64);
    for (size_t p = 0; p < packets; ++p) {
        for (size_t c = 0; c < ch; ++c) {
            uint8_t block[34];
            // Channel c's samples start at offset c and step by ch through the interleaved data.
            encodeBlock(samples.data() + p * 64 * ch + c, ch, block, recon.data(), pred[c], index[c]);
            data.insert(data.end(), block, block + 34);
            for (size_t i = 0; i < 64; ++i) f.decoded[(p * 64 + i) * ch + c] = recon[i];
        }
    }
    auto& b = f.bytes;
    putTag(b, "caff");
    // File version 1, flags 0.
    b.push_back(0); b.push_back(1); b.push_back(0); b.push_back(0);
    putTag(b, "desc");
    put64(b, 32);
    uint64_t rateBits;
    // The sample rate is written as the raw bits of an IEEE-754 double, big-endian.
    std::memcpy(&rateBits, &o.sampleRate, 8);
    put64(b, rateBits);
    putTag(b, o.format);
    put32(b, 0);
    put32(b, o.bytesPerPacket ? o.bytesPerPacket : uint32_t(34 * ch));
    put32(b, o.framesPerPacket);
    put32(b, o.channels);
    put32(b, 0);
    if (o.pakt) {
        putTag(b, "pakt");
        put64(b, 24);
        put64(b, packets);
        put64(b, uint64_t(o.validFrames));
        put32(b, uint32_t(o.priming));
        put32(b, 0);
    }
    putTag(b, "data");
    // The data size counts the 4-byte edit-count field that follows plus the packet bytes.
    put64(b, o.dataSizeOverride ? uint64_t(o.dataSizeOverride) : uint64_t(data.size() + 4));
    put32(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return f;
}

inline std::vector<int16_t> sine16(int rate, int channels, double seconds, double freq, double amplitude) {
    auto f = sine(rate, channels, seconds, freq, amplitude);
    std::vector<int16_t> out(f.size());
    // Scaling by 32767 maps amplitude 1 to the int16 maximum without overflow.
    for (size_t i = 0; i < f.size(); ++i) out[i] = int16_t(std::lround(f[i] * 32767.0));
    return out;
}

}  // namespace audiotest

// Decoding of sound files: the libsndfile formats and our IMA4 CAF decoder.
#include <sndfile.h>

#include <numeric>

#include "AudioTestSupport.h"
#include "framework/audio/AudioDecoder.h"
#include "framework/audio/CafIma4Decoder.h"
#include "platform/Log.h"

using namespace audiotest;

namespace {

// Decodes the whole stream through decodeAll with a cap of 1 << 24 (16,777,216) frames. No test
// file comes near that, so the cap never cuts these reads. Returns the interleaved samples.
std::vector<int16_t> readAll(AudioDecoder& d) {
    AudioDecoder::Pcm pcm;
    AudioDecoder::decodeAll(d, pcm, 1u << 24, "test");
    return pcm.samples;
}

// One parameter row: the extension used for the temporary file name and the test label, the
// libsndfile format bits, the channel count, and whether exact sample comparison applies.
struct FormatCase {
    const char* name;
    int format;
    int channels;
    bool lossless;
};

class DecoderFormats : public ::testing::TestWithParam<FormatCase> {};

// Writes a 0.5 s, 441 Hz sine of amplitude 0.5 at 22050 Hz. It then checks the header values, the
// length, the level, an exact match for lossless formats, and a second read after rewind. Expected
// length: 0.5 × 22050 = 11025 frames.
TEST_P(DecoderFormats, DecodesLengthChannelsAndSignal) {
    const FormatCase& fc = GetParam();
    // Skips rather than fails when this libsndfile build cannot write the format or channel count,
    // so builds without an encoder still pass.
    if (!canWrite(fc.format, fc.channels)) GTEST_SKIP() << "libsndfile cannot write " << fc.name;
    TempBundle bundle;
    auto path = bundle.path(std::string("tone.") + fc.name);
    ASSERT_TRUE(writeSine(path, fc.format, 22050, fc.channels, 0.5, 441.0, 0.5));

    auto d = AudioDecoder::open(path);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->channels(), fc.channels);
    EXPECT_EQ(d->sampleRate(), 22050);
    auto samples = readAll(*d);
    // Interleaved count divided by channels: the stereo WAV gives 22050 samples, which is 11025
    // frames.
    size_t frames = samples.size() / size_t(fc.channels);
    // Lossy codecs may pad a little at either end.
    EXPECT_NEAR(double(frames), 11025.0, fc.lossless ? 0.0 : 2500.0);

    std::vector<float> asFloat(samples.size());
    // Dividing by 32768 puts int16 values in [-1, 1), so the RMS compares directly with the 0.5
    // amplitude written.
    for (size_t i = 0; i < samples.size(); ++i) asFloat[i] = samples[i] / 32768.0f;
    // A sine of amplitude A has RMS A/√2, here 0.5/√2 ≈ 0.3536. Lossless formats must land within
    // 0.002 of it, lossy ones within 0.05.
    EXPECT_NEAR(rms(asFloat), 0.5 / std::sqrt(2.0), fc.lossless ? 0.002 : 0.05);
    if (fc.lossless) {
        // Rebuilds the reference with the same sine generator, rounded by ×32767. The tolerance of
        // 2 below covers rounding differences between this conversion and the one applied when the
        // float data was written.
        auto expected = sine16(22050, fc.channels, 0.5, 441.0, 0.5);
        ASSERT_EQ(samples.size(), expected.size());
        int worst = 0;
        // Largest absolute per-sample difference. The int16 values are promoted to int before
        // subtracting, so the difference cannot wrap.
        for (size_t i = 0; i < samples.size(); ++i) worst = std::max(worst, std::abs(samples[i] - expected[i]));
        EXPECT_LE(worst, 2);
    }

    // Rewinding gives the same samples again (lossy decoders may restart a little differently).
    ASSERT_TRUE(d->rewind());
    // Second full decode after rewind. Lossless formats must match sample for sample. Lossy ones
    // are only checked for length, within 2500 frames' worth of samples per channel.
    auto again = readAll(*d);
    if (fc.lossless) EXPECT_EQ(again, samples);
    else EXPECT_NEAR(double(again.size()), double(samples.size()), 2500.0 * fc.channels);
}

// Six rows: WAV mono and stereo, FLAC, stereo CAF, Ogg Vorbis and MP3. Only the last two are
// lossy.
INSTANTIATE_TEST_SUITE_P(Formats, DecoderFormats,
                         ::testing::Values(FormatCase{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, true},
                                           FormatCase{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true},
                                           FormatCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, true},
                                           FormatCase{"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, true},
                                           FormatCase{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, false},
                                           FormatCase{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, false}),
                         [](const auto& info) {
                             // Produces labels such as "wav_1ch" and "wav_2ch", which keep the two
                             // WAV rows distinct because the name field alone repeats.
                             return std::string(info.param.name) + "_" + std::to_string(info.param.channels) + "ch";
                         });

// Each of five files must make open() return null. Logging is silenced while they are tried and
// restored to Info afterwards.
TEST(AudioDecoder, RejectsWhatItCannotPlay) {
    TempBundle bundle;
    zlog::setLevel(zlog::Level::Silent);
    // Missing, empty, garbage, a WAV cut inside its header, and four channels.
    bundle.writeBytes("empty.wav", {});
    // 4000 bytes of a single repeated value, with no valid header anywhere.
    bundle.writeBytes("garbage.wav", std::vector<uint8_t>(4000, 0x5A));
    ASSERT_TRUE(writeSine(bundle.path("full.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    auto full = *Files::readBytes(bundle.path("full.wav"));
    // Keeps only the first 20 bytes of the WAV written above, which ends inside its header.
    bundle.writeBytes("cut.wav", std::vector<uint8_t>(full.begin(), full.begin() + 20));
    // A valid four-channel, 0.1 s WAV. open() must still refuse it because of the channel count
    // alone.
    ASSERT_TRUE(writeSine(bundle.path("quad.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 4, 0.1));
    for (const char* name : {"missing.wav", "empty.wav", "garbage.wav", "cut.wav", "quad.wav"})
        EXPECT_FALSE(AudioDecoder::open(bundle.path(name))) << name;
    zlog::setLevel(zlog::Level::Info);
}

// 2 s at 8000 Hz is 16000 frames. With a cap of 5000, decodeAll must stop at exactly 5000 frames.
TEST(AudioDecoder, LongFilesAreCutAtTheLimit) {
    TempBundle bundle;
    ASSERT_TRUE(writeSine(bundle.path("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 2.0));
    auto d = AudioDecoder::open(bundle.path("long.wav"));
    ASSERT_TRUE(d);
    AudioDecoder::Pcm pcm;
    // Logging is silenced only around decodeAll and set back to Info right after.
    zlog::setLevel(zlog::Level::Silent);
    AudioDecoder::decodeAll(*d, pcm, 5000, "long.wav");
    zlog::setLevel(zlog::Level::Info);
    EXPECT_EQ(pcm.frames(), 5000u);
}

// --- IMA4 -------------------------------------------------------------------------------------

std::unique_ptr<CafIma4Decoder> parse(const std::vector<uint8_t>& bytes, std::string* why = nullptr) {
    // Thin wrapper over fromBytes. The optional `why` receives the rejection reason;
    // RejectsMalformedContainers requires it to be non-empty on every failure.
    return CafIma4Decoder::fromBytes(bytes, why);
}

// For mono and stereo, encodes 0.6 s of 441 Hz at 44100 Hz with the test encoder. The decoder must
// reproduce the encoder's own reconstruction bit for bit.
TEST(CafIma4Decoder, DecodesMonoAndStereoExactly) {
    for (uint32_t channels : {1u, 2u}) {
        SCOPED_TRACE(channels);
        auto pcm = sine16(44100, int(channels), 0.1, 441.0, 0.6);
        CafOptions o;
        o.channels = channels;
        auto file = makeIma4Caf(pcm, o);
        auto d = parse(file.bytes);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->channels(), int(channels));
        EXPECT_EQ(d->sampleRate(), 44100);
        // 0.6 × 44100 = 26460 frames, which rounds up to 414 packets of 64, so frameCount must be
        // 26496.
        EXPECT_EQ(d->frameCount(), int64_t(file.decoded.size() / channels));

        // Read in odd-sized pieces to cross packet boundaries.
        std::vector<int16_t> got;
        // Reads 37 frames at a time. 37 does not divide 64, so reads begin and end inside packets.
        std::vector<int16_t> piece(37 * channels);
        while (size_t n = d->read(piece.data(), 37)) got.insert(got.end(), piece.begin(), piece.begin() + long(n * channels));
        EXPECT_EQ(got, file.decoded);

        // The coding error against the original stays small once the coder has settled.
        double err = 0;
        size_t count = 0;
        // Skips the first 64 frames, where the coder is still starting from predictor 0 and index
        // 0. Squared error is summed over the rest.
        for (size_t i = 64 * channels; i < pcm.size(); ++i, ++count) err += std::pow(double(got[i]) - pcm[i], 2);
        // The RMS error must stay under 300 counts, against a signal amplitude of about 3277 (0.1
        // × 32767).
        EXPECT_LT(std::sqrt(err / double(count)), 300.0);

        ASSERT_TRUE(d->rewind());
        std::vector<int16_t> again(file.decoded.size());
        // A single read asking for every frame must return all of them at once.
        EXPECT_EQ(d->read(again.data(), again.size() / channels), again.size() / channels);
        EXPECT_EQ(again, file.decoded);
    }
}

// A packet table with priming 10 and 400 valid frames must expose only frames 10 through 409 of
// the decoded stream.
TEST(CafIma4Decoder, PacketTableTrimsPrimingAndPadding) {
    auto pcm = sine16(44100, 1, 0.01, 441.0, 0.5);  // 441 frames -> 7 packets (448 frames)
    CafOptions o;
    o.pakt = true;
    o.priming = 10;
    o.validFrames = 400;
    auto file = makeIma4Caf(pcm, o);
    auto d = parse(file.bytes);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->frameCount(), 400);
    std::vector<int16_t> got(1000);
    // Asks for 1000 frames but gets 400, because the valid-frame count bounds every read.
    ASSERT_EQ(d->read(got.data(), 1000), 400u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 400, file.decoded.begin() + 10));

    // Packet-table values that do not fit the packets present are ignored.
    o.priming = 100000;
    o.validFrames = 1 << 30;
    auto d2 = parse(makeIma4Caf(pcm, o).bytes);
    ASSERT_TRUE(d2);
    EXPECT_EQ(d2->frameCount(), 448);
}

// 0.05 s of stereo at 44100 Hz is 2205 frames, or 35 packets. Each packet is 68 bytes (two 34-byte
// blocks), for 2380 data bytes. Dropping 100 bytes leaves 2280, which is 33 whole packets.
TEST(CafIma4Decoder, TruncatedDataDecodesTheWholePacketsPresent) {
    auto pcm = sine16(44100, 2, 0.05, 441.0, 0.5);
    CafOptions o;
    o.channels = 2;
    auto file = makeIma4Caf(pcm, o);
    auto bytes = file.bytes;
    bytes.resize(bytes.size() - 100);  // cuts into the last three packets
    auto d = parse(bytes);
    ASSERT_TRUE(d);
    size_t packets = d->packetCount();
    // 128 samples per stereo packet (64 frames × 2 channels), so 35 − 2 = 33 packets.
    EXPECT_EQ(packets, file.decoded.size() / 128 - 2);
    std::vector<int16_t> got(file.decoded.size());
    // 33 packets × 64 = 2112 frames.
    EXPECT_EQ(d->read(got.data(), got.size() / 2), packets * 64);

    // A data chunk whose size is "unknown" (-1) runs to the end of the file.
    o.dataSizeOverride = -1;
    auto d2 = parse(makeIma4Caf(pcm, o).bytes);
    ASSERT_TRUE(d2);
    // The data then runs to the end of the file, so all 35 packets count: 2240 frames.
    EXPECT_EQ(d2->frameCount(), int64_t(file.decoded.size() / 2));
}

// One packet of silence, so the last 34 bytes of the file are its only block.
TEST(CafIma4Decoder, StepIndexOutOfRangeIsClamped) {
    // Headers with step index 127 and every code set: the decoder must stay inside its tables.
    auto file = makeIma4Caf(std::vector<int16_t>(64, 0));
    // Offset of that block's 2-byte header.
    size_t block = file.bytes.size() - 34;
    // In encodeBlock's layout, the second header byte's low 7 bits are the step index. 0xFF makes
    // the index 127, past the 89-entry table (0..88). The high bits make the predictor 0x7F80.
    file.bytes[block] = 0x7F;
    file.bytes[block + 1] = 0xFF;
    // 0x77 puts code 7 in every nibble: sign bit 8 clear and all three magnitude bits set, so
    // every step pushes upward.
    std::fill(file.bytes.begin() + long(block) + 2, file.bytes.end(), 0x77);
    auto d = parse(file.bytes);
    ASSERT_TRUE(d);
    std::vector<int16_t> got(64);
    EXPECT_EQ(d->read(got.data(), 64), 64u);
    EXPECT_EQ(got.back(), 32767);  // rising codes saturate instead of wrapping
}

// Each case breaks a valid 256-frame (4-packet) mono file in one way. parse must return null and
// fill `why`.
TEST(CafIma4Decoder, RejectsMalformedContainers) {
    auto good = makeIma4Caf(std::vector<int16_t>(256, 100)).bytes;
    // `with` copies the good bytes and applies one in-place edit. Offsets follow makeIma4Caf: file
    // header at 0–7, the desc chunk header at 8–19 with its size in 12–19, and the desc body at
    // 20–51 with the channel count in 44–47.
    auto with = [&](auto change) {
        auto b = good;
        change(b);
        return b;
    };
    // `makeWith` rebuilds a whole file from altered options instead of patching bytes.
    auto makeWith = [](auto setOptions) {
        CafOptions o;
        setOptions(o);
        return makeIma4Caf(std::vector<int16_t>(256, 100), o).bytes;
    };
    // The 8 + 12 + 32 cut keeps the file header and the full desc chunk but no data chunk. Cutting
    // at 30 ends inside the desc body.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"bad magic", with([](auto& b) { b[0] = 'x'; })},
        {"version 2", with([](auto& b) { b[5] = 2; })},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"desc runs past the end", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"desc too short", with([](auto& b) { b[19] = 8; })},
        {"negative chunk size", with([](auto& b) { std::fill(b.begin() + 12, b.begin() + 20, 0xFF); b[19] = 0xF0; })},
        {"lpcm, not ima4", makeWith([](auto& o) { o.format = "lpcm"; })},
        {"no channels", with([](auto& b) { b[47] = 0; })},
        {"six channels", makeWith([](auto& o) { o.channels = 6; })},
        {"wrong packet size", makeWith([](auto& o) { o.bytesPerPacket = 30; })},
        {"wrong frames per packet", makeWith([](auto& o) { o.framesPerPacket = 32; })},
        {"sample rate zero", makeWith([](auto& o) { o.sampleRate = 0; })},
        {"sample rate NaN", makeWith([](auto& o) { o.sampleRate = std::nan(""); })},
        {"sample rate huge", makeWith([](auto& o) { o.sampleRate = 1e12; })},
        {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 8 + 12 + 32)},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(parse(c.bytes, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

// open() on a CAF file whose format is ima4 must give a decoder matching the built file, and
// isCafIma4 must recognize the raw bytes. CafOptions{22050} sets only its first member,
// sampleRate.
TEST(CafIma4Decoder, OpenPicksItForIma4CafFiles) {
    TempBundle bundle;
    auto file = makeIma4Caf(sine16(22050, 1, 0.2, 441.0, 0.5), CafOptions{22050});
    bundle.writeBytes("click.caf", file.bytes);
    auto d = AudioDecoder::open(bundle.path("click.caf"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->sampleRate(), 22050);
    // Mono, so the sample count equals the frame count.
    EXPECT_EQ(d->frameCount(), int64_t(file.decoded.size()));
    EXPECT_TRUE(CafIma4Decoder::isCafIma4(file.bytes.data(), file.bytes.size()));
}

}  // namespace

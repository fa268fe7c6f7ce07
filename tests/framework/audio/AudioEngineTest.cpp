// The audio engine on OpenAL Soft's loopback device: what it plays is mixed on demand and measured.
#include "AudioTestSupport.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/AudioSource.h"
#include "framework/audio/MusicPlayer.h"
#include "platform/Log.h"

using namespace audiotest;

namespace {

// One rate for the loopback device and the test files, so at pitch 1 a source frame lasts one
// output frame.
constexpr int kRate = 44100;

// Fixture that drives a loopback engine whose output the test renders itself. tone.wav is 1 s and
// blip.wav 0.2 s, both mono 441 Hz at amplitude 0.5.
class LoopbackEngine : public ::testing::Test {
protected:
    void SetUp() override {
        engine = AudioEngine::startLoopback(kRate);
        // If no loopback device exists, the engine comes up in another mode and the test is
        // skipped.
        if (engine->mode() != AudioEngine::Mode::Loopback) GTEST_SKIP() << "no loopback device";
        // 441 Hz: one period is 100 frames.
        ASSERT_TRUE(writeSine(bundle.path("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, 1.0));
        ASSERT_TRUE(writeSine(bundle.path("blip.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, 0.2));
    }
    // Shuts the engine down after every test, so the next SetUp starts from a fresh one.
    void TearDown() override { AudioEngine::shutdown(); }

    // Mixes `seconds` of output, calling update() after every block as the game does per frame.
    std::vector<float> render(double seconds, size_t block = 735) {
        // The output is interleaved stereo, so the buffer holds frames × 2 floats. 735 frames is
        // 1/60 s at 44100 Hz.
        size_t frames = size_t(seconds * kRate);
        std::vector<float> out(frames * 2);
        for (size_t done = 0; done < frames; done += block) {
            // The final block is shorter when frames is not a multiple of block. update() receives
            // that block's actual duration.
            size_t n = std::min(block, frames - done);
            engine->renderLoopback(out.data() + done * 2, n);
            engine->update(double(n) / kRate);
        }
        return out;
    }
    // RMS of the left channel after dropping the first `skip` seconds (0.02 s = 882 frames), so
    // the onset is not counted.
    double renderRms(double seconds, double skip = 0.02) {
        return rms(left(render(seconds), size_t(skip * kRate)));
    }

    TempBundle bundle;
    AudioEngine* engine = nullptr;
};

// Measures a reference level at gain 1. Each gain must then scale the RMS by the same factor
// within 0.01, and gain 0 must give a ratio near 0.
TEST_F(LoopbackEngine, GainScalesTheOutput) {
    auto full = engine->soundSourceForFile("tone.wav");
    ASSERT_TRUE(full);
    ASSERT_TRUE(full->play());
    double rmsFull = renderRms(0.3);
    full->stop();
    ASSERT_GT(rmsFull, 0.1);

    for (float gain : {0.5f, 0.25f, 0.0f}) {
        // A new source each round; the previous one has been stopped.
        auto s = engine->soundSourceForFile("tone.wav");
        s->setGain(gain);
        EXPECT_FLOAT_EQ(s->gain(), gain);
        ASSERT_TRUE(s->play());
        EXPECT_NEAR(renderRms(0.3) / rmsFull, gain, 0.01) << "gain " << gain;
        s->stop();
    }
}

TEST_F(LoopbackEngine, PitchScalesTheFrequency) {
    // Counts zero crossings in the left channel over 0.35 s (0.4 s rendered minus 0.05 s skipped).
    // Pitch 2 must double the count and pitch 0.5 halve it.
    auto countAt = [&](float pitch) {
        auto s = engine->soundSourceForFile("tone.wav");
        s->setPitch(pitch);
        EXPECT_TRUE(s->play());
        auto out = left(render(0.4), size_t(0.05 * kRate));
        s->stop();
        return double(zeroCrossings(out));
    };
    double base = countAt(1.0f);
    // The expected count is 0.35 × 882 = 308.7, within 3.
    EXPECT_NEAR(base, 0.35 * 882, 3);  // 441 Hz crosses zero 882 times a second
    EXPECT_NEAR(countAt(2.0f) / base, 2.0, 0.03);
    EXPECT_NEAR(countAt(0.5f) / base, 0.5, 0.03);
}

// blip lasts 0.2 s. After 0.5 s of rendering the one-shot must have stopped, and output must be
// silent from the very first frame (skip 0).
TEST_F(LoopbackEngine, OneShotEndsAndLoopKeepsPlaying) {
    auto once = engine->soundSourceForFile("blip.wav");
    auto loop = engine->soundSourceForFile("blip.wav");
    EXPECT_NEAR(once->durationInSeconds(), 0.2, 1e-3);
    loop->setLooping(true);
    ASSERT_TRUE(once->play());
    EXPECT_TRUE(once->isPlaying());
    render(0.5);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_LT(renderRms(0.1, 0), 1e-4);

    ASSERT_TRUE(loop->play());
    // A looping source must still be playing after 1 s.
    render(1.0);  // five times the sound's length
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_GT(renderRms(0.2), 0.1);

    loop->stop();
    EXPECT_FALSE(loop->isPlaying());
    // After stop(), the first 256 frames are skipped before silence is measured.
    EXPECT_LT(rms(left(render(0.1), 256)), 1e-4);
}

// Both sources loop, but only `a` is started at first.
TEST_F(LoopbackEngine, StopAllMuteAndDisable) {
    auto a = engine->soundSourceForFile("tone.wav");
    auto b = engine->soundSourceForFile("blip.wav");
    a->setLooping(true);
    b->setLooping(true);
    ASSERT_TRUE(a->play());
    double before = renderRms(0.1);
    ASSERT_GT(before, 0.1);

    // Mute keeps everything playing, silently; unmuting brings the same sound back.
    engine->setMute(true);
    EXPECT_TRUE(engine->isMuted());
    EXPECT_LT(renderRms(0.1), 1e-4);
    EXPECT_TRUE(a->isPlaying());
    engine->setMute(false);
    // After unmuting, the level must return to the pre-mute RMS within 0.01.
    EXPECT_NEAR(renderRms(0.1), before, 0.01);

    ASSERT_TRUE(b->play());
    // stopAllSounds must stop both sources.
    engine->stopAllSounds();
    EXPECT_FALSE(a->isPlaying() || b->isPlaying());
    EXPECT_LT(renderRms(0.1), 1e-4);

    // A disabled source refuses play() and does not start. Once re-enabled, it plays again.
    a->setEnabled(false);
    EXPECT_FALSE(a->play());
    EXPECT_FALSE(a->isPlaying());
    a->setEnabled(true);
    EXPECT_TRUE(a->play());
}

TEST_F(LoopbackEngine, ReleasedSourcesFinishOneShotsAndStopLoops) {
    {
        auto once = engine->soundSourceForFile("blip.wav");
        // The only reference leaves scope at the closing brace while the sound is still playing.
        ASSERT_TRUE(once->play());
    }
    // The one-shot nobody holds still sounds, and is reclaimed once it has ended.
    EXPECT_EQ(engine->liveVoiceCount(), 1u);
    EXPECT_GT(renderRms(0.1), 0.1);
    render(0.3);
    EXPECT_EQ(engine->liveVoiceCount(), 0u);

    {
        auto loop = engine->soundSourceForFile("blip.wav");
        loop->setLooping(true);
        ASSERT_TRUE(loop->play());
    }
    // A released looping source would never end on its own, so a single update(0) must already
    // reclaim it.
    engine->update(0);
    EXPECT_EQ(engine->liveVoiceCount(), 0u);
    EXPECT_LT(renderRms(0.1), 1e-4);
}

// Holds kMaxVoices sources. One more request must return null rather than fail, and dropping the
// vector's last entry must make a source available again.
TEST_F(LoopbackEngine, VoicesRunOutWithoutFailing) {
    std::vector<RefPtr<AudioSource>> held;
    for (size_t i = 0; i < AudioEngine::kMaxVoices; ++i) {
        auto s = engine->soundSourceForFile("blip.wav");
        ASSERT_TRUE(s) << i;
        held.push_back(s);
    }
    EXPECT_FALSE(engine->soundSourceForFile("blip.wav"));
    held.pop_back();
    EXPECT_TRUE(engine->soundSourceForFile("blip.wav"));
}

// Four names: a missing file, 1000 bytes of one value, an IMA4 CAF with its channel count set to
// 9, and the empty name. Preloading, getting a source and playing music must all fail, and music
// must not be left playing.
TEST_F(LoopbackEngine, BadFilesGiveNoSourceAndNoCrash) {
    zlog::setLevel(zlog::Level::Silent);
    bundle.writeBytes("broken.wav", std::vector<uint8_t>(1000, 0x42));
    bundle.writeBytes("broken.caf", makeIma4Caf(std::vector<int16_t>(640, 0)).bytes);
    {
        auto bytes = *Files::readBytes(bundle.path("broken.caf"));
        // Byte 47 is the low byte of the desc chunk's channel count in makeIma4Caf's layout.
        bytes[47] = 9;  // nine channels
        bundle.writeBytes("broken.caf", bytes);
    }
    for (const char* name : {"missing.wav", "broken.wav", "broken.caf", ""}) {
        EXPECT_FALSE(engine->preloadEffect(name)) << name;
        EXPECT_FALSE(engine->soundSourceForFile(name)) << name;
        EXPECT_FALSE(engine->music().play(name, false)) << name;
        EXPECT_FALSE(engine->music().isPlaying());
    }
    zlog::setLevel(zlog::Level::Info);
}

TEST_F(LoopbackEngine, Ima4EffectsPlay) {
    // CafOptions{kRate, 2} sets sampleRate and channels, giving 0.5 s of stereo IMA4.
    bundle.writeBytes("adpcm.caf", makeIma4Caf(sine16(kRate, 2, 0.5, 441.0, 0.5), CafOptions{kRate, 2}).bytes);
    // The folder prefix is dropped, so the preload is found afterwards under the bare name.
    ASSERT_TRUE(engine->preloadEffect("sounds/adpcm.caf"));  // folders in the name are ignored
    EXPECT_TRUE(engine->isPreloaded("adpcm.caf"));
    auto s = engine->soundSourceForFile("adpcm.caf");
    ASSERT_TRUE(s);
    // 22050 frames round up to 345 packets, or 22080 frames. The 30 extra frames are about 0.0007
    // s, inside the 0.002 tolerance.
    EXPECT_NEAR(s->durationInSeconds(), 0.5, 0.002);
    ASSERT_TRUE(s->play());
    EXPECT_GT(renderRms(0.3), 0.2);
}

// --- music ------------------------------------------------------------------------------------

TEST_F(LoopbackEngine, SongEndNoticeFiresOnceForASongPlayedOnce) {
    // Counts calls to the song-end callback.
    int ended = 0;
    engine->music().setSongEndedCallback([&] { ++ended; });
    ASSERT_TRUE(engine->music().play("blip.wav", false));
    EXPECT_TRUE(engine->music().isPlaying());
    EXPECT_GT(renderRms(0.1), 0.1);
    // After 1.1 s in total, well past blip's 0.2 s, exactly one notice. Rendering 0.5 s more must
    // not repeat it.
    render(1.0);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(engine->music().isPlaying());
    render(0.5);
    EXPECT_EQ(ended, 1);

    // A looping song never ends; a stopped one ends without a notice.
    ASSERT_TRUE(engine->music().play("blip.wav", true));
    render(1.0);
    EXPECT_TRUE(engine->music().isPlaying());
    EXPECT_GT(renderRms(0.2), 0.1);
    // Stopping a looping song gives no notice, so the count stays at 1.
    engine->music().stop();
    render(0.3);
    EXPECT_EQ(ended, 1);
    EXPECT_LT(renderRms(0.1), 1e-4);
}

// Plays 3 s of stereo Ogg and renders 2.8 s. Every 512-frame window after frame 2048 must have RMS
// of at least 0.05, against about 0.354 for the sine, so any refill gap shows up as a quiet
// window.
TEST_F(LoopbackEngine, SongsStreamWithoutGaps) {
    // Several times longer than what is buffered ahead, so it must be refilled along the way.
    ASSERT_TRUE(writeSine(bundle.path("song.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, kRate, 2, 3.0));
    int ended = 0;
    engine->music().setSongEndedCallback([&] { ++ended; });
    ASSERT_TRUE(engine->music().play("song.ogg", false));
    auto out = left(render(2.8));
    size_t quietBlocks = 0;
    for (size_t i = 2048; i + 512 <= out.size(); i += 512)
        if (rms(std::vector<float>(out.begin() + long(i), out.begin() + long(i) + 512)) < 0.05) ++quietBlocks;
    EXPECT_EQ(quietBlocks, 0u);
    // No notice before the end. After 0.5 s more (3.3 s in total), exactly one.
    EXPECT_EQ(ended, 0);
    render(0.5);
    EXPECT_EQ(ended, 1);
}

// Volume 0.5 halves the RMS. A paused song reports not playing and is silent, and resume keeps the
// volume.
TEST_F(LoopbackEngine, MusicVolumePauseResume) {
    MusicPlayer& music = engine->music();
    ASSERT_TRUE(music.play("tone.wav", true));
    double full = renderRms(0.2);
    music.setVolume(0.5f);
    EXPECT_FLOAT_EQ(music.volume(), 0.5f);
    EXPECT_NEAR(renderRms(0.2) / full, 0.5, 0.02);

    music.pause();
    EXPECT_TRUE(music.isPaused());
    EXPECT_FALSE(music.isPlaying());
    EXPECT_LT(renderRms(0.2), 1e-4);
    music.resume();
    EXPECT_TRUE(music.isPlaying());
    EXPECT_NEAR(renderRms(0.2) / full, 0.5, 0.02);

    // A song started from the end notice takes over cleanly.
    int ended = 0;
    // Starts the second song from inside the first one's notice. The condition holds only on the
    // first call, so the second song's end counts as 2 without starting a third.
    music.setSongEndedCallback([&] {
        if (++ended == 1) music.play("blip.wav", false);
    });
    ASSERT_TRUE(music.play("blip.wav", false));
    render(1.0);
    // Two 0.2 s blips fit inside the 1 s rendered.
    EXPECT_EQ(ended, 2);
}

// A looping effect over looping music must raise the RMS by at least 20%. stopAllSounds must leave
// the music playing, back at its own level within 0.05.
TEST_F(LoopbackEngine, EffectsAndMusicMix) {
    ASSERT_TRUE(engine->music().play("tone.wav", true));
    double music = renderRms(0.2);
    auto s = engine->soundSourceForFile("tone.wav");
    s->setLooping(true);
    ASSERT_TRUE(s->play());
    EXPECT_GT(renderRms(0.2), music * 1.2);
    engine->stopAllSounds();  // effects only
    EXPECT_TRUE(engine->music().isPlaying());
    EXPECT_NEAR(renderRms(0.2), music, 0.05);
}

// --- no sound device ------------------------------------------------------------------------

class SilentEngine : public ::testing::Test {
protected:
    void SetUp() override {
        zlog::setLevel(zlog::Level::Silent);
        // No device has this name, so the engine falls back to silent mode. Logging is silenced
        // only while it starts.
        engine = AudioEngine::startWithDevice("no such sound device");
        zlog::setLevel(zlog::Level::Info);
        ASSERT_TRUE(writeSine(bundle.path("blip.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.5));
    }
    void TearDown() override { AudioEngine::shutdown(); }
    TempBundle bundle;
    AudioEngine* engine = nullptr;
};

// Silent mode still keeps time: the 0.5 s blip is playing after update(0.4) and has ended after a
// further 0.2 s, 0.6 s in total.
TEST_F(SilentEngine, FallsBackAndKeepsTime) {
    EXPECT_EQ(engine->mode(), AudioEngine::Mode::Silent);
    EXPECT_EQ(AudioEngine::instance(), engine);
    ASSERT_TRUE(engine->preloadEffect("blip.wav"));
    auto s = engine->soundSourceForFile("blip.wav");
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->durationInSeconds(), 0.5, 1e-4);

    // play() answers true, and the sound "plays" for its length on the engine clock.
    ASSERT_TRUE(s->play());
    EXPECT_TRUE(s->isPlaying());
    engine->update(0.4);
    EXPECT_TRUE(s->isPlaying());
    engine->update(0.2);
    EXPECT_FALSE(s->isPlaying());

    // Twice the pitch, half the time; loops until stopped.
    s->setPitch(2);
    s->play();
    engine->update(0.3);
    EXPECT_FALSE(s->isPlaying());
    s->setLooping(true);
    s->play();
    engine->update(5);
    EXPECT_TRUE(s->isPlaying());
    engine->stopAllSounds();
    EXPECT_FALSE(s->isPlaying());

    s->setEnabled(false);
    EXPECT_FALSE(s->play());

    engine->setMute(true);
    EXPECT_TRUE(engine->isMuted());
    // In silent mode renderLoopback returns false and zeroes the buffer; the first sample is
    // checked.
    float out[4] = {1, 1, 1, 1};
    EXPECT_FALSE(engine->renderLoopback(out, 2));
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(SilentEngine, SongEndsOnTheEngineClock) {
    int ended = 0;
    MusicPlayer& music = engine->music();
    music.setSongEndedCallback([&] { ++ended; });
    ASSERT_TRUE(music.play("blip.wav", false));
    engine->update(0.3);
    music.pause();
    engine->update(10);
    EXPECT_EQ(ended, 0);
    music.resume();
    engine->update(0.3);
    EXPECT_EQ(ended, 1);
    engine->update(1);
    EXPECT_EQ(ended, 1);

    ASSERT_TRUE(music.play("blip.wav", true));
    engine->update(10);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(music.isPlaying());
    zlog::setLevel(zlog::Level::Silent);
    // A failed play of a missing file also stops the looping song that was playing.
    EXPECT_FALSE(music.play("missing.mp3", true));
    zlog::setLevel(zlog::Level::Info);
    EXPECT_FALSE(music.isPlaying());
}

// Takes a looping source from a loopback engine, then replaces the engine. On the old source,
// isPlaying and play must return false, and stop, setGain and release must not crash before
// shutdown.
TEST(AudioEngineLifetime, SourcesOutliveTheirEngine) {
    TempBundle bundle;
    ASSERT_TRUE(writeSine(bundle.path("blip.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.5));
    auto* engine = AudioEngine::startLoopback();
    auto s = engine->soundSourceForFile("blip.wav");
    ASSERT_TRUE(s);
    s->setLooping(true);
    s->play();
    AudioEngine::startSilent();  // replaces the engine while the game still holds the source
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(s->play());
    s->stop();
    s->setGain(0.3f);
    s.reset();
    AudioEngine::shutdown();
}

}  // namespace

namespace {

// Without a usable device the sound libraries' own complaints stay off the terminal: standard
// error gets the one warning line.
TEST(AudioEngineDefault, AMissingDeviceIsOneWarningLine) {
    // Info level, so the warning is printed. Standard error is captured to compare its exact text.
    zlog::setLevel(zlog::Level::Info);
    testing::internal::CaptureStderr();
    AudioEngine* engine = AudioEngine::startWithDevice("zent test device that does not exist");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(engine);
    EXPECT_TRUE(engine->isSilent());
    // The whole capture must be this one line, with nothing else from the sound libraries.
    EXPECT_EQ(err, "[warning] audio: no sound device named zent test device that does not exist; sound is off\n");
    AudioEngine::shutdown();
}

// After shutdown, instance() starts an engine on its own, on a real device or silent but never
// loopback. Playing an effect and music must succeed in either mode.
TEST(AudioEngineDefault, StartsOnTheDefaultDeviceOrFallsBack) {
    TempBundle bundle;
    ASSERT_TRUE(writeSine(bundle.path("blip.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.5));
    AudioEngine::shutdown();
    AudioEngine* engine = AudioEngine::instance();
    ASSERT_TRUE(engine);
    EXPECT_NE(engine->mode(), AudioEngine::Mode::Loopback);
    auto s = engine->soundSourceForFile("blip.wav");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->play());
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(engine->music().play("blip.wav", true));
    engine->update();
    AudioEngine::shutdown();
}

}  // namespace

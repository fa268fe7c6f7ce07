// The music manager on the loopback device: songs fade out and in over the fade time (levels measured
// in the rendered output), a fade time of 0 cuts, the volume settings and the level factor, the music
// events of scripts; and the death fader, which silences the effects while the music plays on.
#include <gtest/gtest.h>

#include <cmath>

#include "SoundTestSupport.h"
#include "audio/MusicDistanceFader.h"
#include "audio/SoundDeathFader.h"
#include "audio/ZentDJ.h"
#include "framework/audio/MusicPlayer.h"
#include "level/LevelOrder2.h"
#include "level/LevelTestSupport.h"
#include "level/SpriteData.h"
#include "progress/SavedStats.h"
#include "progress/SettingsData.h"

using namespace soundtest;

namespace {

constexpr size_t kTickFrames = 735;  // 1/60 s at 44100 Hz

class Music : public LevelSound {
protected:
    void SetUp() override {
        LevelSound::SetUp();
        if (IsSkipped()) return;
        const int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        if (!audiotest::canWrite(mp3)) GTEST_SKIP() << "libsndfile cannot write MP3 here";
        // Two songs told apart by their pitch.
        ASSERT_TRUE(audiotest::writeSine(bundle.path("song_a.mp3"), mp3, kRate, 1, 3.0, 441.0, 0.5));
        ASSERT_TRUE(audiotest::writeSine(bundle.path("song_b.mp3"), mp3, kRate, 1, 3.0, 882.0, 0.5));
        ZentDJ::resetInstance();
        ZentDJ::setSoundSettings(1, false);
        stats.setDontSave(true);  // the songs are recorded in memory only
        SavedStats::setInstance(&stats);
        dj = ZentDJ::instance();
        dj->onLevelLoaded("a_level_outside_the_order");  // listens to the music events
    }
    void TearDown() override {
        ZentDJ::resetInstance();
        ZentDJ::setSoundSettings(1, false);
        SavedStats::setInstance(nullptr);
        LevelSound::TearDown();
    }

    struct Chunk {
        double rms;
        size_t crossings;
    };
    // One tick of the manager and 1/60 s of rendered music.
    Chunk step() {
        dj->tick(kTick);
        std::vector<float> out = render(double(kTickFrames) / kRate);
        std::vector<float> left = audiotest::left(out);
        return {audiotest::rms(left), audiotest::zeroCrossings(left)};
    }
    void settle(int ticks) {
        for (int i = 0; i < ticks; ++i) step();
    }

    SavedStats stats;
    ZentDJ* dj = nullptr;
};

TEST_F(Music, FadesFromOneSongToAnotherOverTheFadeTime) {
    dj->startPlaying(std::string("song_a.mp3"));
    settle(40);
    EXPECT_EQ(dj->currentSong(), "song_a.mp3");
    EXPECT_NEAR(dj->appliedVolume(), ZentDJ::kNormalModeFactor, 1e-6);
    const Chunk a = step();
    ASSERT_GT(a.rms, 0.05) << "the first song is heard";

    EventSystem::fire("SET_MUSIC_FADE_TIME", nullptr, "1");
    dj->startPlaying(std::string("song_b.mp3"));
    // One second of fade-out of the first song, then one second of fade-in of the second.
    std::vector<Chunk> chunks;
    for (int i = 0; i < 130; ++i) chunks.push_back(step());
    for (int i : {15, 30, 45}) {
        EXPECT_NEAR(chunks[i].rms / a.rms, 1 - (i + 1) / 60.0, 0.08) << "fade-out at tick " << i;
        EXPECT_NEAR(double(chunks[i].crossings), double(a.crossings), 3) << "still the first song at tick " << i;
    }
    for (int i : {75, 90, 105}) {
        EXPECT_NEAR(chunks[i].rms / a.rms, (i - 60) / 60.0, 0.08) << "fade-in at tick " << i;
        EXPECT_NEAR(double(chunks[i].crossings), 2.0 * a.crossings, 4) << "the second song at tick " << i;
    }
    EXPECT_NEAR(chunks[125].rms / a.rms, 1, 0.08);
    EXPECT_EQ(dj->currentSong(), "song_b.mp3");
    EXPECT_EQ(stats.songLastPlayed(), "song_b.mp3") << "the progress records the last song";
    // Asking for the song that plays changes nothing audible.
    dj->startPlaying(std::string("song_b.mp3"));
    EXPECT_NEAR(step().rms / a.rms, 1, 0.08);
}

TEST_F(Music, AFadeTimeOfZeroCuts) {
    EventSystem::fire("SET_MUSIC_FADE_TIME", nullptr, "0");
    dj->startPlaying(std::string("song_a.mp3"));
    EXPECT_EQ(dj->currentSong(), "song_a.mp3") << "started at once";
    EXPECT_FLOAT_EQ(dj->appliedVolume(), ZentDJ::kNormalModeFactor);
    dj->startPlaying(std::string("song_b.mp3"));
    EXPECT_EQ(dj->currentSong(), "song_b.mp3");
    EXPECT_FLOAT_EQ(dj->appliedVolume(), ZentDJ::kNormalModeFactor);
    EXPECT_TRUE(std::isfinite(dj->currentSoundVol()));
    const Chunk c = step();
    EXPECT_GT(c.rms, 0.05);
    EventSystem::fire("STOP_MUSIC");
    EXPECT_FLOAT_EQ(dj->appliedVolume(), 0);
    settle(3);  // the mixer smooths a gain change over a few milliseconds
    EXPECT_LT(step().rms, 0.01);
    // A fade time that is not a number leaves the fade time as it was.
    EventSystem::fire("SET_MUSIC_FADE_TIME", nullptr, "soon");
    EXPECT_EQ(dj->fadeTime(), 0);
}

TEST_F(Music, StopMusicFadesToSilenceAndStartMusicForcesItsSong) {
    dj->startPlaying(std::string("song_a.mp3"));
    settle(40);
    EventSystem::fire("STOP_MUSIC");
    settle(30);
    EXPECT_FLOAT_EQ(dj->appliedVolume(), 0);
    EXPECT_FALSE(dj->currentSong());
    EXPECT_TRUE(engine->music().isPlaying()) << "the player runs on silently";
    EXPECT_LT(step().rms, 0.005);

    EventSystem::fire("START_MUSIC", nullptr, "song_a.mp3");
    settle(40);
    EXPECT_EQ(dj->currentSong(), "song_a.mp3");
    EXPECT_GT(step().rms, 0.05);

    // A shorter fade time shortens a running fade.
    EventSystem::fire("START_MUSIC", nullptr, "song_b.mp3");
    settle(3);
    EventSystem::fire("SET_MUSIC_FADE_TIME", nullptr, "0.1");
    EXPECT_LE(dj->fadeOutTimer(), 0.1f + 1e-6f);
    settle(14);
    EXPECT_EQ(dj->currentSong(), "song_b.mp3");
}

TEST_F(Music, VolumeSettingsModesAndTheLevelFactor) {
    dj->startPlaying(std::string("song_a.mp3"));
    settle(40);
    dj->setMusicVolume(0.8f);
    EXPECT_NEAR(dj->appliedVolume(), 0.424f, 1e-6);
    ZentDJ::setSoundSettings(0.8f, true);
    dj->setMusicVolume(0.8f);
    EXPECT_NEAR(dj->appliedVolume(), 0.8f, 1e-6);
    dj->updateMusic(MusicDistanceFader::factorForDistance(1600));
    EXPECT_NEAR(dj->levelVolMultiplier(), 0.5f, 1e-6);
    EXPECT_NEAR(engine->music().volume(), 0.4f, 1e-6);
    // A new level resets the level factor.
    dj->onLevelLoaded("another_level_outside_the_order");
    EXPECT_EQ(dj->levelVolMultiplier(), 1.0f);
    // In ambient mode a script's START_MUSIC does nothing.
    EventSystem::fire("START_MUSIC", nullptr, "song_b.mp3");
    EXPECT_FALSE(dj->songInQueue());
}

// A level node of the level order with its songs.
RefPtr<SpriteData> node(const std::string& level, const std::string& song, const std::string& ambient, bool boss) {
    return SpriteData::initWithData(
        parsePlist(plistDoc("<dict><key>id</key><string>node_" + level + "</string><key>custom_data</key><dict>" +
                            "<key>levelFile</key><string>" + level + "</string><key>levelSong</key><string>" + song +
                            "</string><key>ambientSong</key><string>" + ambient + "</string>" +
                            (boss ? "<key>isBossFight</key><string>true</string>" : "") + "</dict></dict>")),
        nullptr);
}

TEST_F(Music, TheLevelOrderChoosesTheSongAndBossFightsWaitForTheirScript) {
    std::vector<RefPtr<SpriteData>> nodes = {node("first", "song_a.mp3", "song_b.mp3", false),
                                             node("second", "song_a.mp3", "", false),
                                             node("boss", "song_a.mp3", "song_b.mp3", true)};
    RefPtr<LevelOrder2> order = LevelOrder2::initWithLevelData({nodes[0].get(), nodes[1].get(), nodes[2].get()}, {}, {}, {});
    ASSERT_TRUE(order->isBossFight("boss"));

    dj->onLevelLoaded("first");
    settle(30);
    EXPECT_EQ(dj->currentSong(), "song_a.mp3");
    const double full = step().rms;
    ASSERT_GT(full, 0.05);
    dj->onLevelLoaded("second");
    EXPECT_LT(dj->fadeOutTimer(), 0) << "the same song plays on without a fade";
    EXPECT_NEAR(step().rms / full, 1, 0.08);

    // The boss fight fades the music out and stops it until its script starts a song.
    dj->onLevelLoaded("boss");
    settle(30);
    EXPECT_FALSE(engine->music().isPlaying());
    EXPECT_LT(step().rms, 0.005);
    // Back in a level with the song that was stopped, the song starts again.
    dj->onLevelLoaded("second");
    settle(40);
    EXPECT_EQ(dj->currentSong(), "song_a.mp3");
    EXPECT_NEAR(step().rms / full, 1, 0.08);
    dj->onLevelLoaded("boss");
    settle(30);
    EventSystem::fire("START_MUSIC", nullptr, "song_b.mp3");
    settle(30);
    EXPECT_EQ(dj->currentSong(), "song_b.mp3");
    EXPECT_NEAR(step().rms / full, 1, 0.08);

    // In ambient mode the fight plays the ambient song, which the script does not change.
    ZentDJ::setSoundSettings(1, true);
    dj->onLevelLoaded("boss");
    settle(40);
    EXPECT_EQ(dj->currentSong(), "song_b.mp3");
    EXPECT_NEAR(dj->appliedVolume(), 1.0f, 1e-6);
    EventSystem::fire("START_MUSIC", nullptr, "song_a.mp3");
    settle(40);
    EXPECT_EQ(dj->currentSong(), "song_b.mp3");
    // A level outside the order keeps what plays.
    dj->onLevelLoaded("nowhere");
    settle(5);
    EXPECT_EQ(dj->currentSong(), "song_b.mp3");
}

TEST(MusicWithoutDevice, PlaysSilently) {
    audiotest::TempBundle bundle;
    const int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    if (!audiotest::canWrite(mp3)) GTEST_SKIP() << "libsndfile cannot write MP3 here";
    ASSERT_TRUE(audiotest::writeSine(bundle.path("song_a.mp3"), mp3, kRate, 1, 1.0));
    AudioEngine::startSilent();
    EventSystem::initializeEventSystem();
    SavedStats stats;  // the songs are recorded in memory only
    stats.setDontSave(true);
    SavedStats::setInstance(&stats);
    ZentDJ::resetInstance();
    ZentDJ* dj = ZentDJ::instance();
    dj->onLevelLoaded("a_level_outside_the_order");
    dj->startPlaying(std::string("song_a.mp3"));
    for (int i = 0; i < 30; ++i) dj->tick(kTick);
    EXPECT_EQ(dj->currentSong(), "song_a.mp3");
    EXPECT_NEAR(AudioEngine::instance()->music().volume(),
                ZentDJ::kNormalModeFactor * SettingsData::instance()->soundVolume(), 1e-6);
    dj->startPlaying(std::string("missing_song.mp3"));
    for (int i = 0; i < 60; ++i) dj->tick(kTick);
    EXPECT_FALSE(AudioEngine::instance()->music().isPlaying()) << "a song the bundle lacks stops the music";
    ZentDJ::resetInstance();
    SavedStats::setInstance(nullptr);
    EventSystem::teardown();
    AudioEngine::shutdown();
}

TEST(MusicDistanceFader, FactorByDistance) {
    struct Case {
        float distance, factor;
    };
    for (const Case& c : {Case{0, 1}, Case{700, 1}, Case{1600, 0.5f}, Case{2500, 0}, Case{9000, 0}, Case{NAN, 0}})
        EXPECT_NEAR(MusicDistanceFader::factorForDistance(c.distance), c.factor, 1e-6) << c.distance;
}

TEST_F(Music, TheDeathFaderSilencesEffectsButNotMusic) {
    settings("HUM:CONTINUOUS=YES:tone.wav\n");
    dj->startPlaying(std::string("song_b.mp3"));
    settle(40);
    const double music = step().rms;
    ASSERT_GT(music, 0.05);

    auto effects = source({"HUM"});
    effects->startPlayingFromGroup("HUM");
    RefPtr<SoundDeathFader> fader = SoundDeathFader::init();
    auto both = [&](int ticks) {
        Chunk c{};
        for (int i = 0; i < ticks; ++i) {
            fader->tick(kTick);
            effects->tick(kTick);
            c = step();
        }
        return c;
    };
    const double loud = both(5).rms;
    ASSERT_GT(loud, music * 1.3) << "the effect is heard over the music";
    EventSystem::fire("FADE_SOUNDS");
    EXPECT_GT(both(55).rms, loud * 0.9) << "a second's wait before the fade";
    const double half = both(95).rms;
    EXPECT_LT(half, loud * 0.95);
    EXPECT_GT(half, music * 1.02);
    EXPECT_NEAR(both(100).rms / music, 1, 0.06) << "the effects are silent, the music plays on";
    EXPECT_EQ(ZetSoundSource::masterEffectVol(), 0.0f);

    fader->stopFading();
    EXPECT_EQ(ZetSoundSource::masterEffectVol(), 1.0f);
    EXPECT_GT(both(5).rms, loud * 0.9) << "the running loop is heard again";
    // Enabled again, the spent timers silence at once.
    EventSystem::fire("FADE_SOUNDS");
    both(1);
    EXPECT_EQ(ZetSoundSource::masterEffectVol(), 0.0f);
    effects->stopAll();
}

TEST(SoundDeathFader, EventsAndInstance) {
    EventSystem::initializeEventSystem();
    ZetSoundSource::initializeLevel();
    {
        RefPtr<SoundDeathFader> fader = SoundDeathFader::init();
        EXPECT_EQ(SoundDeathFader::instance(), fader.get());
        fader->tick(5);
        EXPECT_EQ(ZetSoundSource::masterEffectVol(), 1.0f) << "not enabled: nothing happens";
        EventSystem::fire("ZENT_DIED");
        EXPECT_TRUE(fader->enabled()) << "outside a boss fight the creature's death fades";
        fader->stopFading();
        EXPECT_FALSE(fader->enabled());
        EXPECT_EQ(fader->preFadeTimer(), SoundDeathFader::kPreFadeTime) << "the timers keep their values";
        EventSystem::fire("FEAST_STARTED");
        EXPECT_TRUE(fader->enabled());
    }
    EventSystem::teardown();
    EXPECT_EQ(SoundDeathFader::instance(), nullptr);
    ZetSoundSource::teardownLevel();
}

}  // namespace

#pragma once
// A level's sound set up on the engine's loopback device with a temporary bundle of sine tones and
// settings given as text.
#include <algorithm>
#include <string>
#include <vector>

#include "audio/SoundSettings.h"
#include "audio/SoundSourcesHandler.h"
#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/AudioSource.h"
#include "framework/audio/AudioTestSupport.h"

namespace soundtest {

constexpr int kRate = 44100;
constexpr float kTick = 1.0f / 60.0f;

// Lets the loopback engine run for the time in steps of one 60th of a second, as the game's frames
// do; the interleaved stereo samples it played.
inline std::vector<float> renderLoopback(AudioEngine* engine, double seconds) {
    size_t frames = size_t(seconds * kRate);
    std::vector<float> out(frames * 2);
    for (size_t done = 0; done < frames; done += 735) {
        size_t n = std::min<size_t>(735, frames - done);
        engine->renderLoopback(out.data() + done * 2, n);
        engine->update(double(n) / kRate);
    }
    return out;
}

class LevelSound : public ::testing::Test {
protected:
    void SetUp() override {
        engine = AudioEngine::startLoopback(kRate);
        if (engine->mode() != AudioEngine::Mode::Loopback) GTEST_SKIP() << "no loopback device";
        ASSERT_TRUE(audiotest::writeSine(bundle.path("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, 1.0));
        ASSERT_TRUE(audiotest::writeSine(bundle.path("tone2.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, 1.0));
        ASSERT_TRUE(audiotest::writeSine(bundle.path("blip.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, 0.1));
        EventSystem::initializeEventSystem();
        ZetSoundSource::initializeLevel();
        ZetSoundSource::setVolumeSettings(1, 1, 1);
    }
    void TearDown() override {
        ZetSoundSource::teardownLevel();
        SoundSettings::setInstance(nullptr);
        EventSystem::teardown();
        AudioEngine::shutdown();
    }

    void settings(const std::string& text) { SoundSettings::setInstance(makeRef<SoundSettings>(text)); }

    RefPtr<ZetSoundSource> source(const std::vector<std::string>& groups) {
        auto s = makeRef<ZetSoundSource>();
        for (const auto& g : groups) s->initGroupOfDataName(g);
        return s;
    }

    // Ticks the source (and the handler's cooldowns) and lets the engine run for the same time.
    void run(ZetSoundSource* s, int ticks) {
        for (int i = 0; i < ticks; ++i) {
            if (s) s->tick(kTick);
            SoundSourcesHandler::instance()->tick(kTick);
            render(kTick);
        }
    }

    std::vector<float> render(double seconds) { return renderLoopback(engine, seconds); }
    double renderRms(double seconds) { return audiotest::rms(audiotest::left(render(seconds), 441)); }

    // Voices of a group that are still sounding.
    static size_t sounding(ZetSoundSource* s, const std::string& group) {
        size_t n = 0;
        for (const auto& v : s->soundGroups().at(group)->soundSources())
            if (v.source->isPlaying()) ++n;
        return n;
    }

    audiotest::TempBundle bundle;
    AudioEngine* engine = nullptr;
};

}  // namespace soundtest

// Each level's recorded run played through the whole application with the sound engine on its
// loopback device: every sample the game mixes while the run plays, music and effects together,
// stays below full scale. A burst of voices that adds up past it (nine legs grabbing a bunny in one
// step, two loud groups starting together) would clip on a real sound card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "audio/EffectGroup.h"
#include "audio/ZetSoundSource.h"
#include "core/SimulationTimer.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/AudioSource.h"
#include "replay/ReplaySlotFiles.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "scene/GameSimulationLayer.h"
#include "support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr size_t kFramesPerDrawnFrame = kRate / 60;  // the engine runs 1/60 s per drawn frame
constexpr int kMaxDrawnFrames = 6000;

fs::path content() { return fs::path(ZENT_SOURCE_DIR) / "content"; }

// The levels that have a recorded run: the first word of every level line of recorded_runs.txt.
std::vector<std::string> levelsWithRecordedRuns() {
    std::vector<std::string> levels;
    std::ifstream in(content() / "recorded_runs.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::string level = line.substr(0, line.find(' '));
        if (!level.empty()) levels.push_back(level);
    }
    return levels;
}

// The groups of the level's sound sources with voices sounding now, with their counts, e.g.
// "ZENT_STEP x2, SLIME_BIG_COLLISION".
std::string soundingGroups() {
    std::map<std::string, int> counts;
    for (ZetSoundSource* source : ZetSoundSource::currentSoundSources())
        for (const auto& [name, group] : source->soundGroups())
            for (const EffectGroup::Voice& v : group->soundSources())
                if (v.source && v.source->isPlaying()) ++counts[name];
    std::string out;
    for (const auto& [name, n] : counts) {
        if (!out.empty()) out += ", ";
        out += name;
        if (n > 1) out += " x" + std::to_string(n);
    }
    return out.empty() ? "none" : out;
}

struct Loudness {
    float peak = 0;
    int64_t peakTick = -1;  // the world step during whose frame the peak sounded
    std::string peakGroups;  // what sounded then
    std::string result;      // the run's result line
};

class RecordedRunLoudness : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        level_ = GetParam();
        if (!fs::exists(content() / (level_ + ".cpd")) || !fs::exists(runFile()))
            GTEST_SKIP() << "content bundle not generated";
        documents_ = fs::temp_directory_path() / ("zent-loudness-" + level_ + "-" + std::to_string(getpid()));
        fs::remove_all(documents_);
        fs::create_directories(documents_);
        previousBundle_ = Files::bundleDir();
    }
    void TearDown() override {
        testsupport::endApplication(delegate_);
        testsupport::endHeadlessRun();
        AudioEngine::shutdown();
        if (!previousBundle_.empty()) Files::setBundleDir(previousBundle_);
        if (!documents_.empty()) fs::remove_all(documents_);
    }
    fs::path runFile() const { return content() / (level_ + "_recorded_run.data"); }

    // Plays the level's recorded run with the loopback engine, mixing the engine's output for each
    // drawn frame right after it; the loudest sample of the run and when it sounded.
    Loudness play(AudioEngine* engine) {
        Loudness out;
        ReplaySlotFiles::SlotRead read = ReplaySlotFiles::readSlotFile(runFile());
        if (read.outcome != ReplaySlotFiles::SlotRead::Outcome::Commands) {
            ADD_FAILURE() << runFile() << ": " << read.error;
            return out;
        }
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        RunOptions o;
        o.headless = true;
        o.width = 256;
        o.height = 192;
        o.bundleDir = content().string();
        o.documentsDir = documents_.string();
        o.level = level_;
        Files::setBundleDir(o.bundleDir);
        GameSimulationLayer::setDirectStartLevel(level_);
        delegate_ = makeRef<AppDelegate>();
        delegate_->setReplay(std::move(read.commands), level_, true);
        if (!delegate_->application(o)) {
            ADD_FAILURE() << "the application did not start";
            return out;
        }
        delegate_->onLifecycle(LifecycleEvent::DidBecomeActive);
        std::vector<float> mix(kFramesPerDrawnFrame * 2);
        for (int frame = 0; frame < kMaxDrawnFrames && !delegate_->wantsQuit(); ++frame) {
            delegate_->window()->makeCurrent();
            delegate_->drawFrame();
            delegate_->window()->swapBuffers();
            engine->renderLoopback(mix.data(), kFramesPerDrawnFrame);
            float loudest = 0;
            for (float s : mix) loudest = std::max(loudest, std::fabs(s));
            if (loudest > out.peak) {
                out.peak = loudest;
                SimulationTimer* timer = SimulationTimer::instance();
                out.peakTick = timer ? timer->nTicks() : -1;
                out.peakGroups = soundingGroups();
            }
        }
        out.result = AppDelegate::runResultLine();
        return out;
    }

    std::string level_;
    fs::path documents_;
    fs::path previousBundle_;
    RefPtr<AppDelegate> delegate_;
};

TEST_P(RecordedRunLoudness, TheRunNeverReachesFullScale) {
    AudioEngine* engine = AudioEngine::startLoopback(kRate);
    if (engine->mode() != AudioEngine::Mode::Loopback) GTEST_SKIP() << "no loopback device";
    const Loudness run = play(engine);
    // Every run finishes its level but the intro's film, which ends on its stage still running.
    ASSERT_TRUE(run.result.find("replay: finished") != std::string::npos ||
                run.result.find("replay: running") != std::string::npos)
        << run.result;
    EXPECT_GT(run.peak, 0.01f) << "the run made no sound: nothing was measured";
    EXPECT_LT(run.peak, 1.0f) << "peak " << run.peak << " during world step " << run.peakTick << ", sounding: "
                              << run.peakGroups << " (music not counted)";
}

INSTANTIATE_TEST_SUITE_P(Levels, RecordedRunLoudness, testing::ValuesIn(levelsWithRecordedRuns()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

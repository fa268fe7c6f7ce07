// The replay layer in a running level: a scripted run of level01 recorded frame by frame through
// the creature's hooks, written and read back to the same frames; drawn again beside the live
// creature of a second, identical run (a committed picture); the layer's rules for a current frame
// (drawn again while it stays current, the eye sent away on the last frame, the pull shape taken by
// position, nothing applied while switched off); and a long playback that stays flat in memory.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "creature/Tail.h"
#include "creature/TentacleBulger.h"
#include "creature/Zent2.h"
#include "creature/ZentSingleEye.h"
#include "effects/OnStepParticles.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "input/TapWorldFixture.h"
#include "replay/MockZentReplayLayer.h"
#include "replay/SavedZentState.h"
#include "replay/ZentReplayLayer.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "render/PrallaxScroller.h"
#include "scene/GameSimulationLayer.h"
#include "support/GoldenImage.h"

namespace fs = std::filesystem;

namespace {

const fs::path kContent = fs::path(ZENT_SOURCE_DIR) / "content";
const fs::path kGolden = fs::path(ZENT_SOURCE_DIR) / "tests" / "replay" / "golden";
const char* const kLevel = "level01";
constexpr double kShift = SavedZentState::kOffsetX;

// One touch of the script, by drawn frame counted from the start of the recording, at a window point.
struct ScriptedTouch {
    int downAt, upAt;
    float x, y;
};
// Once the creature stands: a jump up and right, a rope thrown from the air, and a hold that pulls
// it in until the creature lets go and lands.
const std::vector<ScriptedTouch> kScript = {{70, 72, 700, 250}, {85, 87, 800, 330}, {100, 150, 800, 330}};
constexpr int kRecordedFrames = 240;

class ReplayLayerRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kContent / "zent_parts.png")) GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        root_ = fs::temp_directory_path() / ("zent-replay-layer-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "docs");
        previousDocs_ = Files::documentsDir();
        Files::setDocumentsDir(root_ / "docs");
        Files::setBundleDir(kContent);
        SavedZentState::cancelRecording();
    }
    void TearDown() override {
        stop();
        SavedZentState::cancelRecording();
        Files::setDocumentsDir(previousDocs_);
        fs::remove_all(root_);
    }

    // The game on level01 in a w x h window, run until its first step, with a replay layer where the
    // level scene puts the intro's.
    void start(int w = 1024, int h = 768) {
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        RunOptions o;
        o.headless = true;
        o.width = w;
        o.height = h;
        o.bundleDir = kContent.string();
        o.documentsDir = (root_ / "docs").string();
        GameSimulationLayer::setDirectStartLevel(kLevel);
        delegate_ = makeRef<AppDelegate>();
        ASSERT_TRUE(delegate_->application(o));
        delegate_->onLifecycle(LifecycleEvent::DidBecomeActive);
        ASSERT_NO_FATAL_FAILURE(untilFirstTick(nullptr));
    }
    // Draws frames until a level scene other than `old` has run its first step, then puts a replay
    // layer where the level scene puts the intro's.
    void untilFirstTick(GameSimulationLayer* old) {
        auto ready = [old] {
            GameSimulationLayer* l = GameSimulationLayer::instance();
            return l && l != old && l->firstTickDone();
        };
        for (int i = 0; i < 200 && !ready(); ++i) frame();
        ASSERT_TRUE(ready());
        replay_ = ZentReplayLayer::node();
        ASSERT_TRUE(replay_);
        GameSimulationLayer::instance()->parallaxScroller()->addChild(replay_.get(), 82);
    }
    void stop() {
        replay_ = nullptr;
        if (delegate_) delegate_->shutdown();
        delegate_.reset();
        GameSimulationLayer::setDirectStartLevel("");
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
    }
    void frame() {
        delegate_->window()->makeCurrent();
        delegate_->drawFrame();
        delegate_->window()->swapBuffers();
    }
    // Drawn frame n of the script, with its touches.
    void scriptedFrame(int n) {
        for (const ScriptedTouch& t : kScript) {
            if (n == t.downAt) delegate_->onTouches(TouchPhase::Began, {{0, t.x, t.y}});
            if (n == t.upAt) delegate_->onTouches(TouchPhase::Ended, {{0, t.x, t.y}});
        }
        frame();
    }
    std::vector<uint8_t> picture() {
        std::vector<uint8_t> px = delegate_->window()->readPixels();
        for (size_t p = 3; p < px.size(); p += 4) px[p] = 255;
        return px;
    }
    fs::path writeLines(const std::vector<std::string>& lines) {
        PlistValue array = PlistValue::array();
        for (const std::string& l : lines) array.push(PlistValue(l));
        PlistValue root = PlistValue::dict();
        root.set("frames", std::move(array));
        const fs::path p = root_ / "lines.xml";
        EXPECT_TRUE(Plist::writeFile(p, root));
        return p;
    }

    // The script recorded in one run of level01, the level restarted and the script run again with
    // the recording drawn beside the live creature, 125 frames in: the committed picture.
    void expectRecordedCreatureBesideTheLiveOne();

    fs::path root_, previousDocs_;
    RefPtr<AppDelegate> delegate_;
    RefPtr<ZentReplayLayer> replay_;
};

void expectNear(cpVect read, cpVect recorded, double shift, const std::string& what) {
    // Six decimals in the file, single precision when read.
    EXPECT_NEAR(read.x, recorded.x + shift, 2e-3) << what;
    EXPECT_NEAR(read.y, recorded.y, 2e-3) << what;
}

// The frame read back is the recorded one with every position shifted right.
void expectSameFrame(const SavedZentState& rec, const SavedZentState& got, int n) {
    const std::string at = "frame " + std::to_string(n);
    expectNear(got.zentPos(), rec.zentPos(), kShift, at + " body");
    expectNear(got.v(), rec.v(), 0, at + " velocity");
    expectNear(got.relV(), rec.relV(), 0, at + " relative velocity");
    EXPECT_EQ(got.onGround(), rec.onGround()) << at;
    EXPECT_EQ(got.ropeConnected(), rec.ropeConnected()) << at;
    EXPECT_EQ(got.deadlyTrajectory(), rec.deadlyTrajectory()) << at;
    EXPECT_EQ(got.zentStandingStill(), rec.zentStandingStill()) << at;
    EXPECT_EQ(got.shortening(), rec.shortening()) << at;
    EXPECT_EQ(got.blink(), rec.blink()) << at;
    EXPECT_NEAR(got.trajTime(), rec.trajTime(), 1e-5) << at;
    EXPECT_EQ(got.ropeTentacleNdx(), rec.ropeTentacleNdx()) << at;
    EXPECT_NEAR(got.ropeLength(), rec.ropeLength(), 1e-3) << at;
    EXPECT_EQ(got.pullVisible(), rec.pullVisible()) << at;
    ASSERT_EQ(got.tailStates().size(), rec.tailStates().size()) << at;
    for (size_t i = 0; i < rec.tailStates().size(); ++i) {
        expectNear(got.tailStates()[i].pos, rec.tailStates()[i].pos, kShift, at + " tail");
        EXPECT_EQ(got.tailStates()[i].tentacleNdx, rec.tailStates()[i].tentacleNdx) << at;
        EXPECT_NEAR(got.tailStates()[i].relAlpha, rec.tailStates()[i].relAlpha, 1e-5) << at;
    }
    ASSERT_EQ(got.tentales().size(), rec.tentales().size()) << at;
    for (size_t i = 0; i < rec.tentales().size(); ++i) {
        const SavedTentacleState &a = rec.tentales()[i], &b = got.tentales()[i];
        EXPECT_EQ(b.ndx, a.ndx) << at;
        EXPECT_EQ(b.tentacleState, a.tentacleState) << at;
        EXPECT_EQ(b.connected, a.connected) << at;
        EXPECT_EQ(b.kneeNdx, a.kneeNdx) << at;
        EXPECT_EQ(b.fromZent, a.fromZent) << at;
        ASSERT_EQ(b.nPoints, a.nPoints) << at;
        for (int k = 0; k < a.nPoints; ++k) expectNear(b.tentaclePoints[size_t(k)], a.tentaclePoints[size_t(k)], kShift, at);
        ASSERT_EQ(b.nPointsToKnee, a.nPointsToKnee) << at;
        for (int k = 0; k < a.nPointsToKnee; ++k)
            expectNear(b.pointsBelowKnee[size_t(k)], a.pointsBelowKnee[size_t(k)], kShift, at);
        expectNear(b.tentacleStart, a.tentacleStart, kShift, at + " start");
        expectNear(b.kneePos, a.kneePos, kShift, at + " knee");
        expectNear(b.kneeDir, a.kneeDir, 0, at + " knee direction");
        EXPECT_NEAR(b.maxBodyAngle, a.maxBodyAngle, 1e-5) << at;
        EXPECT_NEAR(b.flipperRoundness, a.flipperRoundness, 1e-5) << at;
    }
    ASSERT_EQ(got.stepParticles().size(), rec.stepParticles().size()) << at;
    for (size_t i = 0; i < rec.stepParticles().size(); ++i) {
        expectNear(got.stepParticles()[i].pos, rec.stepParticles()[i].pos, kShift, at + " step");
        EXPECT_EQ(got.stepParticles()[i].stepNdx, rec.stepParticles()[i].stepNdx) << at;
    }
    ASSERT_EQ(got.grabParticles().size(), rec.grabParticles().size()) << at;
    for (size_t i = 0; i < rec.grabParticles().size(); ++i)
        expectNear(got.grabParticles()[i].grabPos, rec.grabParticles()[i].grabPos, kShift, at + " grab");
    ASSERT_EQ(got.crashParticles().size(), rec.crashParticles().size()) << at;
    for (size_t i = 0; i < rec.crashParticles().size(); ++i)
        expectNear(got.crashParticles()[i].crashV, rec.crashParticles()[i].crashV, 0, at + " landing");
    ASSERT_EQ(got.soundStates().size(), rec.soundStates().size()) << at;
    for (size_t i = 0; i < rec.soundStates().size(); ++i)
        EXPECT_EQ(got.soundStates()[i]->convertToString(), rec.soundStates()[i]->convertToString()) << at;
}

}  // namespace

TEST_F(ReplayLayerRun, ScriptedRunRecordedWrittenAndReadBackToTheSameFrames) {
    ASSERT_NO_FATAL_FAILURE(start());
    SavedZentState::startSavingReplay();
    EXPECT_FALSE(replay_->replayDrawingEnabled()) << "recording switches the layer's drawing off";
    for (int n = 0; n < kRecordedFrames; ++n) scriptedFrame(n);
    // The layer appended one frame per drawn frame after the first.
    ASSERT_EQ(SavedZentState::frames().size(), size_t(kRecordedFrames) + 1);
    const std::vector<RefPtr<SavedZentState>> recorded = SavedZentState::frames();

    // The run shows in the frames: the body moved, all nine legs are drawn, tails, sounds, bursts,
    // the rope and its pull.
    size_t tails = 0, sounds = 0, bursts = 0, legs = 0, ropes = 0, pulls = 0;
    for (const auto& f : recorded) {
        tails += f->tailStates().size();
        sounds += f->soundStates().size();
        bursts += f->stepParticles().size() + f->grabParticles().size() + f->crashParticles().size();
        legs = std::max(legs, f->tentales().size());
        ropes += f->ropeConnected();
        pulls += f->pullVisible();
    }
    EXPECT_GT(ropes, 0u);
    EXPECT_GT(pulls, 0u);
    EXPECT_GT(cpvdist(recorded[1]->zentPos(), recorded[kRecordedFrames - 1]->zentPos()), 20);
    EXPECT_GE(legs, 9u);
    EXPECT_GT(tails, 0u);
    EXPECT_GT(sounds, 0u);
    EXPECT_GT(bursts, 0u);

    const fs::path file = Files::documentsPath("zent_replay.xml");
    ASSERT_TRUE(SavedZentState::saveReplayToFile(file));
    EXPECT_FALSE(SavedZentState::isSavingReplay());
    SavedZentState::loadFromFile(file);
    ASSERT_EQ(SavedZentState::frames().size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i) {
        ASSERT_NO_FATAL_FAILURE(expectSameFrame(*recorded[i], *SavedZentState::frames()[i], int(i)));
    }
    EXPECT_EQ(SavedZentState::currentFrame(), nullptr) << "a loaded replay starts before its first frame";
}

void ReplayLayerRun::expectRecordedCreatureBesideTheLiveOne() {
    // First run: record the script.
    ASSERT_NO_FATAL_FAILURE(start());
    SavedZentState::startSavingReplay();
    for (int n = 0; n < kRecordedFrames; ++n) scriptedFrame(n);
    const fs::path file = root_ / "run.xml";
    ASSERT_TRUE(SavedZentState::saveReplayToFile(file));

    // The level restarted and the same script run again: the replay moves with the live creature,
    // shifted right.
    GameSimulationLayer* first = GameSimulationLayer::instance();
    replay_->removeFromParentAndCleanup(true);
    GameRunner::instance()->restartLevelInstantly();
    ASSERT_NO_FATAL_FAILURE(untilFirstTick(first));
    SavedZentState::loadFromFile(file);
    ASSERT_EQ(SavedZentState::frames().size(), size_t(kRecordedFrames) + 1);
    replay_->setReplayDrawingEnabled(true);
    constexpr int kShown = 125;  // pulling in on the rope
    for (int n = 0; n <= kShown; ++n) {
        SavedZentState::setFrame(n);
        scriptedFrame(n);
    }
    // The eye follows the frame's body, shifted by the file's offset from the live creature.
    GameRunner* world = GameRunner::instance();
    ASSERT_TRUE(world && world->theZent());
    const cpVect live = world->theZent()->pos();
    EXPECT_NEAR(replay_->eye()->pos().x, live.x + kShift, 40) << "the replay stays beside the live creature";
    EXPECT_NEAR(replay_->eye()->pos().y, live.y, 40);
    testsupport::expectGolden(kGolden / "replay_beside_live.png", 1024, 768, picture(), 8);
}

TEST_F(ReplayLayerRun, RecordedCreatureDrawnBesideTheLiveOneOfTheSameRun) { expectRecordedCreatureBesideTheLiveOne(); }

namespace {
// A creature in a small world of its own, as the tests of the level's controls (and of their
// recording) build it, without a game.
class CreatureInATestWorld : public testsupport::TapWorldFixture {
public:
    void TestBody() override {}
    // Stands, walks to a tap and stands again; then the world is taken down.
    void play() {
        buildWorld();
        settle();
        RefPtr<testsupport::Finger> f = down(200, 10);
        steps(2);
        controls->onInputEnded(f.get());
        for (int i = 0; i < 400 && !stands(); ++i) steps(1);
        steps(30);
        destroyWorld();
    }
};
}  // namespace

// The same picture when a creature has lived in a test world earlier in this process, as in the
// tests of the recording bound (one of which runs just before this program's level runs in some
// shards): its eye drew plain random numbers, and the bulges on the game's rope are drawn
// from the same generator.
TEST_F(ReplayLayerRun, RecordedCreatureDrawnTheSameAfterACreatureInATestWorld) {
    {
        CreatureInATestWorld before;
        ASSERT_NO_FATAL_FAILURE(before.play());
    }
    expectRecordedCreatureBesideTheLiveOne();
}

TEST_F(ReplayLayerRun, CurrentFrameIsAppliedOnEveryDrawAndTheLastSendsTheEyeAway) {
    ASSERT_NO_FATAL_FAILURE(start(320, 240));
    const std::string text =
        "{100.000000, 200.000000}|{0.000000, 0.000000}|{0.000000, 0.000000}|1|0|0|1|0|0|0.000000|0|0.000000|0|"
        "-|-|-|-|{100.000000, 200.000000}=1.000000=1+{110.000000, 200.000000}=1.000000=2|-|";
    SavedZentState::loadFromFile(writeLines({text, text, text}));
    ASSERT_EQ(SavedZentState::frames().size(), 3u);
    SavedZentState::setFrame(0);
    // Two tail points a draw, again on every draw while the frame stays current.
    for (int n = 1; n <= 3; ++n) {
        frame();
        EXPECT_EQ(replay_->tails()[1]->nActivePoints(), n) << n;
        EXPECT_EQ(replay_->tails()[2]->nActivePoints(), n) << n;
        EXPECT_EQ(replay_->tails()[0]->nActivePoints(), 0) << n;
        EXPECT_EQ(SavedZentState::currentFrameNdx(), 0) << "the layer never moves the replay on";
    }
    EXPECT_NEAR(replay_->eye()->pos().x, 100 + kShift, 1e-3);

    // Switched off: nothing is applied, the tails neither grow nor fade.
    replay_->setReplayDrawingEnabled(false);
    const float alphaBefore = replay_->tails()[1]->tailPointOfRelNdx(0).alpha;
    for (int n = 0; n < 3; ++n) frame();
    EXPECT_EQ(replay_->tails()[1]->nActivePoints(), 3);
    EXPECT_EQ(replay_->tails()[1]->tailPointOfRelNdx(0).alpha, alphaBefore);
    replay_->setReplayDrawingEnabled(true);

    // The last frame is still drawn, but its eye goes out of sight.
    SavedZentState::setFrame(2);
    ASSERT_TRUE(SavedZentState::finished());
    frame();
    EXPECT_EQ(replay_->tails()[1]->nActivePoints(), 4);
    EXPECT_EQ(replay_->eye()->pos().x, -200);
    EXPECT_EQ(replay_->eye()->pos().y, 0);
}

TEST_F(ReplayLayerRun, PullShapeIsTakenByPlaceInTheList) {
    ASSERT_NO_FATAL_FAILURE(start(320, 240));
    auto line = [](int ropeNdx, int nTentacles) {
        std::string l = "{100.000000, 200.000000}|{0.000000, 0.000000}|{0.000000, 0.000000}|0|1|0|0|1|0|0.000000|";
        l += std::to_string(ropeNdx);
        l += "|150.000000|1|-|-|-|-|-|";
        // Tentacle numbers 8, 7, ...: a place in the list is never the tentacle's number.
        for (int i = 0; i < nTentacles; ++i) {
            if (i) l += '+';
            l += std::to_string(8 - i);
            l += "=0=1=0=0={100.000000, 200.000000};{150.000000, 250.000000};{200.000000, 300.000000}="
                 "{100.000000, 200.000000}={100.000000, 200.000000}={0.000000, 1.000000}=0.6=0.0=";
        }
        if (!nTentacles) l += "-|";
        return l;
    };
    struct Case {
        int ropeNdx, nTentacles;
        bool shown;
    };
    for (const Case& c : {Case{1, 2, true}, Case{0, 1, true}, Case{2, 2, false}, Case{8, 2, false},
                          Case{-1, 2, false}, Case{0, 0, false}}) {
        SavedZentState::loadFromFile(writeLines({line(c.ropeNdx, c.nTentacles)}));
        SavedZentState::setFrame(0);
        replay_->pullVisualizer()->hide();
        frame();
        EXPECT_EQ(replay_->pullVisualizer()->isVisible(), c.shown) << c.ropeNdx << " of " << c.nTentacles;
    }
}

TEST_F(ReplayLayerRun, MockLayerMovesTheReplayOnOrRecordsOneFramePerDraw) {
    ASSERT_NO_FATAL_FAILURE(start(320, 240));
    RefPtr<MockZentReplayLayer> mock = MockZentReplayLayer::node();
    GameSimulationLayer::instance()->parallaxScroller()->addChild(mock.get(), 82);
    replay_->removeFromParentAndCleanup(true);  // the mock alone moves the replay

    SavedZentState::startSavingReplay();
    for (int n = 0; n < 5; ++n) frame();
    EXPECT_EQ(SavedZentState::frames().size(), 6u);
    ASSERT_TRUE(SavedZentState::saveReplayToFile(root_ / "mock.xml"));
    SavedZentState::loadFromFile(root_ / "mock.xml");
    for (int n = 0; n < 3; ++n) frame();
    EXPECT_EQ(SavedZentState::currentFrameNdx(), 2);
    for (int n = 0; n < 10; ++n) frame();
    EXPECT_EQ(SavedZentState::currentFrameNdx(), 5) << "the replay stops on its last frame";
}

TEST_F(ReplayLayerRun, LongPlaybackStaysFlatInMemory) {
    ASSERT_NO_FATAL_FAILURE(start(320, 240));
    // Frames with every kind of item: tails, a leg with its web, step, grab and landing bursts, sounds.
    std::vector<std::string> lines;
    for (int i = 0; i < 4; ++i) {
        const std::string x = std::to_string(100 + 10 * i) + ".000000", n = std::to_string(i);
        std::string l;
        l += "{" + x + ", 200.000000}|{300.000000, 0.000000}|{300.000000, 0.000000}|1|0|0|0|0|";
        l += i == 0 ? "1" : "0";
        l += "|0.500000|0|120.000000|1|";
        l += "{" + x + ", 180.000000}={0.000000, 1.000000}=300.000000=1=" + n + "|";
        l += "{" + x + ", 180.000000}={" + x + ", 200.000000}={0.000000, 1.000000}|";
        l += "{" + x + ", 180.000000}={0.000000, 1.000000}={0.000000, -500.000000}={0.000000, -520.000000}|";
        l += "3=ZENT_JUMP+4=CONTINUOUS_ZENT_RUN+2=CONTINUOUS_ZENT_RUN+5=CONTINUOUS_ZENT_RUN=0.500000|";
        l += "{" + x + ", 180.000000}=1.000000=" + n + "|";
        l += "0=0=1=0=1={" + x + ", 200.000000};{" + x + ", 250.000000};{" + x + ", 300.000000}=";
        l += "{" + x + ", 200.000000}={" + x + ", 230.000000}={0.000000, 1.000000}=0.6=2.0={" + x + ", 235.000000}";
        lines.push_back(l);
    }
    SavedZentState::loadFromFile(writeLines(lines));
    ASSERT_EQ(SavedZentState::frames().size(), 4u);
    GameRunner* world = GameRunner::instance();
    ASSERT_TRUE(world);
    auto play = [&](int frames) {
        for (int n = 0; n < frames; ++n) {
            SavedZentState::setFrame(n % 3);
            frame();
        }
    };
    // Long enough a warm-up that the pools, the tails and the GL driver's buffers have reached
    // their working size; what the heap does after it is what a long replay does.
    play(1500);
    const size_t heapBefore = mallinfo2().uordblks;
    const size_t nodesBefore = world->beforeZentLayer()->children().size();
    play(1500);
    const size_t heapAfter = mallinfo2().uordblks;
    const size_t nodesAfter = world->beforeZentLayer()->children().size();
    for (const auto& tail : replay_->tails()) EXPECT_LE(tail->nActivePoints(), 30);
    EXPECT_LE(nodesAfter, nodesBefore + 2) << "bursts went back to their pools";
    EXPECT_EQ(replay_->stepParticles()->idleRockShooters() + size_t(replay_->stepParticles()->activeRockShooters().count()),
              size_t(OnStepParticles::kProxiesPerKind));
    // As many frames again: the heap may move by what one frame's bursts hold, not grow with them.
    EXPECT_LT(double(heapAfter), double(heapBefore) + 2e6) << heapBefore << " -> " << heapAfter;
}

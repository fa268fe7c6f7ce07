// The intro film through the whole application, headless, from a fresh documents folder: the film
// plays in "intro_video" with its music; a first tap brings "Tap to Start" at once; the tap after it
// fades out into j_tutorial_01 with its controls waiting for the first touch, and that touch blurs
// into the brush tutorial. A returning player gets the prompt at once and goes to the world map.
// The film's creature is the stage's own run recorded: it swings on its rope over the pit where the
// stage has them, and the run itself plays the same world each time.
#include "audio/ZetSoundSource.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "level/LevelOrder2.h"
#include "progress/SavedStats.h"
#include "replay/ReplaySlotFiles.h"
#include "replay/SavedZentState.h"
#include "tutorial/BrushTutorial.h"
#include "tutorial/IntroVideoControls.h"
#include "tutorial/TutorialAppFixture.h"
#include "ui/FadeController.h"
#include "worldmap/DrawnMapControls.h"

namespace {

class IntroFlow : public testsupport::TutorialAppFixture {
protected:
    IntroFlow() : TutorialAppFixture("intro-flow") {}

    static bool hasIntroContent() { return std::filesystem::exists(contentDir() / "intro_video.cpd"); }
    // Whether the node is in the running scene.
    static bool onStage(CCNode* n) {
        while (n && n->parent()) n = n->parent();
        return n && n == CCDirector::sharedDirector()->runningScene();
    }
};

TEST_F(IntroFlow, FreshStartPlaysTheFilmAndATapLeadsIntoTheBrushTutorial) {
    if (!hasIntroContent() || !std::filesystem::exists(contentDir() / "brush_tutorial.cpd"))
        GTEST_SKIP() << "no intro or tutorial content";
    ASSERT_NO_FATAL_FAILURE(startIntroHeadless());
    EXPECT_EQ(layer()->currentLevel(), "intro_video");
    EXPECT_NE(dynamic_cast<IntroVideoControls*>(GestureControllerBase::instance()), nullptr);
    IntroRunner* runner = IntroRunner::instance();
    IntroEnder* ender = runner->ender();
    ASSERT_NE(ender, nullptr);
    // A first-time player: the prompt waits for the film's end.
    EXPECT_FALSE(ender->menuSpawned());
    EXPECT_GT(ender->timer(), 30.0f);

    // The film runs after its one-second wait and starts its music.
    ASSERT_TRUE(framesUntil(120, [&] { return runner->musicStarted(); }));
    EXPECT_GT(runner->currentRunTime(), 0.0f);
    EXPECT_NE(AudioEngine::instance()->music().currentFile().find(IntroRunner::kMusic), std::string::npos);
    EXPECT_FALSE(runner->zentPaused());

    // The machine's entry: the film's clock moved on to it (one step of the replay), then drawn.
    runner->tick(IntroRunner::kBtStartTime + 0.1f - runner->currentRunTime());
    EXPECT_TRUE(runner->btStarted());
    EXPECT_TRUE(runner->zentPaused());
    frames(40);
    ASSERT_NE(runner->bunnyTron(), nullptr);
    EXPECT_TRUE(runner->bunnyTron()->isVisible());
    expectPicture("intro_machine_entry");

    // The first tap brings the prompt at once.
    tap(CCPoint(512, 384));
    EXPECT_TRUE(ender->menuSpawned());
    ASSERT_NE(ender->label(), nullptr);
    EXPECT_TRUE(onStage(ender->label()));
    EXPECT_FALSE(ender->buttonPressed());
    frames(3);
    expectPicture("intro_tap_to_start");

    // The next tap fades out into the first tutorial level, its controls waiting for a touch.
    tap(CCPoint(512, 384));
    EXPECT_TRUE(ender->buttonPressed());
    ASSERT_TRUE(framesUntil(120, [] { return layer() && layer()->currentLevel() == "j_tutorial_01" && layer()->firstTickDone(); }));
    EXPECT_EQ(IntroRunner::instance(), nullptr);
    ASSERT_TRUE(controlsOnStage());
    GestureControllerBase* controls = GestureControllerBase::instance();
    EXPECT_TRUE(controls->tutorialMode());
    ASSERT_NE(BTStartBlurLayer::instance(), nullptr);

    // Its first touch blurs into the brush tutorial.
    tap(CCPoint(512, 384));
    EXPECT_TRUE(controls->tutorialStarted());
    ASSERT_TRUE(framesUntil(200, [] { return BrushTutorial::instance() != nullptr; }));
    EXPECT_TRUE(BrushTutorial::instance()->isFirstTutorial());
}

TEST_F(IntroFlow, ReturningPlayerGetsThePromptAtOnceAndGoesToTheMap) {
    if (!hasIntroContent()) GTEST_SKIP() << "no intro content";
    ASSERT_NO_FATAL_FAILURE(startIntroHeadless());
    SavedStats* stats = SavedStats::instance();
    ASSERT_NE(stats, nullptr);
    // The first level finished (noted as a run outside the intro's replay would note it).
    stats->setDontSave(true);
    stats->noteBossFightFinished(LevelOrder2::firstLevel());
    stats->setDontSave(false);
    ASSERT_TRUE(stats->levelFinished(LevelOrder2::firstLevel()));
    IntroEnder* ender = IntroRunner::instance()->ender();
    ender->resetTimer();
    EXPECT_EQ(ender->timer(), 0.0f);
    frame();
    EXPECT_TRUE(ender->menuSpawned());
    // A second tap after the prompt does nothing more than the first.
    tap(CCPoint(512, 384));
    tap(CCPoint(512, 384));
    EXPECT_TRUE(ender->buttonPressed());
    ASSERT_TRUE(framesUntil(200, [] { return DrawnMapControls::instance() != nullptr; }));
    EXPECT_EQ(IntroRunner::instance(), nullptr);
    // Left before the film brought the effect sounds back: the map's sounds are not muted.
    EXPECT_EQ(ZetSoundSource::masterEffectVol(), 1.0f);
}

// The film at its rope swing, in a 4:3 and a 16:9 window: the recorded creature hangs on its rope
// over the spiked pit (the stage's pit lies between x 640 and 800), drawn where the stage has it.
TEST_F(IntroFlow, FilmShowsTheRopeSwingOverThePit) {
    if (!hasIntroContent()) GTEST_SKIP() << "no intro content";
    struct Case {
        int w, h;
        const char* golden;
    };
    for (const Case& c : {Case{1024, 768, "intro_rope_swing_1024x768"}, Case{1920, 1080, "intro_rope_swing_1920x1080"}}) {
        SCOPED_TRACE(c.golden);
        if (delegate) {
            delegate->shutdown();
            delegate.reset();
            CCDirector::purgeSharedDirector();
            MyNavigationController::setStartFinished(false);
        }
        SavedStats::setInstance(nullptr);  // a first-time player's film: vignettes, no prompt yet
        ASSERT_NO_FATAL_FAILURE(startIntroHeadless(c.w, c.h));
        IntroRunner* runner = IntroRunner::instance();
        ASSERT_TRUE(framesUntil(120, [&] { return runner->musicStarted(); }));
        EXPECT_FALSE(runner->ender()->menuSpawned());
        // On into the film (the runner moves the replay one frame a step from here).
        SavedZentState::setFrame(540);
        frames(20);
        SavedZentState* shown = SavedZentState::currentFrame();
        ASSERT_NE(shown, nullptr);
        EXPECT_GE(SavedZentState::currentFrameNdx(), 555);
        EXPECT_TRUE(shown->ropeConnected());
        EXPECT_GT(shown->zentPos().x, 640);
        EXPECT_LT(shown->zentPos().x, 800);
        EXPECT_GT(shown->zentPos().y, 100) << "above the ground, not in the pit";
        expectPicture(c.golden);
    }
}

// The stage's recorded run played twice from the start: the same world at its end both times, the
// creature alive on the machine's ground beyond the pit, the level not ended (the stage has no
// bunny: the run stops there).
TEST_F(IntroFlow, StageRunPlaysTheSameWorldTwice) {
    const std::filesystem::path runFile = contentDir() / "intro_video_recorded_run.data";
    if (!hasIntroContent() || !std::filesystem::exists(runFile)) GTEST_SKIP() << "no intro content";
    std::vector<uint64_t> hashes;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ReplaySlotFiles::SlotRead run = ReplaySlotFiles::readSlotFile(runFile);
        ASSERT_EQ(run.outcome, ReplaySlotFiles::SlotRead::Outcome::Commands) << run.error;
        ASSERT_FALSE(run.commands.empty());
        if (delegate) {
            delegate->shutdown();
            delegate.reset();
            CCDirector::purgeSharedDirector();
            MyNavigationController::setStartFinished(false);
        }
        RunOptions o;
        o.headless = true;
        o.bundleDir = contentDir().string();
        // A small window: the world the run simulates does not depend on it (the view is always 768
        // points high), and the software renderer draws it in a sixth of the time.
        o.width = 320;
        o.height = 240;
        GameSimulationLayer::setDirectStartLevel("intro_video");
        delegate = makeRef<AppDelegate>();
        delegate->setReplay(std::move(run.commands), "intro_video", true);
        ASSERT_TRUE(delegate->application(o));
        delegate->onLifecycle(LifecycleEvent::DidBecomeActive);
        ASSERT_TRUE(framesUntil(3000, [&] { return delegate->wantsQuit(); }));
        ASSERT_NE(layer(), nullptr);
        EXPECT_EQ(layer()->currentLevel(), "intro_video");
        GameRunner* world = layer()->game();
        ASSERT_NE(world, nullptr);
        Zent2* zent = world->theZent();
        ASSERT_NE(zent, nullptr);
        EXPECT_FALSE(zent->isDying());
        EXPECT_FALSE(finished(layer()));
        EXPECT_GT(zent->pos().x, 840) << "over the pit onto the machine's ground";
        hashes.push_back(AppDelegate::worldStateHash(world));
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

}  // namespace

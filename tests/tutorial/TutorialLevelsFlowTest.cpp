// Both tutorial levels through the whole application, headless, from a fresh documents folder: the
// first touch in the level blurs into its brush tutorial (the first or the second film), the
// painting and the play button start the film, held presses and taps carry it through every
// prompt, and it ends in the level without a tutorial; a restart of the level shows none either.
// A damaged sound track is refused and the film plays without sounds; a damaged film skips the
// tutorial straight into the level.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/GameRunner.h"
#include "level/LevelDataReader.h"
#include "replay/SavedZentState.h"
#include "tutorial/BrushTutorial.h"
#include "tutorial/BrushTutorialControls.h"
#include "tutorial/TutorialAppFixture.h"

namespace {

struct TutorialCase {
    const char* level;
    bool first;        // the first film ("brush_tutorial") or the second ("brush_tutorial2")
    size_t pauses;     // the film's pause positions: one per prompt
};

void PrintTo(const TutorialCase& c, std::ostream* os) { *os << c.level; }

class TutorialLevelsFlow : public testsupport::TutorialAppFixture {
protected:
    TutorialLevelsFlow() : TutorialAppFixture("tutorial-levels") {}

    static CCPoint widgetPos() { return BrushTutorial::instance()->widget()->pos(); }
    bool promptReady() {
        return framesUntil(120, [] {
            BTControlWidget* w = BrushTutorial::instance()->widget();
            return w->fadeInTimer() < 0 && !w->fadingOut();
        });
    }
    // The level's first touch, the blur, and the brush tutorial's scene.
    void touchIntoTheTutorial() {
        ASSERT_TRUE(controlsOnStage());
        GestureControllerBase* c = GestureControllerBase::instance();
        ASSERT_TRUE(c->tutorialMode());
        ASSERT_NE(BTStartBlurLayer::instance(), nullptr);
        tap(CCPoint(512, 384));
        ASSERT_TRUE(framesUntil(200, [] { return BrushTutorial::instance() != nullptr; }));
    }
    // The level is running after the tutorial, or after a skipped one: no blur, no tutorial mode.
    void expectPlainLevel(const std::string& level) {
        ASSERT_TRUE(framesUntil(100, [&] { return layer() && layer()->currentLevel() == level && layer()->firstTickDone(); }));
        ASSERT_TRUE(controlsOnStage());
        EXPECT_EQ(BrushTutorial::instance(), nullptr);
        EXPECT_EQ(BTStartBlurLayer::instance(), nullptr);
        EXPECT_FALSE(GestureControllerBase::instance()->tutorialMode());
    }
};

class TutorialFilm : public TutorialLevelsFlow, public ::testing::WithParamInterface<TutorialCase> {};

TEST_P(TutorialFilm, PressesAndTapsCarryItIntoItsLevelAndARestartShowsNoTutorial) {
    const TutorialCase& c = GetParam();
    if (!std::filesystem::exists(contentDir() / (std::string(c.level) + ".cpd"))) GTEST_SKIP() << "no tutorial content";
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(kW, kH, c.level));
    ASSERT_NO_FATAL_FAILURE(touchIntoTheTutorial());
    BrushTutorial* t = BrushTutorial::instance();
    EXPECT_EQ(t->isFirstTutorial(), c.first);
    EXPECT_FALSE(t->tutorialSeen());
    ASSERT_TRUE(t->filmUsable());
    ASSERT_EQ(t->tutorialTimer()->pausePositions().size(), c.pauses);
    // Every pause has its prompt.
    for (int i = 0; i < int(c.pauses); ++i) EXPECT_TRUE(t->widgetSettingsByPhase().count(i)) << "prompt " << i;

    // The painting after the first touch (once the tutorial's controls are on stage), then the
    // play button.
    frames(5);
    EXPECT_EQ(t->currentPhase(), 0);
    tap(CCPoint(900, 100));
    ASSERT_TRUE(t->tutorialStarted());
    ASSERT_TRUE(framesUntil(1200, [&] { return t->currentPhase() == 1; }));
    frames(30);
    tap(CCPoint(512, 384 + 60));
    ASSERT_EQ(t->currentPhase(), 2);
    // The first run, its rewind, and the wait at the first prompt.
    ASSERT_TRUE(framesUntil(1500, [&] { return t->currentPhase() == 3 && !t->isRewinding(); }));
    EXPECT_EQ(t->currentFrame(), 0);

    // Each prompt: a tap prompt takes a short tap, a press prompt a press held until the film
    // reaches the next pause (or its end).
    for (int i = 0; i < int(c.pauses); ++i) {
        SCOPED_TRACE("prompt " + std::to_string(i));
        ASSERT_TRUE(framesUntil(600, [&] { return t->pausePhase() == i && t->zentPaused() && !t->isRewinding(); }))
            << "frame " << t->currentFrame();
        EXPECT_EQ(t->currentFrame(), t->tutorialTimer()->pausePositions()[size_t(i)]);
        ASSERT_TRUE(promptReady());
        // The second film at its jump's prompt: the cave picture, the creature, the prompt and the
        // timeline.
        if (!c.first && i == 2) expectPicture("tutorial2_prompt_jump");
        if (t->widget()->tapMode()) {
            tap(widgetPos());
            ASSERT_TRUE(framesUntil(60, [&] { return !t->zentPaused(); }));
            EXPECT_FALSE(t->widget()->tapfailed());
        } else {
            touch(TouchPhase::Began, widgetPos());
            ASSERT_TRUE(framesUntil(600, [&] { return t->pausePhase() > i || t->currentPhase() == 4; }));
            EXPECT_FALSE(t->isRewinding()) << "a press held through its phase does not rewind";
            touch(TouchPhase::Ended, widgetPos());
        }
    }
    // The last phase runs to the film's end, the closing strokes play and the level follows.
    ASSERT_TRUE(framesUntil(900, [&] { return BrushTutorial::instance() == nullptr || t->isFinished(); }));
    ASSERT_NO_FATAL_FAILURE(expectPlainLevel(c.level));

    // A second start of the level, its restart, shows no tutorial either.
    GameRunner::instance()->restartLevelInstantly();
    ASSERT_TRUE(framesUntil(100, [&] { return layer() && layer()->firstTickDone() && layer()->currentLevel() == c.level; }));
    frames(3);
    ASSERT_NO_FATAL_FAILURE(expectPlainLevel(c.level));
}

INSTANTIATE_TEST_SUITE_P(Tutorials, TutorialFilm,
                         ::testing::Values(TutorialCase{"j_tutorial_01", true, 4}, TutorialCase{"j_tutorial_10", false, 5}),
                         [](const auto& info) { return std::string(info.param.level); });

class DamagedTutorial : public TutorialLevelsFlow {
protected:
    // A bundle in which one file of the second film is damaged: every other file is the content's.
    static void makeBundleWith(const std::filesystem::path& bundle, const std::string& damaged, const std::string& text) {
        std::filesystem::create_directories(bundle);
        for (const auto& e : std::filesystem::directory_iterator(contentDir()))
            if (e.path().filename() != damaged) std::filesystem::create_symlink(e.path(), bundle / e.path().filename());
        std::ofstream(bundle / damaged) << text;
    }
    void startWithBundle(const std::filesystem::path& bundle) {
        Files::setBundleDir(bundle);
        RunOptions o;
        o.headless = true;
        o.bundleDir = bundle.string();
        o.width = kW;
        o.height = kH;
        GameSimulationLayer::setDirectStartLevel("j_tutorial_10");
        delegate = makeRef<AppDelegate>();
        ASSERT_TRUE(delegate->application(o));
        delegate->onLifecycle(LifecycleEvent::DidBecomeActive);
        ASSERT_TRUE(framesUntil(200, [] { return layer() && layer()->firstTickDone(); }));
    }
};

// A refused sound track (one group name out of the alphabet) leaves the film silent, as a missing
// one does: the tutorial runs.
TEST_F(DamagedTutorial, RefusedSoundTrackPlaysTheFilmSilent) {
    if (!std::filesystem::exists(contentDir() / "j_tutorial_10.cpd")) GTEST_SKIP() << "no tutorial content";
    const std::filesystem::path bundle = root / "bundle";
    makeBundleWith(bundle, "bt_sounds2.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key><array>"
                   "<string>4=CONTINUOUS_ZENT_WALK</string><string>3=zent/walk</string></array></dict></plist>");
    ASSERT_NO_FATAL_FAILURE(startWithBundle(bundle));
    testing::internal::CaptureStderr();
    touchIntoTheTutorial();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(HasFatalFailure());
    BrushTutorial* t = BrushTutorial::instance();
    EXPECT_TRUE(t->filmUsable());
    EXPECT_TRUE(t->soundTrackRefused());
    EXPECT_NE(log.find("bt_sounds2.xml\" refused"), std::string::npos) << log;
    EXPECT_TRUE(SavedZentState::frames().empty());
    frames(30);
    EXPECT_EQ(BrushTutorial::instance(), t);
    EXPECT_FALSE(t->isFinished());
}

// A film that is not a property list: one line says so, and the tutorial hands over to the level on
// its first tick, without a touch.
TEST_F(DamagedTutorial, DamagedFilmSkipsTheTutorialIntoTheLevelWithOneLine) {
    if (!std::filesystem::exists(contentDir() / "j_tutorial_10.cpd")) GTEST_SKIP() << "no tutorial content";
    const std::filesystem::path bundle = root / "bundle";
    makeBundleWith(bundle, "dbg_intro_run2.data", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><array>");
    ASSERT_NO_FATAL_FAILURE(startWithBundle(bundle));
    testing::internal::CaptureStderr();
    touchIntoTheTutorial();
    const bool usable = BrushTutorial::instance() && BrushTutorial::instance()->filmUsable();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(usable);
    // Warnings and errors (the level's own information lines are not about the film).
    size_t complaints = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[error]", 0) == 0 || line.rfind("[warning]", 0) == 0) ++complaints;
    EXPECT_EQ(complaints, 1u) << log;
    EXPECT_NE(log.find("dbg_intro_run2.data"), std::string::npos) << log;
    ASSERT_TRUE(framesUntil(30, [] { return BrushTutorial::instance() == nullptr || BrushTutorial::instance()->isFinished(); }));
    ASSERT_NO_FATAL_FAILURE(expectPlainLevel("j_tutorial_10"));
}

}  // namespace

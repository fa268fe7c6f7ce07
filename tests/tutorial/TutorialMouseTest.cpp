// The first tutorial level as a player with a mouse and a keyboard meets it, through the platform's
// run loop: a returning player skips the brush tutorial with Escape or the right button (a player
// seeing it for the first time cannot), before the first click the same keys give up, and the hint screen
// lets go of a held button and waits for a click, or for the same keys, which give up there too.
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "input/TapOnlyControls.h"
#include "input/ThreeFingerGestureCommand.h"
#include "scene/ReplaySettings.h"
#include "tutorial/BrushTutorial.h"
#include "tutorial/BrushTutorialControls.h"
#include "tutorial/TutorialAppFixture.h"

namespace {

constexpr const char* kLevel = "j_tutorial_01";
class TutorialMouse : public testsupport::TutorialAppFixture {
protected:
    TutorialMouse() : TutorialAppFixture("tutorial-mouse") {}

    void SetUp() override {
        TutorialAppFixture::SetUp();
        if (IsSkipped()) return;
        if (!std::filesystem::exists(contentDir() / "brush_tutorial.cpd")) GTEST_SKIP() << "no tutorial content";
    }

    static bool inPlainLevel() {
        GestureControllerBase* c = GestureControllerBase::instance();
        return BrushTutorial::instance() == nullptr && layer() && layer()->currentLevel() == kLevel &&
               layer()->firstTickDone() && c && c->isRunning() && !c->tutorialMode();
    }
};

struct SkipCase {
    const char* name;
    int w, h;
    bool seen;
    bool escape;           // Escape, or the right button
    bool waitForSkipTip;   // pressed once the painting is done and the tip shows, or at once
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class TutorialSkip : public TutorialMouse, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(TutorialSkip, EscapeOrTheRightButtonSkipsOnlyASeenTutorial) {
    const SkipCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(clickIntoTheTutorial(c.w, c.h, c.seen));
    BrushTutorial* t = BrushTutorial::instance();
    if (c.waitForSkipTip) { ASSERT_TRUE(stepsUntil(1200, [&] { return t->currentPhase() == 1; })); }
    const CCSize screen = CCDirector::sharedDirector()->winSize();
    const SDL_Point somewhere = windowPoint(CCPoint(screen.width * 0.3, screen.height * 0.6));
    // The pointer has been over the window; Escape acts where it is.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = somewhere.x;
    motion.motion.y = somewhere.y;
    push(motion);
    if (c.escape)
        key(SDLK_ESCAPE);
    else
        click(somewhere, SDL_BUTTON_RIGHT);
    if (c.seen) {
        ASSERT_TRUE(stepsUntil(10, [] { return inPlainLevel(); })) << "the level follows at once";
        ASSERT_NE(dynamic_cast<TapOnlyControls*>(GestureControllerBase::instance()), nullptr);
    } else {
        // The first viewing goes on: the film is not skipped.
        for (int i = 0; i < 30; ++i) {
            ASSERT_NO_FATAL_FAILURE(step());
            ASSERT_EQ(BrushTutorial::instance(), t);
            ASSERT_FALSE(t->isFinished());
        }
        EXPECT_FALSE(BrushTutorialControls::btcInstance()->fullLock());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, TutorialSkip,
    ::testing::Values(SkipCase{"EscapeAtTheSkipTip", 1024, 768, true, true, true},
                      SkipCase{"RightButtonWhilePainting", 1024, 768, true, false, false},
                      SkipCase{"RightButtonOnAWideWindow", 1280, 720, true, false, false},
                      SkipCase{"EscapeOnAFirstViewing", 1024, 768, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Before the first click takes a tutorial level into its brush tutorial, the level is played as any
// level: Escape and the right button give up at once, on a first viewing as on a later one, and the
// level goes on without the brush tutorial (a click then no longer starts it).
struct GiveUpCase {
    const char* name;
    bool seen;
    bool escape;  // Escape, or the right button
};

void PrintTo(const GiveUpCase& c, std::ostream* os) { *os << c.name; }

class TutorialGiveUp : public TutorialMouse, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(TutorialGiveUp, EscapeOrTheRightButtonGivesUpBeforeTheFirstClick) {
    const GiveUpCase& c = GetParam();
    if (c.seen) { ASSERT_NO_FATAL_FAILURE(useSavedProgress("half_the_levels.data")); }
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(1024, 768, kLevel));
    ASSERT_TRUE(controlsOnStage());
    auto* controls = dynamic_cast<TapOnlyControls*>(GestureControllerBase::instance());
    ASSERT_NE(controls, nullptr);
    ASSERT_TRUE(controls->tutorialMode());
    startRunLoop();
    Zent2* zent = layer()->game()->theZent();
    ASSERT_NE(zent, nullptr);
    ASSERT_TRUE(stepsUntil(120, [&] { return !zent->connectedTentacles().empty(); })) << "the creature lands";
    const CCSize screen = CCDirector::sharedDirector()->winSize();
    const SDL_Point somewhere = windowPoint(CCPoint(screen.width * 0.3, screen.height * 0.6));
    if (c.escape)
        key(SDLK_ESCAPE);
    else
        click(somewhere, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(stepsUntil(5, [&] { return zent->isDying(); })) << "the creature gives up at once";
    EXPECT_FALSE(controls->tutorialMode());
    EXPECT_FALSE(controls->tutorialStarted());
    ASSERT_FALSE(controls->recordedGestures().empty());
    EXPECT_NE(dynamic_cast<ThreeFingerGestureCommand*>(controls->recordedGestures().back().get()), nullptr)
        << "kept as a three-finger touch";
    for (int i = 0; i < 60; ++i) {
        ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_EQ(BrushTutorial::instance(), nullptr) << "no way into the brush tutorial after a give-up";
    }
}

INSTANTIATE_TEST_SUITE_P(Mouse, TutorialGiveUp,
                         ::testing::Values(GiveUpCase{"EscapeOnAFirstViewing", false, true},
                                           GiveUpCase{"RightButtonOnAFirstViewing", false, false},
                                           GiveUpCase{"EscapeOnALaterViewing", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The creature walks to the pit with the button held ahead of it; the hint screen there holds the
// level and the controls, and lets go of the held button at once (a hold going on over a paused
// world would walk the creature on by itself once it runs). The release does nothing; the screen
// waits for a click, however long, and the click ends it without a jump; once the level runs again
// nothing holds the creature on towards the old point.
TEST_F(TutorialMouse, TheHintScreenLetsGoOfTheButtonAndWaitsForAClick) {
    ASSERT_NO_FATAL_FAILURE(clickIntoTheTutorial(1024, 768, true));
    key(SDLK_ESCAPE);
    ASSERT_TRUE(stepsUntil(10, [] { return inPlainLevel(); }));
    auto* controls = dynamic_cast<TapOnlyControls*>(GestureControllerBase::instance());
    ASSERT_NE(controls, nullptr);
    GameRunner* world = layer()->game();
    Zent2* zent = world->theZent();
    ASSERT_NE(zent, nullptr);
    ASSERT_TRUE(stepsUntil(120, [&] { return !zent->connectedTentacles().empty(); })) << "the creature lands";

    const CCSize screen = CCDirector::sharedDirector()->winSize();
    const SDL_Point ahead = windowPoint(CCPoint(screen.width * 0.88, screen.height * 0.43));
    press(ahead);
    ASSERT_TRUE(stepsUntil(1200, [&] { return layer()->isPaused(); })) << "the hint screen at the pit never came";
    ASSERT_TRUE(GestureControllerBase::controlsLocked());
    EXPECT_EQ(controls->currentTouch(), nullptr) << "the held button was let go by the screen";
    EXPECT_EQ(controls->openHoldCommand(), nullptr);
    const size_t recorded = controls->recordedGestures().size();
    const int64_t shownAt = tick();
    release(ahead);
    EXPECT_TRUE(controls->currentTouchData().empty());
    for (int i = 0; i < 300; ++i) {
        ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_TRUE(layer()->isPaused()) << "the screen went by itself after " << i << " passes";
    }
    EXPECT_EQ(tick(), shownAt);
    const cpVect before = zent->pos();
    click(windowPoint(CCPoint(screen.width * 0.6, screen.height * 0.6)));
    EXPECT_FALSE(layer()->isPaused()) << "the click ends the screen";
    EXPECT_FALSE(GestureControllerBase::controlsLocked());
    ASSERT_EQ(controls->recordedGestures().size(), recorded + 1) << "the click is kept as the run's tap";
    for (int i = 0; i < 20; ++i) ASSERT_NO_FATAL_FAILURE(step());
    EXPECT_LT(std::fabs(zent->pos().y - before.y), 5.0) << "the click did not jump";
    for (int i = 0; i < 220; ++i) {
        ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_EQ(controls->openHoldCommand(), nullptr) << "a hold with no button down at step " << tick();
    }
    EXPECT_EQ(controls->recordedGestures().size(), recorded + 1) << "no command after the screen";
}


// The hint screen holds the level until the player acts, and Escape and the right button there
// give up as they do elsewhere: the screen ends, the creature gives up at the step the screen came,
// and the give-up is kept as the run's three-finger touch. A replay of that run ends its screen at
// that step and gives up there, at the same place.
struct ScreenGiveUpCase {
    const char* name;
    bool escape;  // Escape, or the right button
    bool replay;  // the run is replayed afterwards
};

void PrintTo(const ScreenGiveUpCase& c, std::ostream* os) { *os << c.name; }

class TutorialScreenGiveUp : public TutorialMouse, public ::testing::WithParamInterface<ScreenGiveUpCase> {};

TEST_P(TutorialScreenGiveUp, EscapeOrTheRightButtonOnTheHintScreenGivesUp) {
    const ScreenGiveUpCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(clickIntoTheTutorial(1024, 768, true));
    key(SDLK_ESCAPE);
    ASSERT_TRUE(stepsUntil(10, [] { return inPlainLevel(); }));
    auto* controls = dynamic_cast<TapOnlyControls*>(GestureControllerBase::instance());
    ASSERT_NE(controls, nullptr);
    GameSimulationLayer* live = layer();
    Zent2* zent = live->game()->theZent();
    ASSERT_NE(zent, nullptr);
    ASSERT_TRUE(stepsUntil(120, [&] { return !zent->connectedTentacles().empty(); })) << "the creature lands";

    const CCSize screen = CCDirector::sharedDirector()->winSize();
    const SDL_Point ahead = windowPoint(CCPoint(screen.width * 0.88, screen.height * 0.43));
    press(ahead);
    ASSERT_TRUE(stepsUntil(1200, [&] { return live->isPaused(); })) << "the hint screen at the pit never came";
    release(ahead);
    for (int i = 0; i < 30; ++i) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(live->isPaused());
    ASSERT_TRUE(GestureControllerBase::waitingForTap());
    ASSERT_FALSE(zent->isDying());
    const int64_t shownAt = tick();
    const cpVect place = zent->pos();
    const size_t recorded = controls->recordedGestures().size();

    if (c.escape)
        key(SDLK_ESCAPE);
    else
        click(windowPoint(CCPoint(screen.width * 0.6, screen.height * 0.6)), SDL_BUTTON_RIGHT);
    EXPECT_FALSE(live->isPaused()) << "the screen ends";
    EXPECT_FALSE(GestureControllerBase::controlsLocked());
    EXPECT_TRUE(zent->isDying()) << "the creature gives up at once";
    ASSERT_EQ(controls->recordedGestures().size(), recorded + 1);
    const GestureCommand* giveUp = controls->recordedGestures().back().get();
    EXPECT_NE(dynamic_cast<const ThreeFingerGestureCommand*>(giveUp), nullptr) << "kept as a three-finger touch";
    EXPECT_EQ(giveUp->timeStamp(), shownAt);
    ASSERT_TRUE(stepsUntil(5, [&] { return tick() > shownAt; })) << "the level runs on";
    if (!c.replay) return;

    const std::vector<RefPtr<GestureCommand>> run = controls->recordedGestures();
    GameSimulationLayer::replayLevel(kLevel, &run, ReplaySettings::replaySettingsForReplay().get());
    GameSimulationLayer* replay = nullptr;
    ASSERT_TRUE(stepsUntil(300, [&] {
        replay = layer();
        return replay && replay != live && replay->firstTickDone();
    }));
    ASSERT_TRUE(replay->isReplay());
    Zent2* replayed = replay->game()->theZent();
    ASSERT_NE(replayed, nullptr);
    int pausedPasses = 0;
    for (int guard = 0; guard < 2000 && !replayed->isDying(); ++guard) {
        ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_EQ(layer(), replay) << "the level changed during the replay";
        pausedPasses += replay->isPaused();
    }
    ASSERT_TRUE(replayed->isDying()) << "the replay never gave up";
    EXPECT_EQ(tick(), shownAt) << "the replay gives up at the step the run did";
    EXPECT_LT(cpvdist(replayed->pos(), place), 1.0) << "and at the same place";
    EXPECT_LT(pausedPasses, 3) << "the replay's screen ends where the run's did";
    ASSERT_TRUE(stepsUntil(5, [&] { return tick() > shownAt && !replay->isPaused(); })) << "the replay runs on";
}

INSTANTIATE_TEST_SUITE_P(Mouse, TutorialScreenGiveUp,
                         ::testing::Values(ScreenGiveUpCase{"EscapeThenTheReplay", true, true},
                                           ScreenGiveUpCase{"RightButton", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

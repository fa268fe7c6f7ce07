// The hint screen waits for the player, so a replay cannot wait as long as the player did: the
// player's tap is kept at the step the screen came, and a replay taps there at once and goes on.
// Played with a mouse through the platform's run loop in the first tutorial level, at 4:3 and 21:9.
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "input/TapOnlyControls.h"
#include "scene/ReplaySettings.h"
#include "tutorial/TutorialAppFixture.h"

namespace {

constexpr const char* kLevel = "j_tutorial_01";

struct Shape {
    const char* name;
    int w, h;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class HintScreenReplay : public testsupport::TutorialAppFixture, public ::testing::WithParamInterface<Shape> {
protected:
    HintScreenReplay() : TutorialAppFixture("hint-screen-replay") {}
};

TEST_P(HintScreenReplay, AReplayTapsTheScreenAwayWhereThePlayerDid) {
    const Shape& shape = GetParam();
    if (!std::filesystem::exists(contentDir() / "brush_tutorial.cpd")) GTEST_SKIP() << "no tutorial content";
    ASSERT_NO_FATAL_FAILURE(clickIntoTheTutorial(shape.w, shape.h, true));
    key(SDLK_ESCAPE);
    GameSimulationLayer* live = nullptr;
    ASSERT_TRUE(stepsUntil(10, [&] {
        GestureControllerBase* c = GestureControllerBase::instance();
        live = layer();
        return !BrushTutorial::instance() && live && live->firstTickDone() && c && c->isRunning() && !c->tutorialMode();
    }));
    auto* controls = dynamic_cast<TapOnlyControls*>(GestureControllerBase::instance());
    ASSERT_NE(controls, nullptr);

    // Walk into the screen, wait a while under it, click it away, go on a little.
    const CCSize screen = CCDirector::sharedDirector()->winSize();
    const SDL_Point ahead = windowPoint(CCPoint(screen.width * 0.88, screen.height * 0.43));
    ASSERT_TRUE(stepsUntil(120, [&] { return tick() >= 60; }));
    press(ahead);
    ASSERT_TRUE(stepsUntil(1200, [&] { return live->isPaused(); })) << "the hint screen never came";
    const int64_t shownAt = tick();
    release(ahead);
    constexpr int kWaited = 45;
    for (int i = 0; i < kWaited; ++i) ASSERT_NO_FATAL_FAILURE(step());
    click(ahead);
    ASSERT_FALSE(live->isPaused());
    const int64_t end = shownAt + 60;
    ASSERT_TRUE(stepsUntil(200, [&] { return tick() >= end; }));
    ASSERT_EQ(tick(), end);
    const std::vector<RefPtr<GestureCommand>> recorded = controls->recordedGestures();

    GameSimulationLayer::replayLevel(kLevel, &recorded, ReplaySettings::replaySettingsForReplay().get());
    GameSimulationLayer* replay = nullptr;
    ASSERT_TRUE(stepsUntil(300, [&] {
        replay = layer();
        return replay && replay != live && replay->firstTickDone();
    }));
    ASSERT_TRUE(replay->isReplay());
    int pausedPasses = 0;
    for (int guard = 0; guard < 2000 && tick() < end; ++guard) {
        ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_EQ(layer(), replay) << "the level changed during the replay";
        pausedPasses += replay->isPaused();
    }
    // Past the screen's trigger (the left edge of its area is at 1020): the screen came and went.
    EXPECT_GT(replay->game()->theZent()->pos().x, 1020);
    ASSERT_EQ(tick(), end);
    EXPECT_LT(pausedPasses, 3) << "the replay taps the screen away where it came";
}

INSTANTIATE_TEST_SUITE_P(Mouse, HintScreenReplay,
                         ::testing::Values(Shape{"Window4x3", 1024, 768}, Shape{"Window21x9", 1260, 540}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

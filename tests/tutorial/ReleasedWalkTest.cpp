// A walk ends with the player's hold. Played as a player with a mouse plays it, through the platform's
// run loop: the left button pressed near the window's edge on the creature's way, at its height, held,
// let go. While it is held the creature walks; once it is let go the hold command is closed at once
// and the creature runs down to a stand within the walk's keep time and a short run-down (about 70
// world steps), and stays there. The pointer lies far enough away that every hold is let go while
// the creature still walks towards it at speed, short of it: a creature that only stopped where the
// pointer was (braking there) would walk on. In both tutorial levels (after their walking
// demonstrations) and in level01, at 4:3 and at 21:9, for a hold let go as soon as it is one, after
// 0.6 s and after 1.2 s or 2 s.
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "input/TapOnlyControls.h"
#include "tutorial/TutorialAppFixture.h"

namespace {

struct ReleaseCase {
    const char* name;
    const char* level;
    int w, h;
    int heldFrames;  // passes of the run loop between the press and the release
    int direction;   // +1 walks on to the right (the level's way), -1 back to the left
};

void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class ReleasedWalk : public testsupport::TutorialAppFixture, public ::testing::WithParamInterface<ReleaseCase> {
protected:
    ReleasedWalk() : TutorialAppFixture("released-walk") {}

    // The level started and running with its controls under the run loop, the creature on its legs.
    // A tutorial level is entered as from the map (its brush film skipped) and its walking
    // demonstration is let run to its end first.
    void startPlaying(const ReleaseCase& c) {
        const bool tutorial = std::string(c.level).rfind("j_tutorial", 0) == 0;
        if (tutorial) {
            if (!std::filesystem::exists(contentDir() / "brush_tutorial.cpd")) GTEST_SKIP() << "no tutorial content";
            ASSERT_NO_FATAL_FAILURE(enterTheTutorial(c));
            key(SDLK_ESCAPE);
            ASSERT_TRUE(stepsUntil(10, [] {
                GestureControllerBase* g = GestureControllerBase::instance();
                return !BrushTutorial::instance() && layer() && layer()->firstTickDone() && g && g->isRunning() &&
                       !g->tutorialMode();
            }));
        } else {
            ASSERT_NO_FATAL_FAILURE(startLevelHeadless(c.w, c.h, c.level));
            ASSERT_TRUE(controlsOnStage());
            startRunLoop();
        }
        controls = dynamic_cast<TapOnlyControls*>(GestureControllerBase::instance());
        ASSERT_NE(controls, nullptr);
        zent = layer()->game()->theZent();
        ASSERT_NE(zent, nullptr);
        ASSERT_TRUE(stepsUntil(200, [&] { return !zent->connectedTentacles().empty(); })) << "the creature lands";
        if (tutorial) {
            // The walk finger and the stop finger after it have shown their holds.
            ASSERT_TRUE(stepsUntil(300, [&] { return controls->hintHoldActive(); })) << "the walk finger holds";
            ASSERT_TRUE(stepsUntil(600, [&] { return standsStill(); })) << "the demonstration ends standing";
            for (int i = 0; i < 90; ++i) ASSERT_NO_FATAL_FAILURE(step());
            ASSERT_FALSE(controls->hintHoldActive());
        }
        ASSERT_TRUE(stepsUntil(200, [&] { return standsStill(); }));
    }
    // The tutorial level entered as from the map on a progress in which it was finished before (its
    // brush film is then skipped with Escape); the second one is finished only in the light world's.
    void enterTheTutorial(const ReleaseCase& c) {
        const bool first = std::string(c.level) == "j_tutorial_01";
        ASSERT_NO_FATAL_FAILURE(
            clickIntoTheTutorial(c.w, c.h, true, c.level, first ? "half_the_levels.data" : "light_world.data"));
    }
    bool standsStill() const {
        return !zent->connectedTentacles().empty() && std::fabs(zent->targetRelativeSpeed()) < 5 &&
               zent->currentRunSpeed() < 5;
    }
    // The window pixel at the creature's height, 5% of the window's width in from its edge on the
    // creature's way (the right edge for +1, the left for -1) in a window of the case's size.
    SDL_Point farOnTheWay(const ReleaseCase& c) const {
        const CCPoint offset = layer()->game()->worldOffset();
        const SDL_Point at = windowPoint(CCPoint(float(zent->pos().x) + offset.x, float(zent->pos().y) + offset.y));
        const int margin = c.w / 20;
        return SDL_Point{c.direction > 0 ? c.w - margin : margin, at.y};
    }
    // The world x the pointer at a window pixel stands for now (the camera may have moved).
    static double worldX(SDL_Point window) {
        const CCPoint screen = CCDirector::sharedDirector()->convertToGL(CCPoint(float(window.x), float(window.y)));
        return screen.x - layer()->game()->worldOffset().x;
    }

    TapOnlyControls* controls = nullptr;
    Zent2* zent = nullptr;
};

TEST_P(ReleasedWalk, TheCreatureStopsWhenTheButtonIsLetGo) {
    const ReleaseCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startPlaying(c));
    if (IsSkipped()) return;
    const double startX = zent->pos().x;
    const SDL_Point ahead = farOnTheWay(c);
    // The distance walked (or still to walk) along the case's direction.
    auto along = [&](double from, double to) { return (to - from) * c.direction; };
    ASSERT_GT(along(startX, worldX(ahead)), 300) << "the pointer lies far on the creature's way";
    press(ahead);
    for (int i = 0; i < c.heldFrames; ++i) {
        ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_FALSE(zent->isDying()) << "died while the button was held, step " << tick();
    }
    ASSERT_NE(controls->openHoldCommand(), nullptr) << "the press became a hold";
    if (c.heldFrames >= 36) {
        EXPECT_GT(along(startX, zent->pos().x), 20) << "the creature walked towards the pointer";
    }
    // Let go while it walks at speed, short of the pointer: kept at this speed it would not stand.
    ASSERT_FALSE(zent->isBraking()) << "braking before the release";
    ASSERT_GE(std::fabs(zent->targetRelativeSpeed()), 20) << "walking at the release";
    ASSERT_GT(along(zent->pos().x, worldX(ahead)), 100) << "short of the pointer at the release";
    release(ahead);
    EXPECT_EQ(controls->openHoldCommand(), nullptr) << "the release closes the hold at once";
    EXPECT_EQ(controls->currentTouch(), nullptr);

    // Counted in world steps, not in frames: the level's clock is what the player sees it walk by.
    const int64_t releasedAt = tick();
    const double releasedX = zent->pos().x;
    constexpr int64_t kStandWithin = 80;
    ASSERT_TRUE(stepsUntil(int(kStandWithin) + 5, [&] { return tick() - releasedAt >= kStandWithin || standsStill(); }));
    EXPECT_TRUE(standsStill()) << "still walking " << tick() - releasedAt << " steps after the release: target speed "
                               << zent->targetRelativeSpeed() << ", speed " << zent->currentRunSpeed();
    const double stoppedX = zent->pos().x;
    // The keep time at top speed (0.75 s at 187) and the run-down: well short of a screen.
    EXPECT_LT(along(releasedX, stoppedX), 180) << "coasted after the release";
    for (int i = 0; i < 240; ++i) {
        ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_FALSE(zent->isDying()) << "walked on into a trap, step " << tick();
        ASSERT_TRUE(standsStill()) << "walked on at step " << tick() << ": target speed " << zent->targetRelativeSpeed();
    }
    EXPECT_LT(std::fabs(zent->pos().x - stoppedX), 3) << "it stays where it stopped";
    EXPECT_EQ(controls->openHoldCommand(), nullptr);
}

// 12 passes are just past the tap window (0.15 s of world time, about 11 frames); 36 and 120 passes
// are 0.6 s and 2 s of a 60 Hz window. In the tutorial levels the long hold is 1.2 s (72 passes): in
// the first a longer one reaches the hint screen before the pit, which lets go of the button itself.
// In the second the demonstration leaves the creature a few steps short of its first hint screen,
// so its walks go back to the left. Each tutorial case plays the way in through the brush film, so
// the three cases of a level share the shapes.
INSTANTIATE_TEST_SUITE_P(
    Mouse, ReleasedWalk,
    ::testing::Values(ReleaseCase{"FirstStepsAtOnce4x3", "j_tutorial_01", 1024, 768, 12, +1},
                      ReleaseCase{"FirstStepsBriefly21x9", "j_tutorial_01", 1260, 540, 36, +1},
                      ReleaseCase{"FirstStepsLong4x3", "j_tutorial_01", 1024, 768, 72, +1},
                      ReleaseCase{"RopeLessonAtOnce21x9", "j_tutorial_10", 1260, 540, 12, -1},
                      ReleaseCase{"RopeLessonBriefly4x3", "j_tutorial_10", 1024, 768, 36, -1},
                      ReleaseCase{"RopeLessonLong4x3", "j_tutorial_10", 1024, 768, 72, -1},
                      ReleaseCase{"Level01AtOnce4x3", "level01", 1024, 768, 12, +1},
                      ReleaseCase{"Level01Briefly4x3", "level01", 1024, 768, 36, +1},
                      ReleaseCase{"Level01Long4x3", "level01", 1024, 768, 120, +1},
                      ReleaseCase{"Level01AtOnce21x9", "level01", 1260, 540, 12, +1},
                      ReleaseCase{"Level01Briefly21x9", "level01", 1260, 540, 36, +1},
                      ReleaseCase{"Level01Long21x9", "level01", 1260, 540, 120, +1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The level timer: the goal stars fading at the goal times, death, the secret exit, pauses, record
// badges, the boss countdown with its hourglass, and a picture of the corner with faded stars.
#include <filesystem>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "goals/GoalSettingsBase.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "framework/GLTestSupport.h"
#include "platform/Files.h"
#include "support/GoldenImage.h"
#include "support/FreshGLView.h"
#include "ui/LevelTimer.h"

namespace {

// Each scripted step advances both the run time and the tick by this amount, so one second of run
// time takes about 70.6 steps (60 / 0.85).
constexpr float kStep = 0.85f / 60.0f;

// A timer that reads a scripted level instead of the running world.
class ScriptedTimer : public LevelTimer {
public:
    // The fields are set before init() so the overrides below already answer with the scripted
    // level when init runs; a null goalSet is passed on as it is.
    static RefPtr<ScriptedTimer> make(RefPtr<GoalSettingsBase> goalSet, bool boss = false, bool dark = false) {
        auto t = makeRef<ScriptedTimer>();
        t->goalSet = std::move(goalSet);
        t->boss = boss;
        t->dark = dark;
        t->init();
        return t;
    }
    // Advances the scripted run time with the tick, as the simulation does.
    void step(int n = 1) {
        // The run time moves before the tick, so after n steps the timer reads n × kStep, e.g. 60
        // steps give 0.85 s.
        for (int i = 0; i < n; ++i) {
            runTime += kStep;
            tick(kStep);
        }
    }

    // Plain switches a test flips between steps; each is handed back by one override below, with
    // no other effect.
    RefPtr<GoalSettingsBase> goalSet;
    bool boss = false, dark = false, dying = false, finished = false, record = false, worldRecord = false;
    float runTime = 0;

protected:
    // Every query the timer would put to the running world is answered from these fields.
    bool levelIsBossFight() const override { return boss; }
    bool levelInDarkWorld() const override { return dark; }
    GoalSettingsBase* goals() const override { return goalSet.get(); }
    float simulationRunTime() const override { return runTime; }
    bool creatureDying() const override { return dying; }
    bool levelFinished() const override { return finished; }
    bool newRecordThisRun() const override { return record; }
    bool newWorldRecordThisRun() const override { return worldRecord; }
};

// Bronze is a bunny goal and the other two are times; note the argument order, so timedGoals(5, 3)
// gives silver 5 s and gold 3 s.
RefPtr<GoalSettingsBase> timedGoals(float silverSeconds, float goldSeconds) {
    return GoalSettingsBase::initWithBronzeGoal(BunnyGoal::init(), TimeGoal::initWithTargetTime(silverSeconds),
                                                TimeGoal::initWithTargetTime(goldSeconds));
}

// Looks only at direct children and compares pointers, telling a badge that was added to the timer
// from one that was merely made.
bool hasChild(CCNode* parent, CCNode* child) {
    for (CCNode* c : parent->children())
        if (c == child) return true;
    return false;
}

}  // namespace

class LevelTimerTest : public GLDrawTest {
protected:
    // The bundle path is saved before the skip check, because the fixture's TearDown also runs
    // after a skip in SetUp and restores it. The director is rebuilt from scratch for each test.
    void SetUp() override {
        GLDrawTest::SetUp();
        previousBundle_ = Files::bundleDir();
        const auto bundle = std::filesystem::path(ZENT_SOURCE_DIR) / "content";
        Files::setBundleDir(bundle);
        if (!std::filesystem::exists(bundle / "nurkka_aika_korostus.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        EventSystem::initializeEventSystem();
        CCDirector::purgeSharedDirector();
        director_ = CCDirector::sharedDirector();
        director_->setGLEnabled(false);
        scene_ = CCScene::node();
        director_->runWithScene(scene_);
        director_->drawScene();
    }
    void TearDown() override {
        // The scene is released before the director is purged and the events are torn down.
        scene_ = nullptr;
        EventSystem::teardown();
        CCDirector::purgeSharedDirector();
        Files::setBundleDir(previousBundle_);
        GLDrawTest::TearDown();
    }
    // Ticks the timer as the level scene does, and lets the stars' fades run one frame each.
    void run(ScriptedTimer& timer, int steps) {
        // One step, then one frame, so the stars' fade actions advance by a frame for each step of
        // run time.
        for (int i = 0; i < steps; ++i) {
            timer.step();
            director_->drawScene();
        }
    }
    void settle(int frames = 30) {
        // Frames with no steps, so the fades finish while the run time stays where it is.
        for (int i = 0; i < frames; ++i) director_->drawScene();
    }
    std::filesystem::path previousBundle_;
    CCDirector* director_ = nullptr;
    RefPtr<CCScene> scene_;
};

TEST_F(LevelTimerTest, StarsFadeAtTheGoalTimes) {
    // Seconds of the run (the first step past the time) and what has been lost by then.
    struct Case {
        float seconds;
        bool goldLost, silverLost;
    } cases[] = {
        {0.5f, false, false}, {2.99f, false, false}, {3.02f, true, false},
        {4.99f, true, false}, {5.02f, true, true},   {30.0f, true, true},
    };
    // Gold is lost after 3 s and silver after 5 s; with a step of about 0.0142 s, the first step
    // past 3 s is under 3.02.
    auto timer = ScriptedTimer::make(timedGoals(5.0f, 3.0f));
    scene_->addChild(timer.get());
    EXPECT_EQ(LevelTimer::instance(), timer.get());
    ASSERT_TRUE(timer->goldStar() && timer->silverStar() && timer->bronzeStar());
    for (const Case& c : cases) {
        while (timer->timeScore().timeAsFloat() < c.seconds) run(*timer, 1);
        EXPECT_EQ(timer->goldFailed(), c.goldLost) << c.seconds;
        EXPECT_EQ(timer->silverFailed(), c.silverLost) << c.seconds;
        EXPECT_FALSE(timer->bronzeFailed()) << c.seconds;
        // The lost flags change at once, but the fill opacity only reaches 0 once the fade has run
        // its frames.
        settle(20);
        EXPECT_EQ(timer->goldStar()->fill()->opacity(), c.goldLost ? 0 : 255) << c.seconds;
        EXPECT_EQ(timer->silverStar()->fill()->opacity(), c.silverLost ? 0 : 255) << c.seconds;
        EXPECT_EQ(timer->bronzeStar()->fill()->opacity(), 255) << c.seconds;
    }
    // A lost star shows its outline again; a kept one hides it.
    EXPECT_EQ(timer->goldStar()->outline()->opacity(), 255);
    EXPECT_EQ(timer->bronzeStar()->outline()->opacity(), 0);
    EXPECT_EQ(timer->timeLabel()->string(), timer->timeScore().formatTime());
}

TEST_F(LevelTimerTest, DeathTakesEveryStarAndFreezesTheTime) {
    auto timer = ScriptedTimer::make(timedGoals(5.0f, 3.0f));
    scene_->addChild(timer.get());
    // 60 steps is 0.85 s, well short of the 3 s gold time, so the loss that follows comes from the
    // death alone.
    run(*timer, 60);
    timer->dying = true;
    run(*timer, 1);
    EXPECT_TRUE(timer->bronzeFailed() && timer->silverFailed() && timer->goldFailed());
    // The label is read once right after the death; 60 further steps must leave it unchanged.
    const std::string shown = timer->timeLabel()->string();
    run(*timer, 60);
    EXPECT_EQ(timer->timeLabel()->string(), shown);
    settle();
    for (StarSprite* star : {timer->bronzeStar(), timer->silverStar(), timer->goldStar()})
        EXPECT_EQ(star->fill()->opacity(), 0);
}

TEST_F(LevelTimerTest, SecretExitAsSilverFadesAtOnceAndReturnsWhenTaken) {
    // A silver goal of 20 s is still lost at the first tick, so the test can tell this goal apart
    // from an ordinary time goal.
    auto timer = ScriptedTimer::make(GoalSettingsBase::initWithSileverGoal(TimeGoal::initWithTargetTime(20.0f)));
    scene_->addChild(timer.get());
    run(*timer, 1);
    EXPECT_TRUE(timer->silverFailed());
    EXPECT_FALSE(timer->goldFailed());
    settle();
    EXPECT_EQ(timer->silverStar()->fill()->opacity(), 0);

    // Taking the secret exit brings back only silver, at full size; gold and bronze stay empty.
    timer->onSecretGot();
    settle();
    EXPECT_EQ(timer->silverStar()->fill()->opacity(), 255);
    EXPECT_FLOAT_EQ(timer->silverStar()->fill()->scale(), 1.0f);
    EXPECT_EQ(timer->goldStar()->fill()->opacity(), 0);
    EXPECT_EQ(timer->bronzeStar()->fill()->opacity(), 0);
    // Nothing changes the stars after the secret exit.
    timer->dying = true;
    run(*timer, 5);
    settle();
    EXPECT_EQ(timer->silverStar()->fill()->opacity(), 255);
}

TEST_F(LevelTimerTest, WithoutGoalsTheTimeStarsGoAtTheFirstTick) {
    // With no goal settings at all, only bronze survives the first tick.
    auto timer = ScriptedTimer::make(nullptr);
    scene_->addChild(timer.get());
    run(*timer, 1);
    EXPECT_TRUE(timer->goldFailed());
    EXPECT_TRUE(timer->silverFailed());
    EXPECT_FALSE(timer->bronzeFailed());
}

TEST_F(LevelTimerTest, PauseEventsStopTheTimeAndHideTimeHidesTheTimer) {
    auto timer = ScriptedTimer::make(timedGoals(5.0f, 3.0f));
    scene_->addChild(timer.get());
    // The pause covers 30 steps, or about 0.425 s of run time; after the unpause the shown time
    // must jump by more than 0.3 s, so the paused stretch is not subtracted from it.
    run(*timer, 30);
    EventSystem::fire("PAUSE_TIMER");
    const ZentTimeScore before = timer->timeScore();
    run(*timer, 30);
    EXPECT_EQ(timer->timeScore(), before);
    EventSystem::fire("UNPAUSE_TIMER");
    run(*timer, 1);
    // The shown time catches up with the run's time.
    EXPECT_GT(timer->timeScore().timeAsFloat(), before.timeAsFloat() + 0.3f);
    EXPECT_TRUE(timer->visible());
    // Hiding takes effect when the event fires, without waiting for a tick.
    EventSystem::fire("HIDE_TIME");
    EXPECT_FALSE(timer->visible());
}

TEST_F(LevelTimerTest, FinishShowsTheRecordedTimeAndOneBadge) {
    struct Case {
        bool record, worldRecord;
        bool showsRecord, showsWorldRecord;
    } cases[] = {{false, false, false, false}, {true, false, true, false}, {true, true, false, true}};
    for (const Case& c : cases) {
        auto goalSet = timedGoals(5.0f, 3.0f);
        // The recorded run time is in hundredths, so 250 shows as "2.50" although only 10 steps
        // (about 0.14 s) have run.
        goalSet->setRunTime(250);
        auto timer = ScriptedTimer::make(goalSet);
        timer->record = c.record;
        timer->worldRecord = c.worldRecord;
        run(*timer, 10);
        timer->finished = true;
        run(*timer, 1);
        EXPECT_TRUE(timer->levelFinishNoticed());
        EXPECT_EQ(timer->timeLabel()->string(), "2.50");
        EXPECT_EQ(hasChild(timer.get(), timer->newRecordSprite()), c.showsRecord);
        EXPECT_EQ(hasChild(timer.get(), timer->newWorldRecordSprite()), c.showsWorldRecord);
        // Frozen from then on, the stars judged by the recorded time.
        run(*timer, 300);
        EXPECT_EQ(timer->timeLabel()->string(), "2.50");
        EXPECT_FALSE(timer->goldFailed());
    }
}

TEST_F(LevelTimerTest, BossCountdownStopsAtZeroWithItsHourglass) {
    // A one-second countdown; boss levels get an hourglass and no gold star.
    auto timer = ScriptedTimer::make(GoalSettingsBase::initBossFightWithTime(1.0f), true);
    scene_->addChild(timer.get());
    ASSERT_TRUE(timer->hourglass());
    EXPECT_FALSE(timer->goldStar());
    EXPECT_EQ(timer->timeLabel()->string(), "1.00");
    ASSERT_TRUE(timer->hourglass()->sandAnim());
    // A pause before the first step keeps the label at its starting "1.00".
    EventSystem::fire("PAUSE_TIMER");
    run(*timer, 10);
    EXPECT_EQ(timer->timeLabel()->string(), "1.00");
    EventSystem::fire("UNPAUSE_TIMER");
    run(*timer, 10);
    EXPECT_TRUE(timer->hourglass()->sandAnim()->visible());
    EventSystem::fire("PAUSE_TIMER");
    run(*timer, 1);
    EXPECT_FALSE(timer->hourglass()->sandAnim()->visible());
    EventSystem::fire("UNPAUSE_TIMER");
    // 200 steps is about 2.83 s, far past zero; the label stops at "0.00", the hourglass is on its
    // last frame and the sand animation has been removed from it.
    run(*timer, 200);
    EXPECT_EQ(timer->timeLabel()->string(), "0.00");
    EXPECT_EQ(timer->hourglass()->currentFrameNdx(), AnimatedHourglass::kSteps);
    EXPECT_EQ(timer->hourglass()->sandAnim()->parent(), nullptr);
}

TEST(AnimatedHourglassSteps, PausesShrinkAndTheLastStepIsTheTotalTime) {
    // From the table: each reached time appears twice, the gaps between distinct times shrink (10,
    // 9, 8, 7, 6, 3, 2, 1), and the last three entries are the full 46 s.
    const auto times = AnimatedHourglass::stepTimes(46.0f);
    const float expected[AnimatedHourglass::kSteps] = {0, 10, 10, 19, 19, 27, 27, 34, 34,
                                                       40, 40, 43, 43, 45, 45, 46, 46, 46};
    for (int i = 0; i < AnimatedHourglass::kSteps; ++i) EXPECT_NEAR(times[i], expected[i], 1e-4) << i;
}

namespace {

// Draws the timer's corner at 1024 x 768 over a plain sky after `play` has run the scripted level,
// and compares it with the named golden picture.
void expectCornerPicture(const char* golden, RefPtr<GoalSettingsBase> goalSet,
                         const std::function<void(ScriptedTimer&, CCDirector*)>& play) {
    constexpr int kW = 1024, kH = 768;
    const auto bundle = std::filesystem::path(ZENT_SOURCE_DIR) / "content";
    // The skip comes before any global state is changed, so there is nothing to restore when it
    // returns early.
    if (!std::filesystem::exists(bundle / "nurkka_aika_korostus.png"))
        GTEST_SKIP() << "content bundle not generated (run scripts/content)";
    GLView* view = testsupport::freshHeadlessView(kW, kH);
    ASSERT_TRUE(view);
    const auto previousBundle = Files::bundleDir();
    Files::setBundleDir(bundle);
    Defaults::initWithDisplaySize(CCSize(kW, kH));
    EventSystem::initializeEventSystem();
    CCDirector::purgeSharedDirector();
    CCDirector* director = CCDirector::sharedDirector();
    director->setGLEnabled(false);
    RefPtr<CCScene> scene = CCScene::node();
    director->runWithScene(scene);
    {
        auto timer = ScriptedTimer::make(std::move(goalSet));
        scene->addChild(timer.get());
        play(*timer, director);

        // Only the timer's own tree is drawn, over a cleared sky colour. glFinish completes the
        // drawing before the pixels are read, and the compare allows a tolerance of 8.
        testsupport::pixelSpaceState(kW, kH);
        glClearColor(0.4f, 0.45f, 0.62f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        timer->visit();
        glFinish();
        testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/ui/golden" / golden, kW, kH,
                                  view->readPixels(), 8);
    }
    scene = nullptr;
    CCDirector::purgeSharedDirector();
    EventSystem::teardown();
    Defaults::clearDisplaySize();
    Files::setBundleDir(previousBundle);
}

}  // namespace

TEST(LevelTimerGolden, CornerWithFadedStars) {
    // 4.2 s into a level with a gold goal of 3 s and silver of 5 s: gold has faded.
    expectCornerPicture("level_timer_faded_stars.png", timedGoals(5.0f, 3.0f), [](ScriptedTimer& timer, CCDirector* director) {
        while (timer.timeScore().timeAsFloat() < 4.2f) {
            timer.step();
            director->drawScene();
        }
        for (int i = 0; i < 30; ++i) director->drawScene();
        EXPECT_TRUE(timer.goldFailed());
        EXPECT_FALSE(timer.silverFailed());
    });
}

// A finish in 2.50 s with a new world record: the recorded time stands over its lettered badge.
TEST(LevelTimerGolden, CornerAfterAWorldRecord) {
    auto goalSet = timedGoals(5.0f, 3.0f);
    goalSet->setRunTime(250);
    expectCornerPicture("level_timer_world_record.png", goalSet, [](ScriptedTimer& timer, CCDirector* director) {
        timer.record = true;
        timer.worldRecord = true;
        for (int i = 0; i < 10; ++i) {
            timer.step();
            director->drawScene();
        }
        timer.finished = true;
        timer.step();
        for (int i = 0; i < 30; ++i) director->drawScene();
        EXPECT_EQ(timer.newWorldRecordSprite()->parent(), &timer);
    });
}

// Simulation timer, replay-safe and plain random numbers, the debug logger and the reload master.
#include <gtest/gtest.h>

#include <set>

#include "WorldTestSupport.h"
#include "core/DebugLogger.h"
#include "core/LevelSceneDelegate.h"
#include "core/RandomHelper.h"
#include "scene/ReloadMaster.h"
#include "core/SimulationTimer.h"

namespace {

TEST(SimulationTimerTest, CountsTicksAndFreezesGameTicksOnceTheEndMenuShows) {
    // timeStamp counts every tick, while lastGameTimeStamp stays at the count reached when
    // onMenuShown ran: 3 before and 2 after give 5 and 3.
    SimulationTimer::initializeLevel();
    SimulationTimer* t = SimulationTimer::instance();
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(SimulationTimer::timeStep(), 0.85f / 60.0f);
    for (int i = 0; i < 3; ++i) t->tick(0);
    t->onMenuShown();
    for (int i = 0; i < 2; ++i) t->tick(0);
    EXPECT_EQ(t->timeStamp(), 5);
    EXPECT_EQ(t->lastGameTimeStamp(), 3);
    // runTime is the tick count times the step: 5 × timeStep.
    EXPECT_EQ(t->runTime(), 5.0f * SimulationTimer::timeStep());
    SimulationTimer::initializeLevel();
    EXPECT_EQ(SimulationTimer::instance()->timeStamp(), 0);
}

TEST(RandomHelperTest, SafeNumbersRepeatForTheSameStepCounter) {
    // Restarts the level generator, steps it the given number of ticks, then takes four safe
    // numbers. Equal step counts must give equal draws.
    auto draw = [](int ticks) {
        RandomHelper::initializeLevel();
        for (int i = 0; i < ticks; ++i) RandomHelper::step();
        std::vector<float> v;
        v.push_back(RandomHelper::safeRandom());
        v.push_back(RandomHelper::safeRandom(3.5f));
        v.push_back(RandomHelper::safeRandomWithMean(10, 2));
        v.push_back(static_cast<float>(RandomHelper::safeRandomNdx(9)));
        return v;
    };
    const auto first = draw(17);
    // Drawn between the two equal draws to show the plain generator keeps state apart from the
    // safe one.
    RandomHelper::unsafeRandom();  // plain numbers never disturb the safe ones
    RandomHelper::unsafeRandomNdx(5);
    EXPECT_EQ(draw(17), first);
    EXPECT_NE(draw(18), first);
}

TEST(RandomHelperTest, SafeNumberRulesWithinOneTick) {
    RandomHelper::initializeLevel();
    RandomHelper::step();
    // Each plain safeRandom() advances the counter by one, so two calls give before + 2.
    const int32_t before = RandomHelper::stepCounter();
    float a = RandomHelper::safeRandom();
    float b = RandomHelper::safeRandom();
    EXPECT_NE(a, b);  // each call steps the counter
    EXPECT_EQ(RandomHelper::stepCounter(), before + 2);
    // The offset form reads without advancing the counter, so equal offsets match and different
    // offsets differ.
    EXPECT_EQ(RandomHelper::safeRandom(1.25f), RandomHelper::safeRandom(1.25f));  // the offset form does not step
    EXPECT_NE(RandomHelper::safeRandom(1.25f), RandomHelper::safeRandom(2.25f));
    // A fixed seed keeps answering the same number until cleared.
    RandomHelper::setSeed(42);
    float s = RandomHelper::safeRandom();
    EXPECT_EQ(RandomHelper::safeRandom(), s);
    EXPECT_EQ(RandomHelper::time(), 42.0f * RandomHelper::timeStep());
    RandomHelper::clearSeed();
    EXPECT_EQ(RandomHelper::time(), static_cast<float>(RandomHelper::stepCounter()) * RandomHelper::timeStep());
    // Odd inputs do not crash: negative seeds and huge offsets.
    RandomHelper::setSeed(-7);
    float neg = RandomHelper::safeRandom();
    EXPECT_GE(neg, 0.0f);
    EXPECT_LT(neg, 1.0f);
    float huge = RandomHelper::safeRandom(3e38f);
    EXPECT_GE(huge, 0.0f);
    // Leaves the helper reinitialized so later tests do not inherit the seed.
    RandomHelper::initializeLevel();
}

TEST(RandomHelperTest, NumbersStayInTheirRanges) {
    RandomHelper::initializeLevel();
    std::set<float> distinct;
    for (int i = 0; i < 20000; ++i) {
        float s = RandomHelper::safeRandom();
        float u = RandomHelper::unsafeRandom();
        ASSERT_GE(s, 0.0f);
        ASSERT_LT(s, 1.0f);
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        // The bounds are mean ± spread: 0.5 − 0.6 = −0.1 up to 0.5 + 0.6 = 1.1.
        float m = RandomHelper::unsafeRandomWithMean(0.5f, 0.6f);
        ASSERT_GE(m, -0.1f);
        ASSERT_LT(m, 1.1f);
        distinct.insert(s);
    }
    // Over 19000 distinct values out of 20000 shows the safe numbers vary rather than cycle
    // through a few.
    EXPECT_GT(distinct.size(), 19000u);
    // The plain generator restarts at its fixed start-up state, on every machine.
    RandomHelper::resetUnsafe();
    float u1 = RandomHelper::unsafeRandom();
    RandomHelper::resetUnsafe();
    EXPECT_EQ(RandomHelper::unsafeRandom(), u1);
}

TEST(RandomHelperTest, RandomNdxBuckets) {
    struct Case {
        int32_t n;
        float r;
        int32_t expected;
    };
    // For positive n these match rounding n·r to the nearest integer: 3 × 0.25 = 0.75 → 1, 3 ×
    // 0.2499 = 0.7497 → 0, 1 × 0.5 → 1. n of 0 gives 0, and a negative n gives n itself.
    const Case cases[] = {
        {0, 0.7f, 0},  {-3, 0.2f, -3}, {3, 0.25f, 1}, {3, 0.0f, 0},        {3, 0.2499f, 0},
        {3, 0.99f, 3}, {3, 1.0f, 3},   {1, 0.5f, 1},  {1, 0.4999f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RandomHelper::randomNdx(c.n, c.r), c.expected) << c.n << " " << c.r;
}

TEST(DebugLoggerTest, RowsAreNumberedFromZeroAndRestartWithTheLog) {
    // Each call returns the same pointer.
    DebugLogger* logger = DebugLogger::instance();
    EXPECT_EQ(DebugLogger::instance(), logger);
    logger->startLog();
    logger->record("hello");
    logger->timeStepStarted(7, 0.5f);
    // The −1 stamp is shown as 4294967295. Each row is prefixed by its zero-based index and "l: ".
    logger->timeEndedStarted(-1, 1.0f);
    logger->recordKey("k", std::string("v"), "T");
    logger->recordKey("f", 1.5f, "T");
    logger->recordKey("p", cpv(1, -2), "T");
    const std::vector<std::string> expected = {
        "0l: hello",        "1l: START_STAMP: 7l - 0.500000", "2l: END_STAMP: 4294967295l - 1.000000",
        "3l: T - k: v",     "4l: T - f: 1.500000",            "5l: T - p: (1.000000, -2.000000)"};
    EXPECT_EQ(logger->rows(), expected);
    EXPECT_EQ(logger->nRecordings(), 6);
    logger->startLog();
    EXPECT_TRUE(logger->rows().empty());
    logger->record("again");
    EXPECT_EQ(logger->rows()[0], "0l: again");
}

// A scene delegate that counts only the restarts asking for the start menu.
class RestartCounter : public LevelSceneDelegate {
public:
    std::string currentLevel() override { return "level"; }
    bool runningWithRecordedGestures() override { return false; }
    void showLevelEndMenu(bool) override {}
    void restartLevelShowingStartMenu(bool showStartMenu, bool) override { restarts += showStartMenu ? 1 : 0; }
    int restarts = 0;
};

TEST(ReloadMasterTest, WaitsThenAsksForARestartEveryTick) {
    startLevelStatics();
    RestartCounter scene;
    LevelSceneDelegate::setCurrent(&scene);
    RefPtr<GameRunner> world = makeRef<GameRunner>();
    auto master = makeRef<ReloadMaster>();
    world->addTickable(master);
    // The default wait lies between about 0 and 1 s.
    EXPECT_GE(master->timeToWait(), -0.1f);
    EXPECT_LT(master->timeToWait(), 1.1f);
    // Just under two steps: after the first tick some wait remains, after the second it is below
    // zero and a restart is asked for. Each later tick asks again.
    master->setTimeToWait(2 * GameRunner::timeStep() - 1e-6f);
    world->tick(0, false);
    EXPECT_EQ(scene.restarts, 0);
    world->tick(0, false);
    EXPECT_EQ(scene.restarts, 1);
    world->tick(0, false);
    EXPECT_EQ(scene.restarts, 2);
    // A wait below zero from the start restarts in the first tick.
    auto eager = makeRef<ReloadMaster>();
    eager->setTimeToWait(-0.05f);
    // Ticked directly without a world; a wait already below zero restarts on the first tick.
    eager->tick(GameRunner::timeStep());
    EXPECT_EQ(scene.restarts, 3);
    // Cleared so the global delegate does not point at the stack-local scene after the test.
    LevelSceneDelegate::setCurrent(nullptr);
}

}  // namespace

// The analytics hooks: each reaches the installed service with its arguments, the gating rule of
// the level hooks, and the star/skull choice by world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/LevelOrder2.h"
#include "level/LevelTestSupport.h"
#include "level/SpriteData.h"
#include "services/AnalyticsService.h"
#include "progress/GameAnalyticsWrapper.h"

namespace {

class RecordingAnalytics : public AnalyticsService {
public:
    // The log is not owned: the fixture's vector holds it, and TearDown uninstalls the service
    // before the fixture and its log go away.
    explicit RecordingAnalytics(std::vector<std::string>* log) : log_(log) {}
    void initialize() override { log_->push_back("initialize"); }
    void startSession() override { log_->push_back("start"); }
    void stopSession() override { log_->push_back("stop"); }
    // The first test expects no line of this form, since the wrapper's exception hook never
    // reaches the service.
    void onException(const std::string& m, int level) override { log_->push_back("exception " + m + std::to_string(level)); }
    void markLockOpened(const std::string& a, int stars) override { log_->push_back("lock " + a + " " + std::to_string(stars)); }
    void markStarGot(int c, const std::string& l) override { log_->push_back("star " + std::to_string(c) + " " + l); }
    void markSkullGot(int c, const std::string& l) override { log_->push_back("skull " + std::to_string(c) + " " + l); }
    void markCrownGot(const std::string& l) override { log_->push_back("crown " + l); }
    void markSecretFound(const std::string& l) override { log_->push_back("secret " + l); }
    void markDeathAtLevel(const std::string& l, float x, float y) override {
        // The expected strings show fmt printing floats in their shortest form, so (1.5, -2) logs
        // as "death a 1.5 -2" with no trailing zeros.
        log_->push_back(fmt::format("death {} {} {}", l, x, y));
    }
    void markUnfinishedLevelFailed(const std::string& l, float x, float y) override {
        log_->push_back(fmt::format("failed {} {} {}", l, x, y));
    }
    void markUnfinishedLevelStarted(const std::string& l) override { log_->push_back("started " + l); }
    void markSuccessAtFinishedLevel(const std::string& l, float t, float g) override {
        log_->push_back(fmt::format("success {} {} {}", l, t, g));
    }
    void markUnfinishedLevelPassed(const std::string& l, float t, float g) override {
        log_->push_back(fmt::format("passed {} {} {}", l, t, g));
    }

private:
    std::vector<std::string>* log_;
};

class AnalyticsHooksTest : public testing::Test {
protected:
    // Each test installs a fresh recorder, so every log starts empty and holds only that test's
    // calls.
    void SetUp() override { AnalyticsService::setInstance(std::make_unique<RecordingAnalytics>(&log)); }
    void TearDown() override { AnalyticsService::setInstance(nullptr); }
    std::vector<std::string> log;
};

// Calls every hook once, in a fixed order, and compares the whole log against one expected list,
// so both missing calls and reordered ones fail.
TEST_F(AnalyticsHooksTest, EveryHookReachesTheServiceWithItsArguments) {
    GameAnalyticsWrapper::initializeGA();
    GameAnalyticsWrapper::startSession();
    GameAnalyticsWrapper::stopSession();
    GameAnalyticsWrapper::onException("Memory warning received!", 3);  // signal-safe: passes nothing on
    GameAnalyticsWrapper::markLockOpened("F", 12);
    GameAnalyticsWrapper::markStarGot(2, "a");
    GameAnalyticsWrapper::markSkullGot(1, "dw_a");
    GameAnalyticsWrapper::markCrownGotOfLevel("boss");
    GameAnalyticsWrapper::markSecretFoundInLevel("a");
    // The cpv point's x and y arrive at the service as the two separate float arguments.
    GameAnalyticsWrapper::markDeathAtLevel("a", cpv(1.5, -2));
    GameAnalyticsWrapper::markUnfinishedLevelFailed("b", cpv(3, 4));
    GameAnalyticsWrapper::markUnfinishedLevelStarted("b");
    GameAnalyticsWrapper::markSuccessAtFinishedLevel("a", 12.5f, 10);
    GameAnalyticsWrapper::markUnfinishedLevelPassed("b", 1, 1);
    // Fourteen calls give thirteen lines: the exception hook is the only one that leaves nothing
    // in the log.
    EXPECT_EQ(log, (std::vector<std::string>{"initialize", "start", "stop", "lock F 12", "star 2 a", "skull 1 dw_a",
                                             "crown boss", "secret a", "death a 1.5 -2", "failed b 3 4", "started b",
                                             "success a 12.5 10", "passed b 1 1"}));
}

TEST_F(AnalyticsHooksTest, LevelHooksAreGatedByCheatsSavingAndCountedRuns) {
    struct Case {
        bool cheat, dontSave, counted, areaUnlock, allowed;
    };
    // The table bears out this rule: a hook is allowed only with neither a cheat nor a non-saving
    // store, and then only if the run is counted or unlocks an area.
    const Case cases[] = {
        {false, false, true, false, true},
        {false, false, false, false, false},  // a replay of recorded gestures
        {false, false, false, true, true},    // an area unlock counts whatever drives the run
        {true, false, true, false, false},    // a cheat run
        {true, false, true, true, false},
        {false, true, true, false, false},    // a store that does not save
        {false, true, false, true, false},
    };
    // Bools stream as 0 or 1, so a failing row is reported by its four flags, for example "1010"
    // for a counted cheat run.
    for (const Case& c : cases)
        EXPECT_EQ(GameAnalyticsWrapper::levelHookAllowed(c.cheat, c.dontSave, c.counted, c.areaUnlock), c.allowed)
            << c.cheat << c.dontSave << c.counted << c.areaUnlock;
}

TEST_F(AnalyticsHooksTest, GoalsOfDarkWorldLevelsAreSkulls) {
    // The record pairs level file "a" with its dark-world level "dw_a"; the dark-world lookup is
    // answered from this pairing.
    RefPtr<SpriteData> record = SpriteData::initWithData(
        parsePlist(plistDoc("<dict><key>id</key><string>node_a</string><key>custom_data</key><dict>"
                            "<key>levelFile</key><string>a</string><key>dwLevelFile</key><string>dw_a</string>"
                            "</dict></dict>")),
        nullptr);
    // The dark-world test needs a live level order; only a level named as some record's
    // dwLevelFile counts as dark world.
    RefPtr<LevelOrder2> order = LevelOrder2::initWithLevelData({record.get()}, {}, {}, {});
    EXPECT_TRUE(GameAnalyticsWrapper::isDarkWorldLevel("dw_a"));
    EXPECT_FALSE(GameAnalyticsWrapper::isDarkWorldLevel("a"));
    EXPECT_FALSE(GameAnalyticsWrapper::isDarkWorldLevel("unknown"));
    // markGoalGot passes the count and level on unchanged, sending a plain level to markStarGot
    // and a dark-world one to markSkullGot.
    GameAnalyticsWrapper::markGoalGot(0, "a");
    GameAnalyticsWrapper::markGoalGot(2, "dw_a");
    EXPECT_EQ(log, (std::vector<std::string>{"star 0 a", "skull 2 dw_a"}));
    // Releasing the test's reference to the order is followed by a check that shows the lookup no
    // longer finds "dw_a".
    order = nullptr;
    EXPECT_FALSE(GameAnalyticsWrapper::isDarkWorldLevel("dw_a"));  // no level order: a plain level
}

}  // namespace

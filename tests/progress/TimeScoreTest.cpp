// Level times: conversions at their boundaries, printing and the comparisons the goals and the
// progress store rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "progress/ZentTimeScore.h"

namespace {

struct FloatCase {
    float seconds;
    int32_t truncated;  // initWithFloat
    int32_t rounded;    // initWithFloatRounding
};

TEST(TimeScore, SecondsTruncateToHundredthsAndRoundToTenths) {
    const FloatCase cases[] = {
        {0.0f, 0, 0},
        {9.99f, 998, 1000},     // the float nearest 9.99 is 9.98999977
        {12.34f, 1234, 1230},
        {12.35f, 1235, 1240},
        {12.5f, 1250, 1250},
        {999.99f, 99998, 99999},  // 999.98999 s; rounding up past the cap is capped again
        {1000.5f, 99999, 99999},
        {1e12f, 99999, 99999},    // far beyond the 32-bit range
        {std::numeric_limits<float>::infinity(), 99999, 99999},
        {-0.5f, -50, -50},        // no time stays no time
        {std::numeric_limits<float>::quiet_NaN(), -1, -1},
        {-std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::min(),
         std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZentTimeScore::initWithFloat(c.seconds).hundredsOfSec(), c.truncated) << c.seconds;
        EXPECT_EQ(ZentTimeScore::initWithFloatRounding(c.seconds).hundredsOfSec(), c.rounded) << c.seconds;
    }
}

TEST(TimeScore, OtherMakersCapAndMarkMissingTimes) {
    EXPECT_EQ(ZentTimeScore::initWithMillis(12345).hundredsOfSec(), 1234);
    EXPECT_EQ(ZentTimeScore::initWithMillis(-15).hundredsOfSec(), -1);  // truncation toward zero
    EXPECT_EQ(ZentTimeScore::initWithMillis(std::numeric_limits<int32_t>::max()).hundredsOfSec(), 99999);
    EXPECT_EQ(ZentTimeScore::initWithNumber(1234).hundredsOfSec(), 1234);
    EXPECT_EQ(ZentTimeScore::initWithNumber(100000).hundredsOfSec(), 99999);
    EXPECT_EQ(ZentTimeScore::initWithNumber(std::nullopt).hundredsOfSec(), -1);
    // A stored number beyond 32 bits saturates instead of wrapping into a small or valid time.
    EXPECT_EQ(ZentTimeScore::initWithNumber(int64_t(1) << 32).hundredsOfSec(), 99999);
    EXPECT_FALSE(ZentTimeScore::initWithNumber(-(int64_t(1) << 32)).isValid());
    // Leaderboard values are kept as they are.
    EXPECT_EQ(ZentTimeScore::initWithGameCenterCore(150000).hundredsOfSec(), 150000);
    EXPECT_EQ(ZentTimeScore::initWithGameCenterCore(int64_t(1) << 40).hundredsOfSec(),
              std::numeric_limits<int32_t>::max());

    EXPECT_EQ(ZentTimeScore::timeNotFound().hundredsOfSec(), -999);
    EXPECT_FALSE(ZentTimeScore::timeNotFound().isValid());
    EXPECT_TRUE(ZentTimeScore::zeroTime().isValid());
    EXPECT_FALSE(ZentTimeScore().isValid());
}

TEST(TimeScore, ConversionsAndPrinting) {
    const ZentTimeScore t = ZentTimeScore::initWithNumber(1234);
    EXPECT_EQ(t.toNumber(), 1234);
    EXPECT_EQ(t.gameCenterFormat(), 1234);
    EXPECT_EQ(t.toMilliseconds(), 12340);
    EXPECT_FLOAT_EQ(t.timeAsFloat(), 12.34f);
    EXPECT_EQ(ZentTimeScore::initWithGameCenterCore(std::numeric_limits<int32_t>::max()).toMilliseconds(),
              int64_t(std::numeric_limits<int32_t>::max()) * 10);

    EXPECT_EQ(t.formatTime(), "12.34");
    EXPECT_EQ(ZentTimeScore::initWithNumber(905).formatTime(), "9.05");
    EXPECT_EQ(ZentTimeScore::zeroTime().formatTime(), "0.00");
    EXPECT_EQ(ZentTimeScore::initWithFloat(1000.5f).formatTime(), "999.99");
    EXPECT_EQ(ZentTimeScore::initWithNumber(std::nullopt).formatTime(), "Not Available");
    EXPECT_EQ(ZentTimeScore::timeNotFound().formatTime(), "Not Available");
}

TEST(TimeScore, ComparisonsTestOnlyTheOtherTimesValidity) {
    const ZentTimeScore a = ZentTimeScore::initWithNumber(500);
    const ZentTimeScore same = ZentTimeScore::initWithNumber(500);
    const ZentTimeScore slower = ZentTimeScore::initWithNumber(501);
    const ZentTimeScore none = ZentTimeScore::initWithNumber(std::nullopt);

    EXPECT_TRUE(a.betterThan(slower));
    EXPECT_FALSE(slower.betterThan(a));
    EXPECT_FALSE(a.betterThan(same));
    EXPECT_TRUE(a.betterThanOrEqual(same));
    EXPECT_TRUE(a.betterThanOrEqual(slower));
    EXPECT_FALSE(slower.betterThanOrEqual(a));

    EXPECT_TRUE(a.betterThan(none));
    EXPECT_TRUE(a.betterThan(std::nullopt));
    EXPECT_TRUE(a.betterThanOrEqual(std::nullopt));
    // An invalid own time compares by its raw value: -1 beats 500.
    EXPECT_TRUE(none.betterThan(a));

    // The time goals: 9.99 s truncates to 998, so a run of 998 is within a 9.99 s target.
    const ZentTimeScore run = ZentTimeScore::initWithNumber(998);
    EXPECT_TRUE(run.lesserOrEqualThanFloat(9.99f));
    EXPECT_FALSE(ZentTimeScore::initWithNumber(999).lesserOrEqualThanFloat(9.99f));
    EXPECT_TRUE(run.greaterOrEqualThanFloat(9.99f));
    EXPECT_FALSE(ZentTimeScore::initWithNumber(997).greaterOrEqualThanFloat(9.99f));
}

}  // namespace

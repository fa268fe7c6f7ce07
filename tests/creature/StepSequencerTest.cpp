// The walking order of the legs: the spread-out cycle, its mirror, steps taken back on a turn, and
// indices never past the legs connected.
#include <gtest/gtest.h>

#include <vector>

#include "creature/StepSequencer.h"

namespace {

// Asks for the next leg and reports it taken, n times.
std::vector<int32_t> walk(StepSequencer& s, bool clockwise, int n) {
    std::vector<int32_t> order;
    for (int i = 0; i < n; ++i) {
        const int32_t k = s.nextStepIndex(clockwise, 100);
        order.push_back(k);
        s.notifyStepTakenWithNdx(k, clockwise, 100);
    }
    return order;
}

TEST(StepSequencer, WalkOrderInBothDirections) {
    struct Case {
        bool clockwise;
        std::vector<int32_t> order;
    };
    const Case cases[] = {{true, {5, 2, 6, 3, 0, 4, 1, 5, 2}}, {false, {1, 4, 0, 3, 6, 2, 5, 1, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clockwise);
        StepSequencer s;
        EXPECT_EQ(walk(s, c.clockwise, 9), c.order);
    }
}

TEST(StepSequencer, ACompleteCycleEndsTheSequenceAndStartsAgain) {
    StepSequencer s;
    EXPECT_EQ(s.stepLength(), 0) << "no sequence before the first index";
    walk(s, true, 7);
    EXPECT_EQ(s.stepSequenceNdx(), 7);
    EXPECT_TRUE(s.cwOffsettedSteps().empty());
    EXPECT_TRUE(s.sequenceEnded());
    EXPECT_FLOAT_EQ(s.stepLength(), 30);
    EXPECT_FLOAT_EQ(s.stepTime(), 0.2f);
    // A turn at the end of a cycle starts the mirrored cycle at once.
    EXPECT_EQ(walk(s, false, 2), (std::vector<int32_t>{1, 4}));
}

TEST(StepSequencer, ATurnMidCycleTakesTheStepsBackFirst) {
    StepSequencer s;
    EXPECT_EQ(walk(s, true, 3), (std::vector<int32_t>{5, 2, 6}));
    EXPECT_FALSE(s.sequenceEnded());
    EXPECT_EQ(walk(s, false, 3), (std::vector<int32_t>{6, 2, 5}));
    EXPECT_TRUE(s.lastSequenceCancelled());
    EXPECT_EQ(s.stepSequenceNdx(), 0);
    EXPECT_EQ(walk(s, false, 7), (std::vector<int32_t>{1, 4, 0, 3, 6, 2, 5}));
}

TEST(StepSequencer, ALegReportedTwiceIsRecordedOnce) {
    StepSequencer s;
    s.nextStepIndex(true, 0);
    for (int i = 0; i < 3; ++i) s.notifyStepTakenWithNdx(5, true, 0);
    EXPECT_EQ(s.cwOffsettedSteps(), std::vector<int32_t>{5});
    EXPECT_EQ(s.stepSequenceNdx(), 3);
}

TEST(StepSequencer, ResetForgetsTheSequenceAndSpeedChangesNothing) {
    StepSequencer s;
    walk(s, true, 4);
    s.resetSequence();
    EXPECT_EQ(s.stepLength(), 0);
    EXPECT_EQ(s.stepTime(), 0);
    EXPECT_FALSE(s.currentSequence());
    StepSequencer fast;
    std::vector<int32_t> order;
    for (int i = 0; i < 9; ++i) {
        const int32_t k = fast.nextStepIndex(true, 1000);
        order.push_back(k);
        fast.notifyStepTakenWithNdx(k, true, 1000);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{5, 2, 6, 3, 0, 4, 1, 5, 2}));
}

TEST(StepSequencer, NeverIndexesPastTheLegsConnected) {
    StepSequencer s;
    // Five legs connected: legs 5 and 6 of the order do not exist.
    EXPECT_EQ(s.nextStepIndex(true, 0, 5), -1);
    EXPECT_EQ(s.nextStepIndex(true, 0, 7), 5);
    EXPECT_EQ(s.nextStepIndex(true, 0, 0), -1);
    // Reports beyond the cycle do not walk the position out of the sequence.
    for (int i = 0; i < 20; ++i) s.notifyStepTakenWithNdx(i % 7, true, 0);
    const int32_t k = s.nextStepIndex(true, 0);
    EXPECT_GE(k, 0);
    EXPECT_LT(k, 7);
}

}  // namespace

// The recorder's controls: where a replay starts and hands over to live control, a replay held
// at a wait until its flag arrives, and the controls' own speed limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bunnies/BunnyControls.h"

namespace {

// Steps 0..count-1 at x = 10 × step; step `waitAt` (if any) is a wait start for "W_TRIGGER".
BunnyControls::States run(int count, int waitAt = -1) {
    BunnyControls::States states;
    for (int i = 0; i < count; ++i) {
        if (i == waitAt)
            states.push_back(SavedWaitState::make(cpv(10.0 * i, 5), cpv(3, 4), 4, 0, i / 60.0f, 0.1f, std::string("W_TRIGGER")));
        else
            states.push_back(SavedBunnyState::make(cpv(10.0 * i, 5), cpv(1, 2), 0, 1, i / 60.0f));
    }
    return states;
}

// The step indices a replay shows over `ticks` ticks.
std::vector<int> shown(BunnyControls* c, int ticks) {
    std::vector<int> steps;
    for (int i = 0; i < ticks; ++i) {
        SavedBunnyState* s = c->advanceReplay();
        steps.push_back(s ? int(s->pos().x / 10) : -1);
    }
    return steps;
}

std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

TEST(BunnyRunControlsTest, RerecordReplaysLeadInThenHandsOver) {
    RefPtr<BunnyControls> at40 = BunnyControls::initRerecordWithSavedStates(run(60), 40);
    EXPECT_EQ(cpBodyGetPosition(at40->body()).x, 250);
    EXPECT_EQ(shown(at40.get(), 15), range(25, 39));
    EXPECT_FALSE(at40->isOnReplay());
    ASSERT_EQ(at40->savedStates().size(), 41u);  // everything after the hand-over step is dropped
    EXPECT_EQ(cpBodyGetPosition(at40->body()).x, 400);
    EXPECT_EQ(at40->currentWall(), 1);

    // Below the lead-in it replays from the index to the end, held at the last step.
    RefPtr<BunnyControls> at10 = BunnyControls::initRerecordWithSavedStates(run(14), 10);
    EXPECT_EQ(shown(at10.get(), 6), (std::vector<int>{10, 11, 12, 13, 13, 13}));
    EXPECT_TRUE(at10->isOnReplay());
    EXPECT_EQ(at10->savedStates().size(), 14u);

    RefPtr<BunnyControls> at0 = BunnyControls::initRerecordWithSavedStates(run(30), 0);
    EXPECT_FALSE(at0->isOnReplay());
    EXPECT_EQ(at0->savedStates().size(), 1u);

    // Nothing recorded: nothing to follow, and no crash.
    RefPtr<BunnyControls> none = BunnyControls::initRerecordWithSavedStates({}, 40);
    EXPECT_EQ(none->advanceReplay(), nullptr);
}

TEST(BunnyRunControlsTest, ReplayHoldsAtWaitUntilItsFlagArrives) {
    RefPtr<BunnyControls> c = BunnyControls::initReplayWithSavedStates(run(8, 3));
    EXPECT_EQ(shown(c.get(), 6), (std::vector<int>{0, 1, 2, 3, 3, 3}));
    c->receiveFlag("Q_TRIGGER");
    EXPECT_EQ(shown(c.get(), 1), (std::vector<int>{3}));
    c->receiveFlag("W_TRIGGER");
    EXPECT_EQ(shown(c.get(), 6), (std::vector<int>{3, 4, 5, 6, 7, 7}));
    EXPECT_TRUE(c->isOnReplay());  // a plain replay never hands over
}

TEST(BunnyRunControlsTest, RestoringAWaitStepStopsTheBody) {
    RefPtr<BunnyControls> c = BunnyControls::initReplayWithSavedStates(run(8, 3));
    c->returnToState(3);
    EXPECT_EQ(c->savedStates().size(), 4u);
    EXPECT_EQ(c->currentState(), 4);
    EXPECT_FLOAT_EQ(c->waitTimer(), 0.1f);
    // Gravity is applied as a force, so the velocity stays zero until the world steps.
    EXPECT_EQ(cpBodyGetVelocity(c->body()).x, 0);
    EXPECT_EQ(cpBodyGetVelocity(c->body()).y, 0);

    // A recorded step reads the controls back.
    c->setWaitTimer(0.05f);
    c->recordWaitStep(std::nullopt);
    const std::string text = c->savedStates().back()->toString();
    EXPECT_EQ(text.substr(text.find(',') + 1), "30.000000,5.000000,0.000000,0.000000,4,0,0.050000,(null)");
}

TEST(BunnyRunControlsTest, SpeedLimits) {
    struct Case {
        cpVect v;
        bool fast;
        cpVect limited;
    };
    const Case cases[] = {
        {cpv(500, -900), false, cpv(180, -600)},
        {cpv(-500, 900), true, cpv(-278, 600)},
        {cpv(200, 10), true, cpv(200, 10)},
        {cpv(-200, 10), false, cpv(-180, 10)},
    };
    for (const Case& k : cases) {
        RefPtr<BunnyControls> c = BunnyControls::init();
        c->setJumpTimer(-1);
        cpBodySetVelocity(c->body(), k.v);
        c->applyGravity(k.fast);
        EXPECT_EQ(cpBodyGetVelocity(c->body()).x, k.limited.x) << k.v.x << (k.fast ? " fast" : "");
        EXPECT_EQ(cpBodyGetVelocity(c->body()).y, k.limited.y) << k.v.y;
    }
    // A running jump pushes up, fading with the jump timer; a second jump needs the key released.
    RefPtr<BunnyControls> c = BunnyControls::init();
    c->jump(cpv(0, 100));
    EXPECT_EQ(c->currentState(), 1);
    EXPECT_NEAR(cpBodyGetVelocity(c->body()).y, 100, 1e-9);
    c->applyGravity();
    EXPECT_NEAR(cpBodyGetVelocity(c->body()).y, 135, 1e-4);
    c->jump(cpv(0, 100));
    EXPECT_NEAR(cpBodyGetVelocity(c->body()).y, 135, 1e-4);
}

}  // namespace

// Scheduler: priorities, intervals with the fixed frame time, pause, and changes made from callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CCDirector.h"
#include "framework/CCNode.h"
#include "framework/CCScene.h"
#include "framework/CCScheduler.h"

namespace {

// One fixed frame of 1/60 s is used for every scheduler update.
constexpr double kFrame = 1.0 / 60.0;

// A bare reference-counted object, used only as the key that schedules and pauses are tied to.
struct Target : Ref {};

// Lower priorities run first, and equal ones run in the order they were scheduled: -3, then 0,
// then a before c at 5.
TEST(Scheduler, UpdatesRunByPriorityThenSchedulingOrder) {
    CCScheduler s;
    Target a, b, c, d;
    std::vector<std::string> calls;
    s.scheduleUpdateForTarget(&a, 5, false, [&](ccTime) { calls.push_back("a5"); });
    s.scheduleUpdateForTarget(&b, -3, false, [&](ccTime) { calls.push_back("b-3"); });
    s.scheduleUpdateForTarget(&c, 5, false, [&](ccTime) { calls.push_back("c5"); });
    s.scheduleUpdateForTarget(&d, 0, false, [&](ccTime) { calls.push_back("d0"); });
    s.update(kFrame);
    EXPECT_EQ(calls, (std::vector<std::string>{"b-3", "d0", "a5", "c5"}));
}

TEST(Scheduler, SelectorIntervalsCountFixedFrames) {
    // interval -> frames (of 60) on which the selector fires
    struct Case {
        double interval;
        int expectedCalls;
        int firstFrame;
    };
    // A selector fires each time its interval has passed. 0.1 s is 6 frames, so the first call
    // comes on frame 6 and 60 frames give 10 calls. 0.5 s first fires on frame 30, 2 s never fires
    // within one second, and interval 0 fires every frame.
    const Case cases[] = {{0, 60, 1}, {1.0 / 60, 60, 1}, {0.1, 10, 6}, {0.5, 2, 30}, {1.0, 1, 60}, {2.0, 0, -1}};
    for (const Case& c : cases) {
        CCScheduler s;
        Target t;
        // frame is captured by reference, so the callback records the loop's current frame number.
        int calls = 0, first = -1, frame = 0;
        double lastDt = 0;
        s.scheduleSelector("tick", &t, c.interval, false, [&](ccTime dt) {
            ++calls;
            if (first < 0) first = frame;
            lastDt = dt;
        });
        for (frame = 1; frame <= 60; ++frame) s.update(kFrame);
        EXPECT_EQ(calls, c.expectedCalls) << "interval " << c.interval;
        EXPECT_EQ(first, c.firstFrame) << "interval " << c.interval;
        // The dt passed in is the interval, or one frame when the interval is shorter than a
        // frame.
        if (calls > 0) { EXPECT_NEAR(lastDt, std::max(c.interval, kFrame), 1e-9) << "interval " << c.interval; }
    }
}

TEST(Scheduler, PausedTargetIsSkippedUntilResumed) {
    CCScheduler s;
    Target t;
    int updates = 0, selectors = 0;
    s.scheduleUpdateForTarget(&t, 0, false, [&](ccTime) { ++updates; });
    s.scheduleSelector("x", &t, 0, false, [&](ccTime) { ++selectors; });
    // Pausing a target holds back both its update and its selectors.
    s.pauseTarget(&t);
    s.update(kFrame);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(selectors, 0);
    s.resumeTarget(&t);
    s.update(kFrame);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(selectors, 1);
}

TEST(Scheduler, CallbacksMayUnscheduleThemselvesAndOthers) {
    CCScheduler s;
    Target a, b, c;
    std::vector<std::string> calls;
    // a runs first at priority 0 and removes both itself and b before b, at priority 1, gets its
    // turn, so b is never called.
    s.scheduleUpdateForTarget(&a, 0, false, [&](ccTime) {
        calls.push_back("a");
        s.unscheduleUpdateForTarget(&a);       // itself
        s.unscheduleAllSelectorsForTarget(&b);  // one that has not run yet this frame
    });
    s.scheduleUpdateForTarget(&b, 1, false, [&](ccTime) { calls.push_back("b"); });
    s.scheduleSelector("once", &c, 0, false, [&](ccTime) {
        calls.push_back("c");
        s.unscheduleSelector("once", &c);
        // Scheduling during the pass is fine; the new selector starts next frame.
        s.scheduleSelector("later", &c, 0, false, [&](ccTime) { calls.push_back("later"); });
    });
    s.update(kFrame);
    s.update(kFrame);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "later"}));
    // Only c remains, holding its later selector.
    EXPECT_EQ(s.targetCount(), 1u);
}

TEST(Scheduler, ReschedulingAKeyChangesItsIntervalOnly) {
    CCScheduler s;
    Target t;
    int calls = 0;
    s.scheduleSelector("k", &t, 0, false, [&](ccTime) { ++calls; });
    // Same key on the same target: the second call changes the interval to 0.5 s. That gives 2
    // calls in 60 frames, and the key stays scheduled.
    s.scheduleSelector("k", &t, 0.5, false, [&](ccTime) { ++calls; });
    for (int i = 0; i < 60; ++i) s.update(kFrame);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(s.isScheduled("k", &t));
}

class NodeScheduling : public ::testing::Test {
protected:
    // Purging before and after gives each test a fresh director and scheduler.
    void SetUp() override {
        CCDirector::purgeSharedDirector();
        CCDirector::sharedDirector()->setGLEnabled(false);
    }
    void TearDown() override { CCDirector::purgeSharedDirector(); }
};

struct CountingNode : CCNode {
    int updates = 0;
    double lastDt = -1;
    void update(ccTime dt) override {
        ++updates;
        lastDt = dt;
    }
};

TEST_F(NodeScheduling, NodesUpdateOnlyWhileRunningAndEveryFrameGetsOneSixtieth) {
    CCDirector* d = CCDirector::sharedDirector();
    auto scene = CCScene::node();
    auto node = makeRef<CountingNode>();
    node->scheduleUpdate();
    d->scheduler()->update(kFrame);
    EXPECT_EQ(node->updates, 0) << "a node outside a running scene is paused";

    scene->addChild(node);
    d->runWithScene(scene);
    d->drawScene();
    EXPECT_EQ(node->updates, 0) << "the scene goes on stage after the first frame's update";
    for (int i = 0; i < 3; ++i) d->drawScene();
    EXPECT_EQ(node->updates, 3);
    EXPECT_DOUBLE_EQ(node->lastDt, kFrame);

    d->pause();
    d->drawScene();
    EXPECT_EQ(node->updates, 3) << "the scheduler stands still while the director is paused";
    d->resume();
    // Makes the next frame's dt 0. The frame after that gets 1/60 again.
    d->setNextDeltaTimeZero(true);
    d->drawScene();
    EXPECT_EQ(node->updates, 4);
    EXPECT_EQ(node->lastDt, 0.0);
    d->drawScene();
    EXPECT_DOUBLE_EQ(node->lastDt, kFrame);

    // Removing with cleanup unschedules the node's update, so the next frame leaves the count at
    // 5.
    node->removeFromParentAndCleanup(true);
    d->drawScene();
    EXPECT_EQ(node->updates, 5) << "cleanup unschedules";
}

TEST_F(NodeScheduling, NamedSelectorsAndPauseResumeOfANode) {
    CCDirector* d = CCDirector::sharedDirector();
    auto scene = CCScene::node();
    d->runWithScene(scene);
    d->drawScene();
    auto node = CCNode::node();
    scene->addChild(node);
    int steps = 0;
    node->schedule("step:", [&](ccTime) { ++steps; });
    d->drawScene();
    d->drawScene();
    EXPECT_EQ(steps, 2);
    node->pauseSchedulerAndActions();
    d->drawScene();
    EXPECT_EQ(steps, 2);
    node->resumeSchedulerAndActions();
    d->drawScene();
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(node->isScheduled("step:"));
    node->unschedule("step:");
    EXPECT_FALSE(node->isScheduled("step:"));
    d->drawScene();
    EXPECT_EQ(steps, 3);
}

TEST_F(NodeScheduling, DestroyedNodeIsNeverCalledBack) {
    CCDirector* d = CCDirector::sharedDirector();
    auto scene = CCScene::node();
    d->runWithScene(scene);
    int calls = 0;
    {
        auto node = CCNode::node();
        node->schedule("x", [&](ccTime) { ++calls; });
        // A node outside a running scene starts paused, so it is resumed in order to be called at
        // all.
        node->resumeSchedulerAndActions();
        d->drawScene();
    }
    // The node was released at the end of the block, and this second frame must not call its
    // selector.
    d->drawScene();
    EXPECT_EQ(calls, 1);
}

}  // namespace

// Actions under the director's fixed frame time: exact end frames, sequence and spawn order,
// callbacks, repeats, easing curves, tags and pausing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/CCActionEase.h"
#include "framework/CCActionInstant.h"
#include "framework/CCActionInterval.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/CCNode.h"
#include "framework/CCProtocols.h"
#include "framework/CCScene.h"

namespace {

// A node that also takes colour and opacity, kept in plain fields so tint and fade results can be
// read directly; it starts white and fully opaque.
struct ColorNode : CCNode, CCRGBAProtocol {
    ccColor3B c{255, 255, 255};
    uint8_t o = 255;
    void setColor(const ccColor3B& v) override { c = v; }
    ccColor3B color() const override { return c; }
    void setOpacity(uint8_t v) override { o = v; }
    uint8_t opacity() const override { return o; }
};

// Each test gets a fresh director with GL off, so drawScene advances actions and the scheduler by
// one fixed frame without drawing.
class Actions : public ::testing::Test {
protected:
    void SetUp() override {
        // Purging first drops any director left by an earlier test.
        CCDirector::purgeSharedDirector();
        d = CCDirector::sharedDirector();
        d->setGLEnabled(false);
        scene = CCScene::node();
        d->runWithScene(scene);
        d->drawScene();
        node = makeRef<ColorNode>();
        scene->addChild(node);
    }
    // The references are dropped before the director is purged.
    void TearDown() override {
        scene = nullptr;
        node = nullptr;
        CCDirector::purgeSharedDirector();
    }
    // Each drawScene is one frame; the tests count 60 frames to the second.
    void frames(int n) {
        for (int i = 0; i < n; ++i) d->drawScene();
    }
    CCDirector* d = nullptr;
    RefPtr<CCScene> scene;
    RefPtr<ColorNode> node;
};

TEST_F(Actions, OneSecondMoveToEndsExactlyOnTheSixtiethFrame) {
    node->setPosition(ccp(0, 0));
    node->runAction(CCMoveTo::actionWithDuration(1.0, ccp(120, -60)));
    // 30 of 60 frames is half the duration, so x is 60 of 120.
    frames(30);
    EXPECT_NEAR(node->position().x, 60, 1e-6);
    // After 59 frames the action is still running and short of its end; the 60th frame sets the
    // exact end point and removes the action.
    frames(29);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    EXPECT_LT(node->position().x, 120);
    frames(1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->position(), ccp(120, -60));
}

TEST_F(Actions, IntervalActionsReachTheirExactEndValues) {
    node->setPosition(ccp(10, 10));
    node->setScale(2);
    node->setRotation(350);
    node->setOpacity(200);
    node->runAction(CCMoveBy::actionWithDuration(0.5, ccp(5, -5)));
    node->runAction(CCScaleBy::actionWithDuration(0.25, 1.5));
    node->runAction(CCRotateTo::actionWithDuration(0.5, 10));  // the short way: +20 degrees
    node->runAction(CCFadeTo::actionWithDuration(0.5, 100));
    node->runAction(CCTintTo::actionWithDuration(0.5, 10, 20, 30));
    // 15 frames are 0.25 s: the scale action is done, 2 × 1.5 = 3, and the rotation is half way,
    // 350 + 10 = 360.
    frames(15);
    EXPECT_DOUBLE_EQ(node->scaleX(), 3);
    EXPECT_NEAR(node->rotation(), 360, 1e-9);
    frames(15);
    EXPECT_EQ(node->position(), ccp(15, 5));
    // The rotation ends at 370 and is not wrapped back to 10.
    EXPECT_NEAR(node->rotation(), 370, 1e-9);
    EXPECT_EQ(node->o, 100);
    EXPECT_EQ(node->c, (ccColor3B{10, 20, 30}));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(Actions, FadeInAndOutCoverTheFullRange) {
    node->setOpacity(77);
    // 0.1 s is 6 frames; the fade ends at 0 whatever the starting opacity.
    node->runAction(CCFadeOut::actionWithDuration(0.1));
    frames(6);
    EXPECT_EQ(node->o, 0);
    node->runAction(CCFadeIn::actionWithDuration(0.1));
    // Fade in starts from 0: half way gives 255 × 0.5 = 127.5, read as 127.
    frames(3);
    EXPECT_EQ(node->o, 127);
    frames(3);
    EXPECT_EQ(node->o, 255);
}

TEST_F(Actions, SequenceRunsPartsInOrderAndCallbacksOnce) {
    std::vector<std::string> log;
    int frame = 0;
    // A scheduled selector counts frames, so each callback can log the frame it ran in.
    node->schedule("frame", [&](ccTime) { ++frame; });
    auto seq = CCSequence::actions({
        CCCallFunc::actionWithBlock([&] { log.push_back("start@" + std::to_string(frame)); }).get(),
        CCDelayTime::actionWithDuration(0.5).get(),
        CCCallFuncN::actionWithBlock([&](CCNode* n) { log.push_back(n == node.get() ? "node@" + std::to_string(frame) : "?"); }).get(),
        CCMoveBy::actionWithDuration(0.25, ccp(15, 0)).get(),
        CCCallFuncND::actionWithBlock([&](CCNode*, void* data) { log.push_back(static_cast<const char*>(data) + std::to_string(frame)); },
                                      const_cast<char*>("data@")).get(),
    });
    node->runAction(seq);
    // Worked through: the first callback runs in frame 1 and sees 0; the 0.5 s delay takes 30
    // frames, so the next sees 29; the 0.25 s move adds 15, giving 44.
    frames(120);
    // The scheduler runs actions before selectors, so frame numbers are those of the previous frame.
    EXPECT_EQ(log, (std::vector<std::string>{"start@0", "node@29", "data@44"}));
    EXPECT_EQ(node->position(), ccp(15, 0));
}

TEST_F(Actions, SequenceOfOnlyInstantActionsRunsEachOnceInOneFrame) {
    std::string log;
    auto seq = CCSequence::actions({CCCallFunc::actionWithBlock([&] { log += "a"; }).get(),
                                    CCCallFunc::actionWithBlock([&] { log += "b"; }).get(),
                                    CCCallFunc::actionWithBlock([&] { log += "c"; }).get()});
    node->runAction(seq);
    // All three instant parts run in the first frame, and none runs again later.
    frames(1);
    EXPECT_EQ(log, "abc");
    frames(5);
    EXPECT_EQ(log, "abc");
}

TEST_F(Actions, SpawnRunsPartsTogetherAndLastsAsLongAsTheLongest) {
    std::vector<std::string> log;
    auto spawn = CCSpawn::actions({
        CCMoveTo::actionWithDuration(0.5, ccp(30, 0)).get(),
        CCSequence::actions({CCDelayTime::actionWithDuration(0.25).get(),
                             CCCallFunc::actionWithBlock([&] { log.push_back("quarter"); }).get()})
            .get(),
        CCScaleTo::actionWithDuration(1.0, 4).get(),
    });
    // The spawn lasts as long as its longest part, the 1 s scale, so the final callback waits 60
    // frames.
    auto seq = CCSequence::actions({spawn.get(), CCCallFunc::actionWithBlock([&] { log.push_back("end"); }).get()});
    node->runAction(seq);
    // After 15 frames the 0.25 s delay is over and its callback has run.
    frames(15);
    EXPECT_EQ(log, (std::vector<std::string>{"quarter"}));
    frames(15);
    EXPECT_EQ(node->position(), ccp(30, 0));
    // Half way through the 1 s scale from 1 to 4: 1 + 3 × 0.5 = 2.5.
    EXPECT_NEAR(node->scaleX(), 2.5, 1e-9);
    // 59 frames in all have not ended the spawn; the 60th ends it and runs the last callback.
    frames(29);
    EXPECT_EQ(log.size(), 1u);
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"quarter", "end"}));
    EXPECT_DOUBLE_EQ(node->scaleX(), 4);
}

TEST_F(Actions, RepeatAndRepeatForeverRestartTheirInnerAction) {
    int calls = 0;
    auto inner = CCSequence::actions({CCMoveBy::actionWithDuration(0.25, ccp(1, 0)).get(),
                                      CCCallFunc::actionWithBlock([&] { ++calls; }).get()});
    // Three rounds of a 15-frame sequence take 45 frames and move x one unit per round.
    node->runAction(CCRepeat::actionWithAction(inner, 3));
    frames(45);
    EXPECT_EQ(calls, 3);
    EXPECT_NEAR(node->position().x, 3, 1e-9);
    // Further frames change nothing; the repeat has ended and left the node.
    frames(30);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    int beats = 0;
    auto beat = CCSequence::actions({CCDelayTime::actionWithDuration(0.1).get(), CCCallFunc::actionWithBlock([&] { ++beats; }).get()});
    // Each beat is 6 frames, so 60 frames give 10 beats; the tag lets the test find the action and
    // stop it.
    auto forever = CCRepeatForever::actionWithAction(beat);
    forever->setTag(7);
    node->runAction(forever);
    frames(60);
    EXPECT_EQ(beats, 10);
    EXPECT_EQ(node->getActionByTag(7), forever.get());
    node->stopActionByTag(7);
    frames(30);
    EXPECT_EQ(beats, 10);
}

TEST_F(Actions, EasingCurvesHitBothEndsExactly) {
    struct Curve {
        const char* name;
        RefPtr<CCActionEase> ease;
    };
    auto inner = [] { return CCMoveTo::actionWithDuration(1, ccp(100, 0)); };
    const Curve curves[] = {
        {"in", CCEaseIn::actionWithAction(inner(), 3)},
        {"out", CCEaseOut::actionWithAction(inner(), 3)},
        {"in-out", CCEaseInOut::actionWithAction(inner(), 2)},
        {"exp in", CCEaseExponentialIn::actionWithAction(inner())},
        {"exp out", CCEaseExponentialOut::actionWithAction(inner())},
        {"exp in-out", CCEaseExponentialInOut::actionWithAction(inner())},
        {"sine in", CCEaseSineIn::actionWithAction(inner())},
        {"sine out", CCEaseSineOut::actionWithAction(inner())},
        {"sine in-out", CCEaseSineInOut::actionWithAction(inner())},
        {"elastic in", CCEaseElasticIn::actionWithAction(inner())},
        {"elastic out", CCEaseElasticOut::actionWithAction(inner())},
        {"elastic in-out", CCEaseElasticInOut::actionWithAction(inner())},
        {"back in", CCEaseBackIn::actionWithAction(inner())},
        {"back out", CCEaseBackOut::actionWithAction(inner())},
        {"back in-out", CCEaseBackInOut::actionWithAction(inner())},
    };
    // Each curve runs on its own new node, removed with cleanup at the end of its round.
    for (const Curve& c : curves) {
        auto n = CCNode::node();
        scene->addChild(n);
        n->runAction(c.ease);
        frames(1);
        // After one frame no curve has passed the middle of the move.
        EXPECT_LT(std::fabs(n->position().x), 50) << c.name;
        frames(59);
        // Whatever the curve, the move ends on its exact end point after 60 frames and the action
        // is gone.
        EXPECT_EQ(n->position(), ccp(100, 0)) << c.name;
        EXPECT_EQ(n->numberOfRunningActions(), 0u) << c.name;
        // The curve at its ends and its middle.
        EXPECT_EQ(c.ease->ease(0) == 0 || std::fabs(c.ease->ease(0)) < 2e-3, true) << c.name;
        EXPECT_NEAR(c.ease->ease(1), 1, 2e-3) << c.name;
        n->removeFromParentAndCleanup(true);
    }
    // Back easing overshoots below zero at the start; elastic out overshoots above one.
    EXPECT_LT(CCEaseBackIn::actionWithAction(inner())->ease(0.2), 0);
    EXPECT_GT(CCEaseElasticOut::actionWithAction(inner())->ease(0.2), 1);
    // Sine in-out gives half the way at half the time.
    EXPECT_NEAR(CCEaseSineInOut::actionWithAction(inner())->ease(0.5), 0.5, 1e-12);
}

TEST_F(Actions, PausedTargetsHoldTheirActionsAndDirectorPauseStopsTime) {
    node->runAction(CCMoveBy::actionWithDuration(1, ccp(60, 0)));
    // 10 of 60 frames of a 60-point move: x is 10.
    frames(10);
    // A paused target keeps its action but gets no time, and a paused director gives no time to
    // anyone; once both resume, the move needs its remaining 50 frames.
    node->pauseSchedulerAndActions();
    frames(10);
    EXPECT_NEAR(node->position().x, 10, 1e-9);
    node->resumeSchedulerAndActions();
    d->pause();
    frames(10);
    EXPECT_NEAR(node->position().x, 10, 1e-9);
    d->resume();
    frames(50);
    EXPECT_EQ(node->position(), ccp(60, 0));
}

TEST_F(Actions, ActionsMayRemoveTheirTargetAndOtherActionsWhileRunning) {
    auto other = CCMoveBy::actionWithDuration(1, ccp(1, 0));
    int after = 0;
    // After 0.1 s, 6 frames, the callback stops the other move and removes the node with cleanup,
    // which also ends this sequence before its last callback.
    node->runAction(CCSequence::actions({CCDelayTime::actionWithDuration(0.1).get(), CCCallFuncN::actionWithBlock([&](CCNode* n) {
                                             n->stopAction(other);
                                             n->removeFromParentAndCleanup(true);
                                         }).get(),
                                         CCCallFunc::actionWithBlock([&] { ++after; }).get()}));
    node->runAction(other);
    CCNode* raw = node.get();
    // raw is kept only to ask the action manager about the node afterwards, never dereferenced.
    node = nullptr;  // only the scene holds it now
    frames(6);
    EXPECT_EQ(scene->childrenCount(), 0u);
    EXPECT_EQ(after, 0) << "the cleanup stopped the rest of the sequence";
    frames(5);
    (void)raw;
    EXPECT_EQ(d->actionManager()->numberOfRunningActionsInTarget(raw), 0u);
}

TEST_F(Actions, StopAllActionsFromTheManagerAndRunningTheSameActionTwiceIsRefused) {
    auto move = CCMoveBy::actionWithDuration(1, ccp(60, 0));
    // Running the same action object a second time keeps one entry.
    node->runAction(move);
    node->runAction(move);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    // Removing every action before any frame leaves the position untouched.
    d->actionManager()->removeAllActions();
    frames(5);
    EXPECT_EQ(node->position(), ccp(0, 0));
}

}  // namespace

// Director: frames, scene changes, pause, reshape notice and synchronous drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CCDirector.h"
#include "framework/CCScene.h"

namespace {

class Director : public ::testing::Test {
protected:
    void SetUp() override {
        CCDirector::purgeSharedDirector();
        d = CCDirector::sharedDirector();
        d->setGLEnabled(false);
    }
    void TearDown() override { CCDirector::purgeSharedDirector(); }
    CCDirector* d = nullptr;
};

struct DrawCounter : CCScene {
    int draws = 0;
    void draw() override { ++draws; }
};

TEST_F(Director, ASceneReplacedDuringTheUpdateIsDrawnInThatSameFrame) {
    auto first = makeRef<DrawCounter>();
    first->init();
    auto second = makeRef<DrawCounter>();
    second->init();
    d->runWithScene(first);
    EXPECT_TRUE(d->isAnimating());
    d->drawScene();
    EXPECT_EQ(d->runningScene(), first.get());
    EXPECT_EQ(first->draws, 1);

    first->schedule("swap", [&](ccTime) {
        first->unschedule("swap");
        d->replaceScene(second);
    });
    d->drawScene();
    EXPECT_EQ(d->runningScene(), second.get());
    EXPECT_EQ(first->draws, 1);
    EXPECT_EQ(second->draws, 1);
    EXPECT_FALSE(first->isRunning());
    EXPECT_FALSE(first->isScheduled("swap"));
    EXPECT_EQ(d->totalFrames(), 2u);
}

TEST_F(Director, PushAndPopKeepTheSceneBelowAliveWithoutCleanup) {
    auto base = CCScene::node();
    auto top = CCScene::node();
    int ticks = 0;
    base->schedule("t", [&](ccTime) { ++ticks; });
    d->runWithScene(base);
    d->drawScene();
    d->drawScene();
    d->pushScene(top);
    d->drawScene();
    EXPECT_EQ(d->runningScene(), top.get());
    EXPECT_EQ(d->sceneStackSize(), 2u);
    d->drawScene();
    d->popScene();
    d->drawScene();
    d->drawScene();
    EXPECT_EQ(d->runningScene(), base.get());
    EXPECT_TRUE(base->isScheduled("t")) << "a pushed-over scene is paused, not cleaned up";
    EXPECT_EQ(ticks, 3);
}

TEST_F(Director, EndReleasesTheScenesAndStopsAnimation) {
    auto scene = CCScene::node();
    d->runWithScene(scene);
    d->drawScene();
    d->end();
    EXPECT_EQ(d->runningScene(), nullptr);
    EXPECT_FALSE(d->isAnimating());
    EXPECT_FALSE(scene->isRunning());
    EXPECT_EQ(scene->retainCount(), 1u);
    d->drawScene();  // drawing with no scene is harmless
}

TEST_F(Director, ReshapeRemembersTheSizeAndTellsTheDelegate) {
    struct Delegate : CCDirectorDelegate {
        int calls = 0;
        CCSize seen;
        void directorDidReshapeProjection(CCDirector* dir) override {
            ++calls;
            seen = dir->winSize();
        }
    } delegate;
    d->setDelegate(&delegate);
    d->reshapeProjection(CCSize(800, 600));
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(delegate.seen, CCSize(800, 600));
    EXPECT_EQ(d->displaySizeInPixels(), CCSize(800, 600));
    EXPECT_EQ(d->convertToGL(ccp(10, 0)), ccp(10, 600));
    EXPECT_EQ(d->convertToGL(ccp(10, 600)), ccp(10, 0));
    d->reshapeProjection(CCSize(0, 600));  // refused
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(d->winSize(), CCSize(800, 600));
    EXPECT_FALSE(d->enableRetinaDisplay(true));
    EXPECT_EQ(d->contentScaleFactor(), 1.0);
    d->setDelegate(nullptr);
}

TEST_F(Director, DrawSceneNowPresentsAndInsideAFrameDoesNotAdvanceTime) {
    int presents = 0;
    d->setPresentCallback([&] { ++presents; });
    auto scene = makeRef<DrawCounter>();
    scene->init();
    int ticks = 0;
    scene->schedule("t", [&](ccTime) { ++ticks; });
    d->runWithScene(scene);
    d->drawSceneNow();
    EXPECT_EQ(presents, 1);
    EXPECT_EQ(scene->draws, 1);

    // Work inside a frame (a scheduled stage of loading) shows progress twice.
    scene->schedule("load", [&](ccTime) {
        scene->unschedule("load");
        d->drawSceneNow();
        d->drawSceneNow();
    });
    d->drawScene();
    EXPECT_EQ(presents, 3);
    EXPECT_EQ(scene->draws, 4);
    // The scene went on stage after the first frame's update, so only the second frame ticked it.
    EXPECT_EQ(ticks, 1) << "redraws inside a frame do not advance the scheduler";
    EXPECT_EQ(d->totalFrames(), 2u);
}

TEST_F(Director, AnimationIntervalRejectsNonsense) {
    d->setAnimationInterval(0);
    d->setAnimationInterval(-1);
    d->setAnimationInterval(1.0 / 0.0);
    EXPECT_DOUBLE_EQ(d->animationInterval(), 1.0 / 60);
    d->setAnimationInterval(1.0 / 30);
    EXPECT_DOUBLE_EQ(d->animationInterval(), 1.0 / 30);
}

}  // namespace

// Director: frames, scene changes, pause, reshape notice and synchronous drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/CCDirector.h"
#include "framework/CCMatrixStack.h"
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

// Where the 2D projection puts a drawing-space point, in the view's pixels.
CCPoint projectedToPixels(CCDirector* dir, CCPoint p) {
    const kmMat4 m = kmGLGetMatrix(KM_GL_PROJECTION);
    const double cx = m.mat[0] * p.x + m.mat[4] * p.y + m.mat[12];
    const double cy = m.mat[1] * p.x + m.mat[5] * p.y + m.mat[13];
    const CCSize px = dir->winSizeInPixels();
    return CCPoint((cx + 1) / 2 * px.width, (cy + 1) / 2 * px.height);
}

TEST_F(Director, TheDrawingZoomScalesTheSpaceTheViewShowsAndFollowsItsSource) {
    double zoom = 768.0 / 1080;
    d->reshapeProjection(CCSize(1920, 1080));
    d->setDrawingZoomSource([&] { return zoom; });
    // The space the game lays out against keeps 768 units of height; the sides grow with the width.
    EXPECT_NEAR(d->winSize().width, 1365.333, 1e-3);
    EXPECT_NEAR(d->winSize().height, 768, 1e-9);
    EXPECT_EQ(d->winSizeInPixels(), CCSize(1920, 1080)) << "the pixel size is the view's own";
    // The projection maps the whole drawing space onto the whole view.
    CCPoint corner = projectedToPixels(d, ccp(1365.333, 768));
    EXPECT_NEAR(corner.x, 1920, 0.01);
    EXPECT_NEAR(corner.y, 1080, 0.01);
    // View coordinates (points, y down) land in the drawing space and back.
    CCPoint gl = d->convertToGL(ccp(960, 0));
    EXPECT_NEAR(gl.x, 682.667, 1e-3);
    EXPECT_NEAR(gl.y, 768, 1e-9);
    CCPoint ui = d->convertToUI(gl);
    EXPECT_NEAR(ui.x, 960, 1e-9);
    EXPECT_NEAR(ui.y, 0, 1e-9);

    // A zoom switched between frames (a scene factory changing modes) is projected from the next frame.
    zoom = 1;
    d->runWithScene(CCScene::node());
    d->drawScene();
    corner = projectedToPixels(d, ccp(1920, 1080));
    EXPECT_NEAR(corner.x, 1920, 0.01);
    EXPECT_NEAR(corner.y, 1080, 0.01);
    EXPECT_EQ(d->winSize(), CCSize(1920, 1080));

    // A resize keeps the zoom: the projection spans the new view times the zoom.
    zoom = 768.0 / 720;
    d->reshapeProjection(CCSize(1280, 720));
    corner = projectedToPixels(d, ccp(1365.333, 768));
    EXPECT_NEAR(corner.x, 1280, 0.01);
    EXPECT_NEAR(corner.y, 720, 0.01);
}

TEST_F(Director, ADrawingZoomThatIsNoPositiveNumberCountsAsOne) {
    d->reshapeProjection(CCSize(800, 600));
    for (double bad : {0.0, -2.0, 1.0 / 0.0, std::nan("")}) {
        d->setDrawingZoomSource([bad] { return bad; });
        EXPECT_EQ(d->drawingZoom(), 1.0) << bad;
        EXPECT_EQ(d->winSize(), CCSize(800, 600)) << bad;
    }
    d->setDrawingZoomSource(nullptr);
    EXPECT_EQ(d->convertToGL(ccp(10, 0)), ccp(10, 600));
}

}  // namespace

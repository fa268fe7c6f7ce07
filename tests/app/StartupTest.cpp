/*
 * Drives the start-up of the application without GL. MyNavigationController waits until the
 * projection has been reshaped and authentication has completed, then starts the display loop on a
 * DelayedStartScene. That scene calls actuallyStart2 once, in its second drawn frame, and from the
 * third frame the intro level runs. The fixture gives each test a fresh director with GL off,
 * clears the start-finished flag and points the bundle at the source tree, then undoes all of
 * these afterwards. The other tests cover orientation and autorotation answers, which controller
 * is the current instance, Game Center's root controller and the video service notices.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DelayedStartScene.h"
#include "app/InterfaceOrientation.h"
#include "app/MyNavigationController.h"
#include "scene/GameSimulationLayer.h"
#include "platform/Files.h"
#include "render/GLHelper.h"
#include "framework/CCDirector.h"
#include "framework/CCLayer.h"
#include "framework/CCScene.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "progress/GameCenterWrapper.h"
#include "tutorial/IntroRunner.h"
#include "tutorial/IntroVideoControls.h"
#include "ui/LoadingLayer.h"

namespace {

// GL-free director for each test; start-up state reset.
class StartupTest : public ::testing::Test {
protected:
    // Sound starts silent before anything else. Purging and then asking again gives a director
    // with no scene or delegate left by an earlier test, and with GL disabled its frames can be
    // drawn with no context.
    void SetUp() override {
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        director = CCDirector::sharedDirector();
        director->setGLEnabled(false);
        MyNavigationController::setStartFinished(false);
        // The previous bundle directory is saved so TearDown can put it back for tests that run
        // later in the same program.
        previousBundle_ = Files::bundleDir();
        Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
    }
    void TearDown() override {
        // The level scene switched to game mode; later tests expect the default map mode.
        GLHelper::mapMode();
        Files::setBundleDir(previousBundle_);
        // Purging again drops the scenes this test ran, and resetting the flag stops a finished
        // start from reaching the next test.
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
    }
    CCDirector* director = nullptr;
    std::filesystem::path previousBundle_;
};

// Counts actuallyStart2 and can draw the loading scene again from inside it, as a loading
// screen redraw might.
class CountingController : public MyNavigationController {
public:
    explicit CountingController(CCDirector* d) : MyNavigationController(d) {}
    // It records the scene's tick count at each call, or -1 when no scene is attached. With
    // redrawInside set, it visits the scene again from inside the start, to check that such a
    // visit cannot start it a second time.
    void actuallyStart2() override {
        calls.push_back(scene ? scene->ticks() : -1);
        if (scene && redrawInside) scene->visit();
    }
    DelayedStartScene* scene = nullptr;
    bool redrawInside = false;
    std::vector<int> calls;  // the scene's tick count at each call
};

}  // namespace

TEST_F(StartupTest, OneTimeStartRunsInTheSecondDrawnFrameOnly) {
    // The same sequence runs twice, first without and then with a redraw from inside
    // actuallyStart2.
    for (bool redraw : {false, true}) {
        RefPtr<CountingController> controller(new CountingController(director));
        RefPtr<DelayedStartScene> scene = DelayedStartScene::node();
        scene->setCallback(controller.get());
        controller->scene = scene.get();
        controller->redrawInside = redraw;
        // Making the scene creates the LoadingLayer instance, and that layer is the scene's only
        // child.
        ASSERT_NE(LoadingLayer::instance(), nullptr);
        EXPECT_EQ(scene->childrenCount(), 1u);

        scene->visit();
        EXPECT_TRUE(controller->calls.empty()) << "started in the first frame";
        EXPECT_FALSE(scene->started());
        scene->visit();
        // The count of 2 shows the tick is counted before the start runs in the second visit.
        EXPECT_EQ(controller->calls, std::vector<int>{2});
        EXPECT_TRUE(scene->started());
        for (int i = 0; i < 5; ++i) scene->visit();
        EXPECT_EQ(controller->calls.size(), 1u) << "redraw inside: " << redraw;
        // The scene is visited seven times from here. The redraw inside the start adds an eighth
        // visit, which counts a tick but does not call actuallyStart2 again.
        EXPECT_EQ(scene->ticks(), redraw ? 8 : 7);
    }
}

// A scene with no callback still marks itself started on its second frame.
TEST_F(StartupTest, LoadingSceneWithoutCallbackOrWithAGoneOneIsHarmless) {
    RefPtr<DelayedStartScene> scene = DelayedStartScene::node();
    scene->visit();
    scene->visit();
    EXPECT_TRUE(scene->started());
    {
        RefPtr<DelayedStartScene> other = DelayedStartScene::node();
        RefPtr<CountingController> controller(new CountingController(director));
        other->setCallback(controller.get());
        // After the test's reference is dropped, the scene reports no callback, so the two visits
        // that follow have no controller to call.
        controller.reset();
        EXPECT_EQ(other->callback(), nullptr);
        other->visit();
        other->visit();
    }
}

// The real start through the director's frames: loading scene first, intro scene from the third
// frame on, director running again, rotation allowed from then on.
TEST_F(StartupTest, StartThroughTheDirectorEndsOnTheIntroScene) {
    // The new controller becomes the current instance, and rotation stays locked until start-up
    // has finished.
    RefPtr<MyNavigationController> nav = MyNavigationController::initWithRootViewController(director);
    director->setDelegate(nav.get());
    EXPECT_EQ(MyNavigationController::instance(), nav.get());
    EXPECT_TRUE(nav->rotationLocked());

    // actuallyStart is called directly here, without waiting for projection and authentication. It
    // marks the first start as done and sets the display loop running.
    nav->actuallyStart();
    EXPECT_TRUE(nav->initialStartDone());
    EXPECT_TRUE(director->isAnimating());
    // The first drawn frame shows the loading scene at tick 1, and the one-time start has not run
    // yet.
    director->drawScene();
    auto* loading = dynamic_cast<DelayedStartScene*>(director->runningScene());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->ticks(), 1);
    EXPECT_FALSE(MyNavigationController::startFinished());

    director->drawScene();  // second frame: the one-time start
    EXPECT_TRUE(MyNavigationController::startFinished());
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(director->isAnimating());
    // The start sets the music to 0.4; the intro plays its own music at full volume.
    EXPECT_EQ(AudioEngine::instance()->music().volume(), 1.0f);

    // From the third frame the intro scene has taken the loading scene's place.
    director->drawScene();
    CCScene* intro = director->runningScene();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(dynamic_cast<DelayedStartScene*>(intro), nullptr);
    // Start-up plays the intro film in its level, with the intro's controls and timeline.
    GameSimulationLayer* layer = GameSimulationLayer::instance();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->currentLevel(), "intro_video");
    EXPECT_NE(dynamic_cast<IntroVideoControls*>(GestureControllerBase::instance()), nullptr);
    ASSERT_NE(IntroRunner::instance(), nullptr);
    EXPECT_NE(IntroRunner::instance()->ender(), nullptr);
    EXPECT_TRUE(layer->firstTickDone());
    ASSERT_NE(GameSimulationLayer::rootLayer(), nullptr);
    EXPECT_EQ(GameSimulationLayer::rootLayer(), layer->parallaxScroller());
    EXPECT_EQ(GameSimulationLayer::rootLayer()->parent(), intro);

    // A later start only restarts the display loop; the scene stays.
    director->stopAnimation();
    nav->actuallyStart();
    EXPECT_TRUE(director->isAnimating());
    EXPECT_EQ(director->runningScene(), intro);
}

// The start needs both events and works in either order. Only a started controller leaves a
// DelayedStartScene running after a drawn frame.
TEST_F(StartupTest, StartWaitsForBothProjectionAndAuthentication) {
    struct Case {
        const char* name;
        std::vector<char> steps;  // 'p' projection reshaped, 'a' authentication completed
        bool started;
    } cases[] = {
        {"nothing", {}, false},
        {"projection only", {'p'}, false},
        {"authentication only", {'a'}, false},
        {"projection then authentication", {'p', 'a'}, true},
        {"authentication then projection", {'a', 'p'}, true},
    };
    for (const auto& c : cases) {
        // Each case gets its own director, so one case's scene or animation state cannot reach the
        // next.
        CCDirector::purgeSharedDirector();
        director = CCDirector::sharedDirector();
        director->setGLEnabled(false);
        RefPtr<MyNavigationController> nav = MyNavigationController::initWithRootViewController(director);
        director->setDelegate(nav.get());
        for (char s : c.steps) {
            if (s == 'p') director->reshapeProjection(CCSize(1024, 768));
            else nav->onAuthenticationCompleted();
        }
        EXPECT_EQ(nav->initialStartDone(), c.started) << c.name;
        EXPECT_EQ(director->isAnimating(), c.started) << c.name;
        director->drawScene();
        EXPECT_EQ(dynamic_cast<DelayedStartScene*>(director->runningScene()) != nullptr, c.started) << c.name;
        // The delegate is cleared before this case's controller is released at the end of the
        // iteration.
        director->setDelegate(nullptr);
    }
}

// With another scene already running, both conditions are still recorded, but the first start does
// not happen and the running scene stays in place.
TEST_F(StartupTest, ReshapeWhileASceneRunsDoesNotStartAgain) {
    RefPtr<MyNavigationController> nav = MyNavigationController::initWithRootViewController(director);
    director->setDelegate(nav.get());
    RefPtr<CCScene> other = CCScene::node();
    director->runWithScene(other);
    director->drawScene();
    nav->onAuthenticationCompleted();
    director->reshapeProjection(CCSize(800, 600));
    EXPECT_TRUE(nav->projectionReshaped());
    EXPECT_TRUE(nav->authenticated());
    EXPECT_FALSE(nav->initialStartDone());
    EXPECT_EQ(director->runningScene(), other.get());
    director->setDelegate(nullptr);
}

// Starting Game Center in authenticating mode marks the controller authenticated at once.
TEST_F(StartupTest, GameCenterReportsAuthenticationAtOnce) {
    RefPtr<MyNavigationController> nav = MyNavigationController::initWithRootViewController(director);
    GameCenterWrapper* gc = GameCenterWrapper::initInstanceAuthenticating(nav.get(), nav.get());
    EXPECT_EQ(GameCenterWrapper::instance(), gc);
    EXPECT_EQ(gc->rootNavController(), nav.get());
    EXPECT_TRUE(nav->authenticated());
    nav.reset();
    // The root controller reads null once the controller is released, so Game Center does not keep
    // it alive.
    EXPECT_EQ(gc->rootNavController(), nullptr);
}

TEST_F(StartupTest, OrientationAnswersAreLandscapeOnly) {
    RefPtr<MyNavigationController> nav = MyNavigationController::initWithRootViewController(director);
    EXPECT_EQ(nav->supportedInterfaceOrientations(), 24);
    // Of the codes -1 to 6, only 3 and 4 are accepted.
    for (int o = -1; o <= 6; ++o) EXPECT_EQ(nav->shouldAutorotateToInterfaceOrientation(o), o == 3 || o == 4) << o;
    EXPECT_EQ(nav->childViewControllerForHomeIndicatorAutoHidden(), nullptr);
}

TEST_F(StartupTest, AutorotationNeedsTheFinishedStartAndNoLock) {
    RefPtr<MyNavigationController> nav = MyNavigationController::initWithRootViewController(director);
    struct Case {
        bool locked, finished, expected;
    } cases[] = {{true, false, false}, {false, false, false}, {true, true, false}, {false, true, true}};
    for (const auto& c : cases) {
        nav->setRotationLocked(c.locked);
        MyNavigationController::setStartFinished(c.finished);
        EXPECT_EQ(nav->shouldAutorotate(), c.expected) << c.locked << c.finished;
    }
}

// The instance is the controller created most recently. Releasing an older one leaves it as it is,
// and releasing the current one makes it null rather than falling back to the older one.
TEST_F(StartupTest, ControllerInstanceFollowsTheLatestController) {
    RefPtr<MyNavigationController> a = MyNavigationController::initWithRootViewController(director);
    RefPtr<MyNavigationController> b = MyNavigationController::initWithRootViewController(director);
    EXPECT_EQ(MyNavigationController::instance(), b.get());
    a.reset();
    EXPECT_EQ(MyNavigationController::instance(), b.get());
    b.reset();
    EXPECT_EQ(MyNavigationController::instance(), nullptr);
}

TEST_F(StartupTest, VideoServiceHiddenResumesDirectorAndMusic) {
    RefPtr<MyNavigationController> nav = MyNavigationController::initWithRootViewController(director);
    director->pause();
    AudioEngine::instance()->music().pause();
    // Showing the video service leaves the director paused. Hiding it resumes both the director
    // and the music, even though both had been paused before it was shown.
    nav->everyplayShown();
    EXPECT_TRUE(director->isPaused());
    nav->everyplayHidden();
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(AudioEngine::instance()->music().isPaused());
    // The rest are notices with no visible effect here; they must not fail.
    nav->everyplayRecordingStarted();
    nav->everyplayReadyForRecording(1);
    nav->everyplayRecordingStopped();
    nav->everyplayFaceCamSessionStarted();
    nav->everyplayUploadDidStart("video");
}

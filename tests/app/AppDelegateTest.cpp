#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "core/EventMemory.h"
#include "scene/GameSimulationLayer.h"
#include "app/DelayedStartScene.h"
#include "framework/CCDirector.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTouch.h"
#include "framework/CCTouchDispatcher.h"
#include "framework/audio/AudioEngine.h"
#include "platform/Files.h"
#include "platform/Screenshot.h"
#include "support/SdlEvents.h"

namespace {

RunOptions headlessOptions(int w = 160, int h = 120) {
    RunOptions o;
    o.headless = true;
    o.width = w;
    o.height = h;
    return o;
}

void drainEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
}

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        app = makeRef<AppDelegate>();
        ASSERT_TRUE(app->application(headlessOptions()));
        drainEvents();
        director = app->director();
    }
    void TearDown() override {
        app.reset();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
    }
    RefPtr<AppDelegate> app;
    CCDirector* director = nullptr;
};

// Records what the touch dispatcher hands to a standard delegate.
struct TouchRecorder : CCStandardTouchDelegate {
    std::vector<std::string> log;
    void add(const char* phase, const CCTouchSet& touches) {
        std::string line = phase;
        for (CCTouch* t : touches) {
            CCPoint p = t->locationInView(), q = t->previousLocationInView();
            line += " " + std::to_string(t->id()) + "@" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) +
                    "<" + std::to_string(int(q.x)) + "," + std::to_string(int(q.y));
        }
        log.push_back(line);
    }
    void ccTouchesBegan(const CCTouchSet& t, CCEvent*) override { add("began", t); }
    void ccTouchesMoved(const CCTouchSet& t, CCEvent*) override { add("moved", t); }
    void ccTouchesEnded(const CCTouchSet& t, CCEvent*) override { add("ended", t); }
    void ccTouchesCancelled(const CCTouchSet& t, CCEvent*) override { add("cancelled", t); }
};

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) { return testsupport::fingerEvent(type, id, x, y, 3); }

SDL_Event window(Uint8 what) { return testsupport::windowEvent(what); }

}  // namespace

TEST_F(AppDelegateTest, LaunchConfiguresTheDirectorAndRunsTheLoadingScene) {
    EXPECT_EQ(director, CCDirector::sharedDirector());
    EXPECT_EQ(director->delegate(), app->navController());
    EXPECT_TRUE(app->navController()->navigationBarHidden());
    EXPECT_TRUE(app->navController()->authenticated());
    EXPECT_TRUE(app->navController()->initialStartDone());
    EXPECT_EQ(director->animationInterval(), 1.0 / 60.0);
    EXPECT_FALSE(director->depthTest());
    EXPECT_TRUE(director->displayStats());
    EXPECT_EQ(director->projection(), kCCDirectorProjection2D);
    EXPECT_EQ(director->winSizeInPixels().width, 160);
    EXPECT_EQ(director->winSizeInPixels().height, 120);
    EXPECT_TRUE(director->isAnimating());
    director->drawScene();
    EXPECT_NE(dynamic_cast<DelayedStartScene*>(director->runningScene()), nullptr);
    EXPECT_EQ(EveryplayIntegration::delegate(), app->navController());
}

// A headless run with no sound back end named goes straight to the silent engine, without
// probing for a device; with one named (as the tests do) the engine opens that back end.
TEST(AppDelegateAudio, HeadlessRunWithoutASoundBackEndIsSilent) {
    const char* named = std::getenv("ALSOFT_DRIVERS");
    const std::string saved = named ? named : "";
    auto launch = [](AudioEngine::Mode* mode) {
        AudioEngine::shutdown();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        auto app = makeRef<AppDelegate>();
        ASSERT_TRUE(app->application(headlessOptions()));
        drainEvents();
        *mode = AudioEngine::instance()->mode();
        app.reset();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
    };
    unsetenv("ALSOFT_DRIVERS");
    AudioEngine::Mode mode = AudioEngine::Mode::Device;
    testing::internal::CaptureStderr();
    launch(&mode);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(mode, AudioEngine::Mode::Silent);
    EXPECT_EQ(err.find("no sound device"), std::string::npos) << err;
    EXPECT_NE(err.find("headless run; sound is off"), std::string::npos) << err;

    setenv("ALSOFT_DRIVERS", "null", 1);
    launch(&mode);
    EXPECT_EQ(mode, AudioEngine::Mode::Device);
    if (named) setenv("ALSOFT_DRIVERS", saved.c_str(), 1);
    else unsetenv("ALSOFT_DRIVERS");
    AudioEngine::startSilent();
}

// Start-up makes RGBA4444 the default texel format and counts every PVR image as premultiplied,
// whatever its header flag says.
TEST_F(AppDelegateTest, LaunchTreatsPvrImagesAsPremultiplied) {
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    EXPECT_TRUE(CCTexture2D::PVRImagesHavePremultipliedAlpha());
    // A 2x2 RGBA8888 PVR (version 3) whose header flags say "not premultiplied".
    std::vector<uint8_t> pvr(52 + 16, 0x80);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) pvr[at + i] = uint8_t(v >> (8 * i));
    };
    const uint32_t header[13] = {0x03525650, 0, 0x61626772, 0x08080808, 0, 0, 2, 2, 1, 1, 1, 1, 0};
    for (size_t i = 0; i < 13; ++i) put(i * 4, header[i]);
    const auto path = std::filesystem::temp_directory_path() / ("zent_plain_" + std::to_string(::getpid()) + ".pvr");
    ASSERT_TRUE(Files::writeAtomically(path, pvr.data(), pvr.size()));
    auto tex = CCTexture2D::textureWithFile(path.string());
    ASSERT_TRUE(tex);
    EXPECT_TRUE(tex->hasPremultipliedAlpha());
    // Without the start-up setting the header flag decides.
    CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
    auto plain = CCTexture2D::textureWithFile(path.string());
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);
    std::filesystem::remove(path);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasPremultipliedAlpha());
}

// Each life-cycle event, from a running and unpaused director, with its visible effect.
TEST_F(AppDelegateTest, LifeCycleTable) {
    struct Case {
        LifecycleEvent event;
        bool paused, animating, zeroDelta, ended, muted;
    } cases[] = {
        {LifecycleEvent::WillResignActive, true, true, false, false, true},
        {LifecycleEvent::DidBecomeActive, false, true, true, false, false},
        {LifecycleEvent::DidEnterBackground, false, false, false, false, false},
        {LifecycleEvent::WillEnterForeground, false, true, true, false, false},
        {LifecycleEvent::WillTerminate, false, false, false, true, false},
        {LifecycleEvent::MemoryWarning, false, true, false, false, false},
        {LifecycleEvent::SignificantTimeChange, false, true, true, false, false},
    };
    for (const auto& c : cases) {
        // Fresh director for every row: "will terminate" ends it.
        app.reset();
        CCDirector::purgeSharedDirector();
        app = makeRef<AppDelegate>();
        ASSERT_TRUE(app->application(headlessOptions()));
        director = app->director();
        director->resume();
        director->startAnimation();
        director->setNextDeltaTimeZero(false);
        AudioEngine::instance()->setMute(false);

        app->onLifecycle(c.event);
        const char* name = lifecycleEventName(c.event);
        EXPECT_EQ(director->isPaused(), c.paused) << name;
        EXPECT_EQ(director->isAnimating(), c.animating) << name;
        EXPECT_EQ(director->nextDeltaTimeZero(), c.zeroDelta) << name;
        EXPECT_EQ(director->hasEnded(), c.ended) << name;
        EXPECT_EQ(app->wantsQuit(), c.ended) << name;
        EXPECT_EQ(AudioEngine::instance()->isMuted(), c.muted) << name;
    }
}

// Leaving for the background and coming back, through injected window events: frames stop and
// start again, and the first frame back advances nothing.
TEST_F(AppDelegateTest, BackgroundRoundTripThroughWindowEvents) {
    RunLoop loop(*app->window(), *app);
    ASSERT_TRUE(loop.step());
    ASSERT_TRUE(loop.step());
    ASSERT_TRUE(loop.step());  // the intro scene runs now
    int64_t frames = loop.framesDrawn();

    SDL_Event minimise = window(SDL_WINDOWEVENT_MINIMIZED);
    SDL_PushEvent(&minimise);
    ASSERT_TRUE(loop.step());
    EXPECT_TRUE(director->isPaused());
    EXPECT_FALSE(director->isAnimating());
    EXPECT_EQ(loop.framesDrawn(), frames);

    SDL_Event restore = window(SDL_WINDOWEVENT_RESTORED), focus = window(SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_PushEvent(&restore);
    SDL_PushEvent(&focus);
    ASSERT_TRUE(loop.step());
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(director->isAnimating());
    EXPECT_EQ(loop.framesDrawn(), frames + 1);
    EXPECT_EQ(director->deltaTime(), 0.0);
    ASSERT_TRUE(loop.step());
    EXPECT_EQ(director->deltaTime(), 1.0 / 60.0);
}

// Mouse and touch events pushed into SDL's queue arrive at the framework's touch dispatcher with
// their phases, ids and view positions, between frames.
TEST_F(AppDelegateTest, InjectedEventsBecomeTouches) {
    TouchRecorder recorder;
    director->touchDispatcher()->addStandardDelegate(&recorder, 0);
    RunLoop loop(*app->window(), *app);

    SDL_Event first[] = {mouse(SDL_MOUSEBUTTONDOWN, 10, 20), finger(SDL_FINGERDOWN, 44, 0.5f, 0.25f),
                         mouse(SDL_MOUSEMOTION, 12, 25), finger(SDL_FINGERMOTION, 44, 0.75f, 0.5f)};
    for (auto& e : first) ASSERT_EQ(SDL_PushEvent(&e), 1);
    ASSERT_TRUE(loop.step());
    SDL_Event second[] = {mouse(SDL_MOUSEBUTTONUP, 13, 26), finger(SDL_FINGERDOWN, 45, 0.1f, 0.1f),
                          window(SDL_WINDOWEVENT_FOCUS_LOST)};
    for (auto& e : second) ASSERT_EQ(SDL_PushEvent(&e), 1);
    ASSERT_TRUE(loop.step());

    EXPECT_EQ(recorder.log, (std::vector<std::string>{
                                "began 0@10,20<10,20 1@80,30<80,30",
                                "moved 0@12,25<10,20 1@120,60<80,30",
                                "ended 0@13,26<12,25",
                                "began 0@16,12<16,12",
                                "cancelled 0@16,12<16,12 1@120,60<120,60",
                            }));
    director->touchDispatcher()->removeDelegate(&recorder);
}

// The whole program for a few frames: without an intro run in the bundle, start-up ends on the first
// level, and the screenshot shows its sky once the level has faded in from black.
TEST(Application, HeadlessRunWritesTheLastFrame) {
    AudioEngine::startSilent();
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
    std::filesystem::path shot =
        std::filesystem::temp_directory_path() / ("zent-app-shot-" + std::to_string(getpid()) + ".png");
    RunOptions o = headlessOptions(200, 150);
    o.frames = 2 + 160;  // the loading scene, then the intro's fade-in from black over 2 s
    o.screenshot = shot.string();
    o.bundleDir = std::string(ZENT_SOURCE_DIR) + "/content";
    EXPECT_EQ(runApplication(o), 0);
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(Screenshot::readPng(shot, w, h, px));
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    // In the upper middle, below the stage's black ceiling and between its clouds and trees: sky.
    const uint8_t* top = &px[(20 * static_cast<size_t>(w) + 110) * 4];
    EXPECT_GT(top[0] + top[1] + top[2], 200) << "the sky, not the cleared (black) screen";
    EXPECT_GT(top[2], top[0]) << "a blue sky";
    EXPECT_EQ(top[3], 255) << "the picture is saved opaque, as the window shows it";
    EXPECT_TRUE(MyNavigationController::startFinished());
    // The run's level (the intro's) was torn down at its end; the event memory keeps its name.
    EXPECT_EQ(GameSimulationLayer::instance(), nullptr);
    EXPECT_EQ(EventMemory::instance()->currentLevel(), "intro_video");
    std::filesystem::remove(shot);
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
}

// --level starts the named level; a name the bundle does not have is a usage error (exit code 2)
// found before any window is made.
TEST(Application, LevelOptionStartsTheLevelOrRefusesAnUnknownOne) {
    AudioEngine::startSilent();
    struct Case {
        const char* level;
        int status;
    } cases[] = {{"level02", 0}, {"no_such_level", 2}, {"../content/level01", 2}, {"", 0}};
    for (const Case& c : cases) {
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        RunOptions o = headlessOptions(64, 48);
        o.frames = 3;
        o.bundleDir = std::string(ZENT_SOURCE_DIR) + "/content";
        o.level = c.level;
        EXPECT_EQ(runApplication(o), c.status) << c.level;
        if (c.status == 0) {
            // Without a level the game starts with the intro film.
            const std::string expected = *c.level ? std::string(c.level) : std::string("intro_video");
            EXPECT_EQ(EventMemory::instance()->currentLevel(), expected);
        }
    }
    GameSimulationLayer::setDirectStartLevel("");
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
}

#pragma once
// The whole application headless for the tutorial and intro flows: frames until a condition holds,
// the intro started as the game starts (no level named), and golden pictures of the window (1024 x
// 768 unless the start names another size; tests/tutorial/golden; ZENT_UPDATE_GOLDEN=1 rewrites them).
// A test that plays as a player with a mouse and a keyboard draws its frames through the platform's
// run loop instead, so that SDL events pushed into the queue reach the game through the same input
// mapping as a player's.
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "input/GestureControllerBase.h"
#include "platform/RunLoop.h"
#include "progress/SavedStats.h"
#include "support/AppPlayHarness.h"
#include "support/GoldenImage.h"
#include "support/SdlEvents.h"
#include "tutorial/IntroRunner.h"

namespace testsupport {

class TutorialAppFixture : public AppPlayFixture {
protected:
    using AppPlayFixture::AppPlayFixture;
    static constexpr int kW = 1024, kH = 768;

    // Frames until the condition holds (at most n); false when it never did.
    template <class F>
    bool framesUntil(int n, F done) {
        for (int i = 0; i < n; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    // The level's controls on stage: they take touches from the dispatcher from then on (the first
    // world step can come a frame before the level's scene is on stage).
    bool controlsOnStage() {
        return framesUntil(10, [] {
            GestureControllerBase* c = GestureControllerBase::instance();
            return c && c->isRunning();
        });
    }
    // Starts the application as the game starts, with the intro, and draws frames until its
    // runner and controls are there. Call it inside ASSERT_NO_FATAL_FAILURE.
    void startIntroHeadless(int w = kW, int h = kH) {
        w_ = w;
        h_ = h;
        RunOptions o;
        o.headless = true;
        o.bundleDir = contentDir().string();
        o.width = w;
        o.height = h;
        GameSimulationLayer::setDirectStartLevel("");
        delegate = makeRef<AppDelegate>();
        ASSERT_TRUE(delegate->application(o));
        delegate->onLifecycle(LifecycleEvent::DidBecomeActive);
        ASSERT_TRUE(framesUntil(200, [] { return IntroRunner::instance() && layer() && layer()->firstTickDone(); }));
        ASSERT_TRUE(controlsOnStage());
    }
    // A saved progress of tests/worldmap/fixtures as this test's documents hold it, read by the
    // game from then on. Call it before the application starts.
    void useSavedProgress(const std::string& file) {
        const std::filesystem::path from =
            std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "worldmap" / "fixtures" / file;
        ASSERT_TRUE(std::filesystem::exists(from)) << file;
        std::filesystem::copy_file(from, root / "docs" / "stats.data",
                                   std::filesystem::copy_options::overwrite_existing);
        SavedStats::setInstance(nullptr);
        progressSet_ = true;
    }
    void TearDown() override {
        loop.reset();
        AppPlayFixture::TearDown();
        if (progressSet_) SavedStats::setInstance(nullptr);
    }

    // From now on frames come through the platform's run loop (call it once the application runs).
    // Window events an earlier test's window left in SDL's queue (its focus lost, hidden) would
    // reach this application as its own: they are dropped first.
    void startRunLoop() {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        RunLoopOptions o;
        o.pacing = FramePacing::Never;
        loop = std::make_unique<RunLoop>(*delegate->window(), *delegate, o);
    }
    // One pass of the run loop: the queued events, then one frame.
    void step() {
        delegate->window()->makeCurrent();
        ASSERT_TRUE(loop->step());
    }
    // Passes of the run loop until the condition holds (at most n); false when it never did.
    template <class F>
    bool stepsUntil(int n, F done) {
        for (int i = 0; i < n; ++i) {
            if (done()) return true;
            step();
            if (::testing::Test::HasFatalFailure()) return false;
        }
        return done();
    }
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    // The window pixel (y down) of a point of the game's screen (y up).
    static SDL_Point windowPoint(CCPoint p) {
        const CCPoint ui = CCDirector::sharedDirector()->convertToUI(p);
        return SDL_Point{int(std::lround(ui.x)), int(std::lround(ui.y))};
    }
    // The mouse's buttons and keys, each in a pass of the run loop of its own.
    void press(SDL_Point at, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e = mouseButtonEvent(SDL_MOUSEBUTTONDOWN, at.x, at.y);
        e.button.button = button;
        push(e);
        step();
    }
    void release(SDL_Point at, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e = mouseButtonEvent(SDL_MOUSEBUTTONUP, at.x, at.y);
        e.button.button = button;
        push(e);
        step();
    }
    void click(SDL_Point at, Uint8 button = SDL_BUTTON_LEFT) {
        press(at, button);
        release(at, button);
    }
    void key(SDL_Keycode k) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.state = SDL_PRESSED;
        down.key.keysym.sym = k;
        SDL_Event up = down;
        up.type = SDL_KEYUP;
        up.key.state = SDL_RELEASED;
        push(down);
        push(up);
        step();
    }

    std::unique_ptr<RunLoop> loop;

    // The window's picture compared with tests/tutorial/golden/<name>.png.
    void expectPicture(const std::string& name) {
        const int w = w_, h = h_;
        std::vector<uint8_t> px(size_t(w) * h * 4), flipped(px.size());
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        for (int y = 0; y < h; ++y) std::copy_n(&px[size_t(h - 1 - y) * w * 4], w * 4, &flipped[size_t(y) * w * 4]);
        // The window shows no alpha: the picture is opaque, as on screen.
        for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
        expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "tutorial" / "golden" / (name + ".png"), w, h,
                     flipped, 8);
    }

private:
    int w_ = kW, h_ = kH;
    bool progressSet_ = false;
};

}  // namespace testsupport

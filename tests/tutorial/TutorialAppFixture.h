#pragma once
// The whole application headless for the tutorial and intro flows: frames until a condition holds,
// the intro started as the game starts (no level named), and golden pictures of the window (1024 x
// 768 unless the start names another size; tests/tutorial/golden; ZENT_UPDATE_GOLDEN=1 rewrites them).
#include <GLES2/gl2.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "input/GestureControllerBase.h"
#include "support/AppPlayHarness.h"
#include "support/GoldenImage.h"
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
};

}  // namespace testsupport

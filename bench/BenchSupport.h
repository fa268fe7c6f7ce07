#pragma once
// Pieces shared by the benchmark programs (each .cpp here is a program of its own).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/AppDelegate.h"
#include "core/GameRunner.h"
#include "framework/CCDirector.h"
#include "framework/CCMatrixStack.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "platform/Log.h"

namespace bench {

// The headless set-up the tests run with: offscreen video, silent audio, a GL ES 2 context.
// Values already in the environment are kept.
inline void prepareHeadlessEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
}

// A hidden w x h window without vsync, its GL context current, in the headless environment and
// with log lines below `logLevel` left out; null when no context can be had.
inline RefPtr<GLView> openHeadlessView(int w, int h, zlog::Level logLevel) {
    prepareHeadlessEnvironment();
    zlog::setLevel(logLevel);
    GLViewOptions o;
    o.width = w;
    o.height = h;
    o.headless = true;
    o.vsync = false;
    return GLView::create(o);
}

// The viewport over w x h pixels with a pixel-space orthographic projection (near -1024, far
// 1024) and an identity model-view.
inline void pixelSpaceProjection(int w, int h) {
    glViewport(0, 0, w, h);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(kmMat4OrthographicProjection(0, float(w), 0, float(h), -1024, 1024));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
}

// The game started afresh the way a process starts it (new director, start screen not yet
// finished), headless at the reference size; null when it gets no window.
inline RefPtr<AppDelegate> startHeadlessApp() {
    // The checkout's bundle, wherever the benchmark runs from, unless one is named already.
    if (!std::filesystem::exists(Files::bundleDir() / "mock_world_map.cpd"))
        Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
    RefPtr<AppDelegate> app = makeRef<AppDelegate>();
    RunOptions options;
    options.headless = true;
    return app->application(options) ? app : nullptr;
}

// Nanoseconds spent in world ticks and in raw steps of the world's space.
struct TickTimes {
    double worldNs = 0, rawNs = 0;
};

// A world tick and a raw step of the same space taken in turn for each iteration, so both see the
// same pile.
inline TickTimes timeWorldTicksAgainstRawSteps(benchmark::State& state, GameRunner* world) {
    using Clock = std::chrono::steady_clock;
    cpSpace* space = world->space();
    const double dt = GameRunner::timeStep();
    TickTimes times;
    for (auto _ : state) {
        auto t0 = Clock::now();
        world->tick(0, false);
        auto t1 = Clock::now();
        cpSpaceStep(space, dt);
        auto t2 = Clock::now();
        times.worldNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        times.rawNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    return times;
}

}  // namespace bench

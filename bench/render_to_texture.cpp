// Render-to-texture at 1024x768 on the headless GL context: one round trip is a capture into the
// shared 1024x1024 target (start, clear, a scene of 200 blended rectangles, stop) and the draw-back
// of the captured texture over the screen; compared with drawing the same scene straight to the
// screen. Also the cost of a full-screen pass of a program that reads the target's colour (the
// copy of the viewport that stands in for framebuffer fetch).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "app/Defaults.h"
#include "framework/CCDirector.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "render/CustomShaders.h"
#include "render/GLHelper.h"
#include "render/RenderHijackLayer.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kRects = 200;

// Holds what all three benchmarks share: the view, the capture layer and the scene's 400 triangles
// (two for each of the 200 rectangles), built once by scene().
struct Scene {
    RefPtr<GLView> view;
    RefPtr<RenderHijackLayer> layer;
    std::vector<RefPtr<TriangleWrapperWithColor>> triangles;
};

// The function-local static runs the lambda on the first call only, so later benchmarks reuse the
// same context and scene. With no headless view it returns at once with a null view and nothing
// else set up, and each benchmark checks that before touching GL.
Scene* scene() {
    static Scene* s = [] {
        auto* sc = new Scene;
        sc->view = bench::openHeadlessView(kWidth, kHeight, zlog::Level::Warning);
        if (!sc->view) return sc;
        Defaults::initWithDisplaySize(CCSize(kWidth, kHeight));
        CCDirector::sharedDirector()->reshapeProjection(CCSize(kWidth, kHeight));
        GLHelper::gameMode();
        RenderHijackLayer::initializeStatics();
        CustomShaders::loadCustomShaders();
        sc->layer = RenderHijackLayer::initInstance(true);
        GLHelper::normalViewPort();
        glEnable(GL_BLEND);
        // A fixed seed and a linear congruential step make every run draw the same rectangles.
        // From 777 the first step gives 2307240148 (no wrap past 2^32), whose top 24 bits are
        // 9012656, so rnd() returns about 0.537; results always lie in [0, 1).
        uint32_t seed = 777;
        auto rnd = [&] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (int i = 0; i < kRects; ++i) {
            // Origins fall anywhere on the screen and sides run from 20 to 220 pixels, so some
            // rectangles reach past the right or top edge.
            const float x = rnd() * kWidth, y = rnd() * kHeight, w = 20 + rnd() * 200, h = 20 + rnd() * 200;
            // Alpha lies between 0.3 and 1.0, so every rectangle blends with what lies under it.
            const ccColor4F c{rnd(), rnd(), rnd(), 0.3f + 0.7f * rnd()};
            // The two triangles split the rectangle along its diagonal from (x, y) to (x + w, y +
            // h).
            sc->triangles.push_back(TriangleWrapperWithColor::wrap({{x, y}, {x + w, y}, {x + w, y + h}}, c));
            sc->triangles.push_back(TriangleWrapperWithColor::wrap({{x, y}, {x + w, y + h}, {x, y + h}}, c));
        }
        return sc;
    }();
    return s;
}

// One iteration is one round trip. glFinish makes the measured time include the GL work, not only
// its submission.
void BM_CaptureAndDrawBack1024(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view) {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        s->layer->startHijacking();
        GLHelper::drawColoredTriangles(s->triangles);
        s->layer->draw();
        glFinish();
    }
    // kIsRate divides the iteration count by the elapsed time, giving round trips per second.
    state.counters["round_trips_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DirectDrawSameScene(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view) {
        state.SkipWithError("no headless GL context");
        return;
    }
    GLHelper::normalViewPort();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        GLHelper::drawColoredTriangles(s->triangles);
        glFinish();
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DestinationReadingPassFullScreen(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view) {
        state.SkipWithError("no headless GL context");
        return;
    }
    GLHelper::normalViewPort();
    // The program comes from the shaders loaded in scene(); the quad is the screen's four corners,
    // drawn as a triangle strip.
    CCGLProgram* invert = CCShaderCache::sharedShaderCache()->programForKey("InvertShader");
    const float* quad = Defaults::instance()->screenCoords();
    for (auto _ : state) {
        invert->use();
        invert->setUniformLocationWith1f(invert->uniformLocationForName("u_multiplier"), 0.5f);
        invert->setUniformsForBuiltins();  // copies the viewport's pixels
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
        // With no VAO and no array buffer bound, the pointer below is read as client memory
        // holding the quad.
        ccGLBindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, quad);
        // Blending is off for the pass so it replaces the screen's pixels, and on again afterwards
        // because scene() left it enabled for the other benchmarks.
        glDisable(GL_BLEND);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glEnable(GL_BLEND);
        glFinish();
    }
    state.counters["passes_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// Real time is reported because most of each iteration is spent waiting in glFinish.
BENCHMARK(BM_CaptureAndDrawBack1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectDrawSameScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DestinationReadingPassFullScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

// A level-sized conveyor chain of about 5,000 links round two large gears at 1024x768 on the headless
// GL context. Prints the world-step time of the chain (links placed, gears turned) and the time of a
// drawn frame (positions streamed into the buffer and one draw call), per frame, and their ratio.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cfloat>
#include <chrono>
#include <cstdlib>

#include "BenchSupport.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCSpriteFrame.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "physics/Chain2.h"
#include "physics/PhysicsBody.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "render/Chain2Layer.h"
#include "render/CustomShaders.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr float kDt = 0.85f / 60.0f;

struct Scene {
    RefPtr<GLView> view;
    RefPtr<GameRunner> world;
    RefPtr<Chain2> chain;
};

RefPtr<Chain2> levelChain() {
    // Two gears of radius 350, 524 apart: a ring of 3,247 points in links of 0.65.
    auto chain = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, true, false, true, 120.0f, 0.65f,
                                 0.65f, 0, "", "", -FLT_MAX, FLT_MAX, 0.0f, PlistValue::dict());
    chain->setUniqueName("bench_chain");
    chain->addStraightPart(cpv(250, 34), cpv(774, 34));
    chain->addCurvePartAround(cpv(774, 384), -1.5707963f, 1.5707963f, false, true, 350, "", "", 40);
    chain->addStraightPart(cpv(774, 734), cpv(250, 734));
    chain->addCurvePartAround(cpv(250, 384), 1.5707963f, -1.5707963f, false, true, 350, "", "", 40);
    chain->closeChain();
    chain->setChainMaxSpeed(600);
    return chain;
}

Scene* scene() {
    static Scene* s = [] {
        auto* sc = new Scene;
        sc->view = bench::openHeadlessView(kWidth, kHeight, zlog::Level::Error);
        EventSystem::initializeEventSystem();
        sc->world = makeRef<GameRunner>();
        if (sc->view) {
            bench::pixelSpaceProjection(kWidth, kHeight);
            CustomShaders::loadCustomShaders();
            std::vector<uint8_t> px(8 * 4 * 4, 255);
            auto tex = makeRef<CCTexture2D>();
            tex->initWithData(px.data(), kCCTexture2DPixelFormat_RGBA8888, 8, 4, CCSize(8, 4));
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
                CCSpriteFrame::frameWithTexture(tex.get(), CCRect(0, 0, 8, 4)).get(), "chains_link.png");
        }
        sc->chain = levelChain();
        sc->world->spawnPhysConstruct(sc->chain.get());
        return sc;
    }();
    return s;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The chain's world step alone (no GL objects exist until the first draw).
void BM_ChainTick(benchmark::State& state) {
    auto chain = levelChain();
    Scene* s = scene();
    for (auto _ : state) chain->tick(kDt, s->world.get(), true);
    state.counters["links"] = chain->nLinks();
}

// A frame: the step (which streams the positions) and the draw.
void BM_ChainTickAndDraw(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view) {
        state.SkipWithError("no headless GL context");
        return;
    }
    Chain2* chain = s->chain.get();
    chain->renderer()->draw();  // makes the buffers
    glFinish();
    double tickMs = 0, drawMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        chain->tick(kDt, s->world.get(), true);
        tickMs += msSince(t0);
        t0 = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT);
        chain->renderer()->draw();
        glFinish();
        drawMs += msSince(t0);
    }
    const double n = double(state.iterations());
    state.counters["links"] = chain->nLinks();
    state.counters["draw_calls"] = chain->renderer()->lastDrawCalls();
    state.counters["tick_and_upload_ms"] = tickMs / n;
    state.counters["draw_ms"] = drawMs / n;
    state.counters["draw_over_tick"] = tickMs > 0 ? drawMs / tickMs : 0;
}

}  // namespace

BENCHMARK(BM_ChainTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChainTickAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

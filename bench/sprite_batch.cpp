// 5000 sprites from one sheet drawn through one batch node at 1024x768 on the headless GL
// context. Prints frames per second and the CPU time per frame spent outside GL (moving the
// sprites and recomputing their quads), for a scene where every sprite moves each frame and for
// one where nothing moves.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "framework/CCMatrixStack.h"
#include "framework/CCSprite.h"
#include "framework/CCSpriteBatchNode.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/GLView.h"
#include "platform/Log.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kSprites = 5000;

struct Scene {
    RefPtr<GLView> view;
    RefPtr<CCSpriteBatchNode> batch;
    std::vector<CCSprite*> sprites;
    std::vector<CCPoint> velocity;
};

Scene* scene() {
    static Scene* s = [] {
        auto* sc = new Scene;
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        zlog::setLevel(zlog::Level::Warning);
        GLViewOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.headless = true;
        o.vsync = false;
        sc->view = GLView::create(o);
        if (!sc->view) return sc;
        glViewport(0, 0, kWidth, kHeight);
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadMatrix(kmMat4OrthographicProjection(0, kWidth, 0, kHeight, -1024, 1024));
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        glEnable(GL_BLEND);
        const auto fixtures = std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/framework/fixtures";
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile((fixtures / "test_sheet.plist").string());
        CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addImage((fixtures / "test_sheet.png").string());
        sc->batch = CCSpriteBatchNode::batchNodeWithTexture(tex, kSprites);
        const char* names[] = {"red.png", "arrow.png", "arrow_rot.png", "trimmed.png", "glass.png"};
        uint32_t seed = 12345;
        auto rnd = [&] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24);
        };
        for (int i = 0; i < kSprites; ++i) {
            auto s = CCSprite::spriteWithSpriteFrameName(names[i % 5]);
            s->setPosition(ccp(rnd() * kWidth, rnd() * kHeight));
            s->setRotation(rnd() * 360);
            s->setScale(1 + rnd() * 3);
            s->setFlipX(i % 7 == 0);
            sc->batch->addChild(s.get(), i % 3);
            sc->sprites.push_back(s.get());
            sc->velocity.push_back(ccp(rnd() * 4 - 2, rnd() * 4 - 2));
        }
        return sc;
    }();
    return s;
}

void drawFrame(Scene* s) {
    glClear(GL_COLOR_BUFFER_BIT);
    s->batch->visit();
    glFinish();
}

double moveAndUpdate(Scene* s) {
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < s->sprites.size(); ++i) {
        CCSprite* sp = s->sprites[i];
        CCPoint p = sp->position() + s->velocity[i];
        if (p.x < 0) p.x += kWidth;
        if (p.x > kWidth) p.x -= kWidth;
        if (p.y < 0) p.y += kHeight;
        if (p.y > kHeight) p.y -= kHeight;
        sp->setPosition(p);
        sp->setRotation(sp->rotation() + 1);
    }
    // The quads are recomputed here, as the batch node's draw would; its draw then finds
    // nothing dirty and only uploads and draws.
    for (CCSprite* sp : s->sprites) sp->updateTransform();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SpriteBatch5000Moving(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view) {
        state.SkipWithError("no headless GL context");
        return;
    }
    double cpuMs = 0;
    for (auto _ : state) {
        cpuMs += moveAndUpdate(s);
        drawFrame(s);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_outside_gl_ms"] = cpuMs / double(state.iterations());
}

void BM_SpriteBatch5000Static(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view) {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state) drawFrame(s);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SpriteBatch5000Moving)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteBatch5000Static)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

// All level layers of the largest bundled level drawn at 1024x768 on the headless GL context: the
// sky, the fifteen triangle-shape layers, the stencil, rope and highlight layers under the
// scroller, with the level's moving constructs (every construct that has a movement record)
// moved and marked dirty each frame, and the same frame with nothing moving. The moving frame
// reports the share of its time spent re-placing the moving constructs' vertices (including the
// position-buffer uploads).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <vector>

#include "../tests/render/LevelLayersSupport.h"
#include "BenchSupport.h"
#include "app/Defaults.h"
#include "framework/CCDirector.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "render/CustomShaders.h"
#include "render/GLHelper.h"
#include "render/GradientBackground.h"
#include "render/PrallaxScroller.h"
#include "render/RopeLayer.h"
#include "render/StencilShapesLayer.h"
#include "render/SurfaceHighlightLayer.h"
#include "render/TriangleShapesLayer.h"

namespace {

// Frame size of the headless view. The same values set the display size and the projection.
constexpr int kWidth = 1024, kHeight = 768;

// Built once and shared by both benchmarks. moving holds raw pointers into constructs owned by
// level.
struct Scene {
    RefPtr<GLView> view;
    levellayers::LevelWorld level;
    levellayers::TestCamera camera;
    RefPtr<PrallaxScroller> scroller;
    RefPtr<GradientBackground> background;
    RefPtr<SurfaceHighlightLayer> highlight;
    std::vector<RefPtr<TriangleShapesLayer>> triangleLayers;
    RefPtr<StencilShapesLayer> stencil;
    std::vector<PhysConstructBase*> moving;
    std::string levelName;
};

// Returns the stem of the largest .cpd in the content directory. Ties keep the first one found,
// because sizes not above the best are skipped. Returns an empty string when there is none.
std::string largestLevel() {
    std::string best;
    uintmax_t bestSize = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(levellayers::contentDir(), ec)) {
        if (e.path().extension() != ".cpd" || e.file_size() <= bestSize) continue;
        bestSize = e.file_size();
        best = e.path().stem().string();
    }
    return best;
}

// Builds the scene once. Any failure leaves view null so both benchmarks skip. Display size,
// projection, GL mode, shaders, the event system and the camera instance are all set before the
// level is loaded.
Scene* scene() {
    static Scene* s = [] {
        auto* sc = new Scene;
        sc->view = bench::openHeadlessView(kWidth, kHeight, zlog::Level::Error);
        if (!sc->view) return sc;
        Defaults::initWithDisplaySize(CCSize(kWidth, kHeight));
        CCDirector::sharedDirector()->reshapeProjection(CCSize(kWidth, kHeight));
        GLHelper::gameMode();
        GLHelper::normalViewPort();
        CustomShaders::loadCustomShaders();
        EventSystem::initializeEventSystem();
        PanCamera::setInstance(&sc->camera);
        sc->levelName = largestLevel();
        if (sc->levelName.empty() || !levellayers::loadLevel(sc->levelName, sc->level)) {
            zlog::error("level layers bench: no level read from {}", levellayers::contentDir().string());
            sc->view = nullptr;
            return sc;
        }
        // Only constructs whose record carries movement data are moved each frame. The others stay
        // where the level placed them.
        for (auto& c : sc->level.constructs)
            if (auto* b = dynamic_cast<PhysConstructBase*>(c.get())) {
                ConstructData* record = sc->level.reader->constructForID(b->uniqueName());
                if (record && record->movementData()) sc->moving.push_back(b);
            }
        const CCRect& wb = sc->level.worldBoundary;
        // The scroller is sized to the level's world boundary.
        sc->scroller = PrallaxScroller::initWithWidth(float(wb.size.width), float(wb.size.height));
        sc->background = GradientBackground::initWithColorSettings(nullptr);
        sc->scroller->addChild(sc->background.get(), -999990);
        // Each row gives a layer's z range (lowest, highest), a third value passed to the layer,
        // and its child order under the scroller. The first twelve rows tile the negative range
        // without gaps: -1 to -50, -51 to -100, and so on down to -9501 to -100000. The last two
        // rows cover z = 0 and z = 1 to INT_MAX, at orders 419 and 420.
        const int32_t bands[][4] = {{-50, -1, -50, -50},           {-100, -51, -100, -100},     {-250, -101, -250, -250},
                                    {-800, -251, -800, -800},      {-1500, -801, -1500, -1500}, {-2000, -1501, -2000, -2000},
                                    {-3500, -2001, -3500, -3500},  {-5500, -3501, -5500, -5500}, {-7500, -5501, -7500, -7500},
                                    {-8500, -7501, -8500, -8500},  {-9500, -8501, -9500, -9500}, {-100000, -9501, -10000, -10000},
                                    {0, 0, 0, 419},                {1, INT_MAX, 0, 420}};
        for (const auto& b : bands) {
            auto layer = TriangleShapesLayer::initWithMinZ(b[0], b[1], b[2]);
            sc->scroller->addChild(layer.get(), b[3]);
            sc->triangleLayers.push_back(layer);
        }
        // A fifteenth triangle layer with custom colours, at order 451. That places it above the
        // rope (412), the stencil (413) and the highlight (417).
        auto custom = TriangleShapesLayer::initWithCustomColor();
        sc->scroller->addChild(custom.get(), 451);
        sc->triangleLayers.push_back(custom);
        sc->scroller->addChild(RopeLayer::node().get(), 412);
        sc->stencil = StencilShapesLayer::node();
        sc->scroller->addChild(sc->stencil.get(), 413);
        sc->highlight = SurfaceHighlightLayer::initWithOutlines(sc->level.outlines);
        sc->scroller->addSprite(sc->highlight.get(), 417, 1, 1, CCPointZero);
        // The same camera offset, (-300, -100), is given to the camera, the scroller, the
        // background and the highlight, so they all draw the same view.
        const CCPoint cam(-300, -100);
        sc->camera.offset = cam;
        sc->scroller->setPosition(cam);
        sc->scroller->onCameraMoved(cam, cam);
        sc->background->onCameraMoved(cam, cam);
        sc->highlight->onCameraMoved(cam, cam);
        return sc;
    }();
    return s;
}

// Each moving construct is shifted by a point on the unit circle and tilted by up to 0.01 rad. The
// phase advances 0.05 per frame and is offset by the construct's index, so the constructs move out
// of step. For example, frame 0 gives construct 0 an offset of (0, 1) and angle 0. Marking it
// dirty makes the layers re-place it.
void moveConstructs(Scene* s, int frame) {
    for (size_t i = 0; i < s->moving.size(); ++i) {
        PhysConstructBase* c = s->moving[i];
        const double phase = 0.05 * frame + double(i);
        cpBodySetPosition(c->body(), cpvadd(c->pos(), cpv(std::sin(phase), std::cos(phase))));
        cpBodySetAngle(c->body(), 0.01 * std::sin(phase));
        c->setDirty(true);
    }
}

// The stencil mask is opened before the clear so all stencil bits are cleared. glFinish keeps the
// GPU's work inside the measured time.
void drawFrame(Scene* s) {
    glClearColor(0, 0, 0, 1);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    s->scroller->visit();
    glFinish();
}

// The first draw, before the loop, places everything once outside the timing. The retransform span
// runs from t0 to t1: moving the constructs, every triangle layer and the stencil layer re-placing
// them, and clearing the dirty flags. The total span runs to t2, after the draw. For example, 2 ms
// of retransform in a 10 ms total gives a 20% share.
void BM_AllLayersFrameMoving(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view) {
        state.SkipWithError("no headless GL context or no bundled level");
        return;
    }
    drawFrame(s);  // first placement of everything
    using clock = std::chrono::steady_clock;
    double retransform = 0, total = 0;
    int frame = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        moveConstructs(s, frame++);
        int placed = 0;
        for (auto& layer : s->triangleLayers) placed += layer->updateTransformations(false);
        placed += s->stencil->updateTransformations(false);
        for (PhysConstructBase* c : s->moving) c->setDirty(false);
        const auto t1 = clock::now();
        drawFrame(s);
        const auto t2 = clock::now();
        benchmark::DoNotOptimize(placed);
        retransform += std::chrono::duration<double>(t1 - t0).count();
        total += std::chrono::duration<double>(t2 - t0).count();
    }
    state.counters["moving_constructs"] = double(s->moving.size());
    state.counters["retransform_share_pct"] = total > 0 ? 100.0 * retransform / total : 0;
    // The average retransform time per frame, in microseconds. It stays 0 when no iteration ran.
    state.counters["retransform_us"] = state.iterations() ? 1e6 * retransform / double(state.iterations()) : 0;
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(s->levelName);
}

// Clears dirty flags a previous moving run may have left, so this run only draws.
void BM_AllLayersFrameStill(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view) {
        state.SkipWithError("no headless GL context or no bundled level");
        return;
    }
    for (PhysConstructBase* c : s->moving) c->setDirty(false);
    for (auto _ : state) drawFrame(s);
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(s->levelName);
}

}  // namespace

// Real time, because each frame waits on the GPU in glFinish.
BENCHMARK(BM_AllLayersFrameMoving)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllLayersFrameStill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

// The painted world map's drawing on the headless GL context at 1024x768:
//  - stamps per second that brush layers paint into a render-target tile (300 stamps a tick, the
//    most one brush file queues, drawn additively with the brush shader);
//  - a frame that draws ten map drawings through their tiles' masks with the map's drawing shader
//    (picture, brush pattern and mask: three textures per pixel), each over the whole screen,
//    against a bare GL program that draws ten full-screen quads from one buffer sampling the same
//    three textures at the same coordinates (and only multiplying them) in the same run. Goal: the
//    masked frame within 1.5 times the bare one ("ratio" counter, wall clock; "cpu_ratio" the same
//    from the CPU time of the process's threads).
//
// The two frames are measured alike: the same target, blending and 1024 x 1024 quads, each frame
// ended by glFinish and a one-pixel read-back, the two taken in turn in every iteration, after
// warm-up frames that are not counted (the driver compiles its shader variants on first use). The
// masks are painted with stamps in the background, fill and outline channels, overlapping, so that
// the frame has pixels of every case of the drawing shader's arithmetic (background alone, fill and
// outline under 1, fill and outline scaled down past 1).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <ctime>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "MapTilesFloor.h"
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
#include "worldmap/FadingSprite.h"
#include "worldmap/brush/BrushFill.h"
#include "worldmap/brush/BrushLayer.h"
#include "worldmap/brush/BrushTextureStore.h"
#include "worldmap/brush/MapHijackLayer.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kTiles = 10;

class Textures : public BrushTextureStore {
public:
    const std::map<std::string, GLuint>& brushTexturesByFile() const override { return textures; }
    std::map<std::string, GLuint> textures;
};

struct Scene {
    RefPtr<GLView> view;
    Textures textures;
    std::vector<RefPtr<MapHijackLayer>> tiles;
    std::vector<RefPtr<FadingSprite>> drawings;
    bench::MapTilesFloor floor;
    bool floorReady = false;
    CCGLProgram* drawingShader = nullptr;
};

// Stamps of the round brush over the tile in the background, fill and outline channels: 600 of
// each, a fifth of full strength each, so that the channels overlap and sum past 1 in places.
void paintMask(Scene* s, MapHijackLayer* tile, uint32_t seed) {
    bench::Lcg rnd{seed};
    const std::pair<int, const char*> layers[] = {
        {BRUSH_BACKGROUND, "BRUSH_BACKGROUND"}, {BRUSH_FILL, "BRUSH_FILL"}, {BRUSH_OUTLINE, "BRUSH_OUTLINE"}};
    for (const auto& [layerNdx, layerName] : layers) {
        PlistValue settings = PlistValue::dict();
        settings.set("brushFile", PlistValue("round"));
        settings.set("brushLayerNdx", PlistValue(layerName));
        RefPtr<BrushFill> stroke = BrushFill::initWithSettings(settings, "mask", false, BRUSH_LINE_TAG);
        RefPtr<BrushLayer> layer = BrushLayer::initWithBrushesByFile({{"round", {stroke}}}, layerNdx);
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < BrushLayer::kMaxQuadsPerFile; ++i)
                layer->addBrushAt(cpv(rnd() * MapHijackLayer::kTileSize, rnd() * MapHijackLayer::kTileSize), rnd() * 6.28f,
                                  0.4f + rnd() * 0.6f, false, false, {1, 1, 1, 0.2f}, "round");
            BrushLayer::paintIntoTiles({layer.get()}, {tile}, &s->textures);
        }
    }
}

Scene* scene() {
    static Scene* s = [] {
        auto* sc = new Scene;
        sc->view = bench::openHeadlessView(kWidth, kHeight, zlog::Level::Warning);
        if (!sc->view) return sc;
        Defaults::initWithDisplaySize(CCSize(kWidth, kHeight));
        CCDirector::sharedDirector()->reshapeProjection(CCSize(kWidth, kHeight));
        GLHelper::mapMode();
        CustomShaders::loadCustomShaders();
        MapHijackLayer::createTextures(kTiles, false);
        std::vector<uint8_t> brush;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int d2 = (x - 32) * (x - 32) + (y - 32) * (y - 32);
                const auto a = uint8_t(d2 < 900 ? 255 - d2 * 255 / 900 : 0);
                brush.insert(brush.end(), {a, a, a, a});
            }
        sc->textures.textures["round"] = bench::makeTexture(64, 64, brush);
        // The floor's picture (a map drawing's, 1024 x 1024) and pattern serve the masked frame too.
        sc->floorReady = sc->floor.init();
        for (int i = 0; i < kTiles; ++i) {
            sc->tiles.push_back(MapHijackLayer::initWithOffset(cpvzero, i));
            sc->tiles.back()->fillClean();
            paintMask(sc, sc->tiles.back().get(), uint32_t(i + 1));
            auto d = FadingSprite::initWithPosition(cpv(512, 512), "drawing", {PlistValue::dict()});
            d->setTexture(sc->floor.picture);
            sc->drawings.push_back(d);
        }
        sc->drawingShader = CCShaderCache::sharedShaderCache()->programForKey("FadingDrawing");
        // The floor's quads sample the masks where the map drawings do.
        sc->floor.setMaskCoords(sc->drawings[0]->texCoords2());
        // The set-up's uploads and painting done before anything is timed.
        glFinish();
        return sc;
    }();
    return s;
}

void BM_StampsIntoTile(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view) {
        state.SkipWithError("no headless GL context");
        return;
    }
    PlistValue settings = PlistValue::dict();
    settings.set("brushFile", PlistValue("round"));
    settings.set("brushLayerNdx", PlistValue("BRUSH_FILL"));
    RefPtr<BrushFill> stroke = BrushFill::initWithSettings(settings, "bench", false, BRUSH_LINE_TAG);
    RefPtr<BrushLayer> layer = BrushLayer::initWithBrushesByFile({{"round", {stroke}}}, BRUSH_FILL);
    MapHijackLayer* tile = s->tiles[0].get();
    bench::Lcg rnd{1};
    // Warm-up: the brush shader's first use is not timed.
    layer->addBrushAt(cpv(512, 512), 0, 0.5f, false, false, {1, 1, 1, 0.2f}, "round");
    BrushLayer::paintIntoTiles({layer.get()}, {tile}, &s->textures);
    glFinish();
    for (auto _ : state) {
        for (int i = 0; i < BrushLayer::kMaxQuadsPerFile; ++i)
            layer->addBrushAt(cpv(rnd() * 1024, rnd() * 1024), rnd() * 6.28f, 0.3f + rnd() * 0.4f, false, false,
                              {1, 1, 1, 0.2f}, "round");
        BrushLayer::paintIntoTiles({layer.get()}, {tile}, &s->textures);
        glFinish();
    }
    state.counters["stamps_per_s"] =
        benchmark::Counter(double(state.iterations()) * BrushLayer::kMaxQuadsPerFile, benchmark::Counter::kIsRate);
}

void maskedFrame(Scene* s) {
    bench::mapProjection(kWidth, kHeight);
    glClear(GL_COLOR_BUFFER_BIT);
    CCGLProgram* p = s->drawingShader;
    p->use();
    p->setUniformsForBuiltins();
    p->setUniformLocationWith1i(p->uniformLocationForName("CC_Texture1"), 1);
    p->setUniformLocationWith1i(p->uniformLocationForName("CC_Texture2"), 2);
    p->setUniformLocationWith2f(p->uniformLocationForName("u_offset_vec"), 0, 0);
    p->setUniformLocationWith4f(p->uniformLocationForName("u_bg_color"), 0.9f, 0.8f, 0.6f, 1);
    p->setUniformLocationWith4f(p->uniformLocationForName("u_fill_color"), 0.3f, 0.6f, 0.3f, 1);
    p->setUniformLocationWith4f(p->uniformLocationForName("u_outline_color"), 0.1f, 0.1f, 0.3f, 1);
    ccGLBindTexture2DN(1, s->floor.pattern);
    for (int i = 0; i < kTiles; ++i) s->drawings[size_t(i)]->drawWithFadeTexture(s->tiles[size_t(i)]->texture());
    bench::finishFrame();
}

void BM_TenMaskedTilesAgainstBareQuads(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view || !s->floorReady) {
        state.SkipWithError("no headless GL context");
        return;
    }
    std::vector<GLuint> masks;
    for (const RefPtr<MapHijackLayer>& t : s->tiles) masks.push_back(t->texture());
    for (int i = 0; i < 5; ++i) {
        maskedFrame(s);
        s->floor.frame(masks, kWidth, kHeight);
    }
    double masked = 0, bare = 0, maskedCpu = 0, bareCpu = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = bench::processCpuSeconds();
        maskedFrame(s);
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = bench::processCpuSeconds();
        s->floor.frame(masks, kWidth, kHeight);
        const auto t2 = std::chrono::steady_clock::now();
        const double c2 = bench::processCpuSeconds();
        masked += std::chrono::duration<double>(t1 - t0).count();
        bare += std::chrono::duration<double>(t2 - t1).count();
        maskedCpu += c1 - c0;
        bareCpu += c2 - c1;
    }
    const double n = double(state.iterations());
    state.counters["masked_ms"] = masked / n * 1000;
    state.counters["bare_ms"] = bare / n * 1000;
    state.counters["ratio"] = bare > 0 ? masked / bare : 0;
    // The same from the CPU time of all the process's threads (the software rasteriser's
    // included): steadier than the wall clock on a busy machine.
    state.counters["cpu_ratio"] = bareCpu > 0 ? maskedCpu / bareCpu : 0;
}

}  // namespace

BENCHMARK(BM_StampsIntoTile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TenMaskedTilesAgainstBareQuads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK_MAIN();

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

GLuint makeTexture(int w, int h, const std::vector<uint8_t>& rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    ccGLBindTexture2DN(0, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return t;
}

struct Scene {
    RefPtr<GLView> view;
    Textures textures;
    std::vector<RefPtr<MapHijackLayer>> tiles;
    std::vector<RefPtr<FadingSprite>> drawings;
    GLuint picture = 0, pattern = 0;
    CCGLProgram* drawingShader = nullptr;
    RefPtr<CCGLProgram> bareShader;
};

// A small linear congruential generator: the same figures every run.
struct Lcg {
    uint32_t seed;
    float operator()() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    }
};

// Stamps of the round brush over the tile in the background, fill and outline channels: 600 of
// each, a fifth of full strength each, so that the channels overlap and sum past 1 in places.
void paintMask(Scene* s, MapHijackLayer* tile, uint32_t seed) {
    Lcg rnd{seed};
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

// The bare program: the picture, the pattern and the mask sampled and multiplied, nothing more.
RefPtr<CCGLProgram> makeBareShader() {
    static const char* const vertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec2 a_texCoord2;
uniform mat4 CC_MVPMatrix;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord2;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_texCoord2 = a_texCoord2;
}
)";
    static const char* const fragment = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec2 v_texCoord2;
uniform sampler2D CC_Texture0;
uniform sampler2D CC_Texture1;
uniform sampler2D CC_Texture2;
void main() {
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * texture2D(CC_Texture1, v_texCoord) * texture2D(CC_Texture2, v_texCoord2);
}
)";
    auto p = makeRef<CCGLProgram>();
    if (!p->buildWithAttributes(vertex, fragment,
                                kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords | kCCVertexAttribFlag_TexCoords2)) {
        zlog::error("bench: the bare program does not build: {}", p->fragmentShaderLog());
        return nullptr;
    }
    p->updateUniforms();
    p->use();
    p->setUniformLocationWith1i(p->uniformLocationForName("CC_Texture1"), 1);
    p->setUniformLocationWith1i(p->uniformLocationForName("CC_Texture2"), 2);
    return p;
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
        std::vector<uint8_t> brush, picture, pattern;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int d2 = (x - 32) * (x - 32) + (y - 32) * (y - 32);
                const auto a = uint8_t(d2 < 900 ? 255 - d2 * 255 / 900 : 0);
                brush.insert(brush.end(), {a, a, a, a});
            }
        // A map drawing's picture is 1024 x 1024 (background, fill and outline bands here); the
        // brush pattern is 256 x 256 like the bundle's.
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                picture.insert(picture.end(), {uint8_t(x < 341 ? 255 : 0), uint8_t(x >= 341 && x < 682 ? 255 : 0),
                                               uint8_t(x >= 682 ? 255 : 0), 255});
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) pattern.insert(pattern.end(), {255, 255, 255, uint8_t(200 + (x * 7 + y * 13) % 56)});
        sc->textures.textures["round"] = makeTexture(64, 64, brush);
        sc->picture = makeTexture(1024, 1024, picture);
        sc->pattern = makeTexture(256, 256, pattern);
        for (int i = 0; i < kTiles; ++i) {
            sc->tiles.push_back(MapHijackLayer::initWithOffset(cpvzero, i));
            sc->tiles.back()->fillClean();
            paintMask(sc, sc->tiles.back().get(), uint32_t(i + 1));
            auto d = FadingSprite::initWithPosition(cpv(512, 512), "drawing", {PlistValue::dict()});
            d->setTexture(sc->picture);
            sc->drawings.push_back(d);
        }
        sc->drawingShader = CCShaderCache::sharedShaderCache()->programForKey("FadingDrawing");
        sc->bareShader = makeBareShader();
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
    Lcg rnd{1};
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

// The screen shows map units 0..1024 x 0..768 of every tile.
void mapProjection() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kWidth, kHeight);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(kmMat4OrthographicProjection(0, kWidth, 0, kHeight, -1024, 1024));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The end of a frame for both: everything drawn, and one pixel read back.
void finishFrame() {
    glFinish();
    uint8_t px[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    benchmark::DoNotOptimize(px);
}

void maskedFrame(Scene* s) {
    mapProjection();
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
    ccGLBindTexture2DN(1, s->pattern);
    for (int i = 0; i < kTiles; ++i) s->drawings[size_t(i)]->drawWithFadeTexture(s->tiles[size_t(i)]->texture());
    finishFrame();
}

// The same quads as the map drawings, with their coordinates: the picture and pattern over the
// square, the mask at the screen position (as FadingSprite maps it).
void bareFrame(Scene* s, GLuint buffer) {
    mapProjection();
    glClear(GL_COLOR_BUFFER_BIT);
    s->bareShader->use();
    s->bareShader->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords | kCCVertexAttribFlag_TexCoords2);
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(8 * sizeof(float)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(16 * sizeof(float)));
    ccGLBindTexture2DN(0, s->picture);
    ccGLBindTexture2DN(1, s->pattern);
    for (int i = 0; i < kTiles; ++i) {
        ccGLBindTexture2DN(2, s->tiles[size_t(i)]->texture());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    finishFrame();
}

void BM_TenMaskedTilesAgainstBareQuads(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view || !s->bareShader) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The map drawing's 1024 x 1024 square with its picture coordinates and its mask coordinates
    // (positions over the screen size, as FadingSprite makes them).
    const ccTex2F* mask = s->drawings[0]->texCoords2();
    const float quad[24] = {0, 0, 1024, 0, 0, 1024, 1024, 1024,  //
                            0, 1, 1, 1, 0, 0, 1, 0,              //
                            mask[0].u, mask[0].v, mask[1].u, mask[1].v, mask[2].u, mask[2].v, mask[3].u, mask[3].v};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (int i = 0; i < 5; ++i) {
        maskedFrame(s);
        bareFrame(s, buffer);
    }
    double masked = 0, bare = 0, maskedCpu = 0, bareCpu = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processCpuSeconds();
        maskedFrame(s);
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = processCpuSeconds();
        bareFrame(s, buffer);
        const auto t2 = std::chrono::steady_clock::now();
        const double c2 = processCpuSeconds();
        masked += std::chrono::duration<double>(t1 - t0).count();
        bare += std::chrono::duration<double>(t2 - t1).count();
        maskedCpu += c1 - c0;
        bareCpu += c2 - c1;
    }
    glDeleteBuffers(1, &buffer);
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

// The painted world map's drawing on the headless GL context at 1024x768:
//  - stamps per second that brush layers paint into a render-target tile (300 stamps a tick, the
//    most one brush file queues, drawn additively with the brush shader);
//  - a frame that draws ten map drawings through their tiles' masks with the map's drawing shader
//    (picture, brush pattern and mask: three textures per pixel), each over the whole screen,
//    against a bare GL program that draws ten full-screen textured quads from one buffer in the
//    same run. Goal: the masked frame within 1.5 times the bare one ("ratio" counter).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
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
    CCGLProgram* bareShader = nullptr;
};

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
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                picture.insert(picture.end(), {uint8_t(x < 85 ? 255 : 0), uint8_t(x >= 85 && x < 170 ? 255 : 0),
                                               uint8_t(x >= 170 ? 255 : 0), 255});
                pattern.insert(pattern.end(), {255, 255, 255, uint8_t(200 + (x * 7 + y * 13) % 56)});
            }
        sc->textures.textures["round"] = makeTexture(64, 64, brush);
        sc->picture = makeTexture(256, 256, picture);
        sc->pattern = makeTexture(256, 256, pattern);
        for (int i = 0; i < kTiles; ++i) {
            sc->tiles.push_back(MapHijackLayer::initWithOffset(cpvzero, i));
            sc->tiles.back()->fillClean();
            auto d = FadingSprite::initWithPosition(cpv(512, 512), "drawing", {PlistValue::dict()});
            d->setTexture(sc->picture);
            sc->drawings.push_back(d);
        }
        sc->drawingShader = CCShaderCache::sharedShaderCache()->programForKey("FadingDrawing");
        sc->bareShader = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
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
    uint32_t seed = 1;
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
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
    glFinish();
}

void bareFrame(Scene* s, GLuint buffer) {
    mapProjection();
    glClear(GL_COLOR_BUFFER_BIT);
    s->bareShader->use();
    s->bareShader->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(8 * sizeof(float)));
    for (int i = 0; i < kTiles; ++i) {
        ccGLBindTexture2DN(0, s->tiles[size_t(i)]->texture());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glFinish();
}

void BM_TenMaskedTilesAgainstBareQuads(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The bare program's quad: the same 1024 x 1024 square as a map drawing.
    const float quad[16] = {0, 0, 1024, 0, 0, 1024, 1024, 1024, 0, 0, 1, 0, 0, 1, 1, 1};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    double masked = 0, bare = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        maskedFrame(s);
        const auto t1 = std::chrono::steady_clock::now();
        bareFrame(s, buffer);
        const auto t2 = std::chrono::steady_clock::now();
        masked += std::chrono::duration<double>(t1 - t0).count();
        bare += std::chrono::duration<double>(t2 - t1).count();
    }
    glDeleteBuffers(1, &buffer);
    const double n = double(state.iterations());
    state.counters["masked_ms"] = masked / n * 1000;
    state.counters["bare_ms"] = bare / n * 1000;
    state.counters["ratio"] = bare > 0 ? masked / bare : 0;
}

}  // namespace

BENCHMARK(BM_StampsIntoTile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TenMaskedTilesAgainstBareQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

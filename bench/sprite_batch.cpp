// 5000 sprites from one sheet at 1024x768 on the headless GL context, side by side in one run:
//   - through the framework's batch node, and through the batch node with a second texture
//     coordinate per vertex (32-byte vertices, the shading texture on unit 1);
//   - a raw baseline for each: the very same quads (same sizes, texture coordinates, colours,
//     texture, program and blending) computed from the same moving positions and drawn from one
//     streamed buffer with one draw call.
// Each frame moves and turns every sprite, recomputes its quad, uploads and draws. Prints frames
// per second, the CPU time per frame spent outside GL, and at the end the ratio of each batch
// node's frame rate to its baseline's. A static scene (nothing moves) is measured as well.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSprite.h"
#include "framework/CCSpriteBatchNode.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "render/CCSpriteBatchNodeMultiTC.h"
#include "render/CustomShaders.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kSprites = 5000;

// Where every sprite starts and how it moves; the same for every scene.
struct Motion {
    std::vector<CCPoint> position, velocity;
    std::vector<double> rotation, scale;
    std::vector<const char*> frame;
    std::vector<bool> flipX;
    std::vector<int> z;
};

const Motion& motion() {
    static const Motion m = [] {
        Motion mo;
        const char* names[] = {"red.png", "arrow.png", "arrow_rot.png", "trimmed.png", "glass.png"};
        uint32_t seed = 12345;
        auto rnd = [&] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24);
        };
        for (int i = 0; i < kSprites; ++i) {
            const double x = rnd() * kWidth, y = rnd() * kHeight;
            mo.position.push_back(ccp(x, y));
            mo.rotation.push_back(rnd() * 360);
            mo.scale.push_back(1 + rnd() * 3);
            mo.frame.push_back(names[i % 5]);
            mo.flipX.push_back(i % 7 == 0);
            mo.z.push_back(i % 3);
            const double vx = rnd() * 4 - 2, vy = rnd() * 4 - 2;
            mo.velocity.push_back(ccp(vx, vy));
        }
        return mo;
    }();
    return m;
}

CCPoint wrapped(CCPoint p) {
    if (p.x < 0) p.x += kWidth;
    if (p.x > kWidth) p.x -= kWidth;
    if (p.y < 0) p.y += kHeight;
    if (p.y > kHeight) p.y -= kHeight;
    return p;
}

GLView* view() {
    static RefPtr<GLView> v = [] {
        RefPtr<GLView> made = bench::openHeadlessView(kWidth, kHeight, zlog::Level::Warning);
        if (!made) return made;
        bench::pixelSpaceProjection(kWidth, kHeight);
        glEnable(GL_BLEND);
        CustomShaders::loadCustomShaders();
        const auto fixtures = std::filesystem::path(ZENT_SOURCE_DIR) / "tests/framework/fixtures";
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile((fixtures / "test_sheet.plist").string());
        CCTextureCache::sharedTextureCache()->addImage((fixtures / "test_sheet.png").string());
        return made;
    }();
    return v.get();
}

CCTexture2D* sheet() {
    const auto fixtures = std::filesystem::path(ZENT_SOURCE_DIR) / "tests/framework/fixtures";
    return CCTextureCache::sharedTextureCache()->addImage((fixtures / "test_sheet.png").string());
}

// The shading texture of both multi-texture-coordinate scenes: 64 x 64 texels of red ramps.
CCTexture2D* shadingTexture() {
    static RefPtr<CCTexture2D> tex = [] {
        std::vector<unsigned char> texels;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) texels.insert(texels.end(), {(unsigned char)(128 + x * 2), 0, 0, 255});
        auto t = makeRef<CCTexture2D>();
        t->initWithData(texels.data(), kCCTexture2DPixelFormat_RGBA8888, 64, 64, CCSize(64, 64));
        t->setTexParameters({GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT});
        return t;
    }();
    return tex.get();
}

// ---- the batch-node scenes ----

struct BatchScene {
    RefPtr<CCSpriteBatchNode> batch;
    std::vector<CCSprite*> sprites;
    std::vector<CCPoint> position;  // kept unwrapped in doubles, as the raw scene keeps them
};

template <class Batch, class Sprite>
BatchScene* makeBatchScene() {
    auto* sc = new BatchScene;
    const Motion& m = motion();
    sc->batch = Batch::batchNodeWithTexture(sheet(), kSprites);
    for (int i = 0; i < kSprites; ++i) {
        auto s = Sprite::spriteWithSpriteFrameName(m.frame[i]);
        s->setPosition(m.position[i]);
        s->setRotation(m.rotation[i]);
        s->setScale(m.scale[i]);
        s->setFlipX(m.flipX[i]);
        sc->batch->addChild(s.get(), m.z[i]);
        sc->sprites.push_back(s.get());
    }
    sc->position = m.position;
    sc->batch->visit();  // settles the atlas order before timing
    return sc;
}

BatchScene* plainScene() {
    static BatchScene* s = makeBatchScene<CCSpriteBatchNode, CCSprite>();
    return s;
}

BatchScene* multiTCScene() {
    static BatchScene* s = [] {
        BatchScene* made = makeBatchScene<CCSpriteBatchNodeMultiTC, CCSpriteMultiTC>();
        static_cast<CCSpriteBatchNodeMultiTC*>(made->batch.get())->setSecondTexture(shadingTexture());
        return made;
    }();
    return s;
}

double moveBatch(BatchScene* s) {
    const auto t0 = std::chrono::steady_clock::now();
    const Motion& m = motion();
    for (size_t i = 0; i < s->sprites.size(); ++i) {
        s->position[i] = wrapped(s->position[i] + m.velocity[i]);
        CCSprite* sp = s->sprites[i];
        sp->setPosition(s->position[i]);
        sp->setRotation(sp->rotation() + 1);
    }
    // The quads are recomputed here, as the batch node's draw would; its draw then finds nothing
    // dirty and only uploads and draws.
    for (CCSprite* sp : s->sprites) sp->updateTransform();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void drawBatch(BatchScene* s) {
    glClear(GL_COLOR_BUFFER_BIT);
    s->batch->visit();
    glFinish();
}

// ---- the raw baselines ----

// The same quads computed by hand from the same motion and drawn from one streamed buffer.
template <class Vertex>
struct RawScene {
    struct Item {
        CCPoint position;
        double rotation, scale;
        CCPoint anchor;           // in points
        float x1, y1, x2, y2;     // the quad's rectangle in the sprite's own space
        Vertex corner[4];         // tl, bl, tr, br: colours and texture coordinates
    };
    std::vector<Item> items;      // in atlas order
    std::vector<Vertex> vertices;
    std::vector<GLushort> indices;
    GLuint vbo = 0, ibo = 0;
    CCGLProgram* program = nullptr;
    ccBlendFunc blend{};
    GLuint texture = 0, second = 0;
};

// The four corners (tl, bl, tr, br) of a quad laid out as four vertices.
template <class Vertex>
void copyCorners(Vertex* out, const void* quad) {
    const auto* v = static_cast<const Vertex*>(quad);
    for (int c = 0; c < 4; ++c) out[c] = v[c];
}

template <class Vertex>
RawScene<Vertex>* makeRawScene(BatchScene* model, const void* quads, CCGLProgram* program, GLuint second) {
    auto* sc = new RawScene<Vertex>;
    const Motion& m = motion();
    // Atlas order of the model batch, with each sprite's index into the motion.
    std::map<const CCSprite*, size_t> motionIndex;
    for (size_t i = 0; i < model->sprites.size(); ++i) motionIndex[model->sprites[i]] = i;
    const auto& desc = model->batch->descendants();
    for (size_t a = 0; a < desc.size(); ++a) {
        const CCSprite* sp = desc[a];
        const size_t i = motionIndex[sp];
        typename RawScene<Vertex>::Item it{};
        it.position = m.position[i];
        it.rotation = m.rotation[i];
        it.scale = m.scale[i];
        it.anchor = sp->anchorPointInPoints();
        it.x1 = float(sp->offsetPosition().x);
        it.y1 = float(sp->offsetPosition().y);
        it.x2 = float(it.x1 + sp->textureRect().size.width);
        it.y2 = float(it.y1 + sp->textureRect().size.height);
        copyCorners<Vertex>(it.corner, static_cast<const char*>(quads) + a * 4 * sizeof(Vertex));
        sc->items.push_back(it);
    }
    sc->vertices.resize(sc->items.size() * 4);
    sc->indices.resize(sc->items.size() * 6);
    ccFillQuadIndices(sc->indices.data(), unsigned(sc->items.size()));
    for (size_t q = 0; q < sc->items.size(); ++q)
        for (int c = 0; c < 4; ++c) sc->vertices[q * 4 + c] = sc->items[q].corner[c];
    glGenBuffers(1, &sc->vbo);
    glGenBuffers(1, &sc->ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sc->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sc->indices.size() * sizeof(GLushort)), sc->indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    sc->program = program;
    sc->blend = model->batch->blendFunc();
    sc->texture = sheet()->name();
    sc->second = second;
    return sc;
}

// Turns every item by a degree and recomputes its corners as the sprite's transform would.
template <class Vertex>
void turnAndPlace(RawScene<Vertex>* s, double degrees = 1) {
    for (size_t q = 0; q < s->items.size(); ++q) {
        auto& it = s->items[q];
        it.rotation += degrees;
        const double rad = -it.rotation * std::numbers::pi / 180.0;
        const double c = std::cos(rad) * it.scale, sn = std::sin(rad) * it.scale;
        const double ax = it.anchor.x, ay = it.anchor.y;
        auto place = [&](Vertex& v, double x, double y) {
            const double dx = x - ax, dy = y - ay;
            v.vertices = {float(it.position.x + c * dx - sn * dy), float(it.position.y + sn * dx + c * dy), 0};
        };
        Vertex* v = &s->vertices[q * 4];
        place(v[0], it.x1, it.y2);
        place(v[1], it.x1, it.y1);
        place(v[2], it.x2, it.y2);
        place(v[3], it.x2, it.y1);
    }
}

template <class Vertex>
void drawRaw(RawScene<Vertex>* s, bool second) {
    glClear(GL_COLOR_BUFFER_BIT);
    s->program->use();
    s->program->setUniformsForBuiltins();
    ccGLBindTexture2D(s->texture);
    if (second) {
        ccGLBindTexture2DN(1, s->second);
        ccGLActiveTexture(GL_TEXTURE0);
        s->program->setUniformLocationWith1i(s->program->uniformLocationForName("CC_Texture1"), 1);
    }
    ccGLBlendFunc(s->blend.src, s->blend.dst);
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
    const GLsizeiptr bytes = GLsizeiptr(s->vertices.size() * sizeof(Vertex));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, s->vertices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s->ibo);
    constexpr GLsizei stride = sizeof(Vertex);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex | (second ? unsigned(kCCVertexAttribFlag_TexCoords2) : 0u));
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
    if (second)
        glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
    glDrawElements(GL_TRIANGLES, GLsizei(s->indices.size()), GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glFinish();
}

// The raw scenes follow their model's atlas order; each item moves with its sprite's velocity.
template <class Vertex>
struct RawWithVelocity {
    RawScene<Vertex>* scene;
    std::vector<CCPoint> velocity;  // by atlas slot
};

template <class Vertex>
RawWithVelocity<Vertex>* rawFor(BatchScene* model, const void* quads, CCGLProgram* program, GLuint second) {
    auto* r = new RawWithVelocity<Vertex>;
    r->scene = makeRawScene<Vertex>(model, quads, program, second);
    std::map<const CCSprite*, size_t> motionIndex;
    for (size_t i = 0; i < model->sprites.size(); ++i) motionIndex[model->sprites[i]] = i;
    for (const CCSprite* sp : model->batch->descendants()) r->velocity.push_back(motion().velocity[motionIndex[sp]]);
    // The baseline must draw the very quads the batch node draws: compare the corners.
    turnAndPlace(r->scene, 0);
    double worst = 0;
    const auto* model4 = static_cast<const Vertex*>(quads);
    for (size_t v = 0; v < r->scene->vertices.size(); ++v) {
        worst = std::max(worst, double(std::fabs(r->scene->vertices[v].vertices.x - model4[v].vertices.x)));
        worst = std::max(worst, double(std::fabs(r->scene->vertices[v].vertices.y - model4[v].vertices.y)));
    }
    std::printf("baseline quads differ from the batch node's by at most %.4f pixels\n", worst);
    return r;
}

template <class Vertex>
double moveRawWithVelocity(RawWithVelocity<Vertex>* r) {
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t q = 0; q < r->scene->items.size(); ++q)
        r->scene->items[q].position = wrapped(r->scene->items[q].position + r->velocity[q]);
    turnAndPlace(r->scene);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

RawWithVelocity<ccV3F_C4B_T2F>* rawPlain() {
    static auto* r = [] {
        BatchScene* model = makeBatchScene<CCSpriteBatchNode, CCSprite>();
        return rawFor<ccV3F_C4B_T2F>(model, model->batch->textureAtlas()->quads(),
                                     CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor),
                                     0);
    }();
    return r;
}


RawWithVelocity<ccV3F_C4B_T2F_T2F>* rawMultiTC() {
    static auto* r = [] {
        BatchScene* model = makeBatchScene<CCSpriteBatchNodeMultiTC, CCSpriteMultiTC>();
        auto* atlas = static_cast<CCSpriteBatchNodeMultiTC*>(model->batch.get())->textureAtlasMultiTC();
        return rawFor<ccV3F_C4B_T2F_T2F>(model, atlas->peekQuadsMultiTC(),
                                         CCShaderCache::sharedShaderCache()->programForKey("A8PositionTexture2Color"),
                                         shadingTexture()->name());
    }();
    return r;
}

// ---- benchmarks ----

// Frames and seconds of each scene over the run (all repetitions), for the ratios at the end.
std::map<std::string, std::pair<double, double>> g_frames;

template <class Setup, class Move, class Draw>
void runFrames(benchmark::State& state, const char* name, Setup setup, Move move, Draw draw) {
    if (!view()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto* scene = setup();
    double cpuMs = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        cpuMs += move(scene);
        draw(scene);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_frames[name].first += double(state.iterations());
    g_frames[name].second += seconds;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_outside_gl_ms"] = cpuMs / double(state.iterations());
}

void BM_SpriteBatch5000Moving(benchmark::State& state) {
    runFrames(state, "plain", plainScene, moveBatch, drawBatch);
}

void BM_RawQuads5000Moving(benchmark::State& state) {
    runFrames(state, "plain_raw", rawPlain, moveRawWithVelocity<ccV3F_C4B_T2F>,
              [](RawWithVelocity<ccV3F_C4B_T2F>* r) { drawRaw(r->scene, false); });
}

void BM_MultiTCBatch5000Moving(benchmark::State& state) {
    runFrames(state, "multitc", multiTCScene, moveBatch, drawBatch);
}

void BM_RawQuadsMultiTC5000Moving(benchmark::State& state) {
    runFrames(state, "multitc_raw", rawMultiTC, moveRawWithVelocity<ccV3F_C4B_T2F_T2F>,
              [](RawWithVelocity<ccV3F_C4B_T2F_T2F>* r) { drawRaw(r->scene, true); });
}

// The four moving scenes frame by frame in turn, so that a change of machine load between them
// touches all four alike; the ratios of this run are the figures to read.
void BM_SideBySide5000Moving(benchmark::State& state) {
    if (!view()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    BatchScene* plain = plainScene();
    BatchScene* wide = multiTCScene();
    auto* raw = rawPlain();
    auto* rawWide = rawMultiTC();
    double seconds[4] = {0, 0, 0, 0};
    auto timed = [&](int k, auto&& frame) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        seconds[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        timed(0, [&] { moveBatch(plain), drawBatch(plain); });
        timed(1, [&] { moveRawWithVelocity(raw), drawRaw(raw->scene, false); });
        timed(2, [&] { moveBatch(wide), drawBatch(wide); });
        timed(3, [&] { moveRawWithVelocity(rawWide), drawRaw(rawWide->scene, true); });
    }
    const double n = double(state.iterations());
    const char* names[4] = {"plain", "plain_raw", "multitc", "multitc_raw"};
    for (int k = 0; k < 4; ++k) {
        state.counters[std::string(names[k]) + "_fps"] = n / seconds[k];
        g_frames[std::string("side_") + names[k]].first += n;
        g_frames[std::string("side_") + names[k]].second += seconds[k];
    }
    state.counters["plain_vs_raw"] = seconds[1] / seconds[0];
    state.counters["multitc_vs_raw"] = seconds[3] / seconds[2];
}

void BM_SpriteBatch5000Static(benchmark::State& state) {
    runFrames(state, "plain_static", plainScene, [](BatchScene*) { return 0.0; }, drawBatch);
}

}  // namespace

BENCHMARK(BM_SpriteBatch5000Moving)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawQuads5000Moving)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MultiTCBatch5000Moving)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawQuadsMultiTC5000Moving)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteBatch5000Static)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SideBySide5000Moving)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto fps = [](const char* name) { return g_frames[name].first / std::max(1e-9, g_frames[name].second); };
    auto ratio = [&](const char* batch, const char* raw) {
        if (!g_frames.count(batch) || !g_frames.count(raw)) return;
        std::printf("  %-13s batch %.1f fps, raw baseline %.1f fps: %.0f %% of the baseline\n", batch, fps(batch),
                    fps(raw), 100.0 * fps(batch) / fps(raw));
    };
    std::printf("Separate runs:\n");
    ratio("plain", "plain_raw");
    ratio("multitc", "multitc_raw");
    std::printf("Side by side, frame by frame in turn:\n");
    ratio("side_plain", "side_plain_raw");
    ratio("side_multitc", "side_multitc_raw");
    return 0;
}

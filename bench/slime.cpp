// A frame of slime at 1024x768 on the headless GL context: the level's pool of 300 slime balls, all
// fired into a metal box where they pile up, drawn as the bundle's ball sprites in the slime sheet,
// and two slime areas (one still, one moving) with a slime stencil, through the whole slime
// pipeline: buffer, area layer, stencil pre-pass, stencil layer and composite. Reports the
// simulation (a world tick: the pool's tick and the physics step) and the drawing time of a frame
// separately.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "../tests/render/LevelLayersSupport.h"
#include "BenchSupport.h"
#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "effects/PrePassSlimeStencilLayer.h"
#include "effects/SlimeAreaConstruct.h"
#include "effects/SlimeAreaLayer.h"
#include "effects/SlimeAreaStencilLayer.h"
#include "effects/SlimeBall.h"
#include "effects/SlimeCache.h"
#include "effects/SlimeCollisionsHandler.h"
#include "effects/SlimeLayer.h"
#include "framework/CCDirector.h"
#include "framework/CCSprite.h"
#include "framework/CCSpriteFrameCache.h"
#include "level/Edge.h"
#include "level/SurfaceOutline.h"
#include "level/TextureStore.h"
#include "physics/MetalArea.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "render/CustomShaders.h"
#include "render/GLHelper.h"
#include "render/ParallaxBatchNode.h"
#include "render/PrallaxScroller.h"
#include "render/VBORenderData.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kBalls = 300;
// Each world tick advances the simulation by a fixed sixtieth of a second.
constexpr float kFrame = 1.0f / 60.0f;

struct Scene {
    RefPtr<GLView> view;
    levellayers::TestCamera camera;
    RefPtr<TextureStore> store;
    RefPtr<GameRunner> world;
    RefPtr<SlimeCache> cache;
    RefPtr<MetalArea> box;
    std::vector<RefPtr<SlimeAreaConstruct>> areas;
    std::vector<RefPtr<SurfaceOutline>> outlines;
    RefPtr<PhysConstructBase> stencil;
    RefPtr<PrallaxScroller> scroller;
    RefPtr<ParallaxBatchNode> sheet;
    RefPtr<SlimeLayer> slime;
    RefPtr<SlimeAreaLayer> areaLayer;
    RefPtr<SlimeAreaStencilLayer> stencilLayer;
    RefPtr<PrePassSlimeStencilLayer> prePass;
};

// A w by h quad with its corner at the origin, as two white triangles sharing the diagonal 0–2;
// used for the 320x90 areas and the 60x200 stencil.
RefPtr<VBORenderDataVertIndicesUColor> rectTriangles(float w, float h) {
    auto rd = makeRef<VBORenderDataVertIndicesUColor>();
    rd->initWithVerts({{0, 0}, {w, 0}, {w, h}, {0, h}}, {0, 1, 2, 0, 2, 3}, 4, 6, ccColor4F{1, 1, 1, 1});
    return rd;
}

// The corners run counter-clockwise, and (d.y, -d.x) turns each direction a quarter turn
// clockwise, so normals point out of the rectangle: the bottom edge has d = (1, 0) and normal (0,
// -1). Next is (i + 1) % 4 and previous is (i + 3) % 4, so edge 0's previous edge is edge 3,
// closing the loop.
RefPtr<SurfaceOutline> rectOutline(float w, float h, PhysConstruct* c) {
    const cpVect p[4] = {cpv(0, 0), cpv(w, 0), cpv(w, h), cpv(0, h)};
    std::vector<RefPtr<Edge>> edges;
    for (int i = 0; i < 4; ++i) {
        const cpVect d = cpvnormalize(cpvsub(p[(i + 1) % 4], p[i]));
        edges.push_back(Edge::edgeFrom(p[i], p[(i + 1) % 4], cpv(d.y, -d.x), 25));
    }
    for (int i = 0; i < 4; ++i) {
        edges[size_t(i)]->setNextEdge(edges[size_t((i + 1) % 4)].get());
        edges[size_t(i)]->setPreviousEdge(edges[size_t((i + 3) % 4)].get());
    }
    return SurfaceOutline::initWithEdges(std::move(edges), {}, "area_outline", c, false);
}

// The quad's corners are given in the order left-bottom, left-top, right-top, right-bottom.
cpShape* boxShape(cpBody* body, double left, double bottom, double right, double top) {
    const cpVect quad[] = {cpv(left, bottom), cpv(left, top), cpv(right, top), cpv(right, bottom)};
    return PhysicsShape::newPolygon(body, quad, 4, cpvzero);
}

// Built once, like the other bench scenes. The bundle directory is set before slime.plist is
// loaded, and the level initialisers run before the GameRunner is made. On any failure the view is
// set to null so BM_SlimeFrame skips with its message.
Scene* scene() {
    static Scene* s = [] {
        auto* sc = new Scene;
        sc->view = bench::openHeadlessView(kWidth, kHeight, zlog::Level::Error);
        if (!sc->view) return sc;
        Files::setBundleDir(levellayers::contentDir());
        Defaults::initWithDisplaySize(CCSize(kWidth, kHeight));
        CCDirector::sharedDirector()->reshapeProjection(CCSize(kWidth, kHeight));
        GLHelper::gameMode();
        GLHelper::normalViewPort();
        CustomShaders::loadCustomShaders();
        EventSystem::initializeEventSystem();
        PanCamera::setInstance(&sc->camera);
        ParallaxBatchNode::initLevel();
        sc->store = makeRef<TextureStore>();
        TextureStore::setInstance(sc->store.get());
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("slime.plist");
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        SlimeBall::initializeLevel();
        SlimeCollisionsHandler::initializeLevel();
        SlimeAreaConstruct::initializeLevel();
        sc->world = makeRef<GameRunner>();

        // Two areas along the floor (the second one moves) and a slime stencil over the first.
        for (int i = 0; i < 2; ++i) {
            // The areas sit at x = 80 and x = 600, y = 40; simulate() later moves the second one
            // around x = 600.
            cpBody* body = cpBodyNewKinematic();
            cpBodySetPosition(body, cpv(80 + 520 * i, 40));
            RefPtr<SlimeAreaConstruct> a = SlimeAreaConstruct::initWithBody(body, {}, {}, {});
            a->setUniqueName(i ? "moving_area" : "still_area");
            a->setTrianglesRD(rectTriangles(320, 90).get());
            sc->outlines.push_back(rectOutline(320, 90, a.get()));
            sc->world->spawnPhysConstruct(a.get());
            sc->areas.push_back(a);
        }
        // Entity type 127 is given both to the constructor and through setEntityType. At x = 300
        // and 60 wide, the stencil spans x 300 to 360, inside the first area's 80 to 400.
        sc->stencil = makeRef<PhysConstructBase>(127);
        cpBody* sb = cpBodyNewKinematic();
        cpBodySetPosition(sb, cpv(300, 0));
        sc->stencil->setBody(sb);
        sc->stencil->setEntityType(127);
        sc->stencil->setTrianglesRD(rectTriangles(60, 200).get());
        sc->world->spawnPhysConstruct(sc->stencil.get());

        // The sheet (-999999) and the area layer (-999998) get the lowest z-orders; the pre-pass
        // (406) comes ahead of the stencil layer and the ball layer, which share 408.
        sc->scroller = PrallaxScroller::initWithWidth(float(kWidth), float(kHeight));
        auto settings = ParallaxBatchNodeSettings::batchNodeAt(-1, "slime", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, "slime",
                                                               kSlimeSheetTag);
        sc->sheet = ParallaxBatchNode::initWithSettings(settings.get());
        if (!sc->sheet) {
            sc->view = nullptr;
            return sc;
        }
        ParallaxBatchNode::addBatchNode(sc->sheet.get());
        sc->scroller->addChild(sc->sheet.get(), -999999);
        sc->slime = SlimeLayer::node();
        sc->areaLayer = SlimeAreaLayer::initWithOutlines(sc->outlines, nullptr, sc->areas);
        sc->scroller->addChild(sc->areaLayer.get(), -999998);
        // Only the two areas and the stencil have been spawned at this point, so the stencil layer
        // is built from those three; the box is spawned later.
        std::vector<RefPtr<PhysConstruct>> all(sc->world->constructs().begin(), sc->world->constructs().end());
        sc->prePass = PrePassSlimeStencilLayer::node();
        sc->stencilLayer = SlimeAreaStencilLayer::nodeWithConstructs(all);
        sc->prePass->setSasLayer(sc->stencilLayer.get());
        sc->scroller->addChild(sc->prePass.get(), 406);
        sc->scroller->addChild(sc->stencilLayer.get(), 408);
        sc->scroller->addChild(sc->slime.get(), 408);

        // A metal box the size of the screen, and every ball of the pool fired into it.
        cpBody* boxBody = PhysicsBody::newStaticBody();
        // A floor under the screen and walls on its left and right, each 20 pixels thick and twice
        // the screen's height, with no ceiling.
        sc->box = makeRef<MetalArea>(boxBody,
                                     std::vector<cpShape*>{boxShape(boxBody, -20, -20, kWidth + 20, 0),
                                                           boxShape(boxBody, -20, 0, 0, kHeight * 2),
                                                           boxShape(boxBody, kWidth, 0, kWidth + 20, kHeight * 2)},
                                     nullptr);
        sc->world->spawnPhysConstruct(sc->box.get());
        // The pool holds at most kBalls and draws into the slime sheet; as a tickable it advances
        // with every world tick.
        sc->cache = SlimeCache::initWithNMaxSlimes(kBalls, sc->sheet.get());
        sc->world->addTickable(sc->cache);
        for (int i = 0; i < kBalls; ++i)
            sc->cache->spawnBall(sc->cache->initBallAt(cpv(60 + (i % 30) * 30 + (i / 30 % 2) * 10, 150 + (i / 30) * 28)));
        // If any spawn failed the pool holds fewer balls; the scene is then marked unusable
        // instead of timing a smaller pile.
        if (sc->cache->activeSlimes().size() != size_t(kBalls)) {
            zlog::error("slime bench: {} balls in the world, not {}", sc->cache->activeSlimes().size(), kBalls);
            sc->view = nullptr;
        }
        return sc;
    }();
    return s;
}

// One world tick, then the moving area is set to x = 600 + 40 sin(0.05 frame), a sweep of 40
// pixels each way that repeats about every 126 frames. setDirty marks it for redrawing.
void simulate(Scene* s, int frame) {
    s->world->tick(kFrame, false);
    SlimeAreaConstruct* moving = s->areas[1].get();
    cpBodySetPosition(moving->body(), cpv(600 + 40 * std::sin(0.05 * frame), 40));
    moving->setDirty(true);
}

void drawFrame(Scene* s) {
    glClearColor(0.2f, 0.25f, 0.3f, 1);
    // glClear only clears the stencil bits the mask allows, so the mask is opened fully before
    // clearing.
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    s->scroller->visit();
    // The moving area's flag is cleared after the draw, so only simulate() marks it dirty again
    // for the next frame.
    s->areas[1]->setDirty(false);
    glFinish();
}

void BM_SlimeFrame(benchmark::State& state) {
    Scene* s = scene();
    if (!s->view) {
        state.SkipWithError("no headless GL context or no slime sheet in the bundle");
        return;
    }
    // Let the balls settle into a pile first, as they lie in a level after a while.
    for (int i = 0; i < 240; ++i) simulate(s, i);
    // One untimed draw, so the timed loop starts after a frame has already been drawn.
    drawFrame(s);
    using clock = std::chrono::steady_clock;
    double simulation = 0, drawing = 0;
    // Frame numbers continue from the 240 settling ticks, so the area's motion carries on from
    // where it was.
    int frame = 240;
    for (auto _ : state) {
        const auto t0 = clock::now();
        simulate(s, frame++);
        const auto t1 = clock::now();
        drawFrame(s);
        const auto t2 = clock::now();
        // Both sums are in seconds and become milliseconds per frame below.
        simulation += std::chrono::duration<double>(t1 - t0).count();
        drawing += std::chrono::duration<double>(t2 - t1).count();
    }
    // With no iterations the divisor is 1, which avoids dividing by zero.
    const double n = state.iterations() ? double(state.iterations()) : 1;
    state.counters["balls"] = kBalls;
    state.counters["simulation_ms"] = 1e3 * simulation / n;
    state.counters["drawing_ms"] = 1e3 * drawing / n;
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// Real time is reported because drawing waits on the GL in glFinish.
BENCHMARK(BM_SlimeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

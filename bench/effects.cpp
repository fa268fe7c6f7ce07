// A busy effects frame at 1024x768 on the headless GL context (llvmpipe): every group of the emitter
// pool fired as fast as its emitters come back, level emitters (bursts and continuous flows), blood
// wounds on spinning bodies and blade splatters. Each frame fires what is free, then updates every
// particle system (timed) and draws them all (timed, up to glFinish). Prints the update and draw
// time per frame and the live particles.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/EventSystem.h"
#include "effects/BetterParticleSystem.h"
#include "effects/BloodEmitter.h"
#include "effects/BloodSplat.h"
#include "effects/EventListeningParticleEmitter.h"
#include "effects/ParticleEmitterPool.h"
#include "framework/ccGLStateCache.h"
#include "level/SpriteData.h"
#include "physics/PhysicsBody.h"
#include "platform/Files.h"
#include "scene/GameSimulationLayer.h"

namespace {

// Frame size of the headless view, counts of level emitters and wounds, splatters fired per frame,
// and the fixed 1/60 s step used for every update.
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kLevelBursts = 6, kContinuous = 4, kWounds = 12, kSplatsPerFrame = 2;
constexpr float kFrame = 1.0f / 60;

// Shared state of a linear congruential generator with a fixed seed, so positions and angles
// repeat from run to run. Every caller draws from the same sequence, so changing the order of
// calls changes the scene.
uint32_t g_seed = 777;
// Keeps the top 24 bits of the new state and divides by 2^24, giving a value in [0, 1).
double rnd() {
    g_seed = g_seed * 1664525u + 1013904223u;
    return double(g_seed >> 8) / double(1u << 24);
}
// A random point with a 40 px margin: x in [40, 984), y in [40, 728).
CCPoint anywhere() { return CCPoint(40 + rnd() * (kWidth - 80), 40 + rnd() * (kHeight - 80)); }

// Builds a sprite record whose custom data is a dictionary of string values. Numbers are passed as
// text too, for example "3" for maxEmitters.
RefPtr<SpriteData> record(std::initializer_list<std::pair<const char*, const char*>> custom) {
    PlistValue d = PlistValue::dict();
    for (const auto& [k, v] : custom) d.set(k, PlistValue(std::string(v)));
    auto r = makeRef<SpriteData>();
    r->setCustomData(d);
    return r;
}

// A body with infinite mass and moment, placed and rotated, to carry an emitter.
cpBody* kinematicAt(CCPoint p, double angle) {
    cpBody* b = PhysicsBody::newBody(INFINITY, INFINITY);
    PhysicsBody::setPosition(b, cpv(p.x, p.y));
    PhysicsBody::setAngle(b, angle);
    return b;
}

// open builds the scene, frame fires and times one frame, and close tears everything down. The
// four counters hold sums of update and draw nanoseconds, frames and live particles.
struct EffectsScene {
    RefPtr<GLView> view;
    RefPtr<GameRunner> world;
    RefPtr<CCNode> root;
    std::vector<RefPtr<EventListeningParticleEmitter>> bursts;
    std::vector<RefPtr<ContinuousEventListeningParticleEmitter>> flows;
    std::vector<RefPtr<BloodEmitter>> wounds;
    std::vector<cpBody*> woundBodies;
    double updateNs = 0, drawNs = 0;
    long frames = 0, particles = 0;

    // Returns false only when no headless view opens. The bundle directory is set before anything
    // loads content. The one root node is the root layer, the before-creature layer and the
    // front-most layer, so every effect is a child of root.
    bool open() {
        view = bench::openHeadlessView(kWidth, kHeight, zlog::Level::Error);
        if (!view) return false;
        Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
        EventSystem::initializeEventSystem();
        world = makeRef<GameRunner>();
        root = CCNode::node();
        GameSimulationLayer::setRootLayer(root.get());
        world->setBeforeZentLayer(root.get());
        world->setFrontMostLayer(root.get());
        // The pool is set up for the level before any emitter below is created from it.
        ParticleEmitterPool::instance()->initializeLevel();
        for (int i = 0; i < kLevelBursts; ++i) {
            const std::string name = "bench_burst_" + std::to_string(i);
            // Six bursts, each with up to 3 emitters of 40 particles, firing on BENCH_SHOOT, with
            // an angle drawn in radians between 0 and 6.28.
            bursts.push_back(EventListeningParticleEmitter::initWithSettings(
                *record({{"emitterFile", "level_sparks"}, {"maxEmitters", "3"}, {"maxParticlesPerEmitter", "40"},
                         {"shootOnEvent", "BENCH_SHOOT"}, {"damping", "0.98"}}),
                kinematicAt(anywhere(), rnd() * 6.28), name, 1.5f));
        }
        for (int i = 0; i < kContinuous; ++i) {
            // The effect alternates by parity: i = 0 and 2 get chain sparks, i = 1 and 3 get
            // steam.
            flows.push_back(ContinuousEventListeningParticleEmitter::initWithSettings(
                *record({{"emitterFile", i % 2 ? "level_steam" : "level_chain_sparks"}, {"startOnEvent", "BENCH_ON"},
                         {"endOnEvent", "BENCH_OFF"}}),
                kinematicAt(anywhere(), rnd() * 6.28), "bench_flow_" + std::to_string(i), 1.0f, cpv(1, 0)));
        }
        // Fired once, after the flows exist, so they start. BENCH_OFF is never fired, so they keep
        // flowing.
        EventSystem::fire("BENCH_ON");
        // Each wound sits on a body of mass 1 and moment 1 spinning at 3 rad/s, 12 units off its
        // centre. The scene owns these bodies and frees them in close. With i % 3 != 0, wounds 0,
        // 3, 6 and 9 go without a heartbeat: 4 of the 12.
        for (int i = 0; i < kWounds; ++i) {
            cpBody* b = cpBodyNew(1, 1);
            const CCPoint p = anywhere();
            PhysicsBody::setPosition(b, cpv(p.x, p.y));
            PhysicsBody::setAngularVelocity(b, 3);
            woundBodies.push_back(b);
            auto w = BloodEmitter::initWithBody(b, cpv(12, 0), i % 2 ? "blood_spill_small_2.plist" : "blood_splash_1.plist");
            w->setUseHeartBeat(i % 3 != 0);
            wounds.push_back(w);
        }
        return true;
    }

    // Releases the emitters before the pool is torn down. The wound bodies are freed last, after
    // the wounds that hold them are gone.
    void close() {
        wounds.clear();
        bursts.clear();
        flows.clear();
        ParticleEmitterPool::instance()->tearDownLevel();
        GameSimulationLayer::setRootLayer(nullptr);
        if (root) root->removeAllChildrenWithCleanup(true);
        world.reset();
        EventSystem::teardown();
        for (cpBody* b : woundBodies) cpBodyFree(b);
        woundBodies.clear();
    }

    // Fires everything that is free: every pool group, the level bursts and a few splatters.
    void fire() {
        ParticleEmitterPool* pool = ParticleEmitterPool::instance();
        std::vector<std::string> groups;
        // rfind(prefix, 0) == 0 is a prefix test. Groups named with "bench_" are left out here;
        // the level bursts are fired through BENCH_SHOOT below.
        for (const auto& [name, group] : pool->emitterGroups())
            if (name.rfind("bench_", 0) != 0) groups.push_back(name);
        for (const std::string& name : groups) {
            // Drains each group: the loop runs until the pool returns no emitter, so every free
            // emitter is placed, aimed, enabled and added to root each frame.
            while (RefPtr<BetterParticleSystem> e = pool->emitterFromPool(name)) {
                e->setSourcePosition(anywhere());
                e->setAngle(float(rnd() * 360));
                e->setEmittingEnabled(true);
                root->addChild(e.get());
            }
        }
        EventSystem::fire("BENCH_SHOOT");
        for (int i = 0; i < kSplatsPerFrame; ++i) {
            const CCPoint p = anywhere();
            BloodSplat::spillBloodFrom(cpv(p.x, p.y), cpv(rnd() * 400 - 200, -300), cpv(0, 1));
        }
    }

    // Firing is not timed. The update span covers the flows, the wounds and every particle system
    // under root. The draw span covers clear, projection, visit and glFinish, so the GPU's work is
    // counted as well.
    void frame() {
        using Clock = std::chrono::steady_clock;
        fire();
        auto t0 = Clock::now();
        for (auto& f : flows) f->tick(kFrame, world.get(), true);
        for (auto& w : wounds) w->tick(kFrame);
        // Systems finishing during their update take themselves out of the layer: walk a copy.
        std::vector<RefPtr<CCNode>> systems = root->children();
        long live = 0;
        for (const auto& node : systems) {
            // Children that are not particle systems are skipped. The particle count is taken
            // after the update.
            if (auto* s = dynamic_cast<CCParticleSystem*>(node.get())) {
                s->update(kFrame);
                live += s->particleCount();
            }
        }
        auto t1 = Clock::now();
        glClearColor(0.2f, 0.2f, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        bench::pixelSpaceProjection(kWidth, kHeight);
        root->visit();
        glFinish();
        auto t2 = Clock::now();
        updateNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
        drawNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count());
        particles += live;
        ++frames;
    }
};

// Skips the benchmark with an error when no GL context opens.
void BM_BusyEffectsFrame(benchmark::State& state) {
    EffectsScene scene;
    if (!scene.open()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // Fill the pools' bursts before measuring: a second of frames.
    for (int i = 0; i < 60; ++i) scene.frame();
    // Clears the counters so the warm-up second is left out of the per-frame figures.
    scene.updateNs = scene.drawNs = 0;
    scene.frames = scene.particles = 0;
    for (auto _ : state) scene.frame();
    // Divides by at least 1 so the averages stay finite if no frame ran.
    const double n = double(std::max(1L, scene.frames));
    state.counters["update_ms"] = scene.updateNs / n / 1e6;
    state.counters["draw_ms"] = scene.drawNs / n / 1e6;
    state.counters["particles"] = double(scene.particles) / n;
    // The systems count is root's children after the last frame.
    state.counters["systems"] = double(scene.root->children().size());
    std::printf("busy effects frame: update %.3f ms, draw %.3f ms, %.0f live particles in %zu systems\n",
                scene.updateNs / n / 1e6, scene.drawNs / n / 1e6, double(scene.particles) / n,
                scene.root->children().size());
    scene.close();
}

}  // namespace

// A fixed 300 frames, timed in real time because glFinish waits on the GPU.
BENCHMARK(BM_BusyEffectsFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

BENCHMARK_MAIN();

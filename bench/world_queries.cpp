// World queries and collision dispatch on a scene of a thousand constructs: a radius query, a metal
// ray cast and the world tick of a pile of enemies resting on metal (asked every step by the
// collision table).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/SimpleConstruct.h"

namespace {

// A world of n circles over a floor segment; each construct is also held in constructs, so it
// stays referenced for as long as the Scene lives.
struct Scene {
    RefPtr<GameRunner> world;
    std::vector<RefPtr<SimpleConstruct>> constructs;

    // The timer and random helper are reset before the world is made, so every Scene starts from
    // the same level state.
    explicit Scene(int n) {
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        world = makeRef<GameRunner>();
        // A metal floor and scattered metal and enemy circles above it.
        cpBody* floorBody = PhysicsBody::newRogueBody();
        cpShape* floor = PhysicsShape::newSegment(floorBody, cpv(-2000, 0), cpv(2000, 0), 5);
        add(makeRef<SimpleConstruct>(25, floorBody, std::vector<cpShape*>{floor}, nullptr));
        for (int i = 0; i < n; ++i) {
            // Every third circle, i = 0, 3, 6 and so on, is a rogue body without gravity; the rest
            // have mass 1 and fall.
            const bool metal = i % 3 == 0;
            cpBody* b = metal ? PhysicsBody::newRogueBody() : PhysicsBody::newBody(1, 60);
            // One hundred circles to a row, 38 apart from x = -1900, with rows 25 apart from y =
            // 20; for n = 1000 the last circle, i = 999, starts at (1862, 245).
            PhysicsBody::setPosition(b, cpv(-1900 + (i % 100) * 38.0, 20 + (i / 100) * 25.0));
            cpShape* s = PhysicsShape::newCircle(b, 9, cpvzero);
            auto c = makeRef<SimpleConstruct>(metal ? 25 : 800, b, std::vector<cpShape*>{s}, nullptr);
            c->setAffectedByGravity(!metal);
            add(c);
        }
        // Sixty ticks before any timing, so the falling circles settle onto the floor and the
        // metal.
        for (int i = 0; i < 60; ++i) world->tick(0, false);
    }
    void add(RefPtr<SimpleConstruct> c) {
        world->spawnPhysConstruct(c.get());
        constructs.push_back(c);
    }
};

void BM_RadiusQuery(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    size_t found = 0;
    // Adding up the result sizes and passing the total to DoNotOptimize keeps each query's result
    // in use.
    for (auto _ : state) found += scene.world->findEntitiesWithRadius(120, cpv(0, 100), GameRunner::kQuerySide, 800)->size();
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RadiusQuery)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_MetalRay(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    int hits = 0;
    // hitFound is summed for the same reason: the ray's result has to be read.
    for (auto _ : state) hits += scene.world->findMetalWithRayFrom(cpv(-1950, 60), cpv(0, 60))->hitFound;
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MetalRay)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_TickWithDispatch(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    // Each iteration is one whole world tick, with the collision dispatch of the settled pile.
    for (auto _ : state) scene.world->tick(0, false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickWithDispatch)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The creature's cost per world step: a world with a metal floor ticked with the creature standing on
// it (all nine legs ticked), against the same world ticked without the creature, in one run.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "level/SurfaceOutline.h"
#include "level/SurfaceOutlineData.h"
#include "physics/MetalArea.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

namespace {

// Scene builds a world with a static 600 by 40 floor whose top edge lies at y = 0, and optionally
// the creature, then lets it settle. It first resets the event system, the simulation timer and
// the random helper, so each benchmark starts from fresh level state. The floor gets a surface
// outline built from the same four-point ring as its collision polygon, so the surface edges and
// the physics shape match.
struct Scene {
    RefPtr<GameRunner> world;
    RefPtr<MetalArea> floor;
    RefPtr<Zent2> zent;
    explicit Scene(bool withCreature) {
        EventSystem::initializeEventSystem();
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        world = makeRef<GameRunner>();
        cpBody* body = PhysicsBody::newStaticBody();
        const cpVect ring[] = {cpv(-300, -40), cpv(-300, 0), cpv(300, 0), cpv(300, -40)};
        floor = makeRef<MetalArea>(body, std::vector<cpShape*>{PhysicsShape::newPolygon(body, ring, 4, cpvzero)}, nullptr);
        floor->setUniqueName("floor");
        auto record = SurfaceOutlineData::initWithPoint(std::vector<cpVect>(ring, ring + 4), 25, nullptr);
        floor->outlines()["floor_outline"] =
            SurfaceOutline::initWithEdges(record->createEdgesForConstruct(floor.get()), {}, "floor_outline", floor.get(), true);
        world->spawnPhysConstruct(floor.get());
        if (withCreature) {
            // The creature starts 60 units above the floor's top edge and falls onto it during the
            // settle loop: 180 ticks of 1/60 s, three simulated seconds.
            zent = Zent2::initAt(cpv(0, 60));
            zent->setUniqueName("zent");
            world->spawnPhysConstruct(zent.get());
        }
        // Settle: the creature lands and stands.
        for (int i = 0; i < 180; ++i) world->tick(1.0f / 60, false);
    }
    // Releases the creature, then the world, and tears down the event system only after both
    // references are dropped.
    ~Scene() {
        zent.reset();
        world.reset();
        EventSystem::teardown();
    }
};

// Baseline: the same floor and settle, with no creature. The difference from the standing
// benchmark is the creature's cost per tick.
void BM_WorldTickWithoutCreature(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) scene.world->tick(1.0f / 60, false);
}
BENCHMARK(BM_WorldTickWithoutCreature);

void BM_WorldTickWithStandingCreature(benchmark::State& state) {
    Scene scene(true);
    for (auto _ : state) scene.world->tick(1.0f / 60, false);
    // Read after the timed loop: the count of legs still connected when timing ends.
    state.counters["legsStanding"] = static_cast<double>(scene.zent->connectedTentacles().size());
}
BENCHMARK(BM_WorldTickWithStandingCreature);

}  // namespace

BENCHMARK_MAIN();

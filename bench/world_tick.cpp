// The world's tick on a scene of a few hundred bodies, against a raw step of the same physics space.
// The ratio of the two is the world's own overhead (lists, resets, gravity, commands).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "physics/PhysConstruct.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"

namespace {

class BenchConstruct : public PhysConstruct {
public:
    BenchConstruct(std::string name, cpBody* body, bool isStatic) : name_(std::move(name)), body_(body), static_(isStatic) {}
    ~BenchConstruct() override {
        for (cpConstraint* c : joints_) cpConstraintFree(c);
        for (cpShape* s : shapes_) PhysicsShape::freeShape(s);
        PhysicsBody::freeBody(body_);
    }
    int32_t state() override { return 0; }
    void setState(int32_t) override {}
    bool isStatic() override { return static_; }
    bool isSensor() override { return false; }
    cpBody* body() override { return body_; }
    const std::vector<cpShape*>& shapes() override { return shapes_; }
    const std::vector<cpConstraint*>& constraints() override { return joints_; }
    const std::string& uniqueName() override { return name_; }
    uint64_t collisionType() override { return 1; }
    void reset() override { PhysicsBody::resetForces(body_); }
    PhysConstruct* tickParent() override { return nullptr; }
    bool tickInPausedMode() override { return false; }
    void tick(float, GameRunner*, bool) override {}
    bool subjectToGrabity() override { return !static_; }
    cpVect pos() override { return cpBodyGetPosition(body_); }
    cpVect velocity() override { return cpvzero; }

    std::vector<cpShape*> shapes_;
    std::vector<cpConstraint*> joints_;

private:
    std::string name_;
    cpBody* body_;
    bool static_;
};

struct Scene {
    RefPtr<GameRunner> world;
    explicit Scene(int bodies) {
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        world = makeRef<GameRunner>();
        auto box = makeRef<BenchConstruct>("box", PhysicsBody::newStaticBody(), true);
        const cpVect corners[] = {{-400, 0}, {400, 0}, {400, 2000}, {-400, 2000}};
        for (int i = 0; i < 4; ++i) {
            cpShape* s = PhysicsShape::newSegment(box->body(), corners[i], corners[(i + 1) % 4], 4);
            cpShapeSetFriction(s, 0.8);
            box->shapes_.push_back(s);
        }
        world->spawnPhysConstruct(box);
        BenchConstruct* previous = nullptr;
        for (int i = 0; i < bodies; ++i) {
            auto c = makeRef<BenchConstruct>("b" + std::to_string(i), PhysicsBody::newBody(1, 60), false);
            PhysicsBody::setPosition(c->body(), cpv(-380 + (i % 40) * 19.0 + (i / 40 % 2) * 5, 20 + (i / 40) * 22.0));
            cpShape* s = PhysicsShape::newCircle(c->body(), 8, cpvzero);
            cpShapeSetFriction(s, 0.7);
            c->shapes_.push_back(s);
            // Every fourth body hangs on the previous one by a slide joint.
            if (previous && i % 4 == 0)
                c->joints_.push_back(cpSlideJointNew(previous->body(), c->body(), cpvzero, cpvzero, 10, 30));
            world->spawnPhysConstruct(c);
            previous = c.get();
        }
        for (int i = 0; i < 120; ++i) world->tick(0, false);  // settle into a pile
    }
};

void BM_WorldTick(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.world->tick(0, false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldTick)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_RawSpaceStep(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    cpSpace* space = scene.world->space();
    const double dt = GameRunner::timeStep();
    for (auto _ : state) cpSpaceStep(space, dt);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawSpaceStep)->Arg(300)->Unit(benchmark::kMicrosecond);

// World ticks and raw steps taken in turn on the same space, so both see the same pile; reports the
// ratio. The raw step keeps the gravity force the world set (forces stay until reset).
void BM_WorldOverhead(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    const bench::TickTimes t = bench::timeWorldTicksAgainstRawSteps(state, scene.world.get());
    state.counters["world_us"] = t.worldNs / state.iterations() / 1000.0;
    state.counters["raw_step_us"] = t.rawNs / state.iterations() / 1000.0;
    state.counters["overhead_ratio"] = t.rawNs > 0 ? t.worldNs / t.rawNs : 0;
}
BENCHMARK(BM_WorldOverhead)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

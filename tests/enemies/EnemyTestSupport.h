#pragma once
// Small worlds for the enemies: the level's event system, clock and random numbers, a world whose
// renderer keeps every node in one layer (the enemies layer), metal boxes with walkable outlines, and
// a hash of enemy bodies for comparing two runs.
#include <gtest/gtest.h>

#include <vector>

#include "creature/CreatureTestSupport.h"
#include "enemies/StateMachineEnemy.h"
#include "physics/PhysConstructBase.h"

namespace enemytest {

using creaturetest::Box;
using creaturetest::kFrame;
using creaturetest::StateHash;

class EnemyWorld : public ::testing::Test {
protected:
    void SetUp() override {
        creaturetest::startLevelSystems();
        PhysConstructBase::initializeLevel();
        world = makeRef<GameRunner>();
        world->setRendererDelegate(&renderer);
    }
    void TearDown() override {
        zent.reset();
        world.reset();
        EventSystem::teardown();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world->tick(kFrame, false);
    }
    // Ticks until the condition holds, at most n ticks; answers the ticks taken or -1.
    template <class F>
    int ticksUntil(int n, F done) {
        for (int i = 1; i <= n; ++i) {
            world->tick(kFrame, false);
            if (done()) return i;
        }
        return -1;
    }
    template <class T>
    T* spawn(RefPtr<T> c) {
        world->spawnPhysConstruct(c.get());
        return c.get();
    }
    RefPtr<MetalArea> spawnMetal(const std::vector<Box>& boxes, const std::vector<cpVect>& ring, const char* name) {
        auto m = creaturetest::metalOf(boxes, ring, name);
        for (cpShape* s : m->shapes()) cpShapeSetFriction(s, 1.0);  // as the level loader gives metal
        world->spawnPhysConstruct(m.get());
        return m;
    }
    void spawnCreature(cpVect at) {
        zent = Zent2::initAt(at);
        zent->setUniqueName("zent");
        world->spawnPhysConstruct(zent.get());
    }
    bool inWorld(PhysConstruct* c) const {
        for (const auto& k : world->constructs())
            if (k.get() == c) return true;
        return false;
    }

    creaturetest::LayerRenderer renderer;
    RefPtr<GameRunner> world;
    RefPtr<Zent2> zent;
};

inline void mixBody(StateHash& h, cpBody* b) {
    if (!b) return;
    h.mix(cpBodyGetPosition(b).x), h.mix(cpBodyGetPosition(b).y), h.mix(cpBodyGetAngle(b));
    h.mix(cpBodyGetVelocity(b).x), h.mix(cpBodyGetVelocity(b).y), h.mix(cpBodyGetAngularVelocity(b));
}

}  // namespace enemytest

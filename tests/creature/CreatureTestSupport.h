#pragma once
// A small world for the creature: a metal floor whose top is the line y = 0 from x = -300 to 300, with
// its surface outline, and the creature made as the loader makes it.
#include <gtest/gtest.h>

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

namespace creaturetest {

constexpr float kFrame = 1.0f / 60;

inline RefPtr<MetalArea> floorArea(double left = -300, double right = 300, double top = 0, double bottom = -40) {
    cpBody* body = PhysicsBody::newStaticBody();
    const cpVect ring[] = {cpv(left, bottom), cpv(left, top), cpv(right, top), cpv(right, bottom)};
    cpShape* shape = PhysicsShape::newPolygon(body, ring, 4, cpvzero);
    auto metal = makeRef<MetalArea>(body, std::vector<cpShape*>{shape}, nullptr);
    metal->setUniqueName("floor");
    auto record = SurfaceOutlineData::initWithPoint(std::vector<cpVect>(ring, ring + 4), MetalArea::kCollisionType, nullptr);
    metal->outlines()["floor_outline"] =
        SurfaceOutline::initWithEdges(record->createEdgesForConstruct(metal.get()), {}, "floor_outline", metal.get(), true);
    return metal;
}

class CreatureWorld : public ::testing::Test {
protected:
    void SetUp() override {
        EventSystem::initializeEventSystem();
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        world = makeRef<GameRunner>();
    }
    void TearDown() override {
        zent.reset();
        floor.reset();
        world.reset();
        EventSystem::teardown();
    }
    void spawnFloorAndCreature(cpVect at) {
        floor = floorArea();
        world->spawnPhysConstruct(floor.get());
        zent = Zent2::initAt(at);
        zent->setUniqueName("zent");
        world->spawnPhysConstruct(zent.get());
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world->tick(kFrame, false);
    }

    RefPtr<GameRunner> world;
    RefPtr<MetalArea> floor;
    RefPtr<Zent2> zent;
};

}  // namespace creaturetest

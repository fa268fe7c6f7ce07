#pragma once
// A small world for the creature: a metal floor whose top is the line y = 0 from x = -300 to 300, with
// its surface outline, and the creature made as the loader makes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "core/RendererDelegate.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "framework/CCLayer.h"
#include "level/SurfaceOutline.h"
#include "level/SurfaceOutlineData.h"
#include "physics/MetalArea.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

namespace creaturetest {

constexpr float kFrame = 1.0f / 60;

// A world's renderer that puts every node it is given into one layer, and does nothing else.
class LayerRenderer : public RendererDelegate {
public:
    void onConstructAdded(PhysConstruct*) override {}
    void onConstructRemoved(PhysConstruct*) override {}
    void onEntityAdded(Entity*) override {}
    void onEntityRemoved(Entity*) override {}
    CCNode* layer() override { return layer_.get(); }
    RefPtr<CCLayer> layer_ = CCLayer::node();
};

// The event system, the simulation clock and the random numbers as a level starts them.
inline void startLevelSystems() {
    EventSystem::initializeEventSystem();
    SimulationTimer::initializeLevel();
    RandomHelper::initializeLevel();
}

struct Box {
    double left, bottom, right, top;
};

// A static metal area (a MetalArea or a test's own kind of it) of the boxes, with the clockwise ring as
// its walkable outline.
template <class Metal = MetalArea>
RefPtr<Metal> metalOf(const std::vector<Box>& boxes, const std::vector<cpVect>& ring, const std::string& name) {
    cpBody* body = PhysicsBody::newStaticBody();
    std::vector<cpShape*> shapes;
    for (const Box& b : boxes) {
        const cpVect quad[] = {cpv(b.left, b.bottom), cpv(b.left, b.top), cpv(b.right, b.top), cpv(b.right, b.bottom)};
        shapes.push_back(PhysicsShape::newPolygon(body, quad, 4, cpvzero));
    }
    auto metal = makeRef<Metal>(body, shapes, nullptr);
    metal->setUniqueName(name);
    auto record = SurfaceOutlineData::initWithPoint(ring, MetalArea::kCollisionType, nullptr);
    metal->outlines()[name + "_outline"] =
        SurfaceOutline::initWithEdges(record->createEdgesForConstruct(metal.get()), {}, name + "_outline", metal.get(), true);
    return metal;
}

// One box with its four sides as the outline.
template <class Metal = MetalArea>
RefPtr<Metal> metalBox(const Box& b, const std::string& name) {
    return metalOf<Metal>({b}, {cpv(b.left, b.bottom), cpv(b.left, b.top), cpv(b.right, b.top), cpv(b.right, b.bottom)}, name);
}

inline RefPtr<MetalArea> floorArea(double left = -300, double right = 300, double top = 0, double bottom = -40) {
    return metalBox(Box{left, bottom, right, top}, "floor");
}

// A hash of numbers taken in order, by their exact bits: two runs that agree to the last bit give the
// same value.
class StateHash {
public:
    void mix(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        value_ = (value_ ^ bits) * 1099511628211ull;
    }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 1469598103934665603ull;
};

// Mixes in the creature's bodies (positions, angles, velocities) and its legs (states, grips, tips).
inline void mixCreature(StateHash& h, Zent2* zent) {
    for (cpBody* b : {zent->body(), zent->tentacleHolder()}) {
        if (!b) continue;
        h.mix(cpBodyGetPosition(b).x), h.mix(cpBodyGetPosition(b).y), h.mix(cpBodyGetAngle(b));
        h.mix(cpBodyGetVelocity(b).x), h.mix(cpBodyGetVelocity(b).y), h.mix(cpBodyGetAngularVelocity(b));
    }
    for (const auto& leg : zent->allTentacles()) {
        h.mix(leg->tentacleState()), h.mix(leg->grabPosition().x), h.mix(leg->grabPosition().y);
        h.mix(leg->tipPosition().x), h.mix(leg->tipPosition().y);
    }
}

class CreatureWorld : public ::testing::Test {
protected:
    void SetUp() override {
        startLevelSystems();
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

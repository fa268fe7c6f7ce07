#pragma once
// A small world for free slime: the level systems, a world, the level's pool of slime balls among its
// tickables, and helpers to place shooters, despawn areas and slime pools.
#include <gtest/gtest.h>

#include <cstdint>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "effects/SlimeAreaConstruct.h"
#include "effects/SlimeBall.h"
#include "effects/SlimeCache.h"
#include "effects/SlimeCollisionsHandler.h"
#include "effects/SlimeDespawnArea.h"
#include "effects/SlimeShooter.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"

namespace slimetest {

constexpr float kFrame = 1.0f / 60;
// The world's own step, whatever frame time it is handed.
inline float dt() { return GameRunner::timeStep(); }

// Numbers mixed in order by their exact bits.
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

inline std::vector<cpShape*> boxShapes(cpBody* body, double left, double bottom, double right, double top) {
    const cpVect quad[] = {cpv(left, bottom), cpv(left, top), cpv(right, top), cpv(right, bottom)};
    return {PhysicsShape::newPolygon(body, quad, 4, cpvzero)};
}

class SlimeWorld : public ::testing::Test {
protected:
    void SetUp() override {
        EventSystem::initializeEventSystem();
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        SlimeBall::initializeLevel();
        SlimeCollisionsHandler::initializeLevel();
        SlimeAreaConstruct::initializeLevel();
        world = makeRef<GameRunner>();
        cache = SlimeCache::initWithNMaxSlimes(300, nullptr);
        world->addTickable(cache);
    }
    void TearDown() override {
        cache.reset();
        world.reset();
        SlimeCollisionsHandler::tearDownLevel();
        EventSystem::teardown();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world->tick(kFrame, false);
    }
    template <class Shooter = SlimeShooter>
    RefPtr<Shooter> shooter(const SlimeShooter::Config& c, cpVect at, cpVect dir = cpv(0, -1)) {
        auto s = makeRef<Shooter>(c, at, dir);
        world->spawnPhysConstruct(s.get());
        return s;
    }
    // A static despawn box.
    RefPtr<SlimeDespawnArea> despawnBox(double left, double bottom, double right, double top) {
        cpBody* body = PhysicsBody::newStaticBody();
        auto a = makeRef<SlimeDespawnArea>(SlimeDespawnArea::kCollisionType, body, boxShapes(body, left, bottom, right, top), nullptr);
        world->spawnPhysConstruct(a.get());
        return a;
    }
    size_t ballsInPool() const {
        return cache->freeSlimes().size() + cache->toBeAddedSlimes().size() + cache->activeSlimes().size();
    }
    // Positions and velocities of the active balls, in order.
    uint64_t ballHash() const {
        StateHash h;
        for (const auto& b : cache->activeSlimes()) {
            h.mix(b->position().x), h.mix(b->position().y);
            h.mix(cpBodyGetVelocity(b->body()).x), h.mix(cpBodyGetVelocity(b->body()).y);
        }
        return h.value();
    }

    RefPtr<GameRunner> world;
    RefPtr<SlimeCache> cache;
};

}  // namespace slimetest

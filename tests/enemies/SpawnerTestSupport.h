#pragma once
// A small enemy world for spawner, mine and further-kind tests: the level systems started, a world with
// a given boundary and a layer for sprites, and a hash of every body in the world.
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <cstring>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/RendererDelegate.h"
#include "core/SimulationTimer.h"
#include "framework/CCLayer.h"
#include "level/ZentLevelLoader.h"
#include "physics/MetalArea.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

namespace spawnertest {

// A loader that only answers the world's boundary.
class BoundaryLoader : public ZentLevelLoader {
public:
    explicit BoundaryLoader(CCRect boundary) : boundary_(boundary) {}
    Constructs initConstructsForGameWorld(GameRunner*) override { return {}; }
    Tickables initTickablesForGameWorld(GameRunner*) override { return {}; }
    void doPostLoadPhase() override {}
    CCRect worldBoundary() override { return boundary_; }

private:
    CCRect boundary_;
};

// Puts every node it is given into one layer.
class LayerRenderer : public RendererDelegate {
public:
    void onConstructAdded(PhysConstruct*) override {}
    void onConstructRemoved(PhysConstruct*) override {}
    void onEntityAdded(Entity*) override {}
    void onEntityRemoved(Entity*) override {}
    CCNode* layer() override { return layer_.get(); }
    RefPtr<CCLayer> layer_ = CCLayer::node();
};

class EnemyWorldTest : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60;

    void SetUp() override { startWorld(); }
    void TearDown() override {
        world.reset();
        EventSystem::teardown();
    }
    // A fresh world from x = -1000 to 1000 and y = 0 to 1000 (also the start of a second run).
    void startWorld(CCRect boundary = CCRect(-1000, 0, 2000, 1000)) {
        world.reset();
        EventSystem::initializeEventSystem();
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        PhysConstructBase::initializeLevel();
        world = makeRef<GameRunner>();
        world->setRendererDelegate(&renderer);
        world->startWithLevelLoader(makeRef<BoundaryLoader>(boundary).get(), nullptr);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world->tick(kStep, false);
    }
    // A static metal box.
    RefPtr<MetalArea> metalBox(double left, double bottom, double right, double top) {
        cpBody* body = PhysicsBody::newStaticBody();
        const cpVect quad[] = {cpv(left, bottom), cpv(left, top), cpv(right, top), cpv(right, bottom)};
        auto metal = makeRef<MetalArea>(body, std::vector<cpShape*>{PhysicsShape::newPolygon(body, quad, 4, cpvzero)},
                                        nullptr);
        world->spawnPhysConstruct(metal.get());
        return metal;
    }

    LayerRenderer renderer;
    RefPtr<GameRunner> world;
};

// Every construct's body in world order, by exact bits, with the construct count. A mine's turn is left
// out: its spin comes from the plain random source, which a replay does not repeat.
inline uint64_t worldHash(GameRunner* world, uint64_t unspunKind = 57) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    mix(static_cast<double>(world->constructs().size()));
    for (const auto& c : world->constructs()) {
        mix(static_cast<double>(c->collisionType()));
        mix(static_cast<double>(c->state()));
        if (cpBody* b = c->body()) {
            mix(cpBodyGetPosition(b).x), mix(cpBodyGetPosition(b).y);
            mix(cpBodyGetVelocity(b).x), mix(cpBodyGetVelocity(b).y);
            if (c->collisionType() != unspunKind) mix(cpBodyGetAngle(b)), mix(cpBodyGetAngularVelocity(b));
        }
    }
    return h;
}

}  // namespace spawnertest

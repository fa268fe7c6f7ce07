#pragma once
// Motion scenarios for the creature in small worlds: a metal area made of convex boxes with one surface
// outline around them, the creature dropped at a point, a table of inputs by tick (hold towards a
// point, tap-jump, forced jump) and checks by tick. Each scenario builds its own world from scratch, so
// it can run twice and its state hashes compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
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

namespace creaturescenario {

constexpr float kFrame = 1.0f / 60;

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

template <class Metal = MetalArea>
RefPtr<Metal> metalBox(const Box& b, const std::string& name) {
    return metalOf<Metal>({b}, {cpv(b.left, b.bottom), cpv(b.left, b.top), cpv(b.right, b.top), cpv(b.right, b.bottom)}, name);
}

enum class Input { Hold, Jump, ForcedJump };

// One input given every tick from `from` up to and excluding `to`, before that tick's world step.
struct Step {
    int from, to;
    Input input;
    cpVect point;  // the held or tapped point, or the forced jump's direction
};

// A check made after the world step of its tick.
struct Check {
    int tick;
    std::string what;
    std::function<bool(Zent2*)> holds;
};

// Hash of the creature's bodies and legs: positions, angles, velocities, leg states and grips.
inline uint64_t stateHash(Zent2* zent) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    };
    for (cpBody* b : {zent->body(), zent->tentacleHolder()}) {
        mix(cpBodyGetPosition(b).x), mix(cpBodyGetPosition(b).y), mix(cpBodyGetAngle(b));
        mix(cpBodyGetVelocity(b).x), mix(cpBodyGetVelocity(b).y), mix(cpBodyGetAngularVelocity(b));
    }
    for (const auto& leg : zent->allTentacles()) {
        mix(leg->tentacleState()), mix(leg->grabPosition().x), mix(leg->grabPosition().y);
        mix(leg->tipPosition().x), mix(leg->tipPosition().y);
    }
    mix(zent->targetRelativeSpeed());
    return hash;
}

struct Scenario {
    std::function<std::vector<RefPtr<PhysConstruct>>()> world;
    cpVect start;
    std::vector<Step> steps;
    std::vector<Check> checks;
    int ticks;
};

// Runs the scenario in a fresh world, reports every failed check, and answers the final state hash.
inline uint64_t run(const Scenario& s) {
    EventSystem::initializeEventSystem();
    SimulationTimer::initializeLevel();
    RandomHelper::initializeLevel();
    uint64_t hash = 0;
    {
        auto world = makeRef<GameRunner>();
        std::vector<RefPtr<PhysConstruct>> constructs = s.world();
        for (const auto& c : constructs) world->spawnPhysConstruct(c.get());
        RefPtr<Zent2> zent = Zent2::initAt(s.start);
        zent->setUniqueName("zent");
        world->spawnPhysConstruct(zent.get());
        for (int tick = 0; tick < s.ticks; ++tick) {
            for (const Step& step : s.steps) {
                if (tick < step.from || tick >= step.to) continue;
                switch (step.input) {
                    case Input::Hold: zent->grabAt(step.point); break;
                    case Input::Jump: zent->jump(cpvsub(step.point, zent->pos())); break;
                    case Input::ForcedJump: zent->jump(step.point, true, false); break;
                }
            }
            world->tick(kFrame, false);
            const cpVect p = zent->pos(), v = cpBodyGetVelocity(zent->body());
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(v.x) || !std::isfinite(v.y)) {
                ADD_FAILURE() << "a number that is not finite reached the body at tick " << tick;
                break;
            }
            for (const Check& c : s.checks) {
                if (c.tick != tick) continue;
                EXPECT_TRUE(c.holds(zent.get()))
                    << "tick " << tick << ": " << c.what << " (pos " << p.x << ", " << p.y << "; v " << v.x << ", " << v.y
                    << "; legs " << zent->connectedTentacles().size() << "; speed " << zent->targetRelativeSpeed() << ")";
            }
        }
        hash = stateHash(zent.get());
        zent->onRemoveInWorld(world.get());
    }
    EventSystem::teardown();
    return hash;
}

// Runs the scenario twice: the same outcome, the same state hash.
inline void runTwice(const Scenario& s) {
    const uint64_t first = run(s);
    const uint64_t second = run(s);
    EXPECT_EQ(first, second) << "the same scenario gave another state";
}

// Frequent checks.
inline bool standsOnNormal(Zent2* z, cpVect n) {
    if (z->connectedTentacles().size() != 7) return false;
    for (const auto& leg : z->connectedTentacles())
        if (!leg->edge() || cpvdist(leg->edge()->normal(), n) > 1e-6) return false;
    return true;
}
inline bool airborne(Zent2* z) { return z->connectedTentacles().empty(); }

}  // namespace creaturescenario

#pragma once
// Motion scenarios for the creature in small worlds: a metal area made of convex boxes with one surface
// outline around them, the creature dropped at a point, a table of inputs by tick (hold towards a
// point, tap-jump, forced jump) and checks by tick. Each scenario builds its own world from scratch, so
// it can run twice and its state hashes compared.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CreatureTestSupport.h"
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

using creaturetest::Box;
using creaturetest::metalBox;
using creaturetest::metalOf;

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

// Hash of the creature's bodies and legs (positions, angles, velocities, leg states and grips) and of
// the speed it aims for.
inline uint64_t stateHash(Zent2* zent) {
    creaturetest::StateHash hash;
    creaturetest::mixCreature(hash, zent);
    hash.mix(zent->targetRelativeSpeed());
    return hash.value();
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
    creaturetest::startLevelSystems();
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

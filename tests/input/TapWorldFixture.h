#pragma once
// A real creature standing in a small world between a metal floor and ceiling, driven by the level's
// tap controls with fingers at points of the screen (the world has no offset, so also of the world).
// The tests of the controls and of what they show build on it; each adds its own doing after a step.
#include <gtest/gtest.h>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/CreatureMotionSupport.h"
#include "creature/Zent2.h"
#include "framework/CCLayer.h"
#include "input/TapOnlyControls.h"

namespace testsupport {

// A finger at a point of the screen.
class Finger : public TouchInput {
public:
    explicit Finger(CCPoint p) : at(p) {}
    CCPoint touchLocation() const override { return at; }
    const void* originalTouch() const override { return this; }
    CCPoint at;
};

class TapWorldFixture : public ::testing::Test {
public:
    // World steps, each followed by the controls' tick and then afterStep, as a level runs them.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            world->tick(creaturescenario::kFrame, false);
            controls->tick(creaturescenario::kFrame, false);
            afterStep();
        }
    }
    bool stands() { return !zent->connectedTentacles().empty(); }
    // Steps until the creature stands on the floor, then 30 more. Call it inside ASSERT_NO_FATAL_FAILURE.
    void settle() {
        for (int i = 0; i < 300 && !stands(); ++i) steps(1);
        steps(30);
        ASSERT_TRUE(stands()) << "the creature stands on the floor";
    }
    // A finger put down at (x, y).
    RefPtr<Finger> down(double x, double y) {
        RefPtr<Finger> f = makeRef<Finger>(CCPoint(x, y));
        controls->onInputBegan(f.get());
        return f;
    }

    RefPtr<GameRunner> world;
    RefPtr<CCLayer> hud;
    RefPtr<MetalArea> floor, ceiling;
    RefPtr<Zent2> zent;
    RefPtr<TapOnlyControls> controls;

protected:
    // What a level does after each step besides the controls' tick (a display's tick or frame).
    virtual void afterStep() {}

    // A fresh event system, timer and random numbers; the world (with a hud layer when asked), its
    // floor and ceiling, the creature at (0, 40) and unlocked controls past their first tick.
    void buildWorld(bool withHud = false) {
        using creaturescenario::Box;
        using creaturescenario::metalBox;
        EventSystem::initializeEventSystem();
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        world = makeRef<GameRunner>();
        if (withHud) {
            hud = CCLayer::node();
            world->setHudLayer(hud.get());
        }
        floor = metalBox(Box{-400, -40, 400, 0}, "floor");
        ceiling = metalBox(Box{-400, 150, 400, 190}, "ceiling");
        world->spawnPhysConstruct(floor.get());
        world->spawnPhysConstruct(ceiling.get());
        zent = Zent2::initAt(cpv(0, 40));
        zent->setUniqueName("zent");
        world->spawnPhysConstruct(zent.get());
        controls = TapOnlyControls::node();
        GestureControllerBase::unlockControls();
        controls->setFirstTickCalled(true);
    }
    // Takes everything buildWorld made down again, the creature out of its world first. The creature
    // drew plain random numbers (its eye's blinks, the bulges on a rope): they are put back where a
    // fresh process has them, as an ended game does, or a level run later in this process draws its
    // rope differently.
    void destroyWorld() {
        controls = nullptr;
        if (zent) zent->onRemoveInWorld(world.get());
        zent = nullptr;
        floor = ceiling = nullptr;
        if (hud) hud->removeAllChildrenWithCleanup(true);
        hud = nullptr;
        world = nullptr;
        EventSystem::teardown();
        RandomHelper::resetUnsafe();
    }
};

}  // namespace testsupport

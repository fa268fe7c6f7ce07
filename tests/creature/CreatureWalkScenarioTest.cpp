// Walking scenarios: hold to walk along a floor into a wall and stop there, walk over an outer corner
// onto a wall, brake, slippery ground; each run twice with the same state hash.
#include <gtest/gtest.h>

#include <cmath>

#include "CreatureMotionSupport.h"
#include "physics/SlipperyArea.h"

namespace {

using namespace creaturescenario;

// A floor (top y = 0, x from -300 to 240) that rises into a wall at x = 200 up to y = 200.
std::vector<RefPtr<PhysConstruct>> floorIntoWall() {
    return {metalOf({{-300, -40, 240, 0}, {200, 0, 240, 200}},
                    {cpv(-300, -40), cpv(-300, 0), cpv(200, 0), cpv(200, 200), cpv(240, 200), cpv(240, -40)}, "room")};
}

// A block whose top (y = 0) ends at an outer corner at x = 100; its right side goes down to y = -300.
std::vector<RefPtr<PhysConstruct>> blockWithCorner() { return {metalBox({-300, -300, 100, 0}, "block")}; }

TEST(CreatureWalkScenario, WalksRightAlongAFloorAndStopsAtTheWall) {
    Scenario s;
    s.world = floorIntoWall;
    s.start = cpv(0, 60);
    // Hold at the creature's height far to the right, past the wall.
    s.steps = {{60, 400, Input::Hold, cpv(600, 30)}};
    s.ticks = 400;
    s.checks = {
        {59, "landed and stands still", [](Zent2* z) { return standsOnNormal(z, cpv(0, 1)) && z->standing(); }},
        {61, "the first push starts a clockwise walk",
         [](Zent2* z) { return z->targetRelativeSpeed() == 20 && z->goingClockwise() && z->isAccelerating() == false; }},
        {120, "walking right at up to the top speed",
         [](Zent2* z) {
             return z->targetRelativeSpeed() > 150 && z->targetRelativeSpeed() <= 190 && cpBodyGetVelocity(z->body()).x > 100 &&
                    !airborne(z);
         }},
        {399, "stopped at the wall, still holding on",
         [](Zent2* z) {
             return !airborne(z) && z->pos().x > 120 && z->pos().x < 200 && std::fabs(z->targetRelativeSpeed()) < 5 &&
                    cpvlength(cpBodyGetVelocity(z->body())) < 20;
         }},
    };
    runTwice(s);
}

TEST(CreatureWalkScenario, WalksOverAnOuterCornerOntoTheSide) {
    Scenario s;
    s.world = blockWithCorner;
    s.start = cpv(0, 60);
    // Hold below and to the right of the corner: the walk goes over it and down the side.
    s.steps = {{60, 240, Input::Hold, cpv(250, -250)}};
    s.ticks = 240;
    s.checks = {
        {59, "landed on the top", [](Zent2* z) { return standsOnNormal(z, cpv(0, 1)); }},
        {239, "walks down the right side",
         [](Zent2* z) {
             return !airborne(z) && z->pos().x > 100 && z->pos().y < -20 && cpvdist(z->targetSurfaceNormal(), cpv(1, 0)) < 0.05;
         }},
    };
    runTwice(s);
}

TEST(CreatureWalkScenario, HoldingAboveOrBehindBrakesAndTheSpeedDecays) {
    // Hold straight above the creature while it walks: it brakes to a stop.
    Scenario s;
    s.world = floorIntoWall;
    s.start = cpv(-200, 60);
    s.steps = {{60, 90, Input::Hold, cpv(600, 30)}, {90, 91, Input::Hold, cpv(-250, 400)}};
    s.ticks = 160;
    s.checks = {
        {89, "walking right", [](Zent2* z) { return z->targetRelativeSpeed() > 100; }},
        {90, "braking", [](Zent2* z) { return z->isBraking() && z->currentBehaviourState() == 5; }},
        {159, "stopped", [](Zent2* z) { return z->targetRelativeSpeed() == 0 && !airborne(z); }},
    };
    runTwice(s);
}

TEST(CreatureWalkScenario, SlipperyGroundIsNeverGrabbed) {
    // A slippery patch over the middle of the floor: the creature dropped over it falls through it without
    // a grip, whereas the same drop beside the patch lands.
    auto world = [] {
        std::vector<RefPtr<PhysConstruct>> all = floorIntoWall();
        cpBody* body = PhysicsBody::newStaticBody();
        const cpVect quad[] = {cpv(-60, -40), cpv(-60, 5), cpv(60, 5), cpv(60, -40)};
        cpShape* shape = PhysicsShape::newPolygon(body, quad, 4, cpvzero);
        cpShapeSetCollisionType(shape, SlipperyArea::kCollisionType);
        all.push_back(makeRef<SlipperyArea>(SlipperyArea::kCollisionType, body, std::vector<cpShape*>{shape}, nullptr));
        return all;
    };
    struct Case {
        double x;
        bool lands;
    };
    for (const Case c : {Case{0, false}, Case{-150, true}}) {
        SCOPED_TRACE(c.x);
        Scenario s;
        s.world = world;
        s.start = cpv(c.x, 60);
        s.ticks = 90;
        s.checks = {{89, c.lands ? "lands beside the patch" : "no grip on the patch",
                     [c](Zent2* z) { return airborne(z) != c.lands && (c.lands || z->grabAt(cpv(300, 30)) == false); }}};
        runTwice(s);
    }
}

}  // namespace

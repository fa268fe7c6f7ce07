// The rope in a small world: a throw to a ceiling, the swing, pulling in, release and landing; a missed
// throw whose leg comes back; a throw while standing; a rope on a platform that jumps away.
#include <gtest/gtest.h>

#include <cmath>

#include "CreatureHazardSupport.h"
#include "creature/Zent2Layer.h"

namespace {

using hazardtest::Step;
using hazardtest::HazardWorld;

// Runs rope scenarios on the floor and creature that HazardWorld spawns, and adds a ceiling that
// the test can shift between steps.
class RopeScenario : public HazardWorld {
protected:
    // A metal box on a body of infinite mass that the test may move (its outline follows the body).
    RefPtr<MetalArea> addMovableCeiling(double left, double right, double top, double bottom) {
        // Infinite mass and moment mean contacts and rope forces never move this body, so it moves
        // only when the test sets its position, as at step 20 of the platform test.
        cpBody* body = PhysicsBody::newBody(INFINITY, INFINITY);
        // The corners go bottom-left, top-left, top-right, bottom-right: the same clockwise order
        // that metalOf uses for a walkable outline. The polygon and the outline share it, so the
        // outline's bottom edge lies on the collision box's underside.
        const cpVect ring[] = {cpv(left, bottom), cpv(left, top), cpv(right, top), cpv(right, bottom)};
        cpShape* shape = PhysicsShape::newPolygon(body, ring, 4, cpvzero);
        auto metal = makeRef<MetalArea>(body, std::vector<cpShape*>{shape}, nullptr);
        metal->setUniqueName("platform");
        // The outline is built from the same four points, so findEdgeWithNormal with (0, -1) near
        // (x, bottom) finds the edge that a rope can anchor to.
        auto record = SurfaceOutlineData::initWithPoint(std::vector<cpVect>(ring, ring + 4), MetalArea::kCollisionType, nullptr);
        metal->outlines()["platform_outline"] = SurfaceOutline::initWithEdges(
            record->createEdgesForConstruct(metal.get()), {}, "platform_outline", metal.get(), true);
        // Unlike metalOf, this helper spawns the area itself, so callers must not spawn it again.
        world->spawnPhysConstruct(metal.get());
        return metal;
    }
};

// The scenario runs twice with a restart in between, and the two returned values must match, so
// the whole throw, swing, pull and release sequence has to be deterministic.
TEST_F(RopeScenario, ThrowToACeilingSwingPullInReleaseAndLand) {
    auto scenario = [&]() -> uint64_t {
        spawnFloorAndCreature(cpv(0, 150));
        RefPtr<MetalArea> ceiling = addBox(-300, 300, 340, 300, "ceiling");
        const cpVect anchor = cpv(60, 300);
        Edge* underside = ceiling->findEdgeWithNormal(cpv(0, -1), anchor, 5);
        EXPECT_TRUE(underside);
        RefPtr<Tentacle4> rope;
        float length = 0;
        std::vector<Step> rows = {
            {1, "the rope forms with a long leg",
             [&] { zent->ninjaRopeAt(anchor, underside); },
             [&] {
                 // Throwing from the air must give exactly one rope leg; the later rows read its
                 // length through the captured pointer.
                 ASSERT_EQ(zent->ropeTentacles().size(), 1u);
                 rope = zent->ropeTentacles().front();
                 EXPECT_TRUE(rope->isLong());
                 EXPECT_EQ(rope->tentacleState(), Tentacle4::kStateRope);
                 EXPECT_FALSE(isFree(rope));
                 EXPECT_EQ(zent->currentBehaviourState(), 6);
                 length = rope->currentRopeLength();
                 // The starting rope length equals the distance from the tentacle holder (not the
                 // body) to the anchor, so the pull arithmetic below starts from this value.
                 EXPECT_NEAR(length, cpvdist(cpBodyGetPosition(zent->tentacleHolder()), anchor), 1e-3);
             }},
            {60, "it swings under the anchor on a taut rope", {},
             [&] {
                 ASSERT_EQ(zent->ropeTentacles().size(), 1u);
                 // The 3-unit slack lets the taut rope stretch a little under the swing.
                 EXPECT_LE(cpvdist(zent->pos(), anchor), length + 3);
                 EXPECT_GT(zent->pos().x, 10) << "swung towards the anchor's side";
                 EXPECT_GT(zent->pos().y, 100) << "the rope holds it above the floor";
                 EXPECT_TRUE(zent->connectedTentacles().empty());
             }},
        };
        // These are thirty consecutive steps, 61 to 90, each with one pull. The check at step 91
        // expects 60 units gone, so each pull takes in 2 units: 30 × 2 = 60.
        for (int t = 61; t <= 90; ++t) rows.push_back({t, "pull", [&] { zent->shorten(); }, {}});
        rows.push_back({91, "thirty pulls took in 60 units and the pull sound plays", {}, [&] {
                            EXPECT_NEAR(rope->currentRopeLength(), length - 60, 1e-3);
                            EXPECT_TRUE(zent->soundGroupPlaying("CONTINUOUS_ZENT_PULL"));
                        }});
        rows.push_back({119, "the body has followed the rope in", {},
                        [&] { EXPECT_LE(cpvdist(zent->pos(), anchor), length - 60 + 3); }});
        rows.push_back({93, "no pull, no pull sound", {},
                        [&] { EXPECT_FALSE(zent->soundGroupPlaying("CONTINUOUS_ZENT_PULL")); }});
        rows.push_back({120, "release", [&] { zent->releaseNinjaRopes(); },
                        [&] {
                            EXPECT_TRUE(zent->ropeTentacles().empty());
                            EXPECT_TRUE(isFree(rope));
                            EXPECT_EQ(rope->tentacleState(), Tentacle4::kStateFree);
                            EXPECT_EQ(zent->currentBehaviourState(), 4);
                        }});
        // The rope joints become null by step 122, two steps after the release.
        rows.push_back({122, "the rope joints have left the space", {}, [&] {
                            EXPECT_EQ(rope->ropeLengthConstraint(), nullptr);
                            EXPECT_EQ(rope->ropeDirectionConstraint(), nullptr);
                        }});
        // 280 steps after the release, the creature has fallen from the height of the swing to
        // below y = 60 and grips the floor again.
        rows.push_back({400, "it fell and stands on the floor", {}, [&] {
                            EXPECT_FALSE(zent->connectedTentacles().empty());
                            EXPECT_TRUE(zent->ropeTentacles().empty());
                            EXPECT_LT(zent->pos().y, 60);
                        }});
        return run(rows);
    };
    const uint64_t first = scenario();
    restart();
    EXPECT_EQ(first, scenario());
}

TEST_F(RopeScenario, AMissedThrowSwingsALegThatComesBackAndAStandingCreatureThrowsNothing) {
    auto scenario = [&]() -> uint64_t {
        // The layer counts reach flashes and pulls, so the test can see that the miss shows one
        // flash and that a pull with no rope registers none.
        RefPtr<Zent2Layer> layer = Zent2Layer::init("test");
        spawnFloorAndCreature(cpv(0, 150));
        RefPtr<MetalArea> ceiling = addBox(-300, 300, 340, 300, "ceiling");
        Edge* underside = ceiling->findEdgeWithNormal(cpv(0, -1), cpv(0, 300), 5);
        RefPtr<Tentacle4> thrown;
        std::vector<Step> rows = {
            {1, "a miss at the creature's own position throws towards +x",
             [&] { zent->failNinjaRopeTowards(zent->pos()); },
             [&] {
                 ASSERT_EQ(zent->attackingTentacles().size(), 1u);
                 thrown = zent->attackingTentacles().front();
                 EXPECT_TRUE(thrown->isLong());
                 EXPECT_EQ(thrown->tentacleState(), Tentacle4::kStateRope);
                 // The missed throw keeps the leg out for 0.1 s. The rows at steps 8 and 9 bracket
                 // the step at which that time runs out.
                 EXPECT_FLOAT_EQ(thrown->attackTimer(), 0.1f);
                 EXPECT_FALSE(isFree(thrown));
                 EXPECT_TRUE(zent->ropeTentacles().empty());
                 // Only long legs are compared; the 1e-9 margin allows for an equal root position.
                 EXPECT_EQ(layer->reachFlashCount(), 1);
                 // Of the long legs, the thrown one has its root furthest along +x.
                 for (const auto& leg : zent->freeTentacles())
                     if (leg->isLong()) { EXPECT_LE(leg->tentacleStartPosition().x, thrown->tentacleStartPosition().x + 1e-9); }
             }},
            {8, "still out after seven steps", {},
             [&] { EXPECT_EQ(zent->attackingTentacles().size(), 1u); }},
            {9, "back among the free legs once its 0.1 s are up", {},
             [&] {
                 EXPECT_TRUE(zent->attackingTentacles().empty());
                 EXPECT_TRUE(isFree(thrown));
                 EXPECT_EQ(thrown->tentacleState(), Tentacle4::kStateFree);
             }},
            {300, "standing: a throw forms no rope", [&] { zent->ninjaRopeAt(cpv(0, 300), underside); },
             [&] {
                 // By step 300 the creature has landed and grips the floor, which is why the throw
                 // at this step forms no rope.
                 EXPECT_FALSE(zent->connectedTentacles().empty());
                 EXPECT_TRUE(zent->ropeTentacles().empty());
                 EXPECT_TRUE(zent->attackingTentacles().empty());
             }},
            {301, "and pulling without a rope does nothing", [&] { zent->shorten(); },
             [&] { EXPECT_EQ(layer->pullCount(), 0); }},
        };
        return run(rows);
    };
    const uint64_t first = scenario();
    restart();
    EXPECT_EQ(first, scenario());
}

TEST_F(RopeScenario, ARopeOnAPlatformThatJumpsAwayIsDropped) {
    struct Case {
        double shift;
        bool dropped;
    };
    // The shifts 4 and 9.5 keep the rope, and 20 and -60 drop it. The cases test both directions,
    // so the drop depends on the size of the jump, with the limit somewhere between 9.5 and 20.
    for (const Case c : {Case{4, false}, Case{9.5, false}, Case{20, true}, Case{-60, true}}) {
        SCOPED_TRACE("shift " + std::to_string(c.shift));
        auto scenario = [&]() -> uint64_t {
            spawnFloorAndCreature(cpv(0, 150));
            RefPtr<MetalArea> platform = addMovableCeiling(-100, 100, 340, 300);
            // The platform's underside lies at y = 300 from x = -100 to 100, so the anchor at (0,
            // 300) sits mid-edge.
            Edge* underside = platform->findEdgeWithNormal(cpv(0, -1), cpv(0, 300), 5);
            std::vector<Step> rows = {
                {1, "throw", [&] { zent->ninjaRopeAt(cpv(0, 300), underside); },
                 [&] { ASSERT_EQ(zent->ropeTentacles().size(), 1u); }},
                {20, "the platform jumps sideways",
                 [&] {
                     // A previous rope position must already be recorded before the jump; that
                     // recorded position is what the next step compares the moved platform
                     // against.
                     EXPECT_TRUE(zent->hasPrevRopePos());
                     cpBody* b = platform->body();
                     // This teleports the platform horizontally in a single step, with no
                     // velocity, so the rope's anchor jumps by exactly the shift.
                     PhysicsBody::setPosition(b, cpvadd(cpBodyGetPosition(b), cpv(c.shift, 0)));
                 },
                 {}},
                {21, "the next step keeps or drops the rope", {},
                 [&] {
                     EXPECT_EQ(zent->ropeTentacles().empty(), c.dropped);
                     // A dropped rope also clears its recorded position, while a kept rope still
                     // has one.
                     EXPECT_EQ(zent->hasPrevRopePos(), !c.dropped);
                 }},
            };
            return run(rows);
        };
        const uint64_t first = scenario();
        restart();
        EXPECT_EQ(first, scenario());
        // The extra restart gives the next case an empty world, since each scenario spawns its own
        // floor, creature and platform.
        restart();
    }
}

}  // namespace

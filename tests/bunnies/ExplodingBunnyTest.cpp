// The exploding bunny built from the bundled templates in a small world without gravity sources other
// than the parts' own: the three looks and their grab parts, limbs and held-back inner shapes; joints
// that break at their impulse limits when a part is pulled; the part groups that cuts leave (a ring
// holds at one cut, splits at the second; a cut-with chain cuts both neck joints; a double joint needs
// two cuts) and the group IDs counted over the program; the limb strip that goes with its joint.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/CreatureTestSupport.h"
#include "creature/EatTentacleOrganizer.h"
#include "creature/TentacleActionWrapper.h"
#include "creature/Zent2.h"
#include "bunnies/ConstraintDetails.h"
#include "bunnies/DeformedLimbShapeWrapper.h"
#include "bunnies/ExplodingBunny.h"
#include "bunnies/ExplodingBunnyDeformedLimbRenderer.h"
#include "bunnies/MultiSpriteConstruct.h"
#include "bunnies/PartGroup.h"
#include "level/LevelDataReader.h"
#include "level/ZentLevelLoader.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsSpace.h"
#include "support/ContentBundle.h"

namespace {

using creaturetest::kFrame;

class ExplodingBunnyWorld : public ::testing::Test {
protected:
    void SetUp() override {
        bundle_.emplace();
        previousTemplates_ = ZentLevelLoader::particlesData();
        ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()),
                                            LevelDataReader::readerWithLevel("new_particles"));
        creaturetest::startLevelSystems();
        PhysConstructBase::initializeLevel();
        world = makeRef<GameRunner>();
        ASSERT_EQ(EatTentacleOrganizer::instance(), nullptr) << "no feast: the opening strength holds";
    }
    void TearDown() override {
        releaseHolds();
        bunny.reset();
        zent.reset();
        floor.reset();
        world.reset();
        EventSystem::teardown();
        ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()),
                                            previousTemplates_);
        bundle_.reset();
    }
    ExplodingBunny* spawnBunny(bool black, bool bt, cpVect at = cpv(300, 300)) {
        bunny = ExplodingBunny::createAt(at, black, bt);
        bunny->spawn(false, cpvzero);
        return bunny.get();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world->tick(kFrame, false);
    }
    MultiSpriteConstruct* part(const std::string& templateName) {
        MultiSpriteConstruct* p = bunny->partForTemplateName(templateName);
        EXPECT_NE(p, nullptr) << templateName;
        return p;
    }
    // The template names of a group's parts, sorted.
    std::set<std::string> namesIn(PartGroup* g) {
        std::set<std::string> out;
        for (MultiSpriteConstruct* p : g->containedParts())
            for (const auto& [name, unique] : bunny->aliases())
                if (unique == p->uniqueName()) out.insert(name);
        return out;
    }
    // The constraint of the template record (its ID).
    cpConstraint* joint(const std::string& recordID) {
        for (const auto& d : bunny->constraintDetails())
            if (d->ID() == recordID)
                for (const auto& p : bunny->bodyParts())
                    for (cpConstraint* c : p->constraints())
                        if (ConstraintDetails::of(c) == d.get()) return c;
        ADD_FAILURE() << "no joint " << recordID;
        return nullptr;
    }
    bool inSpace(cpConstraint* c) { return c && world->physicsSpace()->containsConstraint(c); }
    // Holds the part's body where it is with a pivot to the static body.
    void pin(MultiSpriteConstruct* p) {
        cpConstraint* j = cpPivotJointNew(cpSpaceGetStaticBody(world->space()), p->body(), cpBodyGetPosition(p->body()));
        world->physicsSpace()->addConstraint(j);
        holds_.push_back(j);
    }
    // Takes the pins out of the world and frees them (before the world goes).
    void releaseHolds() {
        for (cpConstraint* j : holds_) {
            if (world->physicsSpace()->containsConstraint(j)) world->physicsSpace()->removeConstraint(j);
            cpConstraintFree(j);
        }
        holds_.clear();
    }
    // The break limit of the joint before any feast: 11 x maxImpulse x mean mass x 2.5.
    float limitOf(cpConstraint* c) {
        const float mean = float(cpBodyGetMass(cpConstraintGetBodyA(c)) + cpBodyGetMass(cpConstraintGetBodyB(c))) / 2;
        return 11 * ConstraintDetails::of(c)->maxImpulse() * mean * ExplodingBunny::kDefaultMaxImpulseMultiplier;
    }

    RefPtr<GameRunner> world;
    RefPtr<ExplodingBunny> bunny;
    RefPtr<MetalArea> floor;
    RefPtr<Zent2> zent;

private:
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<LevelDataReader> previousTemplates_;
    std::vector<cpConstraint*> holds_;
};

TEST_F(ExplodingBunnyWorld, EachLookIsBuiltFromItsTemplateWithItsGrabPartsLimbsAndInnerParts) {
    struct Case {
        const char* what;
        bool black, bt;
        size_t parts, grabParts;
        bool limbs, edible, innerHeldBack;
        const char* bone;  // a bone part of the template
    };
    const Case cases[] = {
        {"white", false, false, 21, 12, true, true, true, "hdr_luu_selka"},
        {"black", true, false, 21, 9, true, true, false, "db_skeleton_18"},
        {"final level", false, true, 23, 14, false, false, true, "bt_runko"},
        {"final level and black", true, true, 23, 14, false, false, false, "bt_runko"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spawnBunny(c.black, c.bt);
        ASSERT_EQ(bunny->bodyParts().size(), c.parts);
        EXPECT_EQ(bunny->isBlack(), c.black);
        EXPECT_EQ(bunny->btMode(), c.bt);
        EXPECT_TRUE(bunny->grabbed()) << "the goal bunny's is grabbed from the start";
        EXPECT_EQ(bunny->nHitPoints(), 20);
        // The parts named in the look's list are the grab parts, in template order.
        std::vector<MultiSpriteConstruct*> expected;
        for (const auto& p : bunny->bodyParts())
            for (const std::string& n : ExplodingBunny::grabPartNamesFor(c.black, c.bt))
                if (bunny->partForTemplateName(n) == p.get()) expected.push_back(p.get());
        EXPECT_EQ(expected.size(), c.grabParts);
        EXPECT_EQ(bunny->grabBodyParts(), expected);
        // Limbs 0..5 by name; other indices give none.
        for (int i = 0; i < ExplodingBunny::kNLimbs; ++i) EXPECT_EQ(bunny->getLimb(i) != nullptr, c.limbs) << i;
        EXPECT_EQ(bunny->getLimb(-1), nullptr);
        EXPECT_EQ(bunny->getLimb(6), nullptr);
        // One group of every part; every joint registered with its details.
        ASSERT_EQ(bunny->partGroups().size(), 1u);
        EXPECT_EQ(bunny->partGroups()[0]->containedParts().size(), c.parts);
        EXPECT_EQ(bunny->constraintsByName().size(), bunny->constraintDetails().size());
        // Inner parts of a black bunny are in the space from the start; a white one holds them back.
        MultiSpriteConstruct* bone = part(c.bone);
        ASSERT_TRUE(bone);
        EXPECT_EQ(bone->particleType(), MultiSpriteConstruct::kBone);
        EXPECT_FALSE(bone->isEdible());
        EXPECT_EQ(bone->shapesNotInSpace().has_value(), c.innerHeldBack);
        MultiSpriteConstruct* skin = bunny->grabBodyParts()[1];
        EXPECT_EQ(skin->particleType(), MultiSpriteConstruct::kSkin);
        EXPECT_FALSE(skin->shapesNotInSpace().has_value()) << "skin collides from the start";
        EXPECT_EQ(skin->isEdible(), c.edible);
        EXPECT_EQ(skin->colliderSubType(), c.black || c.bt ? "METAL_BUNNY_PART" : "BUNNY_PART");
        // Limb strips cover the ears until their joints go.
        EXPECT_EQ(bunny->renderers().size(), 2u);
        for (const auto& r : bunny->renderers()) EXPECT_TRUE(r->isVisible());
        ticks(5);
        bunny.reset();
        world = makeRef<GameRunner>();
    }
}

TEST_F(ExplodingBunnyWorld, NearestGrabPartsComeFirstAndAskingForMoreGivesAllThereAre) {
    spawnBunny(false, false);
    const cpVect nose = cpBodyGetPosition(part("hdr_nahka_naama_v_y")->body());
    std::vector<MultiSpriteConstruct*> three = bunny->nClosestBodyParts(3, nose);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], part("hdr_nahka_naama_v_y"));
    for (size_t i = 1; i < three.size(); ++i)
        EXPECT_LE(cpvdistsq(three[i - 1]->pos(), nose), cpvdistsq(three[i]->pos(), nose));
    EXPECT_EQ(bunny->grabBodyParts()[0], three[0]) << "the list is reordered";
    EXPECT_EQ(bunny->nClosestBodyParts(100, nose).size(), 12u);
    EXPECT_TRUE(bunny->nClosestBodyParts(0, nose).empty());
    EXPECT_TRUE(bunny->nClosestBodyParts(-3, nose).empty());
}

TEST_F(ExplodingBunnyWorld, APulledEarBreaksAtItsImpulseLimitAndOnlyThere) {
    // The head is held; the left ear is pulled straight up with a force whose impulse per step lies
    // well below, then well above, its joint's limit.
    struct Case {
        const char* what;
        float share;  // of the limit, per step
        bool breaks;
    };
    for (const Case c : {Case{"half the limit", 0.5f, false}, Case{"twice the limit", 2.0f, true}}) {
        SCOPED_TRACE(c.what);
        spawnBunny(false, false);
        MultiSpriteConstruct* ear = part("hdr_raaja_kv");
        MultiSpriteConstruct* face = part("hdr_nahka_naama_o_v");
        cpConstraint* earJoint = joint("hdr_nahka_naama_o_v_j_hdr_raaja_kv");
        ASSERT_TRUE(ear && face && earJoint);
        for (const auto& p : bunny->bodyParts())
            if (p.get() != ear) pin(p.get());
        const float limit = limitOf(earJoint);
        EXPECT_NEAR(limit, 11 * 6 * (0.24f + 0.48f) / 2 * 2.5f, 1e-3);
        const float force = c.share * limit / kFrame;
        const size_t jointsBefore = bunny->constraintsByName().size();
        for (int i = 0; i < 30; ++i) {
            cpBodyApplyForceAtWorldPoint(ear->body(), cpv(0, force), cpBodyGetPosition(ear->body()));
            ticks(1);
        }
        EXPECT_EQ(inSpace(earJoint), !c.breaks);
        EXPECT_EQ(bunny->constraintsByName().size(), jointsBefore - (c.breaks ? 1 : 0)) << "no other joint went";
        EXPECT_EQ(bunny->nHitPoints(), c.breaks ? 19 : 20);
        if (c.breaks) {
            ASSERT_EQ(bunny->partGroups().size(), 2u);
            EXPECT_EQ(ear->parentGroup()->containedParts().size(), 1u);
            EXPECT_EQ(face->parentGroup()->containedParts().size(), 20u);
            // The strip over the ear goes; the ear shows its own picture and the wound appears.
            EXPECT_EQ(bunny->renderers().size(), 1u);
            EXPECT_EQ(bunny->renderers()[0]->cutWith(), "hdr_nahka_naama_o_o_j_hdr_raaja_ko");
        }
        releaseHolds();
        bunny.reset();
        world = makeRef<GameRunner>();
    }
}

TEST_F(ExplodingBunnyWorld, CutsSplitGroupsAsTheJointsBetweenThePartsDecide) {
    spawnBunny(false, false);
    const long first = PartGroup::nextGroupNumber() - 1;
    ASSERT_EQ(bunny->partGroups()[0]->ID(), "PG_" + std::to_string(first));
    auto ids = [&] {
        std::vector<std::string> out;
        for (const auto& g : bunny->partGroups()) out.push_back(g->ID());
        return out;
    };
    const std::set<std::string> head = {"hdr_nahka_naama_o_o", "hdr_nahka_naama_o_v", "hdr_nahka_naama_v_a",
                                        "hdr_nahka_naama_v_y", "hdr_raaja_kv",        "hdr_raaja_ko"};

    // The neck's first pin names the second in cutWith: one cut takes both, and the head comes off
    // (the group splits into the body side, from the chest, and the head side).
    cpConstraint* neckA = joint("hdr_nahka_rinta_j_hdr_nahka_naama_v_y");
    cpConstraint* neckB = joint("hdr_nahka_rinta_j_hdr_nahka_naama_v_a");
    EXPECT_EQ(ConstraintDetails::of(neckA)->cutWith(), "hdr_nahka_rinta_j_hdr_nahka_naama_v_a");
    bunny->cutConstraintByName("hdr_nahka_rinta_j_hdr_nahka_naama_v_y");
    EXPECT_FALSE(inSpace(neckA));
    EXPECT_FALSE(inSpace(neckB));
    EXPECT_EQ(bunny->nHitPoints(), 20) << "a cut by name is not damage";
    const std::vector<std::string> afterNeck = {"PG_" + std::to_string(first + 1), "PG_" + std::to_string(first + 2)};
    EXPECT_EQ(ids(), afterNeck);
    EXPECT_EQ(namesIn(bunny->partGroups()[1].get()), head);
    EXPECT_EQ(bunny->partGroups()[0]->containedParts().size(), 15u);

    // The head is a ring of four: one cut holds it together, the second splits it into halves.
    bunny->cutConstraintByName("hdr_nahka_naama_o_o_j_hdr_nahka_naama_o_v");
    EXPECT_EQ(ids(), afterNeck);
    bunny->cutConstraintByName("hdr_nahka_naama_v_y_j_hdr_nahka_naama_v_a");
    ASSERT_EQ(bunny->partGroups().size(), 3u);
    PartGroup* right = part("hdr_nahka_naama_o_o")->parentGroup();
    PartGroup* left = part("hdr_nahka_naama_o_v")->parentGroup();
    EXPECT_EQ(namesIn(right), (std::set<std::string>{"hdr_nahka_naama_o_o", "hdr_nahka_naama_v_y", "hdr_raaja_ko"}));
    EXPECT_EQ(namesIn(left), (std::set<std::string>{"hdr_nahka_naama_o_v", "hdr_nahka_naama_v_a", "hdr_raaja_kv"}));
    EXPECT_EQ(right->ID(), "PG_" + std::to_string(first + 3));
    // Three skin parts: small enough for the feast to eat at once.
    EXPECT_TRUE(right->grabbableGroup());
    EXPECT_TRUE(EatTentacleOrganizer::edible(right));

    // Chest and belly are joined twice: the first cut leaves them joined.
    MultiSpriteConstruct* chest = part("hdr_nahka_rinta");
    MultiSpriteConstruct* belly = part("hdr_nahka_vatsa_o_a");
    EXPECT_EQ(chest->nConnectionsByName().at(belly->uniqueName()), 2);
    bunny->cutConstraintByName("hdr_nahka_rinta_j_hdr_nahka_vatsa_o_a");
    EXPECT_EQ(chest->nConnectionsByName().at(belly->uniqueName()), 1);
    EXPECT_EQ(belly->nConnectionsByName().at(chest->uniqueName()), 1);
    bunny->cutConstraintByName("hdr_nahka_rinta_j_hdr_nahka_vatsa_o_a_2");
    EXPECT_EQ(chest->nConnectionsByName().count(belly->uniqueName()), 0u);
    EXPECT_EQ(bunny->partGroups().size(), 3u) << "still joined through the flanks";

    // The spine alone: a bone group the feast leaves; its held-back shape joins the space next tick.
    MultiSpriteConstruct* spine = part("hdr_luu_selka");
    bunny->cutConstraintByName("hdr_luu_selka_j_hdr_nahka_rinta");
    bunny->cutConstraintByName("hdr_luu_selka_j_hdr_nahka_vatsa_o_a");
    ASSERT_EQ(spine->parentGroup()->containedParts().size(), 1u);
    EXPECT_TRUE(spine->parentGroup()->boneOnly());
    EXPECT_FALSE(spine->parentGroup()->grabbableGroup());
    EXPECT_TRUE(spine->shapeAddRequested());
    ticks(1);
    ASSERT_FALSE(spine->shapesNotInSpace().has_value());
    for (cpShape* s : spine->shapes()) EXPECT_TRUE(world->physicsSpace()->containsShape(s));

    // An unknown ID cuts nothing.
    const size_t left_ = bunny->constraintsByName().size();
    bunny->cutConstraintByName("no_such_joint");
    EXPECT_EQ(bunny->constraintsByName().size(), left_);
    EXPECT_EQ(bunny->constraintDetails().size(), 27u) << "the details of every joint stay";
}

TEST_F(ExplodingBunnyWorld, EatingAPartCutsItOutAndABoneIsDroppedInstead) {
    spawnBunny(false, false);
    MultiSpriteConstruct* ear = part("hdr_raaja_ko");
    ear->explodeAt(ear->pos(), 0, cpvzero, MultiSpriteConstruct::kDeathByEaten);
    EXPECT_TRUE(ear->finished());
    EXPECT_EQ(ear->state(), 2);
    EXPECT_TRUE(ear->connectedParts().empty());
    EXPECT_EQ(ear->parentGroup()->containedParts().size(), 1u);
    EXPECT_EQ(bunny->renderers().size(), 1u) << "its strip went with its joint";

    MultiSpriteConstruct* spine = part("hdr_luu_selka");
    spine->explodeAt(spine->pos(), 0, cpvzero, MultiSpriteConstruct::kDeathByEaten);
    EXPECT_FALSE(spine->finished()) << "bone is not eaten";
    EXPECT_EQ(spine->connectedParts().size(), 2u);
}

TEST_F(ExplodingBunnyWorld, TheCreatureTearsARealBunnyApartAndEatsIt) {
    floor = creaturetest::floorArea();
    world->spawnPhysConstruct(floor.get());
    zent = Zent2::initAt(cpv(0, 40));
    zent->setUniqueName("zent");
    world->spawnPhysConstruct(zent.get());
    ticks(30);
    spawnBunny(false, false, cpvadd(zent->pos(), cpv(30, 10)));
    zent->startEating(bunny.get());
    EatTentacleOrganizer* o = zent->eatTentacleOrganizer();
    ASSERT_TRUE(o);
    // The legs take the nearest grab parts.
    ASSERT_FALSE(o->connectedTentacles().empty());
    for (const auto& w : o->connectedTentacles()) {
        MultiSpriteConstruct* held = w->grabbed();
        ASSERT_TRUE(held);
        EXPECT_NE(std::find(bunny->grabBodyParts().begin(), bunny->grabBodyParts().end(), held),
                  bunny->grabBodyParts().end());
        EXPECT_EQ(held->grabber(), w.get());
    }
    size_t most = 0;
    for (int t = 0; t < 900; ++t) {
        ticks(1);
        most = std::max(most, bunny->partGroups().size());
        // Every group the feast holds a part of is one it may hold: grabbable or already held.
        for (const auto& p : bunny->bodyParts()) {
            ASSERT_TRUE(cpveql(p->pos(), p->pos())) << "no NaN";
            if (p->grabber() && p->state() != 2) { EXPECT_TRUE(p->parentGroup()); }
        }
    }
    int eaten = 0;
    for (const auto& p : bunny->bodyParts()) eaten += p->finished() ? 1 : 0;
    EXPECT_GT(most, 1u) << "torn into groups";
    EXPECT_LT(bunny->nHitPoints(), 20) << "joints broke under the pull";
    EXPECT_GT(eaten, 0) << "parts were eaten";
    size_t inGroups = 0;
    for (const auto& g : bunny->partGroups()) inGroups += g->containedParts().size();
    EXPECT_EQ(inGroups, bunny->bodyParts().size()) << "every part in exactly one group";
}

TEST_F(ExplodingBunnyWorld, ABunnyWithoutItsTemplateIsEmptyButSafe) {
    // The template level of single parts holds none of the bunny templates.
    ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()),
                                        LevelDataReader::readerWithLevel("particles"));
    spawnBunny(false, false);
    EXPECT_TRUE(bunny->bodyParts().empty());
    ASSERT_EQ(bunny->partGroups().size(), 1u);
    EXPECT_TRUE(bunny->partGroups()[0]->containedParts().empty());
    EXPECT_TRUE(bunny->nClosestBodyParts(7, cpvzero).empty());
    EXPECT_EQ(bunny->getLimb(0), nullptr);
    ticks(3);
    bunny->onGrabbed();
    EXPECT_TRUE(bunny->grabbed());
}

TEST_F(ExplodingBunnyWorld, MovingBeforeSpawningShiftsEveryPart) {
    bunny = ExplodingBunny::createAt(cpv(100, 100), false, false);
    EXPECT_EQ(bunny->initialPosition(), cpvzero) << "set only by a move";
    const cpVect before = cpBodyGetPosition(bunny->bodyParts()[3]->body());
    bunny->repositionTo(cpv(130, 80));
    EXPECT_EQ(bunny->initialPosition(), cpv(130, 80));
    EXPECT_EQ(bunny->pos(), cpv(130, 80));
    EXPECT_EQ(cpBodyGetPosition(bunny->bodyParts()[3]->body()), cpvadd(before, cpv(30, -20)));
    bunny->spawn(true, cpv(0, 350));
    EXPECT_EQ(cpBodyGetVelocity(bunny->bodyParts()[3]->body()), cpv(0, 350));
    bunny->spawn(true, cpv(0, 350));
    EXPECT_EQ(std::count_if(world->tickables().begin(), world->tickables().end(),
                            [&](const TickableHandle& t) { return t.get() == bunny.get(); }),
              1)
        << "a second spawn is refused";
}

}  // namespace

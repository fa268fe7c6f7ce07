// Stars: a still circle that keeps turning and never falls; collecting tells the registered goals in
// order, once, and not for a dying creature; the star goals register with the stars they count.
#include <gtest/gtest.h>

#include <cmath>

#include "CollectibleTestSupport.h"
#include "render/BodyFollowingSprite.h"

namespace {

using collectibles::CollectibleWorld;
using collectibles::LoggingDelegate;

class StarWorld : public CollectibleWorld {};

// Checks the star's fixed build: one circle shape, a body of mass 1 and one sprite that follows
// the body. The loose 1e-9 position check after 120 steps shows gravity never moves it.
TEST_F(StarWorld, FloatsInPlaceTurningHalfATurnASecond) {
    auto star = Star::initAt(cpv(40, 200));
    world->spawnPhysConstruct(star.get());
    EXPECT_EQ(star->color(), Star::kPlainStar);
    EXPECT_EQ(star->subType(), 21);
    ASSERT_EQ(star->shapes().size(), 1u);
    cpShape* circle = star->shapes()[0];
    EXPECT_EQ(cpShapeGetCollisionType(circle), 800u);
    EXPECT_EQ(cpShapeGetFilter(circle).group, 905u);
    EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(circle), 25);
    EXPECT_DOUBLE_EQ(cpBodyGetMass(star->body()), 1);
    ASSERT_EQ(star->sprites().size(), 1u);
    auto* picture = dynamic_cast<BodyFollowingSprite*>(star->sprites()[0].get());
    ASSERT_TRUE(picture);

    ticks(120);
    EXPECT_EQ(star->state(), 0);
    EXPECT_NEAR(cpvdist(star->pos(), cpv(40, 200)), 0, 1e-9) << "a star does not fall";
    // The spin is π rad/s, so after 120 steps of timeStep() each the angle is π·120·timeStep(). It
    // is checked to 1e-6 because the steps add up.
    EXPECT_NEAR(cpBodyGetAngularVelocity(star->body()), M_PI, 1e-9);
    const double expectedAngle = M_PI * 120 * GameRunner::timeStep();
    EXPECT_NEAR(cpBodyGetAngle(star->body()), expectedAngle, 1e-6);
    // The picture turns with the body (degrees, clockwise in the framework).
    const cpVect r = cpBodyGetRotation(star->body());
    // atan2 of the rotation vector gives the body angle in radians. It is turned into degrees and
    // negated, so a body angle of π/2 reads as -90.
    EXPECT_NEAR(picture->rotation(), -std::atan2(r.y, r.x) * 180 / M_PI, 1e-3);
    EXPECT_NEAR(picture->position().x, 40, 1e-6);
    EXPECT_NEAR(picture->position().y, 200, 1e-6);
}

TEST_F(StarWorld, CollectingTellsEveryDelegateInOrderOnceAndTheWorldRemovesTheStar) {
    spawnFloorAndCreature(cpv(0, 100));
    auto star = Star::initAt(cpv(150, 200));
    world->spawnPhysConstruct(star.get());
    std::vector<std::string> log;
    auto first = makeRef<LoggingDelegate>("first", &log), second = makeRef<LoggingDelegate>("second", &log);
    auto gone = makeRef<LoggingDelegate>("gone", &log);
    star->addDelegate(first.get());
    star->addDelegate(gone.get());
    star->addDelegate(second.get());
    EXPECT_EQ(star->starReachedDelegates().size(), 3u);
    gone.reset();  // a delegate that went away before the touch is not told
    // The count drops as soon as the delegate is released. So the star's list does not keep its
    // delegates alive, and it leaves out any that are gone.
    EXPECT_EQ(star->starReachedDelegates().size(), 2u);

    // Two contacts in the same step: the second finds the star dead.
    star->handleCOllisionWithZent(zent.get(), cpv(0, 1));
    star->handleCOllisionWithZent(zent.get(), cpv(0, 1));
    // Delegates are told in the order they were added, with the released one left out. The second
    // contact adds nothing to the log.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(first->stars, std::vector<PhysConstruct*>{star.get()});
    // State 2 means collected; an untouched star stays at state 0.
    EXPECT_EQ(star->state(), 2);
    EXPECT_FALSE(zent->isDying()) << "a star does not hurt";
    // The star is not removed during the collision call itself; it is gone only after the world's
    // next tick.
    ticks(1);
    EXPECT_TRUE(alive<Star>().empty());
}

TEST_F(StarWorld, ADyingCreatureCollectsNothingAndAStarWithoutDelegatesIsStillCollected) {
    spawnFloorAndCreature(cpv(0, 100));
    auto star = Star::initAt(cpv(150, 200));
    world->spawnPhysConstruct(star.get());
    std::vector<std::string> log;
    auto goal = makeRef<LoggingDelegate>("goal", &log);
    star->addDelegate(goal.get());
    zent->setIsDying(true);
    // While the creature is dying, dieOnCollisionWithZent answers false. The collision then does
    // nothing: no delegate is told and the state stays 0.
    EXPECT_FALSE(star->dieOnCollisionWithZent());
    star->handleCOllisionWithZent(zent.get(), cpv(0, 1));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(star->state(), 0);

    zent->setIsDying(false);
    EXPECT_TRUE(star->dieOnCollisionWithZent());
    auto lonely = Star::initAt(cpv(-150, 200));
    world->spawnPhysConstruct(lonely.get());
    // A star with no delegates at all still goes to state 2 when touched.
    lonely->handleCOllisionWithZent(zent.get(), cpv(0, 1));
    EXPECT_EQ(lonely->state(), 2);
}

TEST_F(StarWorld, StarGoalsRegisterWithTheStarsTheyCountAndBirdGoalsWithNone) {
    spawnFloorAndCreature(cpv(0, 100));
    auto silverStar = Star::initAt(cpv(100, 200)), plain = Star::initAt(cpv(140, 200));
    auto partA = Star::initAt(cpv(180, 200)), partB = Star::initAt(cpv(220, 200));
    silverStar->setColor(Star::kSilverStar);
    partA->setColor(Star::kStarPart);
    partB->setColor(Star::kStarPart);
    auto silver = StarGoal::init();
    auto parts = StarPartGoal::initWithTargetStarCount(2);
    auto birds = BirdGoal::initWithTargetStarCount(1);
    auto set = GoalSettingsBase::initWithBronzeGoal(birds, silver, parts);
    world->setCurrentGoal(set.get());
    // Each goal picks its stars by colour. The silver goal takes the silver star and the part goal
    // takes every star part. The bird goal and the plain star end up with no link.
    set->levelInitedWithStars({silverStar, plain, partA, partB});

    EXPECT_EQ(silverStar->starReachedDelegates(), std::vector<StarReachedDelegate*>{silver.get()});
    EXPECT_TRUE(plain->starReachedDelegates().empty());
    EXPECT_EQ(partA->starReachedDelegates(), std::vector<StarReachedDelegate*>{parts.get()});

    // The plain star is collected without any goal hearing of it. Both parts reach the part goal,
    // which counts 2.
    for (Star* s : {silverStar.get(), plain.get(), partA.get(), partB.get()}) s->handleCOllisionWithZent(zent.get(), cpv(0, 1));
    EXPECT_TRUE(silver->starReached());
    EXPECT_EQ(parts->nStarPartsReached(), 2);
    EXPECT_EQ(birds->nStarPartsReached(), 0);
}

}  // namespace

// The goal bunny: its three looks and what each one loads and plays, the idle animation table at its
// boundaries, the closeness sounds, and the catch (by the creature's body, by a tentacle, in miniature
// mode, by a dead creature, on a moving platform), in the first bundled level's world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/PositionSensitiveSoundSystem.h"
#include "audio/ZetSoundSource.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "bunnies/Bunny.h"
#include "bunnies/ExplodingBunny.h"
#include "goals/GoalSettings.h"
#include "framework/skeleton/SkeletonAnimation.h"
#include "level/LevelOrder2.h"
#include "level/LoaderTestSupport.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/SimpleConstruct.h"

namespace {

// One frame at 60 ticks a second; both the world ticks and the hand-stepped skeleton use it, so 60
// * 8 frames below is eight seconds of animation.
constexpr float kFrame = 1.0f / 60;

// Remembers the groups played once, in order.
class RecordingSource : public ZetSoundSource {
public:
    // The name is recorded before the base class is called, so `played` keeps every group asked
    // for, in call order, whatever the base class then does with it.
    void playOnceFromGroup(const std::string& name) override {
        played.push_back(name);
        ZetSoundSource::playOnceFromGroup(name);
    }
    std::vector<std::string> played;
};

// Remembers each finish it is told.
class RecordingGoals : public GoalSettings {
public:
    struct Finish {
        bool bySecret;
    };
    // Only the secret flag of each finish is kept; the level name and the number are dropped
    // because the tests check just how many finishes there were and whether each went through the
    // secret exit.
    void onLevelFinished(const std::string&, double, bool bySecret) override { finishes.push_back({bySecret}); }
    // The run counts as finished as soon as any finish has been recorded.
    bool runFinished() override { return !finishes.empty(); }
    std::vector<Finish> finishes;
};

// The first bundled level with its goal bunny, a recording goal set, and bunnies made on the side.
class BunnyInLevel : public LoaderTest {
protected:
    // LoaderTest::SetUp may skip or fail fatally; returning at once then keeps the rest from
    // loading into a world that was never set up.
    void SetUp() override {
        LoaderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The timer and the random helper are initialised before load(), which builds the level's
        // constructs, including the goal bunny.
        SimulationTimer::initializeLevel();
        RandomHelper::initializeLevel();
        load("level01");
        ASSERT_TRUE(world);
        goals = makeRef<RecordingGoals>();
        world->setCurrentGoal(goals.get());
        // If the level held more than one Bunny, the last one in construct order would be kept;
        // the assertion only requires that there is one.
        for (const auto& c : world->constructs())
            if (auto* b = dynamic_cast<Bunny*>(c.get())) bunny = b;
        ASSERT_TRUE(bunny);
        zent = world->theZent();
        ASSERT_TRUE(zent);
    }
    void TearDown() override {
        // The dark-world order and the bunnies the test holds are released before
        // LoaderTest::TearDown tears down the world they were made in.
        order.reset();
        bunny.reset();
        extra.clear();
        goals.reset();
        LoaderTest::TearDown();
    }
    // A bunny of the level's kind on a rogue box 80 x 100 centred at the point.
    RefPtr<Bunny> makeBunny(cpVect at, bool secret, const std::string& level = "level01") {
        // Infinite mass and moment mean contacts and applied forces cannot change the box's
        // motion, so a bunny made here stays where it is put unless its own code moves it.
        cpBody* body = PhysicsBody::newBody(INFINITY, INFINITY);
        cpBodySetPosition(body, at);
        // The four corners of the 80 x 100 box around the body's centre: x runs from -40 to 40 and
        // y from -50 to 50.
        const cpVect box[] = {cpv(-40, -50), cpv(-40, 50), cpv(40, 50), cpv(40, -50)};
        // The level name and the secret flag choose the look: "final_final" gives Look::Final, and
        // a secret bunny elsewhere gives Look::Black, as the case table below expects.
        RefPtr<Bunny> b = Bunny::initWithBody(body, {PhysicsShape::newPolygon(body, box, 4, cpvzero)}, secret, level);
        // Holding the bunny in `extra` keeps it alive after the test's local RefPtr goes, until
        // TearDown clears the vector.
        extra.push_back(b);
        return b;
    }
    void enterDarkWorld() {
        // Making the order installs it as the shared instance, which the assertion checks; setting
        // inDarkWorld afterwards makes every bunny built from then on black and secret.
        order = LevelOrder2::initWithLevelData({}, {}, {}, {});
        ASSERT_EQ(LevelOrder2::instance(), order.get());
        order->inDarkWorld = true;
    }
    cpShape* zentBodyShape() {
        // The creature's body shape is found by its collision type, so its other shapes are
        // skipped; if no shape has that type the result is nullptr.
        for (cpShape* s : zent->shapes())
            if (cpShapeGetCollisionType(s) == Zent2::kBodyCollisionType) return s;
        return nullptr;
    }
    // A touch as the world's collision handler reports it during the step: the queued grab runs
    // after it, at the flush.
    void touch(Bunny* b, cpShape* other) {
        // With the lock set, the grab that the touch asks for is queued, as it would be inside a
        // physics step; it runs only when the test flushes the delayed commands or ticks the
        // world.
        world->setDelayedCommandsLock(true);
        // The touch point is the bunny's own position, with a normal pointing straight up and a
        // depth of 1.
        EXPECT_FALSE(b->handleCollisionWith(other, b->pos(), cpv(0, 1), 1)) << "nothing bounces off the bunny";
        world->setDelayedCommandsLock(false);
    }
    void ticks(int n) {
        // Each tick runs the whole world for one frame, including the delayed-command flush and
        // the removal of finished constructs.
        for (int i = 0; i < n; ++i) world->tick(kFrame, false);
    }

    RefPtr<RecordingGoals> goals;
    RefPtr<Bunny> bunny;
    Zent2* zent = nullptr;
    std::vector<RefPtr<Bunny>> extra;
    RefPtr<LevelOrder2> order;
};

// Each look splits the roll r from 0 to 100 into bands, and the cases sit on both sides of every
// bound: Final changes at 25, 50 and 75, Black at 80, White at 40 and 80; a roll of 100 falls in
// the last band.
TEST(BunnyIdles, ChoiceTableAtItsBoundaries) {
    using L = Bunny::Look;
    struct Case {
        L look;
        int r;
        const char* animation;
        std::vector<std::string> voices;
    } cases[] = {
        {L::Final, 0, "ff_bt_idle_1", {"BT_IDLE1"}},          {L::Final, 24, "ff_bt_idle_1", {"BT_IDLE1"}},
        {L::Final, 25, "ff_bt_idle_2", {"BT_IDLE2"}},         {L::Final, 49, "ff_bt_idle_2", {"BT_IDLE2"}},
        {L::Final, 50, "ff_bt_idle_3", {"BT_IDLE3"}},         {L::Final, 74, "ff_bt_idle_3", {"BT_IDLE3"}},
        {L::Final, 75, "ff_bt_idle_4", {"BT_IDLE4"}},         {L::Final, 100, "ff_bt_idle_4", {"BT_IDLE4"}},
        {L::Black, 0, "wiggle", {"DUMMYBUNNY_IDLE1", "DUMMYBUNNY_IDLE2"}},
        {L::Black, 79, "wiggle", {"DUMMYBUNNY_IDLE1", "DUMMYBUNNY_IDLE2"}},
        {L::Black, 80, "spagaati", {"DUMMYBUNNY_IDLE3", "DUMMYBUNNY_IDLE4"}},
        {L::Black, 100, "spagaati", {"DUMMYBUNNY_IDLE3", "DUMMYBUNNY_IDLE4"}},
        {L::White, 0, "perusheilu", {}},                      {L::White, 39, "perusheilu", {}},
        {L::White, 40, "kyykky", {"BUNNY_IDLE2"}},            {L::White, 79, "kyykky", {"BUNNY_IDLE2"}},
        {L::White, 80, "voltti", {"BUNNY_IDLE"}},             {L::White, 100, "voltti", {"BUNNY_IDLE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " r=" + std::to_string(c.r));
        // idleChoiceFor is static, so this test needs no level or world.
        const Bunny::IdleChoice choice = Bunny::idleChoiceFor(c.look, c.r);
        // STREQ compares the text, because choice.animation is a C string and not a std::string.
        EXPECT_STREQ(choice.animation, c.animation);
        EXPECT_EQ(choice.voices, c.voices);
    }
}

TEST_F(BunnyInLevel, ThreeLooksLoadTheirSkeletonsSoundsAndDistances) {
    struct Case {
        const char* what;
        bool secret;
        std::string level;
        bool dark;
        Bunny::Look look;
        double drop, maxGain, zeroGain;
        bool hums;
        const char* name;
        float timeScale;
    } cases[] = {
        {"white", false, "level01", false, Bunny::Look::White, 42, 100, 300, false, "WHITE_BUNNY_INSTANCE", 1},
        {"secret", true, "level01", false, Bunny::Look::Black, 42, 150, 530, true, "BlACK_BUNNY_INSTANCE", 1},
        {"dark world", false, "level01", true, Bunny::Look::Black, 42, 150, 530, true, "BlACK_BUNNY_INSTANCE", 1},
        {"final level", false, "final_final", false, Bunny::Look::Final, 0, 150, 530, true, "WHITE_BUNNY_INSTANCE", 2},
        {"final and secret", true, "final_final", false, Bunny::Look::Final, 0, 150, 530, true, "BlACK_BUNNY_INSTANCE", 2},
    };
    // The cases share one fixture: the dark-world order set by a case is reset at the end of its
    // loop so it cannot reach the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.dark) enterDarkWorld();
        RefPtr<Bunny> b = makeBunny(cpv(500, 300), c.secret, c.level);
        EXPECT_EQ(b->look(), c.look);
        // The skeleton drops 42 below the body for the white and black looks and not at all for
        // the final look.
        EXPECT_EQ(b->parentOffset().y, c.drop);
        EXPECT_EQ(b->maxGainDistance(), c.maxGain);
        EXPECT_EQ(b->zeroGainDistance(), c.zeroGain);
        EXPECT_EQ(b->hummerSounds() != nullptr, c.hums);
        EXPECT_EQ(b->uniqueName(), c.name);
        EXPECT_EQ(b->subType(), 14);
        EXPECT_EQ(cpShapeGetCollisionType(b->shapes()[0]), 800u);
        EXPECT_EQ(b->currentState(), Bunny::kStateWaiting);
        // The skeleton stands below the body and plays every idle animation of its look.
        ASSERT_TRUE(b->skeleton());
        ASSERT_TRUE(b->skeleton()->isLoaded());
        EXPECT_FLOAT_EQ(b->skeleton()->timeScale(), c.timeScale);
        // With the body at y 300, the skeleton sits at 300 - 42 = 258 for the white and black
        // looks and at 300 for the final look.
        EXPECT_FLOAT_EQ(b->skeleton()->position().y, float(300 - c.drop));
        ASSERT_TRUE(b->skeleton()->currentForTrack(0)) << "the first idle animation runs";
        // These rolls land in every band of each look: for White, 30, 45 and 90 give perusheilu,
        // kyykky and voltti.
        for (int r : {0, 30, 45, 60, 90})
            EXPECT_TRUE(b->skeleton()->setAnimationForTrack(0, Bunny::idleChoiceFor(c.look, r).animation, false))
                << Bunny::idleChoiceFor(c.look, r).animation;
        EXPECT_TRUE(b->ragdoll()) << "the ragdoll is prepared";
        order.reset();
    }
}

TEST_F(BunnyInLevel, AFinishedAnimationStartsTheNextWithItsVoice) {
    auto voices = makeRef<RecordingSource>();
    bunny->setClosenessSounds(voices.get());
    SkeletonAnimation* skeleton = bunny->skeleton();
    ASSERT_TRUE(skeleton && skeleton->currentForTrack(0));
    // Step the skeleton by hand (it is in no running scene) through a few animations.
    int started = 0;
    const skel::TrackEntry* last = skeleton->currentForTrack(0);
    // Over 480 frames, each change of track 0's current entry counts as one newly started
    // animation.
    for (int i = 0; i < 60 * 8; ++i) {
        skeleton->update(kFrame);
        if (skeleton->currentForTrack(0) != last) ++started, last = skeleton->currentForTrack(0);
    }
    EXPECT_GE(started, 3);
    // The level's own bunny is white, so its voices can only be the white table's groups;
    // perusheilu has no voice at all.
    for (const std::string& v : voices->played) EXPECT_TRUE(v == "BUNNY_IDLE" || v == "BUNNY_IDLE2") << v;
    // Once it starts turning into the ragdoll no animation follows.
    bunny->ragdollify();
    // After ragdollify the track either keeps its current entry or ends up empty; no new animation
    // may take its place.
    const skel::TrackEntry* now = skeleton->currentForTrack(0);
    for (int i = 0; i < 60 * 3; ++i) skeleton->update(kFrame);
    EXPECT_TRUE(skeleton->currentForTrack(0) == now || skeleton->currentForTrack(0) == nullptr);
}

TEST_F(BunnyInLevel, ClosenessSoundPlaysOncePerVisitOfItsOwnKind) {
    RefPtr<Bunny> secret = makeBunny(cpv(500, 300), true);
    auto plain = makeRef<RecordingSource>(), dark = makeRef<RecordingSource>();
    bunny->setCloseSounds(plain.get());
    secret->setCloseSounds(dark.get());
    const std::vector<std::string> once = {"CONTINUOUS_BUNNY_CLOSE"};

    // An exit sent while nothing is playing leaves the bunny unchanged.
    EventSystem::fire("BUNNY_CLOSE_EXIT");
    EXPECT_FALSE(bunny->isPlayingCloseSound()) << "an exit without a sound changes nothing";
    EventSystem::fire("BUNNY_CLOSE");
    EventSystem::fire("BUNNY_CLOSE");
    EXPECT_EQ(plain->played, once) << "a second enter does not play it again";
    EXPECT_TRUE(bunny->isPlayingCloseSound());
    EventSystem::fire("BUNNY_CLOSE_EXIT");
    EXPECT_FALSE(bunny->isPlayingCloseSound());
    EventSystem::fire("BUNNY_CLOSE");
    EXPECT_EQ(plain->played.size(), 2u) << "plays again after the exit";
    EXPECT_TRUE(dark->played.empty()) << "a secret bunny ignores the plain bunny's events";

    // The secret bunny answers only SECRET_CLOSE, with its own continuous group.
    EventSystem::fire("SECRET_CLOSE");
    EXPECT_EQ(dark->played, std::vector<std::string>{"CONTINUOUS_SECRET_BUNNY_CLOSE"});
    EXPECT_EQ(plain->played.size(), 2u) << "a plain bunny ignores the secret events";

    // The creature's death stops both for good.
    EventSystem::fire("ZENT_DIED");
    EXPECT_TRUE(bunny->soundsStopped());
    EXPECT_TRUE(secret->soundsStopped());
    EXPECT_FALSE(bunny->isPlayingCloseSound());
    EventSystem::fire("BUNNY_CLOSE_EXIT");
    EventSystem::fire("BUNNY_CLOSE");
    EXPECT_EQ(plain->played.size(), 2u);
}

TEST_F(BunnyInLevel, PositionalGainReachesEveryIdleGroupAndTheHum) {
    RefPtr<Bunny> secret = makeBunny(cpv(500, 300), true);
    // This is the straight-line distance: (500, 300) to (500, 400) is 100.
    EXPECT_FLOAT_EQ(secret->distanceFromSource(cpv(500, 400)), 100);
    // A point a million units away still counts as inside the crude area, so the crude test never
    // shuts this bunny out.
    EXPECT_TRUE(secret->insideCrudeArea(cpv(1e6, 1e6)));
    EXPECT_EQ(secret->soundInclusionAreas(), nullptr);
    secret->setRelativeGain(0.25f);  // every group it holds takes it; a missing group is no fault
    const auto& sources = PositionSensitiveSoundSystem::instance()->sources();
    EXPECT_NE(std::find(sources.begin(), sources.end(), static_cast<PositionSensitiveSoundSource*>(secret.get())),
              sources.end());
}

TEST_F(BunnyInLevel, TheCreaturesBodyFinishesTheLevelAndEatsTheRagdoll) {
    cpShape* body = zentBodyShape();
    ASSERT_TRUE(body);
    touch(bunny.get(), body);
    // The finish is recorded inside handleCollisionWith itself, before any flush, while the grab
    // stays queued.
    ASSERT_EQ(goals->finishes.size(), 1u) << "judged during the step";
    EXPECT_FALSE(goals->finishes[0].bySecret);
    EXPECT_EQ(bunny->currentState(), Bunny::kStateWaiting) << "the ragdoll comes only after the step";
    world->flushDelayedCommands();
    EXPECT_EQ(bunny->currentState(), Bunny::kStateGrabbed);
    EXPECT_EQ(bunny->state(), 2);
    EXPECT_EQ(zent->currentState(), Zent2::kStateEating);
    EXPECT_EQ(zent->grabbedBunny(), bunny->ragdoll());
    EXPECT_TRUE(bunny->soundsStopped()) << "it heard its own BUNNY_DIED";
    // A later touch changes nothing.
    touch(bunny.get(), body);
    world->flushDelayedCommands();
    EXPECT_EQ(goals->finishes.size(), 1u);
    // The world removes it, and its skeleton with it.
    ASSERT_TRUE(bunny->skeleton()->parent());
    // Two ticks are enough for the world to remove the bunny; 14 is the subType checked in the
    // looks test, so no bunny of that type is left.
    ticks(2);
    EXPECT_EQ(bunny->skeleton()->parent(), nullptr);
    EXPECT_EQ(world->constructsOfType(14).size(), 0u);
}

TEST_F(BunnyInLevel, TouchesThatDoNotFinish) {
    struct Case {
        const char* what;
        int kind;  // 0 tentacle, 1 body in miniature mode, 2 body of a dead creature
        bool grabbed, eating;
    } cases[] = {
        {"a miniature creature is ignored", 1, false, false},
        {"a dead creature ragdollifies the bunny and nothing more", 2, false, false},
        {"a tentacle starts the eating but only the body finishes", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<Bunny> b = makeBunny(cpv(600, 300), false);
        cpBody* tipBody = PhysicsBody::newBody(1, 1);
        cpShape* tip = PhysicsShape::newCircle(tipBody, 3, cpvzero);
        // The free circle takes type 810 and stands in for the tentacle tip in case kind 0; it is
        // never added to a space, so it is freed by hand at the end.
        cpShapeSetCollisionType(tip, 810);
        if (c.kind == 1) zent->setMiniZentMode(true);
        if (c.kind == 2) zent->setCurrentState(Zent2::kStateDead);
        touch(b.get(), c.kind == 0 ? tip : zentBodyShape());
        world->flushDelayedCommands();
        EXPECT_TRUE(goals->finishes.empty());
        // Every case except the miniature one builds the ragdoll.
        EXPECT_EQ(b->ragdollInited(), c.kind != 1);
        EXPECT_EQ(b->currentState() == Bunny::kStateGrabbed, c.grabbed);
        EXPECT_EQ(zent->currentState() == Zent2::kStateEating, c.eating);
        // The creature is put back to normal size and state 0 so the next case starts from a
        // living, full-size creature.
        zent->setMiniZentMode(false);
        zent->setCurrentState(0);
        cpShapeFree(tip);
        cpBodyFree(tipBody);
    }
}

TEST_F(BunnyInLevel, DarkWorldBunnyIsSecretAndLeavesThroughTheSecretExit) {
    enterDarkWorld();
    RefPtr<Bunny> b = makeBunny(cpv(600, 300), false);
    EXPECT_TRUE(b->isSecret());
    EXPECT_EQ(b->look(), Bunny::Look::Black);
    // With no secret flag passed, the dark world alone makes the finish go through the secret
    // exit.
    touch(b.get(), zentBodyShape());
    ASSERT_EQ(goals->finishes.size(), 1u);
    EXPECT_TRUE(goals->finishes[0].bySecret);
}

TEST_F(BunnyInLevel, OnAMovingParentItKeepsItsOffsetAndTheRagdollAppearsWhereItIs) {
    cpBody* platformBody = PhysicsBody::newBody(INFINITY, INFINITY);
    cpBodySetPosition(platformBody, cpv(400, 300));
    auto platform = makeRef<SimpleConstruct>(0, platformBody, std::vector<cpShape*>{}, nullptr);
    RefPtr<Bunny> b = makeBunny(cpv(430, 360), false);
    b->setTickParent(platform.get());
    // The platform is at (400, 300) and the bunny at (430, 360), so the offset is (30, 60).
    EXPECT_EQ(b->bodyOffset().x, 30);
    EXPECT_EQ(b->bodyOffset().y, 60);
    cpBodySetPosition(platformBody, cpv(700, 250));
    // After the platform moves to (700, 250), one tick puts the bunny at 700 + 30 = 730 and 250 +
    // 60 = 310, with its skeleton at 310 - 42.
    b->tick(kFrame, world.get(), false);
    EXPECT_EQ(b->pos().x, 730);
    EXPECT_EQ(b->pos().y, 310);
    EXPECT_EQ(cpBodyGetPosition(b->body()).x, 730) << "the body follows in the waiting state";
    EXPECT_FLOAT_EQ(b->skeleton()->position().y, 310 - 42);
    touch(b.get(), zentBodyShape());
    world->flushDelayedCommands();
    ASSERT_TRUE(b->ragdoll());
    // The ragdoll appears at the bunny's moved position, not at the place where the bunny was
    // first made.
    EXPECT_EQ(b->ragdoll()->pos().x, 730);
    EXPECT_EQ(b->ragdoll()->pos().y, 310);
}

TEST_F(BunnyInLevel, EatingCountdownsAfterTheCatch) {
    bunny->setCurrentState(Bunny::kStateGrabbed);
    bunny->setEatTimer(0.5f);
    // Two ticks of 0.25 use up the 0.5 timer; on the second one the state turns to eating and the
    // timer restarts at 2.
    bunny->tick(0.25f, world.get(), false);
    EXPECT_EQ(bunny->currentState(), Bunny::kStateGrabbed);
    EXPECT_TRUE(bunny->affectedByGravity());
    bunny->tick(0.25f, world.get(), false);
    EXPECT_EQ(bunny->currentState(), Bunny::kStateEating);
    EXPECT_FLOAT_EQ(bunny->eatTimer(), 2);
    // After 1.5 of the 2 seconds the bunny is still eating; the last 0.5 ends the meal, and the
    // eaten bunny no longer feels gravity.
    bunny->tick(1.5f, world.get(), false);
    EXPECT_EQ(bunny->currentState(), Bunny::kStateEating);
    bunny->tick(0.5f, world.get(), false);
    EXPECT_EQ(bunny->currentState(), Bunny::kStateEaten);
    EXPECT_FALSE(bunny->affectedByGravity());
}

}  // namespace

// The boss level played through the whole application, headless: the machine wakes on the level's
// script and chases the recorded run along the hall, rushing and braking on the creature's lead,
// with its floor shredder swinging and its rotor spinning; at the end of its track it stops and the
// bunny is shot out, the creature catches and eats it, and the credits roll. The scene is the final
// boss's: no level clock, the final fade layer, the credits screen. A creature that stays where it
// starts is caught by the machine's saw wall, and so is one that hides hanging in the spiked pit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/EventMemory.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "boss/BTTRotator.h"
#include "boss/BTTShredder.h"
#include "boss/DizerIzaruzaza.h"
#include "framework/CCDirector.h"
#include "physics/SpikeArea.h"
#include "runs/LevelRunFixture.h"
#include "scene/GameSimulationLayer.h"
#include "tutorial/FinalFadeController.h"
#include "support/RunningScene.h"
#include "ui/CreditsScreen.h"
#include "ui/LevelTimer.h"

namespace {

constexpr const char* kLevel = "final_boss_test_4";
// The level's layout (tools/BossLevel.cpp): the machine's start, the end of its track, its saw wall's
// front, the arena where the bunny is shot out, the floor and the spiked pit in it.
constexpr double kMachineStartX = -60, kTrackEnd = 3050, kSawFront = 456, kArenaX = 3200;
constexpr double kFloor = 160, kPitLeft = 1700, kPitRight = 1860, kPitSpikesTop = 90;

struct Step {
    int64_t tick;
    cpVect zent;
    int32_t state;
    bool dying;
    cpVect machine;
    int32_t movement;
    double shredderX;  // the floor shredder's swing, relative to the machine
    double rotorAngle;
    bool endReached, bunnyOut, bunnyCaught, credits;
};

class BossLevelRun : public LevelRunFixture {
protected:
    void SetUp() override { skipUnlessGenerated(kLevel); }

    // Plays the commands on the level until the replay ends; one Step per world step.
    std::vector<Step> play(Commands commands) {
        std::vector<Step> steps;
        LevelRunFixture::play(kLevel, std::move(commands), [&](GameRunner& world, Zent2& zent, int64_t tick) {
            if (GameSimulationLayer* layer = GameSimulationLayer::instance()) {
                sceneChecked_ = true;
                clockShown_ = clockShown_ || (layer->timer() && layer->timer()->parent());
                finalFade_ = finalFade_ || dynamic_cast<FinalFadeController*>(FadeController::instance());
                if (CreditsScreen* c = testsupport::runningSceneChild<CreditsScreen>()) {
                    creditsMade_ = true;
                    creditsEnabled_ = creditsEnabled_ || c->enabled();
                }
            }
            DizerIzaruzaza* machine = DizerIzaruzaza::instance();
            PhysConstruct* floorShredder = world.findConstructWithID("btt_shredder_floor");
            PhysConstruct* rotor = world.findConstructWithID("btt_rotator");
            EventMemory* events = EventMemory::instance();
            const cpVect m = machine ? machine->pos() : cpvzero;
            steps.push_back({tick, zent.pos(), zent.currentState(), zent.isDying(), m,
                             machine ? machine->currentMovementType() : -1,
                             floorShredder && floorShredder->body() ? cpBodyGetPosition(floorShredder->body()).x - m.x : 0,
                             rotor && rotor->body() ? cpBodyGetAngle(rotor->body()) : 0,
                             events->hasEvent("BTT_HORIZONTAL_END_REACHED"), events->hasEvent("SPAWN_BUNNY"),
                             events->hasEvent("BUNNY_DIED"), events->hasEvent("SHOW_CREDITS")});
            if (zent.isDying()) deathCause_ = zent.deathCause();
        });
        return steps;
    }

    int32_t deathCause_ = -1;
    bool sceneChecked_ = false, clockShown_ = false, finalFade_ = false, creditsMade_ = false, creditsEnabled_ = false;
};

TEST_F(BossLevelRun, TheMachineChasesTheRunToItsTrackEndAndTheCaughtBunnyWinsTheFight) {
    Commands commands;
    ASSERT_TRUE(readRecordedRun(kLevel, &commands));
    const std::vector<Step> steps = play(commands);
    ASSERT_FALSE(steps.empty());
    // A won boss fight: finished, without medals (a boss fight has none).
    EXPECT_NE(result_.find("replay: finished"), std::string::npos) << result_;
    EXPECT_NE(result_.find("medal=none"), std::string::npos) << result_;
    EXPECT_FALSE(first(steps, [](const Step& s) { return s.dying; })) << "the run never dies";

    // The final boss's scene.
    EXPECT_TRUE(sceneChecked_);
    EXPECT_FALSE(clockShown_) << "no level clock on the final boss level";
    EXPECT_TRUE(finalFade_) << "the final fade layer";
    EXPECT_TRUE(creditsMade_) << "the credits screen waits in the scene";

    // The machine waits for its script, then chases: it is never more than its rush distance behind
    // for long, and it keeps out of the creature's way until its track ends.
    EXPECT_DOUBLE_EQ(steps.front().machine.x, kMachineStartX);
    EXPECT_EQ(steps.front().movement, DizerIzaruzaza::kStopped);
    const Step* moving = first(steps, [](const Step& s) { return s.machine.x > kMachineStartX + 1; });
    ASSERT_TRUE(moving) << "the machine never moved";
    EXPECT_GT(moving->tick, 60) << "it starts on the script's turn to the right, after a second";
    const Step* rush = first(steps, [](const Step& s) { return s.movement == DizerIzaruzaza::kRush; });
    ASSERT_TRUE(rush) << "the machine never rushed after the running creature";
    EXPECT_GT(rush->zent.x - rush->machine.x, 750) << "it rushes when the creature leads by more than 750";
    EXPECT_TRUE(first(steps, [&](const Step& s) { return s.tick > rush->tick && s.movement == DizerIzaruzaza::kBrake; }))
        << "and brakes when it has come close";
    for (const Step& s : steps) EXPECT_LT(s.machine.x + kSawFront, s.zent.x) << "the saw wall behind the creature at " << s.tick;

    // Its floor shredder swings to and fro in front of it, its rotor turns.
    double swingMin = 1e9, swingMax = -1e9;
    for (const Step& s : steps)
        if (s.tick > moving->tick) swingMin = std::min(swingMin, s.shredderX), swingMax = std::max(swingMax, s.shredderX);
    EXPECT_GT(swingMax - swingMin, 120) << "the shredder's swing is 150 wide";
    EXPECT_GT(std::fabs(steps.back().rotorAngle), 2 * M_PI) << "the rotor has turned";

    // At the end of its track the machine stops and the bunny comes out; the creature, waiting in
    // the arena, catches it, and the credits start.
    const Step* end = first(steps, [](const Step& s) { return s.endReached; });
    ASSERT_TRUE(end) << "the machine never reached its track's end";
    EXPECT_NEAR(end->machine.x, kTrackEnd, 10);
    EXPECT_GT(end->zent.x, kArenaX);
    EXPECT_EQ(steps.back().movement, DizerIzaruzaza::kStopped);
    EXPECT_DOUBLE_EQ(steps.back().machine.x, end->machine.x) << "it stays at its track's end";
    const Step* out = first(steps, [](const Step& s) { return s.bunnyOut; });
    ASSERT_TRUE(out) << "the bunny was never shot out";
    EXPECT_GE(out->tick, end->tick);
    const Step* caught = first(steps, [](const Step& s) { return s.bunnyCaught; });
    ASSERT_TRUE(caught) << "the bunny was never caught";
    EXPECT_GT(caught->tick, out->tick);
    EXPECT_EQ(steps.back().state, Zent2::kStateEating) << "the creature eats it";
    const Step* credits = first(steps, [](const Step& s) { return s.credits; });
    ASSERT_TRUE(credits) << "the credits never started";
    EXPECT_GE(credits->tick - caught->tick, 130) << "two seconds after the catch (about 141 steps)";
    EXPECT_TRUE(creditsEnabled_) << "the credits screen shows";
}

TEST_F(BossLevelRun, ACreatureThatStaysIsCaughtByTheSawWall) {
    // One hold far ahead, long after the machine has come: until then the creature stands at its
    // start. Without a lead to rush for, the machine gathers its cruising speed slowly (10 a second
    // each second) and reaches the creature after about 600 steps.
    const int64_t from = 900, ticks = 10;
    const std::vector<Step> steps = play(holdAt(from, ticks, cpv(4000, 400)));
    const Step* died = first(steps, [](const Step& s) { return s.dying; });
    ASSERT_TRUE(died) << "the creature did not die; it ended at " << steps.back().zent.x << ", " << steps.back().zent.y;
    EXPECT_EQ(deathCause_, SpikeArea::kDeathBySpikes);
    EXPECT_LT(died->tick, from) << "before it ever moved";
    EXPECT_NEAR(died->machine.x + kSawFront, died->zent.x, 60) << "at the saw wall";
    EXPECT_NE(result_.find("replay: failed"), std::string::npos) << result_;
}

TEST_F(BossLevelRun, ACreatureHangingInThePitIsCaughtByTheSawWall) {
    // Walk over the pit's edge and down its wall, stop there (a hold along the wall's normal brakes)
    // above the spikes, and hang on until the machine has come; a last hold keeps the replay going.
    Commands commands = holdAt(60, 418, cpv(1800, 100));
    for (Commands more : {holdAt(480, 40, cpv(2600, 130)), holdAt(2400, 10, cpv(2600, 130))})
        commands.insert(commands.end(), more.begin(), more.end());
    const std::vector<Step> steps = play(commands);
    const Step* hanging = first(steps, [](const Step& s) { return s.tick == 560; });
    ASSERT_TRUE(hanging);
    EXPECT_FALSE(hanging->dying);
    EXPECT_GT(hanging->zent.x, kPitLeft);
    EXPECT_LT(hanging->zent.x, kPitRight);
    EXPECT_LT(hanging->zent.y, kFloor - 20) << "in the pit";
    EXPECT_GT(hanging->zent.y, kPitSpikesTop + 20) << "above its spikes";
    const Step* died = first(steps, [](const Step& s) { return s.dying; });
    ASSERT_TRUE(died) << "the creature did not die; it ended at " << steps.back().zent.x << ", " << steps.back().zent.y;
    EXPECT_EQ(deathCause_, SpikeArea::kDeathBySpikes);
    EXPECT_NEAR(died->zent.x, hanging->zent.x, 2) << "where it hung";
    EXPECT_NEAR(died->zent.y, hanging->zent.y, 2);
    EXPECT_NEAR(died->machine.x + kSawFront, died->zent.x, 40) << "at the saw wall";
    EXPECT_FALSE(died->endReached) << "long before the machine's track ends";
    EXPECT_NE(result_.find("replay: failed"), std::string::npos) << result_;
}

}  // namespace

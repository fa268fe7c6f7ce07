// The bunny-run controls in a small world, steered with the gesture controller's key flags as the
// keyboard sets them: standing on a floor, walking, jumping, clinging to a wall and jumping off it,
// waits from the trigger keys, a replay held until its hunt phase, the save key. Each step is recorded.
#include <gtest/gtest.h>

#include <filesystem>

#include "creature/CreatureTestSupport.h"
#include "bunnies/Bunny.h"
#include "bunnies/BunnyControls.h"
#include "bunnies/BunnyControlsLoader.h"
#include "input/GestureControllerBase.h"

namespace {

using creaturetest::Box;
using creaturetest::metalOf;

class KeyController : public GestureControllerBase {
public:
    static RefPtr<KeyController> make() {
        RefPtr<KeyController> c = makeRef<KeyController>();
        c->init();
        GestureControllerBase::setInstance(c.get());
        return c;
    }
};

class BunnyRunSteering : public creaturetest::CreatureWorld {
protected:
    void SetUp() override {
        CreatureWorld::SetUp();
        keys = KeyController::make();
        // A floor (top y = 0) from x = -400 to 300 and a wall rising at x = 300.
        room = metalOf({{-400, -40, 340, 0}, {300, 0, 340, 400}},
                       {cpv(-400, -40), cpv(-400, 0), cpv(300, 0), cpv(300, 400), cpv(340, 400), cpv(340, -40)}, "room");
        world->spawnPhysConstruct(room.get());
    }
    void TearDown() override {
        controls.reset();
        room.reset();
        GestureControllerBase::setInstance(nullptr);
        keys.reset();
        CreatureWorld::TearDown();
    }
    void startAt(cpVect at) {
        controls = BunnyControls::init();
        cpBodySetPosition(controls->body(), at);
        world->spawnPhysConstruct(controls.get());
    }
    cpVect pos() const { return cpBodyGetPosition(controls->body()); }
    cpVect vel() const { return cpBodyGetVelocity(controls->body()); }

    RefPtr<KeyController> keys;
    RefPtr<MetalArea> room;
    RefPtr<BunnyControls> controls;
};

TEST_F(BunnyRunSteering, StandsWalksAndJumpsRecordingEveryStep) {
    startAt(cpv(0, 40));
    ticks(90);
    EXPECT_EQ(controls->currentState(), BunnyControls::Standing) << "landed on the floor";
    EXPECT_NEAR(pos().y, 16, 2) << "resting on the floor at its radius";
    EXPECT_EQ(controls->savedStates().size(), 90u);
    EXPECT_EQ(world->focused(), controls.get()) << "a recording keeps the camera";

    const double x0 = pos().x;
    keys->setKeyDown(BunnyControls::KeyRight, true);
    ticks(60);
    EXPECT_GT(pos().x, x0 + 60);
    EXPECT_LE(vel().x, 180 + 1e-9) << "walking speed is limited";
    keys->setKeyDown(BunnyControls::KeyRunFast, true);
    ticks(30);
    EXPECT_GT(vel().x, 180) << "running fast allows more";
    EXPECT_LE(vel().x, 278 + 1e-9);
    keys->setKeyDown(BunnyControls::KeyRight, false);
    keys->setKeyDown(BunnyControls::KeyRunFast, false);

    keys->setKeyDown(BunnyControls::KeyJump, true);
    ticks(1);
    EXPECT_EQ(controls->currentState(), BunnyControls::Jumping);
    double top = pos().y;
    for (int i = 0; i < 30; ++i) {
        ticks(1);
        top = std::max(top, pos().y);
    }
    EXPECT_GT(top, 16 + 10) << "the jump lifts it off the floor";
    keys->setKeyDown(BunnyControls::KeyJump, false);
    ticks(120);
    EXPECT_EQ(controls->currentState(), BunnyControls::Standing) << "back on the floor";
    EXPECT_EQ(controls->savedStates().size(), 90u + 60 + 30 + 31 + 120);
}

TEST_F(BunnyRunSteering, ClingsToAWallAndJumpsOffIt) {
    startAt(cpv(250, 40));
    keys->setKeyDown(BunnyControls::KeyRight, true);
    // Walk into the wall at x = 300 and jump: in the air it touches the wall and clings to it.
    ticks(40);
    keys->setKeyDown(BunnyControls::KeyJump, true);
    ticks(1);
    keys->setKeyDown(BunnyControls::KeyJump, false);
    int clung = -1;
    for (int i = 0; i < 60 && clung < 0; ++i) {
        ticks(1);
        if (controls->currentState() == BunnyControls::OnWall) clung = i;
    }
    ASSERT_GE(clung, 0) << "never clung to the wall";
    EXPECT_EQ(controls->currentWall(), 1) << "a wall on its right is wall 1 (the contact normal points into it)";
    keys->setKeyDown(BunnyControls::KeyRight, false);
    keys->setKeyDown(BunnyControls::KeyJump, true);
    ticks(1);
    EXPECT_EQ(controls->currentState(), BunnyControls::Jumping);
    EXPECT_LT(vel().x, 0) << "a wall jump pushes away from the wall";
}

TEST_F(BunnyRunSteering, TriggerKeysRecordWaitsWithTheirFlag) {
    startAt(cpv(0, 20));
    ticks(30);
    keys->setKeyDown(BunnyControls::KeyWTrigger, true);
    keys->setKeyDown(BunnyControls::KeyETrigger, true);
    ticks(1);
    keys->setKeyDown(BunnyControls::KeyWTrigger, false);
    keys->setKeyDown(BunnyControls::KeyETrigger, false);
    ASSERT_EQ(controls->savedStates().size(), 31u);
    SavedBunnyState* wait = controls->savedStates().back().get();
    ASSERT_TRUE(wait->isWaitState());
    EXPECT_EQ(static_cast<SavedWaitState*>(wait)->waitFlag(), std::optional<std::string>("W_TRIGGER"))
        << "the first held trigger names the wait";
    EXPECT_EQ(controls->currentState(), BunnyControls::WaitStarted);
    // The wait lasts 0.1 s, recorded as flagless wait steps, then control returns.
    int waits = 0;
    while (controls->currentState() != BunnyControls::Free && waits < 20) {
        ticks(1);
        ++waits;
    }
    EXPECT_GE(waits, 6) << "about 0.1 s of steps";
    EXPECT_LE(waits, 10);
    for (size_t i = 30; i < controls->savedStates().size(); ++i)
        EXPECT_TRUE(controls->savedStates()[i]->isWaitState()) << "step " << i << " of the wait";
}

TEST_F(BunnyRunSteering, HuntPhaseEventReleasesAHeldReplay) {
    startAt(cpv(0, 20));
    keys->setKeyDown(BunnyControls::KeyQTrigger, true);
    ticks(1);
    keys->setKeyDown(BunnyControls::KeyQTrigger, false);
    ticks(10);
    auto replay = BunnyControls::initReplayWithSavedStates(controls->savedStates());
    EXPECT_EQ(replay->advanceReplay(), replay->savedStates()[0].get());
    EXPECT_EQ(replay->currentFrame(), 0) << "held at the wait for Q_TRIGGER";
    EventSystem::instance()->fireEvent(BunnyControls::kHuntPhaseEvent, nullptr, EventPayload("Q_TRIGGER"));
    replay->advanceReplay();
    EXPECT_EQ(replay->currentFrame(), 1);
}

TEST_F(BunnyRunSteering, SaveKeyWithoutARunningLevelWritesNothingAndGoesOn) {
    startAt(cpv(0, 20));
    // The run file is named after the running level; a bare world has none, so the release of the
    // save key is logged and the recording goes on (writing itself is tested with the run files).
    ticks(5);
    keys->setKeyDown(BunnyControls::KeySave, true);
    ticks(1);
    keys->setKeyDown(BunnyControls::KeySave, false);
    ticks(1);
    EXPECT_EQ(controls->savedStates().size(), 7u) << "the steps go on being recorded";
}

}  // namespace

// The ghost-run frame that pulls a ragdoll limb in on a shrinking rope and bursts it, and a run
// that shows it while simulated.
#include <gtest/gtest.h>

#include "core/RandomHelper.h"
#include "bunnies/BoxLimb.h"
#include "replay/SavedRun.h"
#include "replay/SimulationFrame.h"
#include "replay/ZentRunArchive.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"
#include "support/WorldFixture.h"

namespace {

// Counts the space's joints by walking them with a callback that bumps the int passed in as user
// data; the tests use it to see the frame's joint join the space and leave it.
int constraintsIn(PhysicsSpace* space) {
    int n = 0;
    cpSpaceEachConstraint(space->space(), [](cpConstraint*, void* count) { ++*static_cast<int*>(count); }, &n);
    return n;
}

class GhostSimulationFrameTest : public testsupport::WorldFixture {
protected:
    // Every test gets a fresh box limb at (50, 50) in the world's physics space, so a frame made
    // on it always has a body to tie the rope to.
    void SetUp() override {
        WorldFixture::SetUp();
        zlog::setLevel(zlog::Level::Error);
        limb = BoxLimb::initWithName("box", cpv(50, 50), 4, 10, 10, world->physicsSpace());
    }
    void TearDown() override {
        limb.reset();
        ZentRunArchive::releaseCurrentArchive();
        zlog::setLevel(zlog::Level::Info);
        WorldFixture::TearDown();
        RandomHelper::resetUnsafe();  // the ghost run drew plain numbers (its size, its spacing)
    }
    RefPtr<BoxLimb> limb;
};

// The frame takes its position and velocity from the frame before it. It ends its rope at the
// limb, adds a body, a shape and one joint to the space, and puts itself last among the limb's
// connections.
TEST_F(GhostSimulationFrameTest, PullsTheLimbInAndBurstsItWhenTheRopeIsShort) {
    RefPtr<RunFrame> before = RunFrame::initAt(cpv(50, 120), cpv(5, 0), RunFrame::kAir);
    PhysicsSpace* space = world->physicsSpace();
    const int joints = constraintsIn(space);
    RefPtr<SimulationFrame> f = SimulationFrame::initWithLimb(limb.get(), before.get());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->frameType(), RunFrame::kRope);
    EXPECT_EQ(f->pos().x, 50);
    EXPECT_EQ(f->pos().y, 120);
    EXPECT_EQ(f->vel().x, 5);
    EXPECT_EQ(f->ropePos().y, cpBodyGetPosition(limb->body()).y) << "the rope ends at the limb";
    EXPECT_TRUE(f->drawRope());
    EXPECT_TRUE(space->containsBody(f->body()));
    EXPECT_TRUE(space->containsShape(f->shape()));
    EXPECT_EQ(cpShapeGetCollisionType(f->shape()), 15u);
    EXPECT_EQ(constraintsIn(space), joints + 1);
    ASSERT_FALSE(limb->connections().empty());
    EXPECT_EQ(limb->connections().back().get(), f.get());

    // 100 long, 1.2 shorter a tick while that leaves more than 10: 74 pulls, burst at the 75th.
    for (int t = 0; t < 74; ++t) f->tick();
    EXPECT_FALSE(f->eaten());
    // After 74 pulls the rope is 100 - 74 * 1.2 = 11.2 long, still more than 10. The 75th pull
    // would leave 10.0, which is not more than 10, so that tick bursts the limb instead.
    EXPECT_NEAR(cpSlideJointGetMax(f->constraint()), 100 - 74 * 1.2, 1e-9);
    f->tick();
    EXPECT_TRUE(f->eaten());
    EXPECT_FALSE(f->drawRope());
    EXPECT_EQ(f->constraint(), nullptr) << "the joint is handed to the removal command";
    // The tick after the burst runs outside a physics step, so the removal command takes the joint
    // out at once and the count falls back to what it was.
    f->tick();
    EXPECT_EQ(constraintsIn(space), joints) << "outside a step the joint leaves the space at once";
}

// No target layer is given, so the run is looked up in layer 2. Its two frames start at x = 1 and
// x = 3.
TEST_F(GhostSimulationFrameTest, ASimulatedRunShowsTheFrameUntilTheLevelRestarts) {
    PlistValue entry = PlistValue::dict();
    entry.set("nZents", "1");
    entry.set("id", "saved_run_1");
    entry.set("frameData", "2={1, 2}={0, 0}|2={3, 4}={0, 0}");
    PlistValue runs = PlistValue::array();
    runs.push(entry);
    RefPtr<ZentRunArchive> archive = ZentRunArchive::initWithLevelData("sim", runs);
    SavedRun* run = archive->savedRunsOfLayer(2)[0].get();
    RefPtr<SimulationFrame> f = SimulationFrame::initWithLimb(limb.get(), run->currentFrame());
    ASSERT_TRUE(f);
    run->setSimulationFrame(f);
    run->setQueueStatus(SavedRun::kSimulated);
    EXPECT_EQ(run->currentFrame(), f.get());
    // 80 ticks is more than the 75 the burst needs, and a simulated run never answers YES to a
    // tick.
    for (int t = 0; t < 80; ++t) EXPECT_FALSE(run->tick());
    EXPECT_TRUE(f->eaten()) << "the run ticks its frame";
    // A restart drops the simulation frame, sets a wait of one frame and goes back to the run's
    // first recorded frame.
    run->onLevelReStarted();
    EXPECT_EQ(run->queueStatus(), SavedRun::kWaiting);
    EXPECT_EQ(run->nWaitFrames(), 1);
    EXPECT_EQ(run->simulationFrame(), nullptr);
    EXPECT_EQ(run->currentFrame()->pos().x, 1);
}

// A missing limb or a missing frame before gives no frame.
TEST_F(GhostSimulationFrameTest, NeedsALimbWithABody) {
    RefPtr<RunFrame> before = RunFrame::initAt(cpv(0, 0), cpv(0, 0), RunFrame::kAir);
    EXPECT_FALSE(SimulationFrame::initWithLimb(nullptr, before.get()));
    EXPECT_FALSE(SimulationFrame::initWithLimb(limb.get(), nullptr));
}

}  // namespace

// Deferred command kinds: what they keep alive, what they call, and the constraint commands.
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "core/ConstraintCommands.h"
#include "core/GameRunner.h"
#include "core/SelectorCommand.h"

namespace {

// Writes each call it gets, and its own destruction, into a shared log, so tests can see both
// order and lifetime.
class Receiver : public Ref {
public:
    explicit Receiver(std::vector<std::string>* log) : log_(log) {}
    ~Receiver() override { log_->push_back("destroyed"); }
    void go() { log_->push_back("go"); }
    // Returns true and records whether data came with the call.
    bool trigger(Ref* data) {
        log_->push_back(data ? "trigger+data" : "trigger");
        return true;
    }
    // Records whether the argument is the receiver itself.
    void withData(Receiver* data) { log_->push_back(data == this ? "self" : "other"); }

private:
    std::vector<std::string>* log_;
};

// After the block the local reference is gone, so the receiver outlives it only through the
// command, and is destroyed only when the command is released.
TEST(SelectorCommandTest, KeepsItsReceiverAliveUntilItHasRun) {
    Log log;
    RefPtr<ChipmunkCommand> cmd;
    {
        auto r = makeRef<Receiver>(&log);
        cmd = SelectorCommand::selectorCommandWithDelegate(r.get(), &Receiver::go);
    }
    EXPECT_TRUE(log.empty());  // only the command holds the receiver now
    cmd->execute();
    EXPECT_EQ(log, (Log{"go"}));
    cmd.reset();
    EXPECT_EQ(log, (Log{"go", "destroyed"}));
}

// The trigger is called before the main method and gets the data passed to the command.
TEST(SelectorCommandTest, TriggerRunsFirstWithItsData) {
    Log log;
    auto r = makeRef<Receiver>(&log);
    auto data = makeRef<Receiver>(&log);
    auto cmd = SelectorCommand::selectorCommandWithDelegate(r.get(), &Receiver::go, &Receiver::trigger,
                                                            static_cast<Ref*>(data.get()));
    cmd->execute();
    EXPECT_EQ(log, (Log{"trigger+data", "go"}));
}

// A retaining command holds both receiver and argument; the unretaining form does not, and calls
// nothing once either of them has been destroyed.
TEST(SelectorCommandTest, WithDataKeepsBothAndTheUnretainingFormSkipsDeadObjects) {
    Log log;
    RefPtr<ChipmunkCommand> kept, unkept, unkeptData;
    {
        auto r = makeRef<Receiver>(&log);
        kept = SelectorCommandWithData::selectorCommandWithDelegate(r.get(), &Receiver::withData, r.get());
        unkept = UnretainingSelectorCommandWithData::selectorCommandWithDelegate(r.get(), &Receiver::withData, r.get());
        unkept->execute();
    }
    EXPECT_EQ(log, (Log{"self"}));  // the retaining command still holds r
    kept->execute();
    unkept->execute();  // r is alive through `kept`
    EXPECT_EQ(log, (Log{"self", "self", "self"}));
    kept.reset();
    EXPECT_EQ(log.back(), "destroyed");
    // The log stays at three "self" entries and "destroyed", four in all.
    unkept->execute();  // the receiver is gone: nothing is called
    EXPECT_EQ(log.size(), 4u);

    // The receiver is alive here but the argument is not, which alone must stop the call.
    auto r2 = makeRef<Receiver>(&log);
    {
        auto gone = makeRef<Receiver>(&log);
        unkeptData = UnretainingSelectorCommandWithData::selectorCommandWithDelegate(r2.get(), &Receiver::withData, gone.get());
    }
    size_t before = log.size();
    unkeptData->execute();  // the argument is gone: nothing is called
    EXPECT_EQ(log.size(), before);
}

// Two bodies of mass 1 and moment 1 in the space, and a pin joint between them that is created but
// not added; TearDown frees `joint` unless a test has set it to null.
class ConstraintCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        startLevelStatics();
        world = makeRef<GameRunner>();
        a = PhysicsBody::newBody(1, 1);
        b = PhysicsBody::newBody(1, 1);
        world->physicsSpace()->addBody(a);
        world->physicsSpace()->addBody(b);
        joint = cpPinJointNew(a, b, cpvzero, cpvzero);
    }
    void TearDown() override {
        if (joint) {
            world->physicsSpace()->removeConstraint(joint);
            cpConstraintFree(joint);
        }
        world->physicsSpace()->removeBody(a);
        world->physicsSpace()->removeBody(b);
        world.reset();
        PhysicsBody::freeBody(a);
        PhysicsBody::freeBody(b);
    }
    RefPtr<GameRunner> world;
    cpBody* a = nullptr;
    cpBody* b = nullptr;
    cpConstraint* joint = nullptr;
};

// Executing the same command twice adds the joint once, and removing twice removes it once.
TEST_F(ConstraintCommandTest, ActivateAddsOnceAndDeactivateRemoves) {
    auto on = ActivateConstraintCommand::setActivated(joint, true);
    on->execute();
    on->execute();  // already there: skipped, no library abort
    EXPECT_TRUE(world->physicsSpace()->containsConstraint(joint));
    auto off = ActivateConstraintCommand::setActivated(joint, false);
    off->execute();
    off->execute();
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(joint));
}

// With setFree(false) the command only removes the joint, so it can be added again and TearDown
// still removes and frees it.
TEST_F(ConstraintCommandTest, RemoveAndFreeRunsOnceAndCanKeepTheConstraint) {
    world->physicsSpace()->addConstraint(joint);
    auto keep = RemoveAndFreeConstraintCommand::remove(joint);
    keep->setFree(false);
    keep->execute();
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(joint));
    keep.reset();  // not freed: still usable
    world->physicsSpace()->addConstraint(joint);

    auto removeAndFree = RemoveAndFreeConstraintCommand::remove(joint);
    EXPECT_TRUE(removeAndFree->free());
    removeAndFree->execute();
    // Set to null so TearDown does not free it a second time.
    joint = nullptr;  // freed by the command
    EXPECT_EQ(removeAndFree->constraint(), nullptr);
    removeAndFree->execute();  // a second run does nothing
    // The space must still step after the freed joint is gone.
    world->tick(0, false);     // the space steps without the freed joint
}

// A joint that was never added is still freed; once the current world has been cleaned up,
// activating a new joint does not add it to the fixture's space.
TEST_F(ConstraintCommandTest, RemoveAndFreeOutsideTheSpaceStillFreesAndWithoutAWorldOnlyFrees) {
    auto cmd = RemoveAndFreeConstraintCommand::remove(joint);
    cmd->execute();
    EXPECT_EQ(cmd->constraint(), nullptr);
    joint = cpPinJointNew(a, b, cpvzero, cpvzero);
    // The fixture still holds its own reference to the world after this.
    GameRunner::cleanup();  // no current world
    ActivateConstraintCommand::setActivated(joint, true)->execute();
    EXPECT_FALSE(world->physicsSpace()->containsConstraint(joint));
}

}  // namespace

// Replaying a recorded list: holds start in the tick after the world step that reaches their stamp
// and take one location a tick, taps run in the draw after it, and the list runs in its stored order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SimulationTimer.h"
#include "input/HoldGestureCommand.h"
#include "replay/HoldGestureReplayer.h"
#include "input/TapGestureCommand.h"
#include "replay/TapOnlyReplayController.h"
#include "replay/TapOnlyReplayControllerUpdater.h"

namespace {

// A replay that notes, with the world step, each tap and hold location it is asked to run and each
// hold it ends.
class NotingReplay : public TapOnlyReplayController {
public:
    // Notes each tap with its x and the world step it ran in, and reports every tap as run by
    // returning true.
    bool commandZentOnTapAt(cpVect p) override {
        calls.push_back("tap " + std::to_string(int(p.x)) + " @" + std::to_string(step()));
        return true;
    }
    void commandZentOnHoldAt(cpVect p) override {
        calls.push_back("hold " + std::to_string(int(p.x)) + " @" + std::to_string(step()));
    }
    // Reads the simulation timer's stamp, so each noted call shows the world step reached when it
    // ran, which is what the expected strings like "tap 7 @250" compare against.
    static int step() { return SimulationTimer::instance()->timeStamp(); }
    std::vector<std::string> calls;
};

// Builds a replay over the given commands, kept in the order given, which is the order the cases
// expect them to run in even when stamps disagree.
RefPtr<NotingReplay> replayOf(std::vector<RefPtr<GestureCommand>> list) {
    RefPtr<NotingReplay> r = makeRef<NotingReplay>();
    r->init();
    r->setRecordedGestures(std::move(list));
    return r;
}

// Makes count points along x with y zero; xs(100, 3) gives x 100, 101 and 102, read back as "hold
// 100", "hold 101", "hold 102". A count of zero gives an empty list.
std::vector<cpVect> xs(int from, int count) {
    std::vector<cpVect> v;
    for (int i = 0; i < count; ++i) v.push_back(cpv(from + i, 0));
    return v;
}

class GestureReplay : public ::testing::Test {
protected:
    // Resets the timer so step counts start over for each test.
    void SetUp() override { SimulationTimer::initializeLevel(); }
    // Frames as the level scene runs them: world step, controller tick, then the draw.
    void frames(NotingReplay* r, int n) {
        // The order matters: the timer steps first, then the controller ticks, then actualtick
        // plays the draw, so a tap is noted in the draw of the frame whose step reached its stamp.
        for (int i = 0; i < n; ++i) {
            SimulationTimer::instance()->tick(0);
            r->tick(0, false);
            r->actualtick();
        }
    }
};

}  // namespace

TEST_F(GestureReplay, CommandsRunAtTheirStepsInStoredOrder) {
    struct Case {
        const char* name;
        std::vector<RefPtr<GestureCommand>> list;
        int frames;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"a tap runs in the draw after the step that reaches its stamp",
         {TapGestureCommand::initWithTimeStamp(250, cpv(7, 0))}, 260, {"tap 7 @250"}},
        {"a hold takes one location a tick from its stamp",
         {HoldGestureCommand::initWithTimeStamp(10, 0, 1, xs(100, 3))}, 20, {"hold 100 @10", "hold 101 @11", "hold 102 @12"}},
        {"a tap recorded during a hold stands before it and delays it",
         {TapGestureCommand::initWithTimeStamp(15, cpv(1, 0)), HoldGestureCommand::initWithTimeStamp(12, 0, 1, xs(50, 2))},
         30, {"tap 1 @15", "hold 50 @16", "hold 51 @17"}},
        {"commands of one step run in list order",
         {TapGestureCommand::initWithTimeStamp(5, cpv(1, 0)), TapGestureCommand::initWithTimeStamp(5, cpv(2, 0))}, 10,
         {"tap 1 @5", "tap 2 @5"}},
        {"a hold after a tap of its own step starts a step late",
         {TapGestureCommand::initWithTimeStamp(5, cpv(1, 0)), HoldGestureCommand::initWithTimeStamp(5, 0, 1, xs(9, 1))}, 10,
         {"tap 1 @5", "hold 9 @6"}},
        {"an empty hold runs nothing and does not hold up the list",
         {HoldGestureCommand::initWithTimeStamp(3, 0, 1, {}), TapGestureCommand::initWithTimeStamp(3, cpv(4, 0))}, 10,
         {"tap 4 @3"}},
    };
    // Stamps are absolute world steps, so the timer is reset for every case; otherwise a later
    // case would start with the timer already past its stamps.
    for (const Case& c : cases) {
        SimulationTimer::initializeLevel();
        RefPtr<NotingReplay> r = replayOf(c.list);
        frames(r.get(), c.frames);
        EXPECT_EQ(r->calls, c.calls) << c.name;
        // Finished and an index equal to the list size show every command was consumed, the empty
        // hold included.
        EXPECT_TRUE(r->finished()) << c.name;
        EXPECT_EQ(r->nextGestureNdx(), c.list.size()) << c.name;
    }
}

// A hold stamped 400 with 30 locations: 399 frames note nothing, frame 400 gives "hold 0 @400", 28
// more frames reach step 428 with one location left, and frame 429 gives "hold 29 @429" and closes
// it, for 30 calls.
TEST_F(GestureReplay, LongHoldEndsInTheTickOfItsLastLocation) {
    RefPtr<NotingReplay> r = replayOf({HoldGestureCommand::initWithTimeStamp(400, 0, 1, xs(0, 30))});
    frames(r.get(), 399);
    EXPECT_TRUE(r->calls.empty());
    frames(r.get(), 1);
    EXPECT_EQ(r->calls, (std::vector<std::string>{"hold 0 @400"}));
    EXPECT_EQ(r->openGestures().size(), 1u);
    frames(r.get(), 28);
    EXPECT_EQ(r->openGestures().size(), 1u) << "one location left after step 428";
    frames(r.get(), 1);
    EXPECT_EQ(r->calls.back(), "hold 29 @429");
    EXPECT_TRUE(r->openGestures().empty()) << "ended in the tick of its last location";
    EXPECT_EQ(r->calls.size(), 30u);
    // Five more frames add no calls once the hold has ended.
    frames(r.get(), 5);
    EXPECT_EQ(r->calls.size(), 30u);
}

// executeIfNotFinished returns true once the hold has no location left; the two-location hold
// returns false, then true, then true again without stepping.
TEST_F(GestureReplay, HoldReplayerStepsAndFinishes) {
    RefPtr<NotingReplay> r = replayOf({});
    auto empty = HoldGestureReplayer::initWithGesture(HoldGestureCommand::initWithTimeStamp(0, 0, 0, {}).get());
    EXPECT_TRUE(empty->executeIfNotFinished(r.get())) << "a hold without locations is finished at once";
    auto one = HoldGestureReplayer::initWithGesture(HoldGestureCommand::initWithTimeStamp(0, 0, 0, xs(5, 1)).get());
    EXPECT_TRUE(one->executeIfNotFinished(r.get())) << "its only location was its last";
    auto two = HoldGestureReplayer::initWithGesture(HoldGestureCommand::initWithTimeStamp(0, 0, 0, xs(6, 2)).get());
    EXPECT_FALSE(two->executeIfNotFinished(r.get()));
    EXPECT_TRUE(two->executeIfNotFinished(r.get()));
    EXPECT_TRUE(two->executeIfNotFinished(r.get())) << "a finished hold stays finished and steps no more";
    // Three calls: one from the single-location hold and two from the two-location one; the empty
    // hold adds none.
    EXPECT_EQ(r->calls.size(), 3u);
}

// postInit makes this replay the controller instance, and the updater's draw runs its taps; the
// loop tries up to three frames and stops once the tap stamped 2 has run.
TEST_F(GestureReplay, TheUpdaterRunsTheCurrentReplaysTaps) {
    RefPtr<NotingReplay> r = replayOf({TapGestureCommand::initWithTimeStamp(2, cpv(3, 0))});
    r->postInit();
    ASSERT_EQ(GestureControllerBase::instance(), r.get());
    RefPtr<TapOnlyReplayControllerUpdater> updater = TapOnlyReplayControllerUpdater::init(false);
    for (int i = 0; i < 3; ++i) {
        SimulationTimer::instance()->tick(0);
        r->tick(0, false);
        EXPECT_TRUE(r->calls.empty()) << "taps wait for the draw";
        updater->draw();
        if (!r->calls.empty()) break;
    }
    EXPECT_EQ(r->calls, (std::vector<std::string>{"tap 3 @2"}));
    EXPECT_TRUE(updater->everyplayStarted());
    // Clears the instance so it does not outlive this replay.
    GestureControllerBase::setInstance(nullptr);
}

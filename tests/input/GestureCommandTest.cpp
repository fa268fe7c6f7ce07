// Gesture commands: whole-number positions, their texts, what executing each asks of the controls,
// and the archived form of each kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/HoldGestureCommand.h"
#include "input/TapGestureCommand.h"
#include "input/TapOnlyControls.h"
#include "input/ThreeFingerGestureCommand.h"
#include "platform/KeyedArchive.h"

namespace {

// Controls that note what the commands ask of them.
class NotingControls : public TapOnlyControls {
public:
    // Records the tap as "tap x,y" with each coordinate cast to int, then returns tapAnswer so a
    // test can choose what the controls answer to a tap.
    bool commandZentOnTapAt(cpVect p) override {
        calls.push_back("tap " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        return tapAnswer;
    }
    // Records the hold the same way; a hold gives no answer back.
    void commandZentOnHoldAt(cpVect p) override {
        calls.push_back("hold " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    // Calls in the order they arrive, across all commands of a test.
    std::vector<std::string> calls;
    bool tapAnswer = true;
};

}  // namespace

// Cutting is toward zero, not flooring: 3.9 and -3.9 give 3 and -3, and -0.5 gives 0 rather than
// -1.
TEST(GestureCommands, PositionsAreCutTowardZero) {
    struct Case {
        cpVect in, out;
    };
    const std::vector<Case> cases = {
        {cpv(10.9, -4.2), cpv(10, -4)}, {cpv(3.9, -3.9), cpv(3, -3)}, {cpv(-0.5, 0.5), cpv(0, 0)}, {cpv(7, -8), cpv(7, -8)}};
    for (const Case& c : cases) {
        auto tap = TapGestureCommand::initWithTimeStamp(1, c.in);
        auto three = ThreeFingerGestureCommand::initWithTimeStamp(1, c.in);
        // A hold made from a timestamp alone has no locations; the one notifyMovement adds is the
        // one checked with back().
        auto hold = HoldGestureCommand::initWithTimeStamp(1, 0.5f);
        hold->notifyMovement(c.in);
        EXPECT_TRUE(cpveql(tap->p(), c.out)) << c.in.x << "," << c.in.y;
        EXPECT_TRUE(cpveql(three->iconPos(), c.out)) << c.in.x << "," << c.in.y;
        EXPECT_TRUE(cpveql(hold->locations().back(), c.out)) << c.in.x << "," << c.in.y;
    }
    // A complete hold keeps the locations it is given.
    auto given = HoldGestureCommand::initWithTimeStamp(1, 0, 1, {cpv(1.5, 2.25)});
    EXPECT_EQ(given->locations()[0].x, 1.5);
}

TEST(GestureCommands, TextsAndIDs) {
    auto tap = TapGestureCommand::initWithTimeStamp(250, cpv(33, -7));
    auto three = ThreeFingerGestureCommand::initWithTimeStamp(9, cpv(512, 384));
    auto hold = HoldGestureCommand::initWithTimeStamp(120, 1.5f, 4.25f, {cpv(1, 2), cpv(3, 4)});
    // Descriptions print coordinates and times with six decimals; the hold lists its locations
    // joined by a dash.
    EXPECT_EQ(tap->description(), "TAP:(33.000000,-7.000000) at:[250]");
    EXPECT_EQ(three->description(), "TFT:(512.000000,384.000000) at:[9]");
    EXPECT_EQ(hold->description(),
              "SWIPE:(1.000000,2.000000)-(3.000000,4.000000) at:[120] startTime:[1.500000] endTime:[4.250000]");
    EXPECT_EQ(tap->swipeRecording(), nullptr);
    EXPECT_EQ(three->swipeRecording(), nullptr);
    EXPECT_EQ(hold->swipeRecording(), hold.get());
    // The three commands are made one after another as tap, three-finger and hold, so their IDs
    // are consecutive.
    EXPECT_EQ(three->ID(), tap->ID() + 1) << "IDs come from one counter";
    EXPECT_EQ(hold->ID(), tap->ID() + 2);
}

TEST(GestureCommands, ExecutionAsksTheControls) {
    RefPtr<NotingControls> controls = makeRef<NotingControls>();
    controls->init();
    auto tap = TapGestureCommand::initWithTimeStamp(1, cpv(10.9, 20.2));
    // The noted position is "10,20" because the tap cut 10.9 and 20.2 when it was made.
    EXPECT_TRUE(tap->executeWithParent(controls.get())) << "a tap answers what the controls answer";
    controls->tapAnswer = false;
    EXPECT_FALSE(tap->executeWithParent(controls.get()));
    auto hold = HoldGestureCommand::initWithTimeStamp(1, 0.0f);
    // With no locations, nothing is asked of the controls; the expected calls below hold no hold
    // entry before "hold 7,8".
    EXPECT_FALSE(hold->executeWithParent(controls.get())) << "a hold without locations does nothing";
    hold->notifyMovement(cpv(5, 6));
    hold->notifyMovement(cpv(7.5, 8));
    // After two movements, one hold call is made, at the last location with 7.5 cut to 7, and
    // execution still returns false.
    EXPECT_FALSE(hold->executeWithParent(controls.get()));
    // Without a world the three-finger command has no creature to act on, and still answers YES.
    EXPECT_TRUE(ThreeFingerGestureCommand::initWithTimeStamp(1, cpv(0, 0))->executeWithParent(controls.get()));
    // The three-finger command adds nothing here, so only the two taps and the one hold appear.
    EXPECT_EQ(controls->calls, (std::vector<std::string>{"tap 10,20", "tap 10,20", "hold 7,8"}))
        << "a hold walks towards its last location";
}

TEST(GestureCommands, EachKindArchivesUnderItsClassWithTypedKeys) {
    std::vector<RefPtr<GestureCommand>> list = {TapGestureCommand::initWithTimeStamp(5, cpv(1, 2)),
                                                ThreeFingerGestureCommand::initWithTimeStamp(6, cpv(3, 4)),
                                                HoldGestureCommand::initWithTimeStamp(7, 0.25f, 0.5f, {cpv(5, 6)})};
    // The list encodes to one array with one object per command, in list order.
    ArchiveRef root = GestureCommand::encodeList(list);
    ASSERT_TRUE(root->isArray());
    ASSERT_EQ(root->size(), 3u);
    const std::vector<std::string> classes = {"TapGestureCommand", "ThreeFingerGestureCommand", "HoldGestureCommand"};
    for (size_t i = 0; i < 3; ++i) {
        const ArchiveRef& o = root->items()[i];
        EXPECT_EQ(o->className(), classes[i]);
        ASSERT_NE(o->field("timeStamp"), nullptr);
        EXPECT_TRUE(o->field("timeStamp")->value.isInteger()) << classes[i];
    }
    // The tap's x is stored as a real even though the position holds whole numbers.
    EXPECT_TRUE(root->items()[0]->field("x")->value.isReal());
    const ArchiveField* locations = root->items()[2]->field("locations");
    // The hold's locations are a nested array whose items are objects of class VectorWrapper.
    ASSERT_TRUE(locations && locations->isObject && locations->object->isArray());
    EXPECT_EQ(locations->object->items()[0]->className(), "VectorWrapper");
    EXPECT_EQ(root->items()[2]->field("startTime")->value.realValue(), 0.25);

    bool ok = false;
    std::string error;
    // Decoding reports success through ok and a message through error; the round trip is checked
    // by comparing descriptions.
    auto back = GestureCommand::decodeList(root, &ok, &error);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(back[i]->description(), list[i]->description());
}

// Holding the finger far beyond the left wall, played through the whole application, headless: the
// creature walks to the wall and stays inside the world (on the floor by the wall or on the wall),
// and a tap there jumps it back into the room to land again; it never dies. The same run played
// twice ends in the same world state.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "input/TapGestureCommand.h"
#include "runs/LevelRunFixture.h"

namespace {

struct Case {
    const char* level;
    cpVect hold;
    double wallFace;  // x of the left wall's face in the room
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.level << " holding " << c.hold.x << ", " << c.hold.y; }

struct Outcome {
    double minX = 1e9;
    bool died = false;
    bool onGroundAtEnd = false;
    std::string result;
};

class WorldEdgeRun : public LevelRunFixture, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override { skipUnlessGenerated(GetParam().level); }

    // Holds from step 60 to 560, taps the same point at 600, and watches every step until 900.
    Outcome playHoldAndTap() {
        const Case c = GetParam();
        Commands commands = holdAt(60, 500, c.hold);
        commands.push_back(TapGestureCommand::initWithTimeStamp(600, c.hold));
        // A last, one-step hold keeps the replay going past step 900.
        Commands tail = holdAt(899, 1, c.hold);
        commands.insert(commands.end(), tail.begin(), tail.end());
        Outcome o;
        play(c.level, std::move(commands), [&](GameRunner&, Zent2& zent, int64_t tick) {
            if (tick < 60) return;
            o.minX = std::min(o.minX, zent.pos().x);
            o.died = o.died || zent.isDying();
            if (tick >= 900) {
                o.onGroundAtEnd = !zent.connectedTentacles().empty();
                stopPlaying();
            }
        });
        o.result = result_.substr(result_.find("hash="));
        return o;
    }
};

TEST_P(WorldEdgeRun, HoldingBeyondTheLeftWallKeepsTheCreatureInside) {
    const Outcome first = playHoldAndTap();
    EXPECT_FALSE(first.died) << "the creature died";
    // The body stands 30 units off the surface it holds: never closer to the wall's face than that
    // by more than the give of its legs.
    EXPECT_GE(first.minX, GetParam().wallFace + 12) << "the body went into or through the wall";
    EXPECT_TRUE(first.onGroundAtEnd) << "the creature did not land again after the tap";
    const Outcome second = playHoldAndTap();
    EXPECT_EQ(first.minX, second.minX);
    EXPECT_EQ(first.result, second.result) << "the same run ended in another world state";
}

INSTANTIATE_TEST_SUITE_P(Levels, WorldEdgeRun,
                         testing::Values(Case{"level01", cpv(-200, 130), 60}, Case{"level03", cpv(-200, 190), 60}),
                         [](const auto& info) { return std::string(info.param.level); });

}  // namespace

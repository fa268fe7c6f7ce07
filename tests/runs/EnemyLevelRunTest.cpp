// level08 played through the whole application, headless: its nests send walking roaches along the
// plain, rolling roaches down the ramp into the ditch and shredders over the pit that shatter on its
// far wall, and make one mine that hovers low over the plain; the recorded run passes each of them
// alive. Each kind lies where the creature meets it: a creature that walks on without jumping is
// killed by the mine, one that jumps the mine and walks on by the first roach, and one that jumps on
// the ledge as shredders come by a shredder. Every step is watched, so a spawner or an enemy that
// stops doing its part fails here even when the run still ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "input/TapGestureCommand.h"
#include "runs/LevelRunFixture.h"

namespace {

constexpr const char* kLevel = "level08";
// The level's layout (tools/EnemyLevel.cpp): the plain's top, the ditch, the ramp's top, the mine's
// spawner, the pit (its left wall is the hill's face), the ledge's top and the shredders' lane.
constexpr double kPlainTop = 200, kDitchLeft = 1700, kDitchRight = 1820, kRampTopX = 2500;
constexpr double kMineX = 820, kMineY = 238, kPitLeft = 2920, kPitRight = 3080, kLedgeTop = 400, kLaneY = 480;
// Reach: the creature's body (12) and a mine (15) or a shredder (16).
constexpr double kMineReach = 12 + 15, kShredderReach = 12 + 16;
// Construct types: roaches (walking and rolling alike), flying shredders, mines.
constexpr uint64_t kRoach = 44, kShredder = 56, kMine = 57;

struct Enemy {
    uint64_t type;
    std::string name;
    cpVect pos;
};

struct Step {
    int64_t tick;
    cpVect zent;
    bool dying;
    std::vector<Enemy> enemies;
};

class EnemyLevelRun : public LevelRunFixture {
protected:
    void SetUp() override { skipUnlessGenerated(kLevel); }

    // Plays the commands on the level until the replay ends; one Step per world step.
    std::vector<Step> play(Commands commands) {
        std::vector<Step> steps;
        LevelRunFixture::play(kLevel, std::move(commands), [&](GameRunner& world, Zent2& zent, int64_t tick) {
            Step s{tick, zent.pos(), zent.isDying(), {}};
            for (uint64_t type : {kRoach, kShredder, kMine})
                for (const auto& c : world.constructsOfType(type))
                    if (c->body() && c->state() == 0) s.enemies.push_back({type, c->uniqueName(), cpBodyGetPosition(c->body())});
            steps.push_back(std::move(s));
            // The cause of the first death (what follows it may be a new start).
            if (zent.isDying() && !died_) died_ = true, deathCause_ = zent.deathCause();
        });
        return steps;
    }

    int32_t deathCause_ = 0;
    bool died_ = false;
};

TEST_F(EnemyLevelRun, TheRunPassesEveryKindOfEnemyAlive) {
    Commands commands;
    ASSERT_TRUE(readRecordedRun(kLevel, &commands));
    const std::vector<Step> steps = play(commands);
    ASSERT_FALSE(steps.empty());
    EXPECT_NE(result_.find("finished"), std::string::npos) << result_;
    EXPECT_NE(result_.find("medal=gold"), std::string::npos) << result_;
    EXPECT_FALSE(first(steps, [](const Step& s) { return s.dying; })) << "the run never dies";

    // Where each enemy was seen, by name, step after step.
    std::map<std::string, std::vector<std::pair<const Step*, Enemy>>> seen;
    for (const Step& s : steps)
        for (const Enemy& e : s.enemies) seen[e.name].push_back({&s, e});

    // A walking roach walks the plain 10 above it, at 50 points a second, and the creature gets from
    // its left to its right side over it.
    bool walked = false, jumpedOver = false;
    for (const auto& [name, track] : seen) {
        if (track.front().second.type != kRoach) continue;
        std::vector<std::pair<const Step*, Enemy>> onPlain;
        for (const auto& at : track)
            if (std::fabs(at.second.pos.y - (kPlainTop + 10)) < 1 && at.second.pos.x < kDitchLeft) onPlain.push_back(at);
        if (onPlain.size() < 120) continue;
        const auto& a = onPlain[onPlain.size() - 120];
        const auto& b = onPlain.back();
        const double seconds = static_cast<double>(b.first->tick - a.first->tick) * GameRunner::timeStep();
        if (std::fabs(std::fabs(b.second.pos.x - a.second.pos.x) / seconds - 50) < 3) walked = true;
        for (size_t i = 1; i < onPlain.size(); ++i) {
            const Step* before = onPlain[i - 1].first;
            const Step* after = onPlain[i].first;
            if (before->zent.x < onPlain[i - 1].second.pos.x && after->zent.x >= onPlain[i].second.pos.x)
                jumpedOver = jumpedOver || after->zent.y > kPlainTop + 40;
        }
    }
    EXPECT_TRUE(walked) << "no roach walked the plain";
    EXPECT_TRUE(jumpedOver) << "the creature never got past a walking roach";

    // Rolling roaches come down the ramp and end in the ditch.
    int inDitch = 0;
    for (const auto& [name, track] : seen) {
        const Enemy& last = track.back().second;
        if (last.type == kRoach && last.pos.x > kDitchLeft && last.pos.x < kDitchRight && last.pos.y < 100) ++inDitch;
    }
    EXPECT_GE(inDitch, 1) << "no rolling roach reached the ditch";
    // The creature passes one on the hill's edge: a roach right of it that is left of it later.
    const Step* passedRoller = first(steps, [&](const Step& s) {
        return s.zent.x > kRampTopX - 100 && s.zent.x < kRampTopX + 100 &&
               std::any_of(s.enemies.begin(), s.enemies.end(), [&](const Enemy& e) {
                   return e.type == kRoach && std::fabs(e.pos.x - s.zent.x) < 20 && s.zent.y > e.pos.y + 40;
               });
    });
    EXPECT_TRUE(passedRoller) << "the creature never jumped a rolling roach at the ramp's top";

    // One mine, resting where its spawner made it, at the height of the walking creature's body; the
    // creature gets past it over it.
    std::set<std::string> mines, shredders;
    for (const auto& [name, track] : seen) {
        if (track.front().second.type == kMine) mines.insert(name);
        if (track.front().second.type == kShredder) shredders.insert(name);
    }
    ASSERT_EQ(mines.size(), 1u);
    for (const auto& at : seen[*mines.begin()]) {
        EXPECT_NEAR(at.second.pos.x, kMineX, 2);
        EXPECT_NEAR(at.second.pos.y, kMineY, 2);
    }
    const Step* walking = first(steps, [](const Step& s) { return s.tick > 100 && s.zent.x > 400 && s.zent.x < 600; });
    ASSERT_TRUE(walking);
    EXPECT_LT(std::fabs(walking->zent.y - kMineY), kMineReach) << "the mine hovers in the walking creature's way";
    EXPECT_TRUE(first(steps, [](const Step& s) { return std::fabs(s.zent.x - kMineX) < 10 && s.zent.y > kMineY + kMineReach; }))
        << "the creature never passed over the mine";

    // Shredders fly left in a straight line along their lane and none gets past the pit's far wall;
    // those that reach it shatter there.
    EXPECT_GE(shredders.size(), 6u);
    int shattered = 0;
    for (const std::string& name : shredders) {
        const auto& track = seen[name];
        EXPECT_GT(track.back().second.pos.x, kPitLeft) << name;
        EXPECT_LT(track.back().second.pos.x, track.front().second.pos.x) << name;
        for (const auto& at : track) EXPECT_NEAR(at.second.pos.y, kLaneY, 0.5) << name;
        if (track.back().second.pos.x < kPitLeft + 16 + 10 && track.back().first != &steps.back()) ++shattered;
    }
    EXPECT_GE(shattered, 2) << "shredders shatter on the hill's face";
    // The creature crosses the pit in the air (the star hangs there) and drops onto the ledge through
    // the shredders' lane, soon after one has flown by under it.
    const Step* overPit = first(steps, [](const Step& s) { return s.zent.x > (kPitLeft + kPitRight) / 2; });
    ASSERT_TRUE(overPit);
    EXPECT_GT(overPit->zent.y, 500);
    const Step* inLane = first(steps, [](const Step& s) {
        return s.zent.x > kPitLeft && std::fabs(s.zent.y - kLaneY) < kShredderReach;
    });
    ASSERT_TRUE(inLane) << "the jump over the pit reaches the shredders' lane";
    EXPECT_TRUE(first(steps, [&](const Step& s) {
        return s.tick <= inLane->tick && s.tick > inLane->tick - 60 &&
               std::any_of(s.enemies.begin(), s.enemies.end(), [&](const Enemy& e) {
                   return e.type == kShredder && std::fabs(e.pos.x - s.zent.x) < 2 * kShredderReach;
               });
    })) << "a shredder flew by under the jumping creature shortly before it dropped through the lane";
    // Walking on the ledge, the creature passes under the shredders.
    EXPECT_TRUE(first(steps, [](const Step& s) {
        return s.zent.x > kPitRight && std::fabs(s.zent.y - (kLedgeTop + 30)) < 3 &&
               std::any_of(s.enemies.begin(), s.enemies.end(), [&](const Enemy& e) {
                   return e.type == kShredder && std::fabs(e.pos.x - s.zent.x) < 10;
               });
    })) << "no shredder flew over the creature walking on the ledge";
}

TEST_F(EnemyLevelRun, ACreatureThatWalksOnWithoutJumpingIsKilledByTheMine) {
    const std::vector<Step> steps = play(holdAt(60, 600, cpv(1700, 400)));
    const Step* died = first(steps, [](const Step& s) { return s.dying; });
    ASSERT_TRUE(died) << "the creature did not die; it ended at " << steps.back().zent.x << ", " << steps.back().zent.y;
    EXPECT_EQ(deathCause_, Zent2::kDeathByMine);
    EXPECT_NEAR(died->zent.x, kMineX, 2 * kMineReach) << "it died at the mine";
    EXPECT_EQ(result_.find("finished"), std::string::npos) << result_;
}

TEST_F(EnemyLevelRun, ACreatureThatJumpsTheMineAndWalksOnIsKilledByTheFirstRoach) {
    // The recorded run's jump over the mine, then one hold along the plain.
    Commands commands;
    ASSERT_TRUE(readRecordedRun(kLevel, &commands));
    std::erase_if(commands, [](const RefPtr<GestureCommand>& c) { return c->timeStamp() > 240; });
    ASSERT_EQ(commands.size(), 2u) << "the hold to the mine and the jump";
    for (const RefPtr<GestureCommand>& c : holdAt(244, 900, cpv(1700, 400))) commands.push_back(c);
    const std::vector<Step> steps = play(commands);
    EXPECT_TRUE(first(steps, [](const Step& s) { return s.zent.x > kMineX + 100; })) << "it got past the mine";
    const Step* died = first(steps, [](const Step& s) { return s.dying; });
    ASSERT_TRUE(died) << "the creature did not die; it ended at " << steps.back().zent.x << ", " << steps.back().zent.y;
    EXPECT_EQ(deathCause_, Zent2::kDeathByEnemy);
    EXPECT_GT(died->zent.x, kMineX + 100);
    EXPECT_LT(died->zent.x, kDitchLeft) << "it died on the plain";
    EXPECT_TRUE(std::any_of(died->enemies.begin(), died->enemies.end(), [&](const Enemy& e) {
        return e.type == kRoach && std::fabs(e.pos.x - died->zent.x) < 60;
    })) << "a roach was at the creature when it died";
    EXPECT_EQ(result_.find("finished"), std::string::npos) << result_;
}

TEST_F(EnemyLevelRun, ACreatureThatJumpsOnTheLedgeAsShreddersComeIsKilledByOne) {
    // The recorded run until it has stopped on the ledge under the shredders' lane, then a jump on the
    // spot as the next pair comes out of the nest (the run itself waits for them to pass).
    Commands commands;
    ASSERT_TRUE(readRecordedRun(kLevel, &commands));
    std::erase_if(commands, [](const RefPtr<GestureCommand>& c) { return c->timeStamp() > 1300; });
    commands.push_back(TapGestureCommand::initWithTimeStamp(1330, cpv(3300, 700)));
    const std::vector<Step> steps = play(commands);
    const Step* stopped = first(steps, [](const Step& s) { return s.tick == 1329; });
    ASSERT_TRUE(stopped);
    EXPECT_GT(stopped->zent.x, kPitRight) << "it stands on the ledge";
    EXPECT_NEAR(stopped->zent.y, kLedgeTop + 30, 3);
    const Step* died = first(steps, [](const Step& s) { return s.dying; });
    ASSERT_TRUE(died) << "the creature did not die; it ended at " << steps.back().zent.x << ", " << steps.back().zent.y;
    EXPECT_EQ(deathCause_, Zent2::kDeathByEnemy);
    EXPECT_GT(died->tick, 1330) << "it died in its jump";
    EXPECT_NEAR(died->zent.x, stopped->zent.x, 10) << "straight up from where it stood";
    EXPECT_TRUE(std::any_of(died->enemies.begin(), died->enemies.end(), [&](const Enemy& e) {
        return e.type == kShredder && cpvdist(e.pos, died->zent) < kShredderReach + 10;
    })) << "a shredder was at the creature when it died";
    EXPECT_EQ(result_.find("finished"), std::string::npos) << result_;
}

}  // namespace

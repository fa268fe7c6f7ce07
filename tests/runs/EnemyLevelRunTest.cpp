// level08 played through the whole application, headless: its nests send walking roaches along the
// plain, rolling roaches down the ramp into the ditch, shredders over the pit that die on the shield,
// and make one mine that floats over the ditch; the recorded run passes each of them alive. A
// creature that walks on without jumping is killed by the first roach. Every step is watched, so a
// spawner or an enemy that stops doing its part fails here even when the run still ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "runs/LevelRunFixture.h"

namespace {

constexpr const char* kLevel = "level08";
// The level's layout (tools/EnemyLevel.cpp): the plain's top, the ditch, the ramp's top, the
// shield's right face, the mine's spawner and the pit.
constexpr double kPlainTop = 200, kDitchLeft = 1700, kDitchRight = 1820, kRampTopX = 2500, kShieldRight = 2766;
constexpr double kMineX = 1760, kMineY = 370, kPitLeft = 2920, kPitRight = 3080;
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

    // One mine, resting where its spawner made it; the creature jumps the ditch beneath it.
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
    EXPECT_TRUE(first(steps, [](const Step& s) { return std::fabs(s.zent.x - kMineX) < 10 && s.zent.y < kMineY - 60; }))
        << "the creature never passed under the mine";

    // Shredders fly left in a straight line and none gets past the shield.
    EXPECT_GE(shredders.size(), 6u);
    for (const std::string& name : shredders) {
        const auto& track = seen[name];
        EXPECT_GT(track.back().second.pos.x, kShieldRight - 5) << name;
        EXPECT_LT(track.back().second.pos.x, track.front().second.pos.x) << name;
        for (const auto& at : track) EXPECT_NEAR(at.second.pos.y, track.front().second.pos.y, 0.5) << name;
    }
    // The creature crosses the pit in the air (the star hangs there) and a shredder passes close over
    // it after it lands.
    const Step* overPit = first(steps, [](const Step& s) { return s.zent.x > (kPitLeft + kPitRight) / 2; });
    ASSERT_TRUE(overPit);
    EXPECT_GT(overPit->zent.y, 500);
    EXPECT_TRUE(first(steps, [](const Step& s) {
        return s.zent.x > kPitLeft && std::any_of(s.enemies.begin(), s.enemies.end(), [&](const Enemy& e) {
                   return e.type == kShredder && std::fabs(e.pos.x - s.zent.x) < 30;
               });
    })) << "no shredder flew over the creature near the pit";
}

TEST_F(EnemyLevelRun, ACreatureThatWalksOnWithoutJumpingIsKilledByTheFirstRoach) {
    const int64_t from = 60, ticks = 900;
    const std::vector<Step> steps = play(holdAt(from, ticks, cpv(1700, 400)));
    const Step* died = first(steps, [](const Step& s) { return s.dying; });
    ASSERT_TRUE(died) << "the creature did not die; it ended at " << steps.back().zent.x << ", " << steps.back().zent.y;
    EXPECT_EQ(deathCause_, Zent2::kDeathByEnemy);
    EXPECT_LT(died->zent.x, kDitchLeft) << "it died on the plain";
    EXPECT_TRUE(std::any_of(died->enemies.begin(), died->enemies.end(), [&](const Enemy& e) {
        return e.type == kRoach && std::fabs(e.pos.x - died->zent.x) < 60;
    })) << "a roach was at the creature when it died";
    EXPECT_EQ(result_.find("finished"), std::string::npos) << result_;
}

}  // namespace

// level07 played through the whole application, headless, by its recorded run: the conveyor chain
// carries the creature up over the first chasm faster than it walks, its links running round; the
// cart stands at the start of its rail until the creature's weight is on it, then rolls the creature
// to the far end; each hinged platform stays level until the creature lands on it and then tips
// towards its side. The run ends at the bunny with the star and inside the silver time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "physics/Chain2.h"
#include "physics/RailedObject.h"
#include "runs/LevelRunFixture.h"

namespace {

constexpr const char* kLevel = "level07";
// The level's layout (tools/ChainLevel.cpp): the rail's ends, the hinges' pivots.
constexpr double kRailStart = 2240, kRailEnd = 2760, kWalkSpeed = 190;

struct Step {
    int64_t tick;
    cpVect zent, zentV;
    bool dying;
    float chainSpeed;
    int linkPhase;  // the chain's link steps so far and its first link's offset, as one number
    double cartX, hinge0, hinge1;
};

class ChainLevelRun : public LevelRunFixture {
protected:
    void SetUp() override { skipUnlessGenerated(kLevel); }

    // Plays the recorded run to its end, one step a world tick.
    std::vector<Step> play() {
        Commands commands;
        EXPECT_TRUE(readRecordedRun(kLevel, &commands));
        std::vector<Step> steps;
        LevelRunFixture::play(
            kLevel, std::move(commands),
            [&](GameRunner& world, Zent2& zent, int64_t tick) {
                auto* chain = dynamic_cast<Chain2*>(world.findConstructWithID("belt"));
                auto* wheel = dynamic_cast<RailedObject*>(world.findConstructWithID("cart_wheel"));
                PhysConstruct* h0 = world.findConstructWithID("hinge_0");
                PhysConstruct* h1 = world.findConstructWithID("hinge_1");
                if (!chain || !wheel || !h0 || !h1) {
                    ADD_FAILURE() << "a chain, cart wheel or hinge is missing";
                    stopPlaying();
                    return;
                }
                steps.push_back({tick, zent.pos(), zent.body() ? cpBodyGetVelocity(zent.body()) : cpvzero, zent.isDying(),
                                 chain->chainSpeed(),
                                 static_cast<int>(std::lround(chain->totalOffset() * chain->linkLength() + chain->firstLinkOffset())),
                                 wheel->pos().x, cpBodyGetAngle(h0->body()), cpBodyGetAngle(h1->body())});
            },
            20000);
        return steps;
    }
};

TEST_F(ChainLevelRun, ChainCartAndHingesCarryTheCreatureToTheBunny) {
    const std::vector<Step> steps = play();
    ASSERT_GT(steps.size(), 1000u);
    const std::string result = AppDelegate::runResultLine();
    EXPECT_NE(result.find("finished"), std::string::npos) << result;
    EXPECT_NE(result.find("medal=gold"), std::string::npos) << result;
    for (const Step& s : steps) ASSERT_FALSE(s.dying) << "tick " << s.tick;

    // On the chain's rising run (x 900 to 1400) the creature goes up and faster than it walks.
    int onChain = 0;
    for (const Step& s : steps) {
        if (s.zent.x < 900 || s.zent.x > 1400 || s.tick > 500) continue;
        ++onChain;
        EXPECT_GT(s.zentV.x, kWalkSpeed + 60) << "tick " << s.tick << ": carried by the chain";
        EXPECT_GT(s.zentV.y, 0) << "tick " << s.tick;
    }
    EXPECT_GT(onChain, 20);
    // The links run round the ring all the while, at the chain's speed.
    EXPECT_FLOAT_EQ(steps.back().chainSpeed, 160);
    EXPECT_NE(steps[10].linkPhase, steps[100].linkPhase);

    // The cart waits at the rail's start until the creature is on it, then rolls to the far end with
    // the creature on it, over the spiked chasm.
    for (const Step& s : steps) {
        if (s.zent.x < 2050) {
            EXPECT_NEAR(s.cartX, kRailStart, 0.5) << "tick " << s.tick << ": nobody on the cart";
        }
        if (s.cartX > kRailStart + 20 && s.cartX < kRailEnd - 20) {
            EXPECT_GT(s.zent.y, 500) << "tick " << s.tick << ": the creature rides above the rail";
            EXPECT_NEAR(s.zent.x, s.cartX, 200) << "tick " << s.tick;
        }
    }
    EXPECT_NEAR(steps.back().cartX, kRailEnd, 1.0) << "stopped at the rail's end";

    // Each hinge is level until the creature reaches it, then tips under its weight (to the side it
    // last pressed down as it crossed).
    for (const Step& s : steps) {
        if (s.zent.x < 3200) {
            EXPECT_NEAR(s.hinge0, 0, 1e-9) << "tick " << s.tick;
        }
        if (s.zent.x < 3520) {
            EXPECT_NEAR(s.hinge1, 0, 1e-9) << "tick " << s.tick;
        }
    }
    EXPECT_GT(std::fabs(steps.back().hinge0), 0.2);
    EXPECT_GT(std::fabs(steps.back().hinge1), 0.2);
    EXPECT_GT(steps.back().zent.x, 3850) << "on the bunny's rock";
}

}  // namespace

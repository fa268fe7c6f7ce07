// Slime shooters and droppers: the wave clocks, events, viscosity springs and the refused settings.
#include <algorithm>
#include <cmath>
#include <utility>

#include "SlimeBallTestWorld.h"

namespace slimetest {
namespace {

// Records the tick of every shot.
template <class Base>
class Recording : public Base {
public:
    using Base::Base;
    // Calls the base first, then records the fixture's current tick and holds a reference to the
    // ball so the test can inspect it later; tick must be set before the first shot, which
    // recording() does.
    void onSlimeSpawned(SlimeBall* ball) override {
        Base::onSlimeSpawned(ball);
        shots.push_back(*tick);
        balls.emplace_back(ball);
    }
    const int* tick = nullptr;
    std::vector<int> shots;
    std::vector<RefPtr<SlimeBall>> balls;
};

class SlimeShooters : public SlimeWorld {
protected:
    template <class S>
    RefPtr<Recording<S>> recording(const SlimeShooter::Config& c, cpVect at = cpv(0, 0), cpVect dir = cpv(0, -1)) {
        auto s = shooter<Recording<S>>(c, at, dir);
        s->tick = &tick;
        return s;
    }
    // Rounds up, so a run of ticksFor(s) ticks covers at least s seconds.
    static int ticksFor(double seconds) { return static_cast<int>(std::ceil(seconds / dt())); }
    double seconds(int tickNumber) const { return tickNumber * static_cast<double>(dt()); }
    // The counter is raised before the step, so a shot made during step k is recorded as k.
    void run(int n) {
        for (int i = 0; i < n; ++i) {
            ++tick;
            ticks(1);
        }
    }
    int tick = 0;
};

// initialDelay waits before the first wave, slimeDelay separates balls, nSlimes is the wave size
// and waveDelay is the pause between waves.
SlimeShooter::Config waves(float initial, float delay, int n, float pause) {
    SlimeShooter::Config c;
    c.initialDelay = initial;
    c.slimeDelay = delay;
    c.nSlimes = n;
    c.waveDelay = pause;
    return c;
}

TEST_F(SlimeShooters, WavesLeaveOnTheirTicks) {
    auto s = recording<SlimeShooter>(waves(1, 0.5f, 3, 2));
    run(ticksFor(5.9));
    // 1.5, 2.0, 2.5 s, then the next wave 2.5 s after its last ball (give or take a step's rounding).
    const std::vector<double> expected = {1.5, 2.0, 2.5, 5.0, 5.5};
    ASSERT_EQ(s->shots.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(seconds(s->shots[i]), expected[i], 1.5 * dt()) << "shot " << i;
}

TEST_F(SlimeShooters, BallsStartAtTheShooterWithItsSpeedAndDirection) {
    SlimeShooter::Config c = waves(0, 0.1f, 2, 1);
    c.shootSpeed = 100;
    auto s = recording<SlimeShooter>(c, cpv(40, 50), cpv(1, 1));
    // The second ball would come at 0.2 s, so only one is out.
    run(ticksFor(0.1) + 2);
    ASSERT_EQ(s->balls.size(), 1u);
    SlimeBall* b = s->balls[0];
    EXPECT_EQ(b->parent(), s.get());
    EXPECT_EQ(PhysicsShape::group(b->shape()), 1007u);  // no mutual collisions
    const cpVect v = cpBodyGetVelocity(b->body());
    // Direction (1, 1) normalised at speed 100 gives 100 / √2 ≈ 70.7 on each axis.
    EXPECT_NEAR(v.x, 100 / std::sqrt(2.0), 1e-3);
    EXPECT_GT(v.x, v.y);  // gravity has begun to bend it downwards
    EXPECT_NEAR(b->position().x, 40, 5);
}

TEST_F(SlimeShooters, EventsStopAndResumeTheWave) {
    SlimeShooter::Config c = waves(0, 0.25f, 4, 10);
    c.startOnEvent = "GO";
    c.endOnEvent = "HALT";
    auto s = recording<SlimeShooter>(c);
    // With startOnEvent set, the shooter waits for the event.
    run(ticksFor(2));
    EXPECT_TRUE(s->shots.empty());
    EventSystem::fire("GO");
    // Shots at 0.25 and 0.5 s after GO.
    run(ticksFor(0.6));  // two shots
    EXPECT_EQ(s->shots.size(), 2u);
    EventSystem::fire("HALT");
    run(ticksFor(2));
    EXPECT_EQ(s->shots.size(), 2u);
    // HALT keeps the count of balls shot so far in the wave.
    EXPECT_EQ(s->nSlimesShooted(), 2);
    EventSystem::fire("GO");
    run(ticksFor(0.6));
    EXPECT_EQ(s->shots.size(), 4u);
    // The two remaining balls finish the wave of 4, and the count returns to 0.
    EXPECT_EQ(s->nSlimesShooted(), 0);  // the wave resumed where it stopped and ended
}

// With viscosity each ball of a wave is tied to the next two, and waves are not tied to each other.
TEST_F(SlimeShooters, ViscositySpringsTieEachBallToItsNextTwo) {
    SlimeShooter::Config c = waves(0, 0.05f, 5, 0.5f);
    c.viscosity = true;
    c.viscosityForce = 10;
    c.viscosityDamping = 1;
    c.viscosityMaxLength = 1000;
    auto s = recording<SlimeShooter>(c);
    run(ticksFor(1.0));
    ASSERT_GE(s->balls.size(), 6u);
    // Numbers balls 1-based in shot order; 0 marks a body that is not one of them.
    auto index = [&](cpBody* body) {
        for (size_t i = 0; i < s->balls.size(); ++i)
            if (s->balls[i]->body() == body) return static_cast<int>(i) + 1;
        return 0;
    };
    std::vector<std::pair<int, int>> pairs;
    for (const auto& b : s->balls)
        for (cpConstraint* sp : b->constraints()) {
            pairs.emplace_back(index(cpConstraintGetBodyA(sp)), index(cpConstraintGetBodyB(sp)));
            EXPECT_DOUBLE_EQ(cpDampedSpringGetRestLength(sp), 30);
        }
    std::sort(pairs.begin(), pairs.end());
    // Ball i is tied to i + 1 and i + 2, which gives 6 springs for a wave of 5; sorting puts the
    // first wave's pairs first, since its indices are lowest.
    const std::vector<std::pair<int, int>> expected = {{1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 4}, {3, 5}};
    ASSERT_GE(pairs.size(), expected.size());
    const std::vector<std::pair<int, int>> firstWave(pairs.begin(), pairs.begin() + 6);
    EXPECT_EQ(firstWave, expected);
    // The next wave is tied among its own balls only.
    for (size_t i = 6; i < pairs.size(); ++i) {
        EXPECT_GE(pairs[i].first, 6);
        EXPECT_GE(pairs[i].second, 6);
    }
}

TEST_F(SlimeShooters, StretchedSpringBreaksForGood) {
    SlimeShooter::Config c = waves(0, 0.05f, 3, 10);
    c.viscosity = true;
    c.viscosityForce = 50;
    // Stretching the spring past this length breaks it.
    c.viscosityMaxLength = 60;
    c.shootSpeed = 300;
    auto s = recording<SlimeShooter>(c);
    run(20);
    ASSERT_EQ(s->balls.size(), 3u);
    cpConstraint* spring = s->balls[0]->constraints().at(0);
    EXPECT_GT(cpConstraintGetMaxForce(spring), 0);
    PhysicsBody::setPosition(s->balls[0]->body(), cpv(-500, 0));
    run(1);
    // One step after the stretch, both the force limit and the stiffness are 0.
    EXPECT_EQ(cpConstraintGetMaxForce(spring), 0);
    EXPECT_EQ(cpDampedSpringGetStiffness(spring), 0);
    PhysicsBody::setPosition(s->balls[0]->body(), s->balls[1]->position());
    run(5);
    // Bringing the balls back together does not restore the spring.
    EXPECT_EQ(cpDampedSpringGetStiffness(spring), 0);
}

TEST_F(SlimeShooters, DropperWaveHangsFadingInThenFalls) {
    SlimeShooter::Config c = waves(0.5f, 1.0f, 4, 2);
    auto d = recording<SlimeDropper>(c);
    while (d->balls.empty() && tick < 1000) run(1);
    EXPECT_NEAR(seconds(tick), 0.5, 1.5 * dt());
    ASSERT_EQ(d->balls.size(), 4u);
    EXPECT_EQ(d->shots.front(), d->shots.back());  // one tick for the whole wave
    EXPECT_EQ(d->balls[0]->sprite()->opacity(), 0);
    const double y0 = d->balls[0]->position().y;
    // Half of the 1 s hang (the slimeDelay): the sprite is about half faded in, and the ball has
    // not moved.
    run(ticksFor(0.5));
    EXPECT_EQ(d->balls[0]->position().y, y0);  // hanging: no gravity
    const int halfway = d->balls[0]->sprite()->opacity();
    EXPECT_GT(halfway, 110);
    EXPECT_LT(halfway, 145);
    int released = 0;
    while (d->balls[0]->tickCallback() && tick < 1000) run(1);
    released = tick;
    EXPECT_NEAR(seconds(released - d->shots.front()), 1.0, 1.5 * dt());
    EXPECT_EQ(d->balls[0]->sprite()->opacity(), 255);
    EXPECT_TRUE(d->hangingSlimes().empty());
    run(10);
    EXPECT_LT(d->balls[0]->position().y, y0);
    // The next wave comes the wave delay after the release.
    run(ticksFor(2.2));
    ASSERT_EQ(d->shots.size(), 8u);
    // The next wave is timed from the release, not from the drop.
    EXPECT_NEAR(seconds(d->shots[4] - released), 2.0, 1.5 * dt());
}

// Settings whose clock never ends a call are refused, and a dropper without hanging time lets its
// waves fall at once instead of keeping them forever.
TEST_F(SlimeShooters, SettingsWithoutEndAreRefusedOrClamped) {
    // No balls and no delay would never finish a wave, so the shooter refuses it; five balls with
    // no delay all leave in one tick.
    auto endless = recording<SlimeShooter>(waves(0, 0, 0, 1));
    EXPECT_TRUE(endless->refused());
    auto oneTick = recording<SlimeShooter>(waves(0, 0, 5, 1), cpv(500, 0));
    EXPECT_FALSE(oneTick->refused());
    // For a dropper slimeDelay is the hang time, so 0 makes each wave fall at once; with a 0.5 s
    // wave delay, 60 ticks give two or three waves of 3.
    auto noHang = recording<SlimeDropper>(waves(0, 0, 3, 0.5f), cpv(-500, 0));
    auto noWave = recording<SlimeDropper>(waves(0, 1, 0, 0), cpv(-900, 0));
    run(60);
    EXPECT_TRUE(endless->shots.empty());
    ASSERT_GE(oneTick->shots.size(), 5u);
    EXPECT_EQ(oneTick->shots[0], oneTick->shots[4]);  // the whole wave in one tick
    EXPECT_TRUE(noWave->shots.empty());
    // Two waves a second, each falling at once.
    EXPECT_GE(noHang->shots.size(), 6u);
    EXPECT_LE(noHang->shots.size(), 9u);
    for (const auto& b : noHang->balls) EXPECT_EQ(b->tickCallback(), nullptr);
    EXPECT_EQ(ballsInPool(), 300u);
}

TEST_F(SlimeShooters, RecordSettingsAreRead) {
    PlistValue settings = PlistValue::dict();
    settings.set("slimeDelay", "0.25");
    settings.set("nSlimes", "7");
    settings.set("viscosity", "true");
    settings.set("viscosityMaxLength", "3");
    settings.set("startOnEvent", "OPEN");
    // Each value arrives as text and is parsed.
    auto s = SlimeShooter::initWithSettings(settings, cpv(1, 2), cpv(0, 1));
    EXPECT_FLOAT_EQ(s->delayBetweenSlimes(), 0.25f);
    EXPECT_EQ(s->nSlimesInWave(), 7);
    EXPECT_TRUE(s->useViscosity());
    // The maximum length is stored squared: 3 gives 9.
    EXPECT_FLOAT_EQ(s->viscosityMaxLengthSQ(), 9);
    // A start event means the shooter begins disabled.
    EXPECT_FALSE(s->enabled());
    // Direction (0, 1) gives an angle of π/2.
    EXPECT_NEAR(s->rotAngle(), M_PI / 2, 1e-6);
    EXPECT_EQ(s->pos().y, 2);
}

TEST_F(SlimeShooters, TwoRunsGiveTheSameState) {
    auto runOnce = [this]() {
        // Each run rebuilds the fixture, so both start from the same fresh world.
        TearDown();
        SetUp();
        despawnBox(-400, -800, 400, -700);
        SlimeShooter::Config c = waves(0.1f, 0.03f, 12, 0.4f);
        c.shootSpeed = 250;
        c.viscosity = true;
        c.viscosityForce = 20;
        c.viscosityDamping = 0.5f;
        c.viscosityMaxLength = 80;
        c.collisions = true;
        shooter(c, cpv(0, 0), cpv(1, -0.3));
        ticks(600);
        // Equal hashes after 600 steps show that balls, springs and collisions run
        // deterministically.
        return ballHash();
    };
    const uint64_t first = runOnce();
    EXPECT_EQ(first, runOnce());
    EXPECT_GT(cache->activeSlimes().size(), 5u);
}

}  // namespace
}  // namespace slimetest

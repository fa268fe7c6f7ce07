// The particle simulation without GL: emission at the file's rate with the fixed frame time,
// repeatable births from a reseeded generator, motion in both emitter modes, the three position
// types, stop/reset, auto-removal, and what bad particle files turn into.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/CCDirector.h"
#include "framework/CCParticleSystem.h"
#include "platform/PropertyList.h"

namespace {

// One fixed frame of 1/60 s is fed to every update, so times in these tests are frame counts: 45
// frames are 0.75 s.
constexpr double kDt = 1.0 / 60.0;

// Builds a path under the source tree's fixture directory. fixture("") yields that directory with
// a trailing slash, and systemFrom passes it as the second argument of initWithDictionary.
std::string fixture(const std::string& name) {
    return std::string(ZENT_SOURCE_DIR) + "/tests/framework/fixtures/" + name;
}

// Reads the fountain file as a dictionary. If the file cannot be read, the test is marked failed
// but an empty dictionary is returned, so callers keep running instead of dereferencing an empty
// result.
PlistValue fountain() {
    auto d = Plist::readFile(fixture("particles_fountain.plist"));
    EXPECT_TRUE(d && d->isDict());
    return d ? *d : PlistValue::dict();
}

// A fountain without any variance, for exact motion checks.
PlistValue exactDict() {
    PlistValue d = fountain();
    // Any key with "Variance" anywhere in its name is set to 0.0, and every other key keeps its
    // file value, so births no longer depend on the random draws.
    for (const auto& k : d.keys())
        if (k.find("Variance") != std::string::npos) d.set(k, 0.0);
    return d;
}

// Compares field by field with exact equality and no tolerance, because reseeded births must
// repeat bit for bit. atlasIndex is left out, and the fields of both emitter modes are compared
// whatever the mode.
bool sameParticle(const tCCParticle& a, const tCCParticle& b) {
    return a.pos == b.pos && a.startPos == b.startPos && a.color == b.color && a.deltaColor == b.deltaColor &&
           a.size == b.size && a.deltaSize == b.deltaSize && a.rotation == b.rotation &&
           a.deltaRotation == b.deltaRotation && a.timeToLive == b.timeToLive && a.modeA.dir == b.modeA.dir &&
           a.modeA.radialAccel == b.modeA.radialAccel && a.modeA.tangentialAccel == b.modeA.tangentialAccel &&
           a.modeB.angle == b.modeB.angle && a.modeB.degreesPerSecond == b.modeB.degreesPerSecond &&
           a.modeB.radius == b.modeB.radius && a.modeB.deltaRadius == b.modeB.deltaRadius;
}

// Records the drawing position the update hands to the quad writer, and counts updates.
class RecordingSystem : public CCParticleSystem {
public:
    // Replaces the quad writer: instead of filling a quad, it keeps the position it was given, one
    // entry per particle handed over in an update.
    void updateQuadWithParticle(tCCParticle*, const CCPoint& p) override { drawn.push_back(p); }
    void update(ccTime dt) override {
        ++updates;
        // Cleared before the base update so that drawn holds only what the latest update handed
        // out.
        drawn.clear();
        CCParticleSystem::update(dt);
    }
    std::vector<CCPoint> drawn;
    // Counts calls to update, which lets the auto-remove test see whether the scheduler still
    // drives the system.
    int updates = 0;
};

// Builds a recording system from a dictionary. A failed init is reported through EXPECT, but the
// system is still returned.
RefPtr<RecordingSystem> systemFrom(const PlistValue& d) {
    auto s = makeRef<RecordingSystem>();
    EXPECT_TRUE(s->initWithDictionary(d, fixture("")));
    return s;
}

}  // namespace

// The director is shared, so GL is switched off for each test here and switched back on afterwards
// for the rest of the process.
class ParticleSim : public ::testing::Test {
protected:
    // No GL here: textures are found and decoded but not uploaded.
    void SetUp() override { CCDirector::sharedDirector()->setGLEnabled(false); }
    void TearDown() override { CCDirector::sharedDirector()->setGLEnabled(true); }
};

// lo and hi start at 0 and can only widen. Over four seeds of 100000 draws each, the results must
// stay in the half-open range [-1, 1) and come within 0.001 of both ends.
TEST_F(ParticleSim, RandomDrawsStayInMinusOneToOne) {
    float lo = 0, hi = 0;
    for (unsigned seed : {0u, 1u, 7u, 123456u}) {
        ccParticleRandomSeed(seed);
        for (int i = 0; i < 100000; ++i) {
            const float r = CCRANDOM_MINUS1_1();
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LT(hi, 1.0f);
    EXPECT_LT(lo, -0.999f);  // the whole range is reached
    EXPECT_GT(hi, 0.999f);
}

TEST_F(ParticleSim, ReadsTheFileIntoItsParameters) {
    auto s = makeRef<CCParticleSystem>();
    ASSERT_TRUE(s->initWithFile(fixture("particles_fountain.plist")));
    // Right after init, both the limit and the allocated room equal the file's budget.
    EXPECT_EQ(s->totalParticles(), 30u);
    EXPECT_EQ(s->allocatedParticles(), 30u);
    EXPECT_FLOAT_EQ(s->emissionRate(), 10.0f);  // the budget over one life
    EXPECT_FLOAT_EQ(s->life(), 3.0f);
    EXPECT_FLOAT_EQ(s->lifeVar(), 0.5f);
    EXPECT_FLOAT_EQ(s->angle(), 90.0f);
    EXPECT_FLOAT_EQ(s->speed(), 40.0f);
    EXPECT_EQ(s->gravity(), ccp(0, -20));
    EXPECT_EQ(s->posVar(), ccp(4, 2));
    EXPECT_FLOAT_EQ(s->startColor().g, 0.8f);
    EXPECT_FLOAT_EQ(s->endColorVar().b, 0.1f);
    EXPECT_FLOAT_EQ(s->endSpin(), 90.0f);
    EXPECT_EQ(s->emitterMode(), kCCParticleModeGravity);
    EXPECT_EQ(s->duration(), kCCParticleDurationInfinity);
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->positionType(), kCCPositionTypeFree);

    // The orbit file uses the radius mode, whose parameters are read into their own fields.
    auto r = makeRef<CCParticleSystem>();
    ASSERT_TRUE(r->initWithFile(fixture("particles_orbit.plist")));
    EXPECT_EQ(r->emitterMode(), kCCParticleModeRadius);
    EXPECT_FLOAT_EQ(r->startRadius(), 20.0f);
    EXPECT_FLOAT_EQ(r->startRadiusVar(), 2.0f);
    EXPECT_FLOAT_EQ(r->endRadius(), 5.0f);
    EXPECT_FLOAT_EQ(r->rotatePerSecond(), 90.0f);
}

TEST_F(ParticleSim, EmitsAtTheFileRateWithTheFixedFrameTime) {
    struct Case {
        int budget;
        double life;
        int frames;
        unsigned expected;  // rate x time, rounded down (times chosen away from whole numbers)
    };
    // The rate is budget over life. 30 / 3 = 10 per second, and 45 frames are 0.75 s, so 7.5
    // births round down to 7. 100 / 1 over 13 frames gives 21.67, so 21. With 6 over 10 s the rate
    // is 0.6 per second, and the first birth is expected on frame 101, not on frame 100.
    const Case cases[] = {
        {30, 3.0, 45, 7},    // 10 per second for 0.75 s
        {50, 2.0, 30, 12},   // 25 per second for 0.5 s
        {100, 1.0, 13, 21},  // 100 per second for 13 frames
        {6, 10.0, 100, 0},   // 0.6 per second: the first one after 1.67 s
        {6, 10.0, 101, 1},
    };
    // Each case gets a fresh system from the variance-free dictionary, with only the budget and
    // the life changed.
    for (const auto& c : cases) {
        PlistValue d = exactDict();
        d.set("maxParticles", c.budget);
        d.set("particleLifespan", c.life);
        auto s = systemFrom(d);
        for (int i = 0; i < c.frames; ++i) s->update(kDt);
        EXPECT_EQ(s->particleCount(), c.expected) << c.budget << " over " << c.life << " s, " << c.frames << " frames";
    }
}

TEST_F(ParticleSim, NeverHoldsMoreThanItsBudget) {
    PlistValue d = exactDict();
    d.set("maxParticles", 5);
    d.set("particleLifespan", 0.05);  // 100 per second, each living 3 frames
    auto s = systemFrom(d);
    // At 100 per second about 1.67 births arrive each frame while each particle lives 3 frames, so
    // demand exceeds the budget of 5. most checks that the budget is actually reached, not only
    // respected.
    unsigned most = 0;
    for (int i = 0; i < 120; ++i) {
        s->update(kDt);
        ASSERT_LE(s->particleCount(), 5u);
        ASSERT_EQ(s->particleIndex(), s->particleCount());  // every live particle got a quad
        most = std::max(most, s->particleCount());
    }
    EXPECT_EQ(most, 5u);
}

TEST_F(ParticleSim, ReseededBirthsRepeatWhateverRanInBetween) {
    auto a = makeRef<CCParticleSystem>();
    auto b = makeRef<CCParticleSystem>();
    auto other = makeRef<CCParticleSystem>();
    ASSERT_TRUE(a->initWithFile(fixture("particles_fountain.plist")));
    ASSERT_TRUE(b->initWithFile(fixture("particles_fountain.plist")));
    ASSERT_TRUE(other->initWithFile(fixture("particles_orbit.plist")));
    for (unsigned k = 0; k < 12; ++k) {
        // The generator is reseeded right before each birth of a, and again before the matching
        // birth of b. In between, another system's birth and a call of the C library random() make
        // other draws. b must still match, so each birth depends only on the seed set just before
        // it.
        ccParticleRandomSeed(500 + k);
        ASSERT_TRUE(a->addParticle());
        // Unrelated users of the generator between the births of the second system.
        other->addParticle();
        (void)random();
        ccParticleRandomSeed(500 + k);
        ASSERT_TRUE(b->addParticle());
    }
    // The k-th slot of a and of b must hold the same particle.
    for (unsigned k = 0; k < 12; ++k) EXPECT_TRUE(sameParticle(a->particles()[k], b->particles()[k])) << k;
    // The draws really vary: different seeds, different particles.
    EXPECT_FALSE(sameParticle(a->particles()[0], a->particles()[1]));

    // Fed the same updates from the same seed, whole runs match too.
    ccParticleRandomSeed(9);
    // Both systems hold the same twelve particles at this point. The same seed and the same 90
    // updates must therefore leave them with equal counts and equal particles in every slot.
    for (int i = 0; i < 90; ++i) a->update(kDt);
    ccParticleRandomSeed(9);
    for (int i = 0; i < 90; ++i) b->update(kDt);
    ASSERT_EQ(a->particleCount(), b->particleCount());
    for (unsigned k = 0; k < a->particleCount(); ++k)
        EXPECT_TRUE(sameParticle(a->particles()[k], b->particles()[k])) << k;
}

// Particles are born around source (10, 20) until addParticle refuses, which happens at the budget
// of 30.
TEST_F(ParticleSim, BirthsDrawTheirVariancesAroundTheParameters) {
    auto s = makeRef<CCParticleSystem>();
    ASSERT_TRUE(s->initWithFile(fixture("particles_fountain.plist")));
    s->setSourcePosition(ccp(10, 20));
    ccParticleRandomSeed(3);
    while (s->addParticle()) {
    }
    ASSERT_EQ(s->particleCount(), 30u);
    for (unsigned i = 0; i < 30; ++i) {
        const tCCParticle& p = s->particles()[i];
        // Each bound is the file value plus or minus its variance. Life 3 with 0.5 gives [2.5,
        // 3.5), and position variance (4, 2) around (10, 20) gives x in [6, 14) and y in [18, 22).
        EXPECT_GE(p.timeToLive, 2.5);
        EXPECT_LT(p.timeToLive, 3.5);
        EXPECT_GE(p.pos.x, 6.0);
        EXPECT_LT(p.pos.x, 14.0);
        EXPECT_GE(p.pos.y, 18.0);
        EXPECT_LT(p.pos.y, 22.0);
        EXPECT_GE(p.size, 8.0f);
        EXPECT_LT(p.size, 12.0f);
        // The direction's length is the birth speed, expected in [30, 50] around the file's 40.
        // The small tolerance allows for float rounding of the vector length.
        const double speed = ccpLength(p.modeA.dir);
        EXPECT_GE(speed, 30.0 - 1e-4);
        EXPECT_LT(speed, 50.0 + 1e-4);
        EXPECT_GE(p.modeA.dir.y, 0.0);  // 90 +- 30 degrees points upwards
        // Colours start inside their variance, clamped to [0, 1].
        EXPECT_GE(p.color.r, 0.1f - 1e-6f);
        EXPECT_LT(p.color.r, 0.3f + 1e-6f);
        EXPECT_LE(p.color.a, 1.0f);
        // Over the particle's life the colour reaches the end colour.
        const float endAlpha = p.color.a + p.deltaColor.a * float(p.timeToLive);
        // deltaColor is the change per second, so the start alpha plus delta times the particle's
        // life lands on the end alpha of 0.5.
        EXPECT_NEAR(endAlpha, 0.5f, 1e-5f);
        // Births fill the slots in order, and each particle records its own slot.
        EXPECT_EQ(p.atlasIndex, i);
    }
}

TEST_F(ParticleSim, GravityModeAcceleratesBeforeItMoves) {
    struct Case {
        CCPoint start;
        float radial, tangential;
        CCPoint gravity;
        CCPoint dirAfter;  // the birth direction is (60, 0)
    };
    // The birth direction is speed 60 at angle 0, so (60, 0), and one update adds acceleration
    // times 1/60. Gravity (0, -120) adds (0, -2), and radial 600 at (10, 0) adds 10 along the
    // outward (1, 0). For the last case, radial -60 at (0, -5) points up and adds (0, 1), and
    // gravity (6, 0) adds (0.1, 0), giving (60.1, 1).
    const Case cases[] = {
        {{0, 0}, 0, 0, {0, -120}, {60, -2}},
        {{0, 0}, 600, 600, {0, 0}, {60, 0}},  // at the origin there is no radial direction
        {{10, 0}, 600, 0, {0, 0}, {70, 0}},   // outwards
        {{10, 0}, 0, 600, {0, 0}, {60, 10}},  // a quarter turn counter-clockwise of outwards
        {{0, -5}, -60, 0, {6, 0}, {60.1, 1}},
    };
    for (const auto& c : cases) {
        PlistValue d = exactDict();
        // A single particle that lives 10 s, so it survives the one update.
        d.set("maxParticles", 1);
        d.set("particleLifespan", 10.0);
        d.set("angle", 0.0);
        d.set("speed", 60.0);
        d.set("gravityx", c.gravity.x);
        d.set("gravityy", c.gravity.y);
        d.set("radialAcceleration", double(c.radial));
        d.set("tangentialAcceleration", double(c.tangential));
        auto s = systemFrom(d);
        s->setPositionType(kCCPositionTypeGrouped);
        ASSERT_TRUE(s->addParticle());
        tCCParticle& p = s->particles()[0];
        // The position is set after birth because the radial and tangential directions depend on
        // where the particle sits relative to the origin.
        p.pos = c.start;
        s->update(kDt);
        EXPECT_NEAR(p.modeA.dir.x, c.dirAfter.x, 1e-4) << c.start.x << "," << c.start.y;
        EXPECT_NEAR(p.modeA.dir.y, c.dirAfter.y, 1e-4) << c.start.x << "," << c.start.y;
        // The position moves by the new direction.
        EXPECT_NEAR(p.pos.x, c.start.x + c.dirAfter.x * kDt, 1e-5);
        EXPECT_NEAR(p.pos.y, c.start.y + c.dirAfter.y * kDt, 1e-5);
        ASSERT_EQ(s->drawn.size(), 1u);
        EXPECT_EQ(s->drawn[0], p.pos);  // grouped: drawn where it is
    }
}

TEST_F(ParticleSim, RadiusModeCirclesTheSourceAtAChangingRadius) {
    PlistValue d = exactDict();
    d.set("emitterType", 1);
    d.set("maxParticles", 1);
    d.set("particleLifespan", 1.0);
    d.set("angle", 0.0);
    d.set("maxRadius", 20.0);
    d.set("minRadius", 5.0);
    d.set("rotatePerSecond", 90.0);
    auto s = systemFrom(d);
    ASSERT_TRUE(s->addParticle());
    tCCParticle& p = s->particles()[0];
    // maxRadius is the start radius and minRadius the end radius, so deltaRadius is (5 - 20) over
    // 1 s of life, which is -15.
    EXPECT_FLOAT_EQ(p.modeB.radius, 20.0f);
    EXPECT_FLOAT_EQ(p.modeB.deltaRadius, -15.0f);
    for (int i = 1; i <= 30; ++i) {
        s->update(kDt);
        // At frame i the angle is pi/2 per second times i/60, and the radius shrinks 15 per second
        // from 20. At i = 30 that gives angle pi/4 and radius 12.5, so both coordinates are about
        // -8.84.
        const double angle = M_PI / 2 * i * kDt;
        const double radius = 20 - 15 * i * kDt;
        ASSERT_NEAR(p.pos.x, -std::cos(angle) * radius, 1e-3) << i;
        ASSERT_NEAR(p.pos.y, -std::sin(angle) * radius, 1e-3) << i;
    }
    // The end radius -1 keeps the start radius.
    d.set("minRadius", -1.0);
    auto still = systemFrom(d);
    // A fresh system from the same dictionary, now with end radius -1.
    ASSERT_TRUE(still->addParticle());
    EXPECT_EQ(still->particles()[0].modeB.deltaRadius, 0.0f);
}

TEST_F(ParticleSim, PositionTypeDecidesWhetherBornParticlesFollowTheNode) {
    struct Case {
        tCCPositionType type;
        CCPoint moveNode, moveParent;
        CCPoint drawnShift;  // of the drawing position against the particle's own position
    };
    // The shift is the drawing position minus the particle's own position. Free shifts by minus
    // any movement of the node or its parent, relative shifts only by minus the node's own
    // movement, and grouped never shifts.
    const Case cases[] = {
        {kCCPositionTypeFree, {30, 0}, {0, 0}, {-30, 0}},
        {kCCPositionTypeFree, {0, 0}, {0, 20}, {0, -20}},
        {kCCPositionTypeRelative, {30, 0}, {0, 0}, {-30, 0}},
        {kCCPositionTypeRelative, {0, 0}, {0, 20}, {0, 0}},
        {kCCPositionTypeGrouped, {30, 0}, {0, 0}, {0, 0}},
        {kCCPositionTypeGrouped, {0, 0}, {0, 20}, {0, 0}},
    };
    for (const auto& c : cases) {
        PlistValue d = exactDict();
        d.set("maxParticles", 1);
        // Speed 0, and the file's gravity of (0, -20) is cleared, so the particle's own position
        // stays where it was born during the update.
        d.set("speed", 0.0);
        d.set("gravityy", 0.0);
        auto parent = CCNode::node();
        parent->setPosition(ccp(10, 10));
        auto s = systemFrom(d);
        s->setPositionType(c.type);
        parent->addChild(s);
        s->setPosition(ccp(100, 50));
        // The particle is born before either move, so any shift comes from the moves alone.
        ASSERT_TRUE(s->addParticle());
        s->setPosition(s->position() + c.moveNode);
        parent->setPosition(parent->position() + c.moveParent);
        s->update(kDt);
        ASSERT_EQ(s->drawn.size(), 1u);
        const CCPoint shift = s->drawn[0] - s->particles()[0].pos;
        EXPECT_NEAR(shift.x, c.drawnShift.x, 1e-9) << "type " << c.type;
        EXPECT_NEAR(shift.y, c.drawnShift.y, 1e-9) << "type " << c.type;
    }
}

TEST_F(ParticleSim, InvisibleSystemsEmitButDoNotAgeOrMove) {
    auto s = makeRef<RecordingSystem>();
    ASSERT_TRUE(s->initWithFile(fixture("particles_fountain.plist")));
    for (int i = 0; i < 30; ++i) s->update(kDt);
    const unsigned before = s->particleCount();
    ASSERT_GT(before, 0u);
    // A copy of the oldest particle. After 30 hidden updates it must be unchanged in every
    // compared field.
    const tCCParticle first = s->particles()[0];
    s->setVisible(false);
    for (int i = 0; i < 30; ++i) s->update(kDt);
    EXPECT_GT(s->particleCount(), before);
    EXPECT_TRUE(sameParticle(s->particles()[0], first));
    // No quad is written while the system is hidden, so the quad index stays 0 and nothing is
    // recorded.
    EXPECT_EQ(s->particleIndex(), 0u);
    EXPECT_TRUE(s->drawn.empty());
}

TEST_F(ParticleSim, StopLetsParticlesFlyOnAndResetKillsThem) {
    auto s = makeRef<CCParticleSystem>();
    ASSERT_TRUE(s->initWithFile(fixture("particles_fountain.plist")));
    s->setDuration(2.0f);
    // 30 frames are 0.5 s, shorter than the 2 s duration, so the system is still emitting.
    for (int i = 0; i < 30; ++i) s->update(kDt);
    const unsigned live = s->particleCount();
    ASSERT_GT(live, 0u);

    s->stopSystem();
    EXPECT_FALSE(s->isActive());
    // Stopping sets the elapsed time to the duration and clears the emission counter.
    EXPECT_EQ(s->elapsed(), 2.0f);
    EXPECT_EQ(s->emitCounter(), 0.0f);
    const CCPoint before = s->particles()[0].pos;
    // Live particles were born within the last 0.5 s with at least 2.5 s of life, so one more
    // update kills none of them but still moves them.
    s->update(kDt);
    EXPECT_EQ(s->particleCount(), live);  // nothing new, nothing dead yet
    EXPECT_NE(s->particles()[0].pos, before);
    EXPECT_EQ(s->emitCounter(), 0.0f);

    s->resetSystem();
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->elapsed(), 0.0f);
    // Reset sets every remaining life to 0.
    for (unsigned i = 0; i < s->particleCount(); ++i) EXPECT_EQ(s->particles()[i].timeToLive, 0.0);
    s->update(kDt);
    EXPECT_EQ(s->particleCount(), 0u);  // the old ones died; one frame is too short for a birth
    // Twelve more frames make 13 since the reset, and 13/60 s at 10 per second is 2.17 births.
    for (int i = 0; i < 12; ++i) s->update(kDt);
    EXPECT_GT(s->particleCount(), 0u);  // emitting again
}

// A budget of 20 over 1 s of life is 20 births per second, for 0.5 s.
TEST_F(ParticleSim, DurationEndsEmissionThenAutoRemoveLeavesTheParent) {
    PlistValue d = exactDict();
    d.set("duration", 0.5);
    d.set("particleLifespan", 1.0);
    d.set("maxParticles", 20);
    auto parent = CCNode::node();
    auto s = systemFrom(d);
    s->setAutoRemoveOnFinish(true);
    parent->addChild(s);
    parent->onEnter();  // running: the scheduler calls the system's update
    CCScheduler* sched = CCDirector::sharedDirector()->scheduler();
    int frames = 0;
    // The 600-frame limit ends the loop even if the system never leaves its parent.
    while (s->parent() && frames < 600) {
        sched->update(kDt);
        ++frames;
        // Frame 31 is about 0.517 s, past the 0.5 s duration, while the early births are still
        // alive.
        if (frames == 31) {
            EXPECT_FALSE(s->isActive());
            EXPECT_GT(s->particleCount(), 0u);
        }
    }
    EXPECT_EQ(s->parent(), nullptr);
    EXPECT_EQ(parent->childrenCount(), 0u);
    // The last particles were born just before 0.5 s and live 1 s.
    EXPECT_GE(frames, 89);
    // Dying at about 1.5 s means around frame 90, and the range allows a frame or two either way.
    EXPECT_LE(frames, 92);
    const int updates = s->updates;
    sched->update(kDt);
    EXPECT_EQ(s->updates, updates);  // unscheduled
    parent->onExit();
}

TEST_F(ParticleSim, AutoRemoveWithoutAParentOnlyStops) {
    PlistValue d = exactDict();
    d.set("duration", 0.1);
    d.set("particleLifespan", 0.2);
    auto s = systemFrom(d);
    s->setAutoRemoveOnFinish(true);
    // 60 frames are 1 s, well past the 0.1 s duration plus 0.2 s of life, so every particle is
    // gone even though there is no parent to leave.
    for (int i = 0; i < 60; ++i) s->update(kDt);
    EXPECT_EQ(s->particleCount(), 0u);
}

TEST_F(ParticleSim, BadFilesGiveAnEmptySystem) {
    // Each bad input is written into a temporary directory, which is removed at the end.
    const auto dir = std::filesystem::temp_directory_path() / "zent_particle_test";
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    // Writes the fountain dictionary back through Plist::writeFile with one change, so the file
    // stays a valid property list and only that key is bad.
    auto withDict = [&](const std::string& name, const std::function<void(PlistValue&)>& change) {
        PlistValue d = fountain();
        change(d);
        std::filesystem::path p = dir / name;
        EXPECT_TRUE(Plist::writeFile(p, d));
        return p.string();
    };
    const std::pair<const char*, std::string> cases[] = {
        {"missing file", (dir / "no_such.plist").string()},
        {"not a property list", write("garbage.plist", "\x01\x02 not a plist <dict>")},
        {"an array", write("array.plist", "<plist><array><integer>1</integer></array></plist>")},
        {"no maxParticles", withDict("nomax.plist", [](PlistValue& d) { d.erase("maxParticles"); })},
        {"maxParticles text", withDict("textmax.plist", [](PlistValue& d) { d.set("maxParticles", "lots"); })},
        {"negative maxParticles", withDict("negmax.plist", [](PlistValue& d) { d.set("maxParticles", -3); })},
        {"maxParticles a dictionary",
         withDict("dictmax.plist", [](PlistValue& d) { d.set("maxParticles", PlistValue::dict()); })},
    };
    // For every case the factory still returns a system. It must be an inactive one with a budget
    // of 0 that neither emits on update nor accepts a direct birth.
    for (const auto& [what, path] : cases) {
        auto s = CCParticleSystem::particleWithFile(path);
        ASSERT_TRUE(s) << what;
        EXPECT_FALSE(s->isActive()) << what;
        EXPECT_EQ(s->totalParticles(), 0u) << what;
        for (int i = 0; i < 10; ++i) s->update(kDt);
        EXPECT_EQ(s->particleCount(), 0u) << what;
        EXPECT_FALSE(s->addParticle()) << what;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ParticleSim, UnusableValuesFallBackToDefaults) {
    PlistValue d = fountain();
    d.set("maxParticles", 1e9);                  // cut to the limit
    d.set("speed", "fast");                      // not a number
    d.set("angle", std::nan(""));                // not finite
    d.set("gravityy", 1e300);                    // beyond single precision
    d.set("emitterType", 7);                     // no such mode
    d.set("blendFuncSource", 12345);             // no such blend factor
    d.set("particleLifespan", "2.5");            // numbers written as text are read
    d.set("startColorRed", PlistValue::array());  // wrong type
    auto s = makeRef<CCParticleSystem>();
    ASSERT_TRUE(s->initWithDictionary(d));
    // A budget of 1e9 is capped at kMaxParticles. The unreadable speed, angle and gravity become
    // 0, and the unknown mode falls back to gravity.
    EXPECT_EQ(s->totalParticles(), CCParticleSystem::kMaxParticles);
    EXPECT_EQ(s->speed(), 0.0f);
    EXPECT_EQ(s->angle(), 0.0f);
    EXPECT_EQ(s->gravity().y, 0.0);
    EXPECT_EQ(s->emitterMode(), kCCParticleModeGravity);
    EXPECT_EQ(s->blendFunc().src, 1u);
    EXPECT_FLOAT_EQ(s->life(), 2.5f);
    EXPECT_EQ(s->startColor().r, 0.0f);
    // After all the fallbacks the system still emits: 120 frames are 2 s.
    for (int i = 0; i < 120; ++i) s->update(kDt);
    EXPECT_GT(s->particleCount(), 0u);
}

TEST_F(ParticleSim, EmbeddedTextureDataDecodes) {
    const auto orbit = Plist::readFile(fixture("particles_orbit.plist"));
    ASSERT_TRUE(orbit);
    // The embedded texture is stored as a string in the dictionary and is handed unchanged to the
    // decoder.
    const std::string gz = orbit->get("textureImageData").asString();
    std::string err;
    // Returns the decoded image, or an empty result with a reason written to err.
    auto img = CCParticleSystem::decodeTextureImageData(gz, &err);
    ASSERT_TRUE(img) << err;
    EXPECT_EQ(img->width, 8);
    EXPECT_EQ(img->height, 8);
    // Bytes come four per pixel, so the first two bytes are the red and green of the top-left
    // pixel.
    EXPECT_EQ(img->data[0], 255);  // the red top-left pixel
    EXPECT_EQ(img->data[1], 0);

    // Particle editors embed gzip-compressed TIFF pictures as often as PNG: 8x6, unassociated
    // alpha, deflate strips (see fixtures/make_tiff_particle.py).
    const auto tiffOrbit = Plist::readFile(fixture("particles_orbit_tiff.plist"));
    ASSERT_TRUE(tiffOrbit);
    auto tiff = CCParticleSystem::decodeTextureImageData(tiffOrbit->get("textureImageData").asString(), &err);
    ASSERT_TRUE(tiff) << err;
    ASSERT_EQ(tiff->width, 8);
    ASSERT_EQ(tiff->height, 6);
    // Pixel (x, y) starts at byte (y * 8 + x) * 4 in the row-major, 8-wide image. For example, (7,
    // 5) starts at byte 188.
    auto px = [&](int x, int y) {
        const uint8_t* p = &tiff->data[size_t(y * 8 + x) * 4];
        return std::vector<uint8_t>(p, p + 4);
    };
    EXPECT_EQ(px(0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(px(7, 0), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(px(0, 5), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(px(7, 5), (std::vector<uint8_t>{0, 0, 128, 128}));
    EXPECT_EQ(px(3, 3), (std::vector<uint8_t>{0, 0, 0, 0}));

    // Each input must fail and leave a non-empty reason. "cut short" is the first half of the
    // valid string read above.
    const std::pair<const char*, std::string> bad[] = {
        {"empty", ""},
        {"not base64", "###"},
        {"not compressed", "AAAAAAAAAAAA"},
        {"cut short", gz.substr(0, gz.size() / 2)},
        {"gzip of no PNG", "H4sIAAAAAAACA8tIzcnJBwCGphA2BQAAAA=="},  // "hello"
        {"TIFF header only", "SUkqAAgAAAA="},
    };
    for (const auto& [what, text] : bad) {
        std::string why;
        EXPECT_FALSE(CCParticleSystem::decodeTextureImageData(text, &why)) << what;
        EXPECT_FALSE(why.empty()) << what;
    }
}

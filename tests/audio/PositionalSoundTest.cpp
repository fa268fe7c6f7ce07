// The positional sound system: the gain by distance, switching sources on and off around the
// listener, inclusion areas, and a source heard fading with distance on the loopback device.
#include <gtest/gtest.h>

#include <cmath>

#include "SoundTestSupport.h"
#include "audio/PositionSensitiveSoundSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"

using namespace soundtest;

namespace {

// A source at a fixed point whose relative gain scales one group of its sound source.
class PointSource : public PositionSensitiveSoundSource {
public:
    // The distance is the straight-line distance from the fixed point, and the two distances bound
    // the gain curve the system applies.
    PointSource(cpVect at, float full, float zero) : at_(at), full_(full), zero_(zero) {}
    // Every point counts as inside the crude area, so only the distance and the inclusion areas
    // decide whether the source is heard.
    bool insideCrudeArea(cpVect) override { return true; }
    float distanceFromSource(cpVect p) override { return static_cast<float>(cpvdist(p, at_)); }
    // With no areas set this returns null, which the inclusion-area test expects to mean the
    // source is heard everywhere.
    const std::vector<cpShape*>* soundInclusionAreas() override { return areas_.empty() ? nullptr : &areas_; }
    float maxGainDistance() override { return full_; }
    float zeroGainDistance() override { return zero_; }
    // Records the gain for the assertions and passes it on to the named group of the attached
    // sound, when one is attached.
    void setRelativeGain(float g) override {
        gain = g;
        if (sound) sound->setRelativeGain(g, group);
    }
    bool soundsEnabled() override { return enabled; }
    void setSoundsEnabled(bool e) override { enabled = e; }
    void associateWithParent(PhysConstruct*) override {}

    cpVect at_;
    float full_, zero_;
    std::vector<cpShape*> areas_;
    // Starts at -1 so a test can tell whether the system has set the gain; registration is
    // expected to set it to 0.
    float gain = -1;
    bool enabled = false;
    RefPtr<ZetSoundSource> sound;
    std::string group;
};

// Each case runs through relativeGainForDistance. Up to the full-gain distance the gain is 1, then
// it falls linearly to 0 at the zero-gain distance, so 150 in 100..300 gives 1 - (150 - 100) /
// (300 - 100) = 0.75, and 299 gives 0.005. A negative or NaN distance means the source has no
// place, and it reads 0.
TEST(PositionalGain, ByDistance) {
    struct Case {
        float distance, full, zero, gain;
    };
    const Case cases[] = {
        {0, 100, 300, 1},    {100, 100, 300, 1},   {150, 100, 300, 0.75f}, {200, 100, 300, 0.5f},
        {299, 100, 300, 0.005f}, {300, 100, 300, 0}, {1000, 100, 300, 0},
        // equal distances: a step, never a division by zero
        {99, 100, 100, 1},   {100, 100, 100, 0},   {101, 100, 100, 0},
        // a zero-gain distance below the full-gain one
        {50, 100, 40, 0},
        // a source with no place
        {-1, 100, 300, 0},   {NAN, 100, 300, 0},
    };
    // Each result must also be finite, which covers the equal-distance and NaN cases, where a
    // division could produce infinity or NaN.
    for (const auto& c : cases) {
        float g = PositionSensitiveSoundSystem::relativeGainForDistance(c.distance, c.full, c.zero);
        EXPECT_NEAR(g, c.gain, 1e-5f) << c.distance << " in " << c.full << ".." << c.zero;
        EXPECT_TRUE(std::isfinite(g));
    }
    // Speed 15 in 10..20 maps to 1 + (15 - 10) / (20 - 10) * (2 - 1) = 1.5, and speed 30
    // extrapolates to 3. Equal speed bounds give the minimum pitch, 0.8.
    EXPECT_FLOAT_EQ(PositionSensitiveSoundSystem::pitchForEffectiveSpeed(15, 10, 20, 1, 2), 1.5f);
    EXPECT_FLOAT_EQ(PositionSensitiveSoundSystem::pitchForEffectiveSpeed(30, 10, 20, 1, 2), 3.0f) << "no clamping";
    EXPECT_FLOAT_EQ(PositionSensitiveSoundSystem::pitchForEffectiveSpeed(15, 10, 10, 0.8f, 2), 0.8f);
}

TEST(PositionalSystem, SwitchesSourcesAroundTheListener) {
    // Resets the singleton so that sources from earlier tests are gone; the call at the end leaves
    // it empty for later tests.
    PositionSensitiveSoundSystem::initializeLevel();
    auto* sys = PositionSensitiveSoundSystem::instance();
    sys->setMapMode();
    // Seen from the origin, near is at 50 (full gain), far is at 500 (beyond range) and edge is at
    // 300, exactly the zero-gain distance.
    PointSource near(cpv(50, 0), 100, 300), far(cpv(500, 0), 100, 300), edge(cpv(300, 0), 100, 300);
    for (auto* s : {&near, &far, &edge}) {
        sys->registerSoundSource(s);
        EXPECT_EQ(s->gain, 0.0f) << "silent until the first tick";
    }
    sys->tick(kTick);  // no listener point yet: nothing changes
    EXPECT_FALSE(near.enabled);

    sys->setListenerPoint(cpv(0, 0));
    sys->tick(kTick);
    EXPECT_TRUE(near.enabled);
    EXPECT_EQ(near.gain, 1.0f);
    EXPECT_FALSE(far.enabled);
    // A gain of exactly 0 leaves the source disabled.
    EXPECT_FALSE(edge.enabled) << "exactly at the zero-gain distance";
    EXPECT_EQ(edge.gain, 0.0f);

    // From (400, 0), far and edge are both 100 away (full gain), while near is 350 away, past its
    // zero-gain distance of 300.
    sys->setListenerPoint(cpv(400, 0));
    sys->tick(kTick);
    EXPECT_TRUE(far.enabled);
    EXPECT_EQ(far.gain, 1.0f);
    EXPECT_FALSE(near.enabled);
    EXPECT_NEAR(edge.gain, 1.0f, 1e-6);

    sys->unregisterSoundSource(&far);
    EXPECT_EQ(sys->sources().size(), 2u);
    PositionSensitiveSoundSystem::initializeLevel();
}

// The room is a circle of radius 50 at the origin, so the point (10, 0) lies inside it and (80, 0)
// lies outside.
TEST(PositionalSystem, InclusionAreasOutsideMapMode) {
    PositionSensitiveSoundSystem::initializeLevel();
    auto* sys = PositionSensitiveSoundSystem::instance();
    cpBody* body = cpBodyNewStatic();
    cpShape* room = cpCircleShapeNew(body, 50, cpv(0, 0));
    // The shape is updated once with the identity transform so that point queries see its position
    // before any space steps it.
    cpShapeUpdate(room, cpTransformIdentity);
    PointSource s(cpv(0, 0), 100, 300);
    s.areas_ = {room};
    s.enabled = true;
    s.gain = 0.6f;
    EXPECT_TRUE(sys->checkSoundInclusionAreas(&s, cpv(10, 0)));
    EXPECT_FALSE(sys->checkSoundInclusionAreas(&s, cpv(80, 0)));
    PointSource open(cpv(0, 0), 100, 300);
    EXPECT_TRUE(sys->checkSoundInclusionAreas(&open, cpv(80, 0))) << "no areas: heard everywhere";
    sys->setMapMode();
    EXPECT_TRUE(sys->checkSoundInclusionAreas(&s, cpv(80, 0))) << "the map ignores inclusion areas";
    // The shape is freed before the body it was attached to.
    cpShapeFree(room);
    cpBodyFree(body);
    PositionSensitiveSoundSystem::initializeLevel();
}

using PositionalLoopback = LevelSound;

// The source spans 100..500. The level with the listener on the source is the reference, so 200
// should give 1 - 100/400 = 0.75 of it, 400 should give 0.25, and 600 should be silent.
TEST_F(PositionalLoopback, ASourceFadesWithDistance) {
    settings("HUM:CONTINUOUS=YES:tone.wav\n");
    PositionSensitiveSoundSystem::initializeLevel();
    auto* sys = PositionSensitiveSoundSystem::instance();
    sys->setMapMode();
    PointSource hum(cpv(0, 0), 100, 500);
    hum.sound = source({"HUM"});
    hum.group = "HUM";
    sys->registerSoundSource(&hum);
    // The group starts before the first tick, and the system's gain then scales it.
    hum.sound->startPlayingFromGroup("HUM");
    sys->setListenerPoint(cpv(0, 0));
    sys->tick(kTick);
    const double full = renderRms(0.2);
    ASSERT_GT(full, 0.1);

    struct Case {
        float distance, gain;
    };
    for (const Case& c : {Case{50, 1}, Case{200, 0.75f}, Case{300, 0.5f}, Case{400, 0.25f}, Case{600, 0}}) {
        sys->setListenerPoint(cpv(c.distance, 0));
        sys->tick(kTick);
        EXPECT_NEAR(renderRms(0.2) / full, c.gain, 0.02) << "at " << c.distance;
    }
    hum.sound->stopAll();
    PositionSensitiveSoundSystem::initializeLevel();
}

// DEFAULT has a master gain of 0, so nothing is audible; only the gain and the enabled flag are
// checked. The source at 350 and the creature at 100 are 250 apart, and in 100..300 that gives 1 -
// 150/200 = 0.25.
TEST_F(PositionalLoopback, InALevelTheCreatureListens) {
    settings("DEFAULT:MASTER_GAIN=0:tone.wav\n");
    // The timer and the random helper are reset together with the sound system before a creature
    // is made.
    SimulationTimer::initializeLevel();
    RandomHelper::initializeLevel();
    PositionSensitiveSoundSystem::initializeLevel();
    auto* sys = PositionSensitiveSoundSystem::instance();
    PointSource s(cpv(350, 0), 100, 300);
    sys->registerSoundSource(&s);
    {
        auto world = makeRef<GameRunner>();
        sys->tick(kTick);
        EXPECT_FALSE(s.enabled) << "no creature, nobody listens";
        auto zent = Zent2::initAt(cpv(100, 0));
        zent->setUniqueName("zent");
        world->spawnPhysConstruct(zent.get());
        sys->tick(kTick);
        EXPECT_TRUE(s.enabled);
        EXPECT_NEAR(s.gain, 0.25f, 1e-4) << "250 units from the creature";
        // Both references are dropped inside the block, before the sound system is reset below.
        zent = nullptr;
        world = nullptr;
    }
    PositionSensitiveSoundSystem::initializeLevel();
}

}  // namespace

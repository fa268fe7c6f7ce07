// The boss machine in a small level: a creature on a long metal floor, the machine with two shredders
// and a rotator hanging on it. Level events drive its phases (speeds, turns, stops, path ends), it
// rushes and brakes on the creature's lead, plays its dash sounds and keeps its shredder loops, and its
// shredders swing and spray where they cut metal.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "audio/BTTSounds.h"
#include "audio/SoundSettings.h"
#include "audio/ZetSoundSource.h"
#include "creature/CreatureTestSupport.h"
#include "creature/Zent2.h"
#include "effects/BetterParticleSystem.h"
#include "effects/SlimeAreaConstruct.h"
#include "effects/SlimeParticleSystem.h"
#include "boss/DizerIzaruzaza.h"
#include "level/LoaderTestSupport.h"
#include "physics/MetalArea.h"
#include "render/CustomShaders.h"
#include "scene/Initializer.h"

namespace {

using namespace fixture;

constexpr float kFrame = 1.0f / 60;

// The machine's groups as the bundle has them, each reporting when it plays.
const char* kSoundSettings =
    "BTT_DASH:LOG=YES PITCH_VARIANCE=0.1:dash.wav\n"
    "BTT_DASH_FIRST:LOG=YES MAX_SOUNDS=1:dash.wav\n"
    "BTT_DASH_YELL:LOG=YES MAX_SOUNDS=1:shred.wav\n"
    "BTT_MOVE_SOUND:CONTINUOUS=YES:hum_machine.wav\n"
    "BTT_SHREDDER_SOUND:LOG=YES CONTINUOUS=YES:hum_machine.wav\n"
    "BTT_SHREDDER_SOUND_HIGH:LOG=YES CONTINUOUS=YES:hum_machine.wav\n"
    "BTT_SHREDDER_SOUND_HIGH2:LOG=YES CONTINUOUS=YES:hum_machine.wav\n";

// Counts events by name and data text.
class EventCounter : public Ref, public EventListener {
public:
    void notifyEvent(const std::string& name, Ref*, const EventPayload& event) override { ++counts[name + ":" + event.text()]; }
    int operator()(const std::string& name, const std::string& data = "") { return counts[name + ":" + data]; }
    std::map<std::string, int> counts;
};

std::string shredder(const std::string& id, const std::string& pos, const std::string& more) {
    return record(id, "BTT_SHREDDER_HOLDER_TAG", pos, "", texts({{"pathParent", "machine"}}) + more);
}

// The creature far ahead of the machine on the floor; a horizontal shredder cutting into the floor
// and a vertical one above it; a rotator on the machine.
std::string bossLevel(const std::string& zentPos = "{1000, 30}", const std::string& phaseTime = "3") {
    return level(record("floor", "METAL_AREA_TAG", "{1000, -20}", box(1000, -20, 4000, 40)) +
                     record("hull", "METAL_AREA_TAG", "{0, 140}", box(0, 140, 60, 20), texts({{"pathParent", "machine"}})),
                 record("zent", "ZENT_TAG", zentPos) + record("machine", "BUNNY_TRONOTRON_TAG", "{0, 100}") +
                     shredder("shr_h", "{0, 0}",
                              texts({{"pathLength", "100"}, {"phaseTime", phaseTime}, {"pathOffset", "0.25"},
                                     {"shootParticles", "true"}, {"shreddinRadius", "30"}})) +
                     shredder("shr_v", "{0, 300}",
                              texts({{"verticalMovement", "true"}, {"pathLength", "60"}, {"phaseTime", "1"},
                                     {"shootParticles", "true"}, {"shreddinRadius", "20"}})) +
                     record("rot", "BTT_ROTATOR_TAG", "{0, 100}", "", texts({{"pathParent", "machine"}})));
}

class BossMachine : public LoaderTest {
protected:
    void TearDown() override {
        events.reset();
        LoaderTest::TearDown();
        SoundSettings::setInstance(nullptr);
    }

    void loadBoss(const std::string& xml) {
        static const bool shaders = CustomShaders::loadCustomShaders() > 0;  // the slime particles' programs
        (void)shaders;
        Initializer::initLevel("boss", nullptr);
        SoundSettings::setInstance(makeRef<SoundSettings>(kSoundSettings));
        loadFixture(xml, "boss");
        events = makeRef<EventCounter>();
        for (const char* e : {"EVENT_PLAYED_ONCE", "EVENT_STOPPED", "BTT_HORIZONTAL_END_REACHED", "BTT_VERTICAL_END_REACHED"})
            EventSystem::listen(events.get(), e);
        machine = DizerIzaruzaza::instance();
        shrH = dynamic_cast<BTTShredder*>(named("shr_h"));
        shrV = dynamic_cast<BTTShredder*>(named("shr_v"));
        rot = dynamic_cast<BTTRotator*>(named("rot"));
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world->tick(kFrame, false);
    }
    template <class F>
    int ticksUntil(int n, F done) {
        for (int i = 1; i <= n; ++i) {
            world->tick(kFrame, false);
            if (done()) return i;
        }
        return -1;
    }
    static void fire(const std::string& name, const std::string& data = "") { EventSystem::fire(name, nullptr, data); }
    static float step() { return 0.85f / 60; }
    int type() const { return machine->currentMovementType(); }

    RefPtr<EventCounter> events;
    DizerIzaruzaza* machine = nullptr;
    BTTShredder* shrH = nullptr;
    BTTShredder* shrV = nullptr;
    BTTRotator* rot = nullptr;
};

TEST_F(BossMachine, RunsItsPhasesFromEventsAndReachesEachPathEndOnce) {
    loadBoss(bossLevel());
    ASSERT_TRUE(machine && shrH && shrV && rot);
    ticks(10);
    EXPECT_EQ(type(), DizerIzaruzaza::kStopped) << "it waits for its events";
    EXPECT_EQ(machine->pos(), cpv(0, 100));
    EXPECT_EQ(machine->dashCount(), 0);

    fire("BTT_SET_SPEED", "200");
    fire("BTT_PATH_END", "{1500, 400}");
    fire("BTT_RIGHT");
    EXPECT_EQ(type(), DizerIzaruzaza::kStandard);
    // The creature is 1000 ahead: the first tick rushes, with the dash and the yell.
    ticks(1);
    EXPECT_EQ(type(), DizerIzaruzaza::kRush);
    EXPECT_EQ((*events)("EVENT_PLAYED_ONCE", "BTT_DASH"), 1);
    EXPECT_EQ((*events)("EVENT_PLAYED_ONCE", "BTT_DASH_FIRST"), 0) << "no RUN_2 in this level";
    EXPECT_EQ((*events)("EVENT_PLAYED_ONCE", "BTT_DASH_YELL"), 1);

    // The rush is capped at 1.5 x the standard speed (the creature stands) and ends in a brake once the
    // lead is down to 650; the brake ends at the standard speed.
    float topSpeed = 0;
    const int toBrake = ticksUntil(400, [&] {
        topSpeed = std::max(topSpeed, machine->currentSpeed());
        return type() != DizerIzaruzaza::kRush;
    });
    ASSERT_GT(toBrake, 0);
    EXPECT_EQ(type(), DizerIzaruzaza::kBrake);
    EXPECT_FLOAT_EQ(topSpeed, 300);
    EXPECT_LE(std::fabs(world->theZent()->pos().x - machine->pos().x), 650);
    ASSERT_GT(ticksUntil(100, [&] { return type() != DizerIzaruzaza::kBrake; }), 0);
    EXPECT_EQ(type(), DizerIzaruzaza::kStandard);
    EXPECT_EQ(machine->currentSpeed(), 200);

    // Cruising, each tick moves it by its speed along its direction, no more.
    const cpVect before = machine->pos();
    ticks(1);
    EXPECT_NEAR(machine->pos().x - before.x, 200 * step(), 1e-4);
    EXPECT_EQ(machine->pos().y, 100);
    EXPECT_EQ(cpBodyGetVelocity(machine->body()).x, 200);

    // Past x 1500 it stops and says so, once.
    ASSERT_GT(ticksUntil(1000, [&] { return machine->horizontalEndShot(); }), 0);
    EXPECT_GT(machine->pos().x, 1500);
    EXPECT_EQ(type(), DizerIzaruzaza::kStopped);
    EXPECT_EQ(machine->currentSpeed(), 0);
    const cpVect stoppedAt = machine->pos();
    ticks(30);
    EXPECT_EQ(machine->pos(), stoppedAt);
    EXPECT_EQ((*events)("BTT_HORIZONTAL_END_REACHED"), 1);

    // Up at a constant speed: exactly that speed, then the vertical end, once.
    fire("BTT_UP");
    EXPECT_EQ(type(), DizerIzaruzaza::kStandard) << "a stopped machine starts cruising when turned";
    fire("BTT_CONSTANT_SPEED", "300");
    EXPECT_EQ(type(), DizerIzaruzaza::kConstant);
    const cpVect low = machine->pos();
    ticks(1);
    EXPECT_NEAR(machine->pos().y - low.y, 300 * step(), 1e-4);
    EXPECT_EQ(machine->pos().x, low.x);
    ASSERT_GT(ticksUntil(200, [&] { return machine->verticalEndShot(); }), 0);
    EXPECT_GT(machine->pos().y, 400);
    EXPECT_EQ(type(), DizerIzaruzaza::kStopped);
    ticks(10);
    EXPECT_EQ((*events)("BTT_VERTICAL_END_REACHED"), 1);
    EXPECT_EQ((*events)("BTT_HORIZONTAL_END_REACHED"), 1);

    // Down never ends; a slowdown comes to a stop by itself.
    fire("BTT_DOWN");
    fire("BTT_CONSTANT_SPEED", "100");
    ticks(5);
    EXPECT_LT(machine->pos().y, 460);
    fire("BTT_SLOWDOWN", "400");
    EXPECT_EQ(type(), DizerIzaruzaza::kSlowdown);
    ASSERT_GT(ticksUntil(30, [&] { return type() == DizerIzaruzaza::kStopped; }), 0);
    EXPECT_EQ(machine->currentSpeed(), 0);
    EXPECT_EQ((*events)("BTT_VERTICAL_END_REACHED"), 1);

    // Out of the world it is no longer the machine, and no longer listens.
    machine->setState(1);
    ticks(1);
    EXPECT_FALSE(DizerIzaruzaza::instance());
    fire("BTT_RIGHT");
    EXPECT_EQ(type(), DizerIzaruzaza::kStopped);
}


TEST_F(BossMachine, DashSoundsAndShredderLoopsStartAndStop) {
    loadBoss(bossLevel());
    ASSERT_TRUE(machine && shrH && shrV && rot);
    for (BTTShredderSounds* s : {machine->shredderSounds(), static_cast<BTTShredderSounds*>(machine->shredderSoundsHigh()),
                                 static_cast<BTTShredderSounds*>(machine->shredderSoundsHigh2())}) {
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->soundSource()->groupPlaying(s->soundGroupName())) << s->soundGroupName() << " loops from the start";
        EXPECT_TRUE(s->constantSoundsStopped());
    }
    ASSERT_TRUE(machine->moveSounds());
    fire("BTT_START_CONSTANT_SOUNDS");
    EXPECT_FALSE(machine->shredderSoundsHigh2()->constantSoundsStopped());
    fire("BTT_STOP_CONSTANT_SOUNDS");
    EXPECT_TRUE(machine->shredderSoundsHigh()->constantSoundsStopped());

    // "RUN_2" before the first rush: that rush plays the first dash. A rush in the first tick of the
    // level has no yell.
    fire("RUN_2");
    fire("BTT_PATH_END", "{5000, 5000}");
    fire("BTT_SET_SPEED", "100");
    fire("BTT_RIGHT");
    ticks(1);
    ASSERT_EQ(type(), DizerIzaruzaza::kRush);
    EXPECT_EQ((*events)("EVENT_PLAYED_ONCE", "BTT_DASH_FIRST"), 1);
    EXPECT_EQ((*events)("EVENT_PLAYED_ONCE", "BTT_DASH"), 0);
    EXPECT_EQ((*events)("EVENT_PLAYED_ONCE", "BTT_DASH_YELL"), 0);
    ticks(5);
    EXPECT_EQ(machine->dashCount(), 1) << "a rush that goes on is one dash";

    // Later rushes play the plain dash.
    fire("BTT_STOP");
    fire("BTT_RIGHT");
    ticks(1);
    ASSERT_EQ(type(), DizerIzaruzaza::kRush);
    EXPECT_EQ((*events)("EVENT_PLAYED_ONCE", "BTT_DASH"), 1);
    EXPECT_EQ((*events)("EVENT_PLAYED_ONCE", "BTT_DASH_YELL"), 1);
    EXPECT_EQ(machine->dashCount(), 2);

    // Stopped sounds stay stopped: the loops end and a rush is silent, though it still counts.
    fire("BTT_STOP_SOUNDS");
    EXPECT_TRUE(machine->soundStopped());
    for (BTTShredderSounds* s : {machine->shredderSounds(), static_cast<BTTShredderSounds*>(machine->shredderSoundsHigh()),
                                 static_cast<BTTShredderSounds*>(machine->shredderSoundsHigh2())})
        EXPECT_FALSE(s->soundSource()->groupPlaying(s->soundGroupName()));
    fire("BTT_STOP");
    fire("BTT_RIGHT");
    ticks(1);
    EXPECT_EQ(type(), DizerIzaruzaza::kRush);
    EXPECT_EQ(machine->dashCount(), 3);
    EXPECT_EQ((*events)("EVENT_PLAYED_ONCE", "BTT_DASH"), 1);
    EXPECT_EQ((*events)("EVENT_PLAYED_ONCE", "BTT_DASH_YELL"), 1);
}

TEST_F(BossMachine, TurningAMovingMachineKeepsItsSpeedRule) {
    // The creature level with the machine: no rush, no brake.
    loadBoss(bossLevel("{0, 30}"));
    ASSERT_TRUE(machine);
    fire("BTT_PATH_END", "{5000, 5000}");
    fire("BTT_SET_SPEED", "50");
    fire("BTT_RIGHT");
    ticks(30);
    EXPECT_EQ(type(), DizerIzaruzaza::kStandard);
    EXPECT_GT(machine->currentSpeed(), 0);
    EXPECT_LT(machine->currentSpeed(), 50) << "cruising speeds up at 10 per second";
    const float speed = machine->currentSpeed();
    fire("BTT_UP");
    EXPECT_EQ(type(), DizerIzaruzaza::kStandard);
    EXPECT_EQ(machine->currentDir(), cpv(0, 1));
    EXPECT_EQ(machine->currentSpeed(), speed);
    EXPECT_EQ(machine->brakeDistance(), 720);
    fire("BTT_CONSTANT_SPEED", "80");
    fire("BTT_DOWN");
    EXPECT_EQ(type(), DizerIzaruzaza::kConstant);
    EXPECT_EQ(machine->currentDir(), cpv(0, -1));
    fire("BTT_STOP");
    EXPECT_EQ(type(), DizerIzaruzaza::kStopped);
    fire("BTT_RIGHT");
    EXPECT_EQ(type(), DizerIzaruzaza::kStandard) << "right always cruises";
    EXPECT_EQ(machine->brakeDistance(), 650);

    // The rush cap follows the creature's speed along the line when it is faster than cruising, and
    // the multiplier the level sets.
    fire("BTT_SET_MAX_SPEED_MULT", "2");
    EXPECT_EQ(machine->currentSpeedMultiplier(), 2);
}

TEST_F(BossMachine, ShreddersAndRotatorFollowStartAndStopByName) {
    loadBoss(bossLevel());
    ASSERT_TRUE(machine && shrH && shrV && rot);
    const cpVect vStart = shrV->pos();
    EXPECT_EQ(shrH->pathCenterOffsetFromParent(), cpv(0, -100));
    EXPECT_FLOAT_EQ(shrH->pathSpeed(), 6 * M_PI / 3);
    EXPECT_FLOAT_EQ(shrH->currentPathPhase(), 0.5 * M_PI);
    fire("BTT_CONSTANT_SPEED", "120");
    fire("BTT_PATH_END", "{5000, 5000}");
    ticks(20);
    // Before they start, the horizontal shredder rides along at its first phase, the vertical one and
    // the rotator's spin wait.
    EXPECT_NEAR(shrH->pos().x, machine->pos().x + 50, 1e-6);
    EXPECT_NEAR(shrH->pos().y, 0, 1e-9);
    EXPECT_EQ(shrV->pos(), vStart);
    EXPECT_EQ(rot->pos(), machine->pos());
    EXPECT_EQ(cpBodyGetAngularVelocity(rot->body()), 0);
    EXPECT_EQ(cpBodyGetVelocity(shrH->body()), cpBodyGetVelocity(machine->body()));
    // What hangs on the machine is carried with it, at its velocity.
    EXPECT_EQ(machine->velocity(), cpv(120, 0));
    EXPECT_EQ(rot->velocity(), machine->velocity());
    PhysConstruct* hull = named("hull");
    ASSERT_TRUE(hull);
    EXPECT_NEAR(hull->pos().x, machine->pos().x, 1e-6);
    EXPECT_EQ(cpBodyGetVelocity(hull->body()), cpv(120, 0));

    // Names that match no follower do nothing.
    fire("BTT_START_SHREDDER", "nobody");
    fire("BTT_START_ROTATOR", "nobody");
    fire("BTT_STOP_SHREDDER", "nobody");
    EXPECT_FALSE(shrH->shreddingStarted() || shrV->shreddingStarted() || rot->shreddingStarted());

    fire("BTT_START_SHREDDER", "shr_v");
    fire("BTT_START_ROTATOR", "rot");
    double lowest = 1e9, highest = -1e9;
    for (int i = 0; i < 200; ++i) {
        ticks(1);
        if (i == 0) { EXPECT_NEAR(cpBodyGetAngularVelocity(rot->body()), 5 * step(), 1e-6) << "the spin speeds up at 5"; }
        const cpVect p = shrV->pos();
        EXPECT_NEAR(p.x, machine->pos().x, 1e-6) << "it swings across, along y only";
        lowest = std::min(lowest, p.y - machine->pos().y), highest = std::max(highest, p.y - machine->pos().y);
        EXPECT_LE(shrV->currentSpeed(), shrV->pathSpeed());
    }
    EXPECT_NEAR(lowest, 200 - 30, 0.5);
    EXPECT_NEAR(highest, 200 + 30, 0.5);
    EXPECT_FLOAT_EQ(shrV->currentSpeed(), 6 * M_PI) << "at the top phase speed of a 1 s phase time";
    EXPECT_NEAR(cpBodyGetAngularVelocity(rot->body()), 6.981317, 1e-5) << "the spin tops out at 400 degrees per second";
    EXPECT_EQ(rot->pos(), machine->pos());

    // Stopped is final: it freezes where it is.
    fire("BTT_STOP_SHREDDER", "shr_v");
    const cpVect frozen = shrV->pos();
    ticks(20);
    EXPECT_EQ(shrV->pos(), frozen);
    fire("BTT_START_SHREDDER", "shr_v");
    ticks(5);
    EXPECT_EQ(shrV->pos(), frozen);

    // Turned up before it starts, the horizontal shredder waits like a vertical one.
    fire("BTT_SHREDDER_UP", "shr_h");
    EXPECT_TRUE(shrH->isVertical());
    const cpVect waiting = shrH->pos();
    ticks(10);
    EXPECT_EQ(shrH->pos(), waiting);
    fire("BTT_START_SHREDDERS");
    EXPECT_TRUE(shrH->shreddingStarted());
    ticks(1);
    EXPECT_NEAR(shrH->pos().x, machine->pos().x, 1e-6);
}

TEST_F(BossMachine, ShreddersSprayOnlyWhereTheyCutMetalThatAllowsIt) {
    loadBoss(bossLevel());
    ASSERT_TRUE(machine && shrH && shrV && rot);
    ASSERT_TRUE(shrH->shootParticles());
    ASSERT_TRUE(shrH->shredParticleSystem() && shrH->slimeParticles());
    fire("BTT_START_SHREDDERS");
    ticks(1);
    // shr_h cuts 30 deep into the floor; shr_v swings in the air.
    EXPECT_TRUE(shrH->collidingWithMetal());
    EXPECT_FALSE(shrH->collidingWithSlime());
    EXPECT_TRUE(shrH->shredParticleSystem()->emittingEnabled());
    EXPECT_FALSE(shrH->slimeParticles()->emittingEnabled());
    EXPECT_EQ(shrH->shredParticleSystem()->angle(), 0);
    EXPECT_EQ(shrH->shredParticleSystem()->sourcePosition(), CCPoint(shrH->pos().x, shrH->pos().y));
    EXPECT_FALSE(shrV->collidingWithMetal());
    EXPECT_FALSE(shrV->shredParticleSystem()->emittingEnabled());
    EXPECT_EQ(shrV->shredParticleSystem()->angle(), 90);

    // Metal that refuses shredder particles gives none.
    dynamic_cast<MetalArea*>(named("floor"))->setShootShredderParticles(false);
    ticks(1);
    EXPECT_FALSE(shrH->collidingWithMetal());
    EXPECT_FALSE(shrH->shredParticleSystem()->emittingEnabled());
    dynamic_cast<MetalArea*>(named("floor"))->setShootShredderParticles(true);
    ticks(1);
    EXPECT_TRUE(shrH->shredParticleSystem()->emittingEnabled());

    // A stopped shredder sprays no more.
    fire("BTT_STOP_SHREDDER", "shr_h");
    ticks(1);
    EXPECT_FALSE(shrH->shredParticleSystem()->emittingEnabled());
}

TEST_F(BossMachine, ShreddersSpraySlimeWhereTheyCutSlime) {
    // A 100 x 60 slime pool around (300, 0) with a shredder cutting into it, and the machine.
    const std::string pool =
        "<key>additionalShapes2</key><array><array><string>{250, 30}</string><string>{350, 30}</string>"
        "<string>{350, -30}</string><string>{250, -30}</string></array></array>";
    const std::string outline =
        "<key>crudeOutline</key><array><string>{250, 30}</string><string>{350, 30}</string>"
        "<string>{350, -30}</string><string>{250, -30}</string></array>";
    loadBoss(level(record("goo", "SLIME_AREA_TAG", "{300, 0}", pool, outline),
                   record("machine", "BUNNY_TRONOTRON_TAG", "{300, 100}") +
                       shredder("shr_h", "{300, 20}",
                                texts({{"pathLength", "40"}, {"phaseTime", "2"}, {"shootParticles", "true"}, {"shreddinRadius", "20"}}))));
    ASSERT_TRUE(machine && shrH);
    auto* goo = dynamic_cast<SlimeAreaConstruct*>(named("goo"));
    ASSERT_TRUE(goo);
    fire("BTT_START_SHREDDER", "shr_h");
    ticks(1);
    EXPECT_TRUE(shrH->collidingWithSlime());
    EXPECT_FALSE(shrH->collidingWithMetal());
    EXPECT_TRUE(shrH->slimeParticles()->emittingEnabled());
    EXPECT_FALSE(shrH->shredParticleSystem()->emittingEnabled());
    EXPECT_EQ(shrH->slimeParticles()->sourcePosition(), CCPoint(shrH->pos().x, shrH->pos().y));
    goo->setShootShredderParticles(false);
    ticks(1);
    EXPECT_FALSE(shrH->collidingWithSlime());
    EXPECT_FALSE(shrH->slimeParticles()->emittingEnabled());
}

TEST_F(BossMachine, ShredderRecordsWithoutRadiusOrPhaseTimeStayDefined) {
    loadBoss(level("", record("machine", "BUNNY_TRONOTRON_TAG", "{0, 100}") +
                           shredder("no_radius", "{0, 0}", texts({{"shootParticles", "true"}, {"phaseTime", "2"}})) +
                           shredder("no_time", "{0, 50}", texts({{"pathLength", "40"}, {"phaseTime", "0"}})) +
                           shredder("back", "{0, 80}", texts({{"pathLength", "40"}, {"phaseTime", "-2"}})) +
                           shredder("h", "{0, 0}", "") + shredder("v", "{0, 300}", texts({{"verticalMovement", "true"}})) +
                           record("rot", "BTT_ROTATOR_TAG", "{0, 100}")));
    ASSERT_TRUE(machine);
    auto* noRadius = dynamic_cast<BTTShredder*>(named("no_radius"));
    auto* noTime = dynamic_cast<BTTShredder*>(named("no_time"));
    auto* back = dynamic_cast<BTTShredder*>(named("back"));
    ASSERT_TRUE(noRadius && noTime && back);
    EXPECT_FALSE(noRadius->shootParticles()) << "no cutting circle, no particles";
    EXPECT_FALSE(noRadius->shredderShape());
    EXPECT_TRUE(std::isinf(noTime->pathSpeed()));
    EXPECT_LT(back->pathSpeed(), 0);
    fire("BTT_START_SHREDDERS");
    fire("BTT_CONSTANT_SPEED", "100");
    fire("BTT_PATH_END", "{100000, 0}");
    ticks(3000);
    // Without a phase time the swing keeps speeding up; it stays a swing of finite numbers.
    EXPECT_NEAR(noTime->currentSpeed(), 3000 * step() * 20, 0.5);
    for (const char* id : {"no_radius", "no_time", "back", "h", "v"}) {
        auto* s = dynamic_cast<BTTShredder*>(named(id));
        ASSERT_TRUE(s) << id;
        EXPECT_TRUE(std::isfinite(s->pos().x) && std::isfinite(s->pos().y)) << id;
        EXPECT_TRUE(std::isfinite(s->currentPathPhase())) << id;
        EXPECT_LE(std::fabs(s->pos().y - machine->pos().y - (s->pathCenterOffsetFromParent().y)), 20.001) << id;
    }
    EXPECT_EQ(machine->shredders().size(), 5u);
    EXPECT_EQ(machine->rotators().size(), 1u);
}

TEST_F(BossMachine, TwoIdenticalRunsGiveTheSameState) {
    auto run = [&] {
        loadBoss(bossLevel());
        if (!machine || !shrH || !shrV || !rot) return uint64_t(0);
        for (int i = 0; i < 700; ++i) {
            if (i == 5) {
                fire("BTT_SET_SPEED", "150");
                fire("BTT_PATH_END", "{900, 300}");
                fire("BTT_RIGHT");
            }
            if (i == 40) fire("BTT_START_SHREDDERS");
            if (i == 300) fire("BTT_SHREDDER_UP", "shr_h");
            if (i == 450) fire("BTT_UP");
            ticks(1);
        }
        creaturetest::StateHash h;
        for (const char* id : {"machine", "shr_h", "shr_v", "rot"}) {
            cpBody* b = named(id)->body();
            h.mix(cpBodyGetPosition(b).x), h.mix(cpBodyGetPosition(b).y), h.mix(cpBodyGetAngle(b));
            h.mix(cpBodyGetVelocity(b).x), h.mix(cpBodyGetVelocity(b).y), h.mix(cpBodyGetAngularVelocity(b));
        }
        creaturetest::mixCreature(h, world->theZent());
        h.mix(machine->dashCount()), h.mix(machine->currentSpeed()), h.mix(type());
        return h.value();
    };
    const uint64_t first = run();
    EXPECT_TRUE(machine->horizontalEndShot()) << "the run covers the phases";
    EXPECT_GE(machine->dashCount(), 1);
    EXPECT_EQ(run(), first);
}

}  // namespace

/*
 * Tests how level custom data becomes movement. MovementData::dataForCustomData picks one movement
 * kind from the keys it finds and reads that kind's values, and each such object can later build a
 * MovePath for a sprite record or a sound source. Building a path takes a SpriteData that already
 * has its PathData set, which the fixture's record helper does before createMovePath runs. A sound
 * source only becomes position-sensitive once it is registered with the sound system and bound to
 * a construct. The last two tests check the level-wide UniqueNames counter and the LoadTimer
 * singleton.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "level/LevelTestSupport.h"
#include "level/LoadTimer.h"
#include "level/MovementData.h"
#include "level/SpriteData.h"
#include "level/UniqueNames.h"
#include "audio/PathSoundSource.h"
#include "audio/PositionSensitiveSoundSystem.h"
#include "audio/RadialDynamicSoundSource.h"
#include "level/PathData.h"
#include "physics/AcceleratingMovePath.h"
#include "physics/ChainFollowerPath.h"
#include "physics/PhysicsBody.h"
#include "physics/PistonPath.h"
#include "physics/RotationPath.h"
#include "physics/SimpleConstruct.h"

namespace {

// Wraps the entries in a dict, parses them, and reads them with the path name "path", which
// WaypointValuesAndStationarity checks comes back from pathName().
RefPtr<MovementData> movementOf(const std::string& customEntries) {
    PlistValue custom = parsePlist(plistDoc("<dict>" + customEntries + "</dict>"));
    return MovementData::dataForCustomData(custom, std::string("path"), nullptr);
}

// Each case pairs a key of one kind with a key of a later kind, so it shows the order of
// precedence: pistonEndPoint, then targetName, then parentChain, then rotationAngle, then speed or
// rotationSpeed for a waypoint.
TEST(MovementData, KindIsChosenByTheFirstMatchingKey) {
    struct Case {
        const char* entries;
        bool made;
        MovementData::Kind kind;
    };
    // A waypoint is made even with speed 0 when pathParent is present, but not when speed and
    // rotationSpeed are both 0 and nothing else is given. Where made is false, the kind column is
    // never compared.
    const Case cases[] = {
        {"<key>pistonEndPoint</key><string>{1, 2}</string><key>targetName</key><string>t</string>", true, MovementData::Kind::Piston},
        {"<key>targetName</key><string>t</string><key>parentChain</key><string>c</string>", true, MovementData::Kind::TargetFollowing},
        {"<key>parentChain</key><string>c</string><key>rotationAngle</key><string>30</string>", true, MovementData::Kind::ChainFollower},
        {"<key>rotationAngle</key><string>30</string>", true, MovementData::Kind::PartialRotation},
        {"<key>speed</key><string>10</string>", true, MovementData::Kind::Waypoint},
        {"<key>rotationSpeed</key><string>90</string>", true, MovementData::Kind::Waypoint},
        {"<key>speed</key><string>0</string><key>pathParent</key><string>p</string>", true, MovementData::Kind::Waypoint},
        {"<key>speed</key><string>0</string><key>rotationSpeed</key><string>0</string>", false, MovementData::Kind::Waypoint},
        {"", false, MovementData::Kind::Waypoint},
    };
    for (const auto& c : cases) {
        RefPtr<MovementData> m = movementOf(c.entries);
        // Stops this test when a record is made or dropped unexpectedly, because the kind check
        // below needs a non-null result.
        ASSERT_EQ(m != nullptr, c.made) << c.entries;
        if (m) {
            EXPECT_EQ(m->kind(), c.kind) << c.entries;
        }
    }
    // An empty plist with no path name gives no movement data at all.
    EXPECT_EQ(MovementData::dataForCustomData(PlistValue(), std::nullopt, nullptr), nullptr);
}

// Angles and rotation speeds are written in degrees and read as radians: rotationSpeed 90 becomes
// π/2. Both "YES" and "true" turn on spawnAtBeginning and comeBackFromEnd here. sectionSpeedDeltas
// takes string and integer elements alike, giving 1.5 and 2.
TEST(MovementData, WaypointValuesAndStationarity) {
    RefPtr<MovementData> m = movementOf(R"(
        <key>speed</key><string>120</string><key>rotationSpeed</key><string>90</string>
        <key>spawnAtBeginning</key><string>YES</string><key>comeBackFromEnd</key><string>true</string>
        <key>timeOffset</key><string>2.5</string><key>startOnEvent</key><string>GO</string>
        <key>sectionSpeedDeltas</key><array><string>1.5</string><integer>2</integer></array>)");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->pathName(), "path");
    EXPECT_FLOAT_EQ(m->pathSpeed(), 120);
    EXPECT_FLOAT_EQ(m->rotationSpeed(), static_cast<float>(M_PI / 2));
    EXPECT_TRUE(m->respawnFromStart());
    EXPECT_TRUE(m->comeBackFromEnd());
    EXPECT_FALSE(m->startFromInitialPosition());
    EXPECT_FLOAT_EQ(m->initialTimeOffset(), 2.5f);
    EXPECT_EQ(m->waitForEvent(), "GO");
    EXPECT_EQ(m->pathSpeedRelDeltas(), (std::vector<float>{1.5f, 2.0f}));
    EXPECT_FALSE(m->isStationary());
    EXPECT_TRUE(m->needsPath());
    // A record with only pathParent, and so no speed or rotation speed, counts as stationary.
    EXPECT_TRUE(movementOf("<key>pathParent</key><string>p</string>")->isStationary());

    // The static_cast depends on pistonEndPoint having chosen the Piston kind, as the first test
    // shows. An empty pistonAxisStartPoint string reads as no axis start.
    RefPtr<MovementData> piston = movementOf("<key>pistonEndPoint</key><string>{1, 2}</string><key>pistonAxisStartPoint</key><string></string>");
    auto* p = static_cast<PistonMovementData*>(piston.get());
    EXPECT_FALSE(p->axisStart().has_value());
    EXPECT_EQ(p->pistonEnd().y, 2.0);
    EXPECT_TRUE(p->isStationary());
    EXPECT_FALSE(p->needsPath());

    // rotationAngle 180 becomes the maximum angle π, and offsetAngle −90 becomes −π/2.
    RefPtr<MovementData> rotationHolder =
        movementOf("<key>rotationAngle</key><string>180</string><key>offsetAngle</key><string>-90</string>");
    auto* rotation = static_cast<PartialRotationData*>(rotationHolder.get());
    EXPECT_FLOAT_EQ(rotation->maxAngle(), static_cast<float>(M_PI));
    EXPECT_FLOAT_EQ(rotation->angleOffset(), static_cast<float>(-M_PI / 2));

    // Unlike spawnAtBeginning, rotateWithChain is not turned on by "YES". Without a speed key
    // there is no target speed.
    RefPtr<MovementData> chainHolder = movementOf(
        "<key>parentChain</key><string>c1</string><key>rotateWithChain</key><string>YES</string><key>offsetTime</key><string>3</string>");
    auto* chain = static_cast<ChainFollowerMovementData*>(chainHolder.get());
    EXPECT_EQ(chain->chainID(), "c1");
    EXPECT_FALSE(chain->rotateWithChain()) << "only the exact text true";
    EXPECT_FLOAT_EQ(chain->timeOffset(), 3);
    EXPECT_FALSE(chain->targetSpeedS().has_value());
    EXPECT_FALSE(chain->isStationary());
}

// zeroGain is the zero-gain distance the data ends up with. For type 1 without
// use_custom_fade_dist it is 500, whatever the max distance is. With the custom fade it is max
// plus zero, 300 + 50 = 350. Type 2 takes the zero distance as written (50). Type 7 with no
// distances gives 0.
TEST(MovementData, SoundSettings) {
    struct Case {
        const char* entries;
        int type;
        float zeroGain;
    };
    const Case cases[] = {
        {"<key>soundType</key><string>1</string><key>sound_max_gain_distance</key><string>300</string>", 1, 500},
        {"<key>soundType</key><string>1</string><key>sound_max_gain_distance</key><string>300</string>"
         "<key>use_custom_fade_dist</key><string>true</string><key>sound_zero_gain_distance</key><string>50</string>", 1, 350},
        {"<key>soundType</key><string>2</string><key>sound_max_gain_distance</key><string>300</string>"
         "<key>sound_zero_gain_distance</key><string>50</string>", 2, 50},
        {"<key>soundType</key><string>7</string>", 7, 0},
    };
    // Every case comes after speed 1 and sound_enabled "true", so a waypoint with sound is always
    // made.
    for (const auto& c : cases) {
        RefPtr<MovementData> m =
            movementOf(std::string("<key>speed</key><string>1</string><key>sound_enabled</key><string>true</string>") + c.entries);
        EXPECT_EQ(m->soundType(), c.type) << c.entries;
        EXPECT_FLOAT_EQ(m->zeroGainDist(), c.zeroGain) << c.entries;
    }
    // Only the exact text "true" enables sound. "TRUE", "YES", "1" and the empty string each leave
    // soundType at 0.
    for (const char* enabled : {"TRUE", "YES", "1", ""}) {
        RefPtr<MovementData> m = movementOf(std::string("<key>speed</key><string>1</string><key>soundType</key><string>1</string>"
                                                        "<key>sound_enabled</key><string>") + enabled + "</string>");
        EXPECT_EQ(m->soundType(), 0) << enabled;
    }
}

// The sprite sits at (10, 20) with anchor offset (3, 4), and the point passed in is (4, 5).
TEST(MovementData, InitialOffsets) {
    PlistValue record = parsePlist(plistDoc(R"(<dict><key>pos</key><string>{10, 20}</string>
        <key>anchor_offset</key><string>{3, 4}</string></dict>)"));
    RefPtr<SpriteData> sprite = SpriteData::initWithData(record, nullptr);
    RefPtr<MovementData> waypoint = movementOf("<key>speed</key><string>1</string>");
    // For a waypoint the offset is the record position minus the point passed in: (10 − 4, 20 − 5)
    // = (6, 15).
    cpVect offset = waypoint->calcInitialOffset(*sprite, cpv(4, 5));
    EXPECT_EQ(offset.x, 6.0);
    EXPECT_EQ(offset.y, 15.0);
    // The same inputs give x 3 for a chain follower and 0 for a piston, so the offset rule differs
    // by kind.
    RefPtr<MovementData> chain = movementOf("<key>parentChain</key><string>c</string>");
    EXPECT_EQ(chain->calcInitialOffset(*sprite, cpv(4, 5)).x, 3.0);
    RefPtr<MovementData> piston = movementOf("<key>pistonEndPoint</key><string>{0, 0}</string>");
    EXPECT_EQ(piston->calcInitialOffset(*sprite, cpv(4, 5)).x, 0.0);
}

// A sprite record at (30, 4) turned by 90 degrees, moving with the given custom data along
// (0, 0)-(100, 0)-(100, 100) (the path record is kept by the fixture, as the reader keeps it).
class MovePathsFromRecords : public ::testing::Test {
protected:
    // Each call replaces the fixture's path with a fresh three-point route whose length is 100 +
    // 100 = 200. The record is given only the raw pointer, so this RefPtr is what keeps the path
    // alive for the rest of the test. With withPath false the path is still built but not attached
    // to the record.
    RefPtr<SpriteData> record(const std::string& customEntries, bool withPath = true) {
        PlistValue data = parsePlist(plistDoc(R"(<dict><key>pos</key><string>{30, 4}</string><key>rot</key><string>90</string>
            <key>rotationCenter</key><string>{31, 5}</string><key>id</key><string>rec</string>
            <key>custom_data</key><dict>)" + customEntries + "</dict></dict>"));
        RefPtr<SpriteData> r = SpriteData::initWithData(data, nullptr);
        path = makeRef<PathData>();
        path->setID("route");
        path->setPathPoints({cpv(0, 0), cpv(100, 0), cpv(100, 100)});
        if (withPath) r->setPath(path.get());
        return r;
    }
    // Returns null for records whose custom data yields no movement. Otherwise it builds the path
    // at the record's own position (30, 4).
    RefPtr<MovePath> pathFor(const std::string& customEntries, bool withPath = true) {
        RefPtr<SpriteData> r = record(customEntries, withPath);
        if (!r->movementData()) return nullptr;
        return r->movementData()->createMovePath(*r, r->pos());
    }
    RefPtr<PathData> path;
};

TEST_F(MovePathsFromRecords, WaypointRecords) {
    struct Row {
        const char* name;
        std::string entries;
        bool accelerating;
        cpVect pos;
        float speed;
    };
    // Time offset 3 at speed 50 is a distance of 150, which lies past the corner at 100, so the
    // start is (100, 50). Finding the offset automatically puts the start at (30, 0), the path
    // point directly below the record. Section deltas with a nonzero speed give an
    // AcceleratingMovePath. With speed 0 they do not.
    const Row rows[] = {
        {"advanced by its time offset", "<key>speed</key><string>50</string><key>timeOffset</key><string>3</string>", false,
         cpv(100, 50), 50},
        {"placed where the record is", "<key>speed</key><string>50</string><key>findTimeOffsetAutomatically</key><string>YES</string>",
         false, cpv(30, 0), 50},
        {"sections with a speed", "<key>speed</key><string>40</string><key>sectionSpeedDeltas</key><array><string>1</string>"
         "<string>-0.5</string></array><key>sectionLengths</key><array><string>100</string><string>x</string></array>", true,
         cpv(0, 0), 1},  // at rest, but the start (a zero time offset) already gives it the slowest speed
        {"sections without speed", "<key>speed</key><string>0</string><key>pathParent</key><string>p</string>"
         "<key>sectionSpeedDeltas</key><array><string>1</string></array>", false, cpv(0, 0), 0},
        {"negative time offset", "<key>speed</key><string>50</string><key>timeOffset</key><string>-3</string>", false,
         cpv(0, 0), 50},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        StderrCapture log;
        RefPtr<MovePath> p = pathFor(r.entries);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(dynamic_cast<AcceleratingMovePath*>(p.get()) != nullptr, r.accelerating);
        EXPECT_NEAR(p->currentPos().x, r.pos.x, 1e-4);
        EXPECT_NEAR(p->currentPos().y, r.pos.y, 1e-4);
        EXPECT_FLOAT_EQ(p->speed(), r.speed);
        // Only the negative time offset row is expected to write a warning, and it starts at the
        // path start.
        EXPECT_EQ(log.text().empty(), std::string(r.name).find("negative") == std::string::npos);
    }
    // For the sections row, speed 40 with delta −0.5 ends the second section at 40 × (1 − 0.5) =
    // 20. Its length "x" does not read as a number and stands for the rest of the path.
    RefPtr<MovePath> accelerating = pathFor(rows[2].entries);
    auto* a = static_cast<AcceleratingMovePath*>(accelerating.get());
    ASSERT_EQ(a->sections().size(), 2u);
    EXPECT_EQ(a->sections()[1].endDistance, 200);  // "x" is the rest of the path of length 200
    EXPECT_EQ(a->sections()[1].endSpeed, 20);

    // A negative speed runs the path backwards, comeBackFromEnd makes it cyclic, and startOnEvent
    // leaves the action stopped until "GO". The waypoints are the route's three points.
    RefPtr<MovePath> p = pathFor(R"(<key>speed</key><string>-20</string><key>rotationSpeed</key><string>90</string>
        <key>spawnAtBeginning</key><string>YES</string><key>comeBackFromEnd</key><string>YES</string>
        <key>startOnEvent</key><string>GO</string>)");
    EXPECT_FALSE(p->goingForward());
    EXPECT_TRUE(p->isCyclic());
    EXPECT_TRUE(p->respawnFromStart());
    EXPECT_FLOAT_EQ(p->angularV(), static_cast<float>(M_PI / 2));
    EXPECT_TRUE(p->actionStopped());
    EXPECT_EQ(p->waitForEvent(), "GO");
    EXPECT_EQ(p->wayPoints().size(), 3u);
    EXPECT_EQ(p->wayPoints()[2]->v().y, 100);
}

// Without an attached path, neither a waypoint nor a target follower gets a MovePath. The warning
// names the record id "rec".
TEST_F(MovePathsFromRecords, RecordsWithoutTheirPathDoNotMove) {
    StderrCapture log;
    EXPECT_EQ(pathFor("<key>speed</key><string>50</string>", false), nullptr);
    EXPECT_EQ(pathFor("<key>targetName</key><string>t</string>", false), nullptr);
    EXPECT_NE(log.text().find("rec"), std::string::npos);
}

// The piston takes its rotation center from the record's rotationCenter (31, 5). Its axis start
// becomes a waypoint only when one is given.
TEST_F(MovePathsFromRecords, OtherKinds) {
    RefPtr<MovePath> piston = pathFor("<key>pistonEndPoint</key><string>{80, 5}</string>"
                                      "<key>pistonAxisStartPoint</key><string>{10, 5}</string>");
    auto* pp = dynamic_cast<PistonPath*>(piston.get());
    ASSERT_NE(pp, nullptr);
    EXPECT_EQ(pp->rotationCenter().x, 31);
    EXPECT_EQ(pp->pistonEndPoint().x, 80);
    ASSERT_NE(pp->axisStartVW(), nullptr);
    EXPECT_EQ(pp->axisStartVW()->v().x, 10);
    RefPtr<MovePath> noStartHold = pathFor("<key>pistonEndPoint</key><string>{80, 5}</string>");
    auto* noStart = dynamic_cast<PistonPath*>(noStartHold.get());
    EXPECT_EQ(noStart->axisStartVW(), nullptr);

    // The target follower starts at initialSpeed 5 and angle 0, even though the record is turned
    // 90 degrees.
    RefPtr<MovePath> follow = pathFor(R"(<key>targetName</key><string>hero</string><key>initialSpeed</key><string>5</string>
        <key>maxSpeed</key><string>60</string><key>acceleration</key><string>12</string>)");
    auto* tf = dynamic_cast<TargetFollowingMovePath*>(follow.get());
    ASSERT_NE(tf, nullptr);
    EXPECT_EQ(tf->targetName(), "hero");
    EXPECT_EQ(tf->initialSpeed(), 5);
    EXPECT_EQ(tf->maxSpeed(), 60);
    EXPECT_EQ(tf->acceleration(), 12);
    EXPECT_EQ(tf->speed(), 5);
    EXPECT_EQ(tf->angularV(), 0);
    EXPECT_FALSE(tf->isCyclic());
    EXPECT_NEAR(tf->currentPos().x, 30, 1e-9);  // placed where the record is
    EXPECT_EQ(tf->currentAngle(), 0);

    // Partial rotation turns about the record position (x 30), not about rotationCenter (31). The
    // record's rot 90 gives the start angle π/2, rotationSpeed 180 gives the maximum angular speed
    // π, and offsetAngle 45 gives the current angle π/4.
    RefPtr<MovePath> swing = pathFor(R"(<key>rotationAngle</key><string>90</string><key>accelerationAngle</key><string>10</string>
        <key>rotationSpeed</key><string>180</string><key>offsetAngle</key><string>45</string>)");
    auto* pr = dynamic_cast<PartialRotationPath*>(swing.get());
    ASSERT_NE(pr, nullptr);
    EXPECT_EQ(pr->rotationCenter().x, 30);
    EXPECT_NEAR(pr->startAngle(), M_PI / 2, 1e-6);
    EXPECT_NEAR(pr->maxAV(), M_PI, 1e-6);
    EXPECT_NEAR(pr->currentAngleAbs(), M_PI / 4, 1e-6);
    {
        // Leaving out accelerationAngle still builds a path, but it logs a warning that mentions
        // the acceleration angle.
        StderrCapture log;
        pathFor("<key>rotationAngle</key><string>90</string>");
        EXPECT_NE(log.text().find("acceleration angle"), std::string::npos);
    }

    // For a chain follower, "YES" does turn on swapSide. speed becomes the target speed 0.5, and
    // offsetTime 120 becomes the position on the chain.
    RefPtr<MovePath> ride = pathFor(R"(<key>parentChain</key><string>belt</string><key>rotateWithChain</key><string>true</string>
        <key>swapSide</key><string>YES</string><key>speed</key><string>0.5</string><key>rotationSpeed</key><string>180</string>
        <key>offsetTime</key><string>120</string>)");
    auto* cf = dynamic_cast<ChainFollowerPath*>(ride.get());
    ASSERT_NE(cf, nullptr);
    EXPECT_EQ(cf->chainID(), "belt");
    EXPECT_TRUE(cf->rotateWithChain());
    EXPECT_TRUE(cf->swappedSide());
    EXPECT_EQ(cf->targetSpeed(), 0.5f);
    EXPECT_NEAR(cf->rotationSpeed(), M_PI, 1e-6);
    EXPECT_EQ(cf->posOnChain(), 120);
    RefPtr<MovePath> plainHold = pathFor("<key>parentChain</key><string>belt</string>");
    auto* plain = dynamic_cast<ChainFollowerPath*>(plainHold.get());
    EXPECT_FALSE(plain->targetSpeed().has_value());
    EXPECT_FALSE(plain->swappedSide());
}

TEST_F(MovePathsFromRecords, SoundSources) {
    // Prefixes speed 1 and enabled sound, so the record always has waypoint movement data to ask
    // for a source.
    auto soundOf = [&](const std::string& entries) {
        RefPtr<SpriteData> r = record("<key>speed</key><string>1</string><key>sound_enabled</key><string>true</string>" + entries);
        return r->movementData()->createSoundSource();
    };
    TickableHandle pathSound = soundOf(R"(<key>soundType</key><string>2</string><key>sound_group</key><string>hum</string>
        <key>sound_max_gain_distance</key><string>300</string><key>sound_zero_gain_distance</key><string>50</string>
        <key>sound_inclusion_area_name</key><string>room</string>)");
    // Sound type 2 gives a path sound, which ignores sound_inclusion_area_name.
    auto* ps = dynamic_cast<PathSoundSource*>(pathSound.get());
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->soundGroupName(), "hum");
    EXPECT_EQ(ps->maxGainDistance(), 300);
    EXPECT_EQ(ps->zeroGainDistance(), 50);
    EXPECT_EQ(ps->soundInclusionAreasName(), "") << "a path sound reads no inclusion area";

    TickableHandle radial = soundOf(R"(<key>soundType</key><string>1</string><key>sound_group</key><string>saw</string>
        <key>sound_max_gain_distance</key><string>300</string><key>sound_delimeter</key><string>7</string>
        <key>sound_max_pitch_speed</key><string>100</string><key>sound_min_pitch_speed</key><string>10</string>
        <key>sound_max_pitch</key><string>1.5</string><key>sound_min_pitch</key><string>0.5</string>
        <key>extraSoundPoints</key><array><string>{1, 2}</string></array>)");
    // Sound type 1 gives a radial source. As in the SoundSettings table, its zero-gain distance is
    // 500 without a custom fade. extraSoundPoints are kept as the raw strings.
    auto* rs = dynamic_cast<RadialDynamicSoundSource*>(radial.get());
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->soundName(), "saw");
    EXPECT_EQ(rs->maxGainDistance(), 300);
    EXPECT_EQ(rs->zeroGainDistance(), 500);
    EXPECT_EQ(rs->soundDelimeter(), 7);
    EXPECT_EQ(rs->maxPitchSpeed(), 100);
    EXPECT_EQ(rs->minPitchSpeed(), 10);
    EXPECT_EQ(rs->maxPitch(), 1.5f);
    EXPECT_EQ(rs->minPitch(), 0.5f);
    EXPECT_EQ(rs->extraSoundPoints(), (std::vector<std::string>{"{1, 2}"}));

    // Sound type 3 gives no source, and neither does a chain follower record with no sound keys.
    EXPECT_FALSE(soundOf("<key>soundType</key><string>3</string>"));
    EXPECT_FALSE(record("<key>parentChain</key><string>c</string>")->movementData()->createSoundSource());
}

// The loader hands a movement's sound to the positional sound system and binds it to its construct
// as a position-sensitive source; a path sound then hears its construct's path start and end.
TEST_F(MovePathsFromRecords, SoundSourcesAreBoundToTheirConstruct) {
    RefPtr<SpriteData> r = record(R"(<key>speed</key><string>100</string><key>sound_enabled</key><string>true</string>
        <key>soundType</key><string>2</string><key>sound_group</key><string>hum</string>)");
    // A rogue body at (3, 4) and a construct with no shapes are enough for the sound to measure
    // distances from.
    cpBody* body = PhysicsBody::newRogueBody();
    PhysicsBody::setPosition(body, cpv(3, 4));
    auto c = makeRef<SimpleConstruct>(1, body, std::vector<cpShape*>{}, nullptr);
    RefPtr<MovePath> path = r->movementData()->createMovePath(*r, r->pos());
    ASSERT_NE(path, nullptr);
    path->setParent(c.get());
    c->setPath(path.get());
    // Resets the sound system so that the source count checked below starts from nothing.
    PositionSensitiveSoundSystem::initializeLevel();
    {
        TickableHandle sound = r->movementData()->createSoundSource();
        auto* positional = dynamic_cast<PositionSensitiveSoundSource*>(sound.get());
        ASSERT_NE(positional, nullptr);
        PositionSensitiveSoundSystem::instance()->registerSoundSource(positional);
        // Binding to the construct makes the path sound one of the construct's path listeners. Its
        // distance from (3, 0) is then 4, the gap to the body at (3, 4).
        positional->associateWithParent(c.get());
        const std::vector<PathListener*> listeners = path->pathListeners();
        ASSERT_EQ(listeners.size(), 1u);
        EXPECT_EQ(listeners[0], dynamic_cast<PathListener*>(sound.get()));
        EXPECT_FLOAT_EQ(positional->distanceFromSource(cpv(3, 0)), 4);
        EXPECT_EQ(PositionSensitiveSoundSystem::instance()->sources().size(), 1u);
        // Takes the sound off the path before its handle goes out of scope, because the path holds
        // listeners as raw pointers.
        path->removePathListener(listeners[0]);
    }
    EXPECT_TRUE(PositionSensitiveSoundSystem::instance()->sources().empty()) << "a source that goes leaves the system";

    RefPtr<SpriteData> radialRecord = record(R"(<key>speed</key><string>1</string><key>sound_enabled</key><string>true</string>
        <key>soundType</key><string>1</string><key>sound_group</key><string>saw</string>)");
    TickableHandle radial = radialRecord->movementData()->createSoundSource();
    auto* positional = dynamic_cast<PositionSensitiveSoundSource*>(radial.get());
    ASSERT_NE(positional, nullptr);
    // A radial source reports −1 until it is bound to a construct.
    EXPECT_EQ(positional->distanceFromSource(cpv(3, 0)), -1) << "not bound yet";
    positional->associateWithParent(c.get());
    EXPECT_FLOAT_EQ(positional->distanceFromSource(cpv(3, 0)), 4);
    // Resets the sound system again after the radial source, which was never registered.
    PositionSensitiveSoundSystem::initializeLevel();
}

// One counter is shared by all base names, so "smoke" after two "blood" names gets 2.
// initializeLevel sets the counter back to 0.
TEST(UniqueNames, OneCounterForAllBaseNamesResetPerLevel) {
    UniqueNames::initializeLevel();
    EXPECT_EQ(UniqueNames::nextName("blood"), "blood_0");
    EXPECT_EQ(UniqueNames::nextName("blood"), "blood_1");
    EXPECT_EQ(UniqueNames::nextName("smoke"), "smoke_2");
    UniqueNames::initializeLevel();
    EXPECT_EQ(UniqueNames::nextName("smoke"), "smoke_0");
}

// instance() returns the same timer each time. Stopping a group that was never started adds no
// entry. startGroup stores a positive start time under the group name, and stopGroup removes that
// entry again.
TEST(LoadTimer, GroupsAndSteps) {
    LoadTimer* timer = LoadTimer::instance();
    EXPECT_EQ(timer, LoadTimer::instance());
    size_t before = timer->groupTimers().size();
    timer->stopGroup("never started");
    EXPECT_EQ(timer->groupTimers().size(), before);
    timer->startGroup("test group");
    ASSERT_EQ(timer->groupTimers().count("test group"), 1u);
    EXPECT_GT(timer->groupTimers().at("test group"), 0.0) << "seconds since 2001";
    timer->stopGroup("test group");
    EXPECT_EQ(timer->groupTimers().count("test group"), 0u);
    timer->startLoadingOf("step");
    EXPECT_EQ(timer->previouslyLoaded(), "step");
}

}  // namespace

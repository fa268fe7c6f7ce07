#include <gtest/gtest.h>

#include <cmath>

#include "level/LevelTestSupport.h"
#include "level/LoadTimer.h"
#include "level/MovementData.h"
#include "level/SpriteData.h"
#include "level/UniqueNames.h"

namespace {

RefPtr<MovementData> movementOf(const std::string& customEntries) {
    PlistValue custom = parsePlist(plistDoc("<dict>" + customEntries + "</dict>"));
    return MovementData::dataForCustomData(custom, std::string("path"), nullptr);
}

TEST(MovementData, KindIsChosenByTheFirstMatchingKey) {
    struct Case {
        const char* entries;
        bool made;
        MovementData::Kind kind;
    };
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
        ASSERT_EQ(m != nullptr, c.made) << c.entries;
        if (m) EXPECT_EQ(m->kind(), c.kind) << c.entries;
    }
    EXPECT_EQ(MovementData::dataForCustomData(PlistValue(), std::nullopt, nullptr), nullptr);
}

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
    EXPECT_TRUE(movementOf("<key>pathParent</key><string>p</string>")->isStationary());

    RefPtr<MovementData> piston = movementOf("<key>pistonEndPoint</key><string>{1, 2}</string><key>pistonAxisStartPoint</key><string></string>");
    auto* p = static_cast<PistonMovementData*>(piston.get());
    EXPECT_FALSE(p->axisStart().has_value());
    EXPECT_EQ(p->pistonEnd().y, 2.0);
    EXPECT_TRUE(p->isStationary());
    EXPECT_FALSE(p->needsPath());

    RefPtr<MovementData> rotationHolder =
        movementOf("<key>rotationAngle</key><string>180</string><key>offsetAngle</key><string>-90</string>");
    auto* rotation = static_cast<PartialRotationData*>(rotationHolder.get());
    EXPECT_FLOAT_EQ(rotation->maxAngle(), static_cast<float>(M_PI));
    EXPECT_FLOAT_EQ(rotation->angleOffset(), static_cast<float>(-M_PI / 2));

    RefPtr<MovementData> chainHolder = movementOf(
        "<key>parentChain</key><string>c1</string><key>rotateWithChain</key><string>YES</string><key>offsetTime</key><string>3</string>");
    auto* chain = static_cast<ChainFollowerMovementData*>(chainHolder.get());
    EXPECT_EQ(chain->chainID(), "c1");
    EXPECT_FALSE(chain->rotateWithChain()) << "only the exact text true";
    EXPECT_FLOAT_EQ(chain->timeOffset(), 3);
    EXPECT_FALSE(chain->targetSpeedS().has_value());
    EXPECT_FALSE(chain->isStationary());
}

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
    for (const auto& c : cases) {
        RefPtr<MovementData> m =
            movementOf(std::string("<key>speed</key><string>1</string><key>sound_enabled</key><string>true</string>") + c.entries);
        EXPECT_EQ(m->soundType(), c.type) << c.entries;
        EXPECT_FLOAT_EQ(m->zeroGainDist(), c.zeroGain) << c.entries;
    }
    for (const char* enabled : {"TRUE", "YES", "1", ""}) {
        RefPtr<MovementData> m = movementOf(std::string("<key>speed</key><string>1</string><key>soundType</key><string>1</string>"
                                                        "<key>sound_enabled</key><string>") + enabled + "</string>");
        EXPECT_EQ(m->soundType(), 0) << enabled;
    }
}

TEST(MovementData, InitialOffsets) {
    PlistValue record = parsePlist(plistDoc(R"(<dict><key>pos</key><string>{10, 20}</string>
        <key>anchor_offset</key><string>{3, 4}</string></dict>)"));
    RefPtr<SpriteData> sprite = SpriteData::initWithData(record, nullptr);
    RefPtr<MovementData> waypoint = movementOf("<key>speed</key><string>1</string>");
    cpVect offset = waypoint->calcInitialOffset(*sprite, cpv(4, 5));
    EXPECT_EQ(offset.x, 6.0);
    EXPECT_EQ(offset.y, 15.0);
    RefPtr<MovementData> chain = movementOf("<key>parentChain</key><string>c</string>");
    EXPECT_EQ(chain->calcInitialOffset(*sprite, cpv(4, 5)).x, 3.0);
    RefPtr<MovementData> piston = movementOf("<key>pistonEndPoint</key><string>{0, 0}</string>");
    EXPECT_EQ(piston->calcInitialOffset(*sprite, cpv(4, 5)).x, 0.0);
}

TEST(UniqueNames, OneCounterForAllBaseNamesResetPerLevel) {
    UniqueNames::initializeLevel();
    EXPECT_EQ(UniqueNames::nextName("blood"), "blood_0");
    EXPECT_EQ(UniqueNames::nextName("blood"), "blood_1");
    EXPECT_EQ(UniqueNames::nextName("smoke"), "smoke_2");
    UniqueNames::initializeLevel();
    EXPECT_EQ(UniqueNames::nextName("smoke"), "smoke_0");
}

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

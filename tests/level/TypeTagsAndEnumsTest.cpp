/*
 * Checks that numeric type tags and their names map both ways, and checks the enumeration
 * definitions used when reading levels. Tags 0 to 167, except 103 and 104, have names. For a
 * listed subset the name is still produced but reads back as 0. Each enumeration case checks
 * enumForString, nameForNdx and tagForNdx together. Further checks cover the supported-value lists
 * per entity and which map areas start locked.
 */
#include <gtest/gtest.h>

#include <set>

#include "level/LevelDataReader.h"
#include "level/ZLEnumTypeDefinition.h"

namespace {

// Tags whose name stringForType still gives but findTypeTagForString answers with 0. There are 37
// of them, so 166 named tags minus 37 leaves the 129 readable ones.
const std::set<int> kUnreadTags = {2,  3,  4,  5,  6,  7,  8,  9,  11, 13, 15, 16, 17, 18, 19, 20, 22, 23, 24,
                                   26, 27, 28, 30, 31, 32, 33, 34, 36, 37, 40, 41, 42, 43, 44, 45, 53, 94};

TEST(TypeTags, EveryNamedTagRoundTripsExceptTheRetiredNames) {
    int named = 0, readable = 0;
    std::set<std::string> names;
    // The range runs one step past each end, so -1 and 168 confirm that out-of-range tags have no
    // name.
    for (int tag = -1; tag <= 168; ++tag) {
        std::optional<std::string> name = LevelDataReader::stringForType(tag);
        if (tag < 0 || tag > 167 || tag == 103 || tag == 104) {
            EXPECT_FALSE(name.has_value()) << tag;
            continue;
        }
        ASSERT_TRUE(name.has_value()) << tag;
        ++named;
        // insert reports false for a name already seen, which catches two tags sharing a name.
        EXPECT_TRUE(names.insert(*name).second) << "two tags share " << *name;
        int read = LevelDataReader::findTypeTagForString(*name);
        if (kUnreadTags.count(tag)) {
            EXPECT_EQ(read, 0) << *name;
        } else {
            EXPECT_EQ(read, tag) << *name;
            ++readable;
        }
    }
    EXPECT_EQ(named, 166);
    EXPECT_EQ(readable, 129);  // "DEFAULT" and 128 others
}

// Lookup is exact: a case change or a leading space gives 0. FAIRY_TAG is named for 31 but reads
// as 0 because 31 is among the unread tags. An empty string and a null PlistValue pointer also
// give 0.
TEST(TypeTags, NamesAreExactAndCaseSensitive) {
    EXPECT_EQ(LevelDataReader::findTypeTagForString("SPIKE_TAG"), 38);
    EXPECT_EQ(LevelDataReader::stringForType(38), "SPIKE_TAG");
    EXPECT_EQ(LevelDataReader::findTypeTagForString("spike_tag"), 0);
    EXPECT_EQ(LevelDataReader::findTypeTagForString(" SPIKE_TAG"), 0);
    EXPECT_EQ(LevelDataReader::findTypeTagForString("FAIRY_TAG"), 0);
    EXPECT_EQ(LevelDataReader::stringForType(31), "FAIRY_TAG");
    EXPECT_EQ(LevelDataReader::findTypeTagForString("LOCALIZED_TEXT_TAG"), 167);
    EXPECT_EQ(LevelDataReader::findTypeTagForString(""), 0);
    EXPECT_EQ(LevelDataReader::findTypeTagForString(static_cast<const PlistValue*>(nullptr)), 0);
    // Tags for which notStationaryTag is true, followed by tags for which it is false.
    for (int tag : {1, 10, 35, 56, 57, 58, 59, 60, 61, 74, 75, 76, 77, 78, 80, 113})
        EXPECT_TRUE(LevelDataReader::notStationaryTag(tag)) << tag;
    for (int tag : {0, 25, 38, 55, 62, 79, 81, 112, 114, 167})
        EXPECT_FALSE(LevelDataReader::notStationaryTag(tag)) << tag;
}

// One lookup expectation. value is what enumForString should return, and the result for an
// unmatched name differs by definition.
struct EnumCase {
    ZLEnumTypeDefinition* def;
    const char* name;
    int value;
};

TEST(LevelEnumerations, NamesValuesAndNoMatch) {
    // Unmatched names give -1 for most definitions, but 2 for the run layer ("nonsense") and 0 for
    // entities (FAIRY_TAG).
    const EnumCase cases[] = {
        {ZLRunLayerTypeDef::instance(), "Background", 0},
        {ZLRunLayerTypeDef::instance(), "P1 Layer", 2},
        {ZLRunLayerTypeDef::instance(), "nonsense", 2},
        {ZLBrushTypeDef::instance(), "BRUSH_FILL_HIGHLIGH_BACKGROUND", 5},
        {ZLBrushTypeDef::instance(), "BRUSH_ERASER", 6},
        {ZLBrushTypeDef::instance(), "brush_eraser", -1},
        {ZLPixelFormatTypeDef::instance(), "RGBA_4444", 0},
        {ZLPixelFormatTypeDef::instance(), "PVRTC", 3},
        {ZLLockDrawingDrawModeTypeDefinition::instance(), "LDM_LEVEL_NOT_PASSED", 4},
        {ZLTextDirectionTypeDefinition::instance(), "NORTH_WEST", 3},
        {ZLStarColorTypeDefinition::instance(), "GOLD", 2},
        {ZLMapAreaTypeDef::instance(), "B", 7},
        {ZLMapAreaTypeDef::instance(), "", -1},
        {ZLBehaviourTypeDef::instance(), "PARTICLE_HACK_BT", 12},
        {ZLConstraintTypeDef::instance(), "DAMPED_ROTARY_SPRING", 3},
        {ZLHummerTypeDef::instance(), "ZL_HUMMER_ELECTRICITY", 1},
        {ZLParticleTypeDef::instance(), "PT_ORGAN", 3},
        {ZLChainSoundGroupTypeDef::instance(), "DYNAMIC_CHAIN_14", 14},
        {ZLChainSoundGroupTypeDef::instance(), "DYNAMIC_CHAIN_15", -1},
        {ZLEntityTypeDef::instance(), "SPIKE_TAG", 38},
        {ZLEntityTypeDef::instance(), "FAIRY_TAG", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.def->enumForString(c.name), c.value) << c.name;
        // The reverse name check is skipped for -1 and for the two fallback cases, since their
        // value belongs to a different name.
        if (c.value >= 0 && std::string(c.name) != "nonsense" && std::string(c.name) != "FAIRY_TAG") {
            EXPECT_EQ(c.def->nameForNdx(c.value), c.name);
        }
        // tagForNdx returns its argument in every case, -1 included.
        EXPECT_EQ(c.def->tagForNdx(c.value), c.value);
    }
    // Values outside a definition's range, such as 3 for star colours (GOLD is 2) or -1 for
    // brushes, have no name.
    EXPECT_FALSE(ZLStarColorTypeDefinition::nameForEnum(3).has_value());
    EXPECT_FALSE(ZLBrushTypeDef::nameForEnum(-1).has_value());
    // Entity names are still produced for tags that read back as 0.
    EXPECT_EQ(ZLEntityTypeDef::instance()->nameForTypeTag(31), "FAIRY_TAG");
}

// The vectors are compared in order, so for example the run-layer list is exactly 2, 1, 0. For
// entities the first element of the argument picks the list, and 7 picks an empty one. For
// behaviours the second element picks it.
TEST(LevelEnumerations, SupportedValuesAndLockedAreas) {
    EXPECT_EQ(ZLHummerTypeDef::instance()->supportedTypesForEntity({}), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(ZLRunLayerTypeDef::instance()->supportedTypesForEntity({}), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(ZLEntityTypeDef::instance()->supportedTypesForEntity({2, 0}), (std::vector<int>{0, 106, 110, 112}));
    EXPECT_EQ(ZLEntityTypeDef::instance()->supportedTypesForEntity({0, 0}).size(), 65u);
    EXPECT_EQ(ZLEntityTypeDef::instance()->supportedTypesForEntity({1, 0}).size(), 39u);
    EXPECT_TRUE(ZLEntityTypeDef::instance()->supportedTypesForEntity({7, 0}).empty());
    EXPECT_EQ(ZLBehaviourTypeDef::instance()->supportedTypesForEntity({0, 25}), (std::vector<int>{0, 1, 3, 5, 6, 7, 9, 4, 8, 2}));
    EXPECT_EQ(ZLBehaviourTypeDef::instance()->supportedTypesForEntity({0, 80}), (std::vector<int>{0, 10}));
    EXPECT_EQ(ZLBehaviourTypeDef::instance()->supportedTypesForEntity({0, 86}).size(), 10u);
    EXPECT_EQ(ZLBehaviourTypeDef::instance()->supportedTypesForEntity({0, 14}), (std::vector<int>{0}));
    // Areas 1 and 4 to 7 start locked. Out-of-range areas -1 and 8 are reported as not locked.
    for (int area : {1, 4, 5, 6, 7}) EXPECT_TRUE(ZLMapAreaTypeDef::initiallyLocked(area)) << area;
    for (int area : {-1, 0, 2, 3, 8}) EXPECT_FALSE(ZLMapAreaTypeDef::initiallyLocked(area)) << area;
}

}  // namespace

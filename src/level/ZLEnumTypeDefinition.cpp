/*
 * Table enumerations look names up by position in their name table and return a fixed supported
 * list. Entity types forward to LevelDataReader, and entity and behaviour types choose supported
 * values by the entity's kind or type tag. Each concrete enumeration is a function-local static
 * built on its first instance() call through ZL_SINGLETON.
 */
#include "level/ZLEnumTypeDefinition.h"

#include "level/LevelDataReader.h"

// The match is an exact, case-sensitive linear search, and the first equal entry wins. An unknown
// name gives noMatch_: -1 for most tables, 2 for the run layers.
int ZLTableEnumTypeDef::enumForString(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    return noMatch_;
}

std::optional<std::string> ZLTableEnumTypeDef::nameForNdx(int value) const {
    // Negative or too-large values give nullopt instead of indexing past the table.
    if (value < 0 || value >= static_cast<int>(names_.size())) return std::nullopt;
    return names_[static_cast<size_t>(value)];
}

// ---- entity types

ZLEntityTypeDef* ZLEntityTypeDef::instance() {
    static ZLEntityTypeDef def;
    return &def;
}

int ZLEntityTypeDef::enumForString(std::string_view name) const { return LevelDataReader::findTypeTagForString(name); }
std::optional<std::string> ZLEntityTypeDef::nameForNdx(int value) const { return LevelDataReader::stringForType(value); }

// Lists are in the editor's order, not sorted. A kind other than 0, 1 or 2 gets an empty list.
std::vector<int> ZLEntityTypeDef::supportedTypesForEntity(const ZLEntity& entity) const {
    switch (entity.kind) {
    case 0:
        return {0,   113, 10,  29,  35,  46,  50,  58,  59,  63,  64,  65,  66,  68,  69,  70,  71,
                74,  76,  81,  82,  83,  86,  89,  157, 158, 159, 160, 161, 162, 90,  91,  92,  101,
                107, 108, 87,  88,  116, 117, 118, 1,   78,  120, 121, 122, 123, 151, 124, 125, 140,
                141, 142, 143, 144, 145, 146, 153, 154, 155, 156, 164, 165, 166, 167};
    case 1:
        return {0,  25,  38,  51,  52, 96,  97,  127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139,
                12, 56,  80,  105, 111, 14, 109, 75,  114, 115, 119, 100, 126, 147, 152, 148, 149, 150, 163};
    case 2: return {0, 106, 110, 112};
    default: return {};
    }
}

// ---- table enumerations

#define ZL_SINGLETON(Class)            \
    Class* Class::instance() {         \
        static Class def;              \
        return &def;                   \
    }

// Names map to 0, 1 and 2, and an unmatched name falls back to 2 ("P1 Layer"). The supported list
// offers the values in reverse order.
ZL_SINGLETON(ZLRunLayerTypeDef)
ZLRunLayerTypeDef::ZLRunLayerTypeDef() : ZLTableEnumTypeDef({"Background", "M1 Layer", "P1 Layer"}, 2, {2, 1, 0}) {}

// The supported list orders the values differently from the name table, for example 2
// ("BRUSH_FILL") before 1.
ZL_SINGLETON(ZLBrushTypeDef)
ZLBrushTypeDef::ZLBrushTypeDef()
    : ZLTableEnumTypeDef({"BRUSH_BACKGROUND", "BRUSH_HIGHLIGHT", "BRUSH_FILL", "BRUSH_OUTLINE", "BRUSH_ALL",
                          "BRUSH_FILL_HIGHLIGH_BACKGROUND", "BRUSH_ERASER"},
                         -1, {0, 2, 1, 3, 4, 6, 5}) {}

ZL_SINGLETON(ZLPixelFormatTypeDef)
ZLPixelFormatTypeDef::ZLPixelFormatTypeDef()
    : ZLTableEnumTypeDef({"RGBA_4444", "RGBA_8888", "ALPHA_8", "PVRTC"}, -1, {2, 0, 1, 3}) {}

ZL_SINGLETON(ZLLockDrawingDrawModeTypeDefinition)
ZLLockDrawingDrawModeTypeDefinition::ZLLockDrawingDrawModeTypeDefinition()
    : ZLTableEnumTypeDef({"LDM_ALWAYS", "LDM_IF_UNLOCKABLE", "LDM_IF_NOT_UNLOCKABLE", "LDM_LEVEL_PASSED",
                          "LDM_LEVEL_NOT_PASSED"},
                         -1, {0, 1, 2, 3, 4}) {}

ZL_SINGLETON(ZLTextDirectionTypeDefinition)
ZLTextDirectionTypeDefinition::ZLTextDirectionTypeDefinition()
    : ZLTableEnumTypeDef({"NORTH_EAST", "SOUTH_EAST", "SOUTH_WEST", "NORTH_WEST"}, -1, {0, 3, 1, 2}) {}

ZL_SINGLETON(ZLStarColorTypeDefinition)
ZLStarColorTypeDefinition::ZLStarColorTypeDefinition() : ZLTableEnumTypeDef({"BRONZE", "SILVER", "GOLD"}, -1, {0, 1, 2}) {}

ZL_SINGLETON(ZLMapAreaTypeDef)
ZLMapAreaTypeDef::ZLMapAreaTypeDef()
    : ZLTableEnumTypeDef({"T", "F", "C", "M", "S", "V", "P", "B"}, -1, {0, 2, 1, 3, 6, 4, 5, 7}) {}

// Takes a value index, not a name: 1 is "F" and 0 ("T") is not locked.
bool ZLMapAreaTypeDef::initiallyLocked(int area) {
    return area == 1 || area == 4 || area == 5 || area == 6 || area == 7;
}

// The supported list is empty because the override below never reads it.
ZL_SINGLETON(ZLBehaviourTypeDef)
ZLBehaviourTypeDef::ZLBehaviourTypeDef()
    : ZLTableEnumTypeDef({"DEFAULT", "SIMPLE_MOVEMENT", "NOISY_ROTATOR_BT", "PATH_MOVEMENT",
                          "TARGET_FOLLOWING_PATH_MOVEMENT_BT", "ACCELERATING_PATH_MOVEMENT", "CUSTOM_PARENT_BT",
                          "CHAIN_MOTOR_BT", "CHAIN_FOLLOWER_BT", "PISTON_BT", "ACCELERATING_CHAIN_BT",
                          "FADING_SPRITE_BT", "PARTICLE_HACK_BT"},
                         -1, {}) {}

// The choice is keyed by the entity's type tag, not its kind. The common list omits 7, 10 and 12.
// Tag 25 adds 7 ("CHAIN_MOTOR_BT") but drops 11. Tags 74 and 75 get 12 ("PARTICLE_HACK_BT"), tag
// 80 gets 10, and any unlisted tag gets only 0 ("DEFAULT").
std::vector<int> ZLBehaviourTypeDef::supportedTypesForEntity(const ZLEntity& entity) const {
    const int t = entity.typeTag;
    switch (t) {
    case 0: case 29: case 35: case 38: case 50: case 51: case 56: case 58: case 59: case 62: case 79:
    case 84: case 85: case 86: case 87: case 88: case 89: case 91: case 96: case 97: case 98: case 99:
    case 101: case 105: case 109: case 127: case 128: case 129: case 167:
        return {0, 1, 3, 5, 6, 8, 9, 11, 4, 2};
    case 25: return {0, 1, 3, 5, 6, 7, 9, 4, 8, 2};
    case 74: case 75: return {0, 12};
    case 80: return {0, 10};
    default: return {0};
    }
}

ZL_SINGLETON(ZLConstraintTypeDef)
ZLConstraintTypeDef::ZLConstraintTypeDef()
    : ZLTableEnumTypeDef({"PIN_JOINT", "DAMPED_SPRING", "SLIDE_JOINT", "DAMPED_ROTARY_SPRING"}, -1, {0, 3, 1, 2}) {}

ZL_SINGLETON(ZLHummerTypeDef)
ZLHummerTypeDef::ZLHummerTypeDef()
    : ZLTableEnumTypeDef({"ZL_HUMMER_STANDARD", "ZL_HUMMER_ELECTRICITY", "ZL_HUMMER_PISTONS", "ZL_HUMMER_FINALBOSS"}, -1,
                         {0, 2, 3}) {}

ZL_SINGLETON(ZLParticleTypeDef)
ZLParticleTypeDef::ZLParticleTypeDef() : ZLTableEnumTypeDef({"PT_SKIN", "PT_FLESH", "PT_BONE", "PT_ORGAN"}, -1, {0, 1, 2, 3}) {}

namespace {
// Both helpers run from 0 to 14 inclusive, so the 15 names and 15 values line up index for index.
std::vector<std::string> chainSoundNames() {
    std::vector<std::string> names;
    for (int i = 0; i <= 14; ++i) names.push_back("DYNAMIC_CHAIN_" + std::to_string(i));
    return names;
}
std::vector<int> upTo14() {
    std::vector<int> v;
    for (int i = 0; i <= 14; ++i) v.push_back(i);
    return v;
}
}  // namespace

// "DYNAMIC_CHAIN_7" converts to 7, and every value 0..14 is offered for any entity.
ZL_SINGLETON(ZLChainSoundGroupTypeDef)
ZLChainSoundGroupTypeDef::ZLChainSoundGroupTypeDef() : ZLTableEnumTypeDef(chainSoundNames(), -1, upTo14()) {}

// The table of entity type tags: the names level files give their records, by number.
#include <array>
#include <string_view>
#include <unordered_map>

#include "level/LevelDataReader.h"
#include "platform/Log.h"

namespace {

// Index = tag. 103 and 104 have no name.
constexpr std::array<std::string_view, 168> kTagNames = {
    "DEFAULT", "GEAR_OUTER_TAG", "DYNAMIC_TAG", "ICE_TAG", "BLUE_CANNON_TAG", "RED_CANNON_TAG",
    "GREEN_CANNON_TAG", "YELLOW_CANNON_TAG", "BLACK_CANNON_TAG", "STICK_POINT_TAG", "ZENT_TAG",
    "BALLOON_TAG", "ROPE_TAG", "KILLY_TAG", "GOAL_TAG", "OTHER_ZENT_TAG", "ROTOR_CW_TAG",
    "ROTOR_CCW_TAG", "ONE_ENDED_ROPE_TAG", "SLING_SHOT_TAG", "SLING_SHOT_ROTABLE", "STAR_TAG",
    "BREAKABLE_STICK_STICK_POINT_TAG", "BREAKABLE_ONE_ENDED_ROPE_TAG", "KILLY_OBJECT_TAG",
    "METAL_AREA_TAG", "METAL_AREA_SUNKEN_TAG", "WALKABLE_TAG", "RAIL_TAG", "TOUCH_TAG", "CRAWLER_TAG",
    "FAIRY_TAG", "FAIRY_SPAWN_AREA_TAG", "HURTY_TAG", "LIGHT_TAG", "MISSILE_LAUNCHER_TAG",
    "ARROW_HEAD_TAG", "EYE_TAG", "SPIKE_TAG", "TRAMPOLINE_TAG", "TAILER_TAG", "LEFT_DARKNESS_WALL_TAG",
    "RIGHT_DARKNESS_WALL_TAG", "FLYING_ROACH_TAG", "WALKING_ROACH_TAG", "ROLLING_ROACH_TAG",
    "SCRIPT_TAG", "ENEMY_SPAWNER_TAG", "SLIPPERY_AREA_TAG", "COIN_TAG", "SPRITE_TAG",
    "TRIGGER_AREA_TAG", "DOUBLE_TRIGGER_TAG", "SLIDE_AREA_TAG", "LIBRARY_OBJECT_TAG", "BLADE_TAG",
    "SHREDDER_TAG", "BOUNCER_TAG", "SHOOTER_TAG", "SLOW_SHOOTER_TAG", "WORM_CW_TAG", "WORM_CCW_TAG",
    "TIP_TAG", "SMOKE_SPAWNER_TAG", "SMOKE_SPAWNER_60_TAG", "SMOKE_SPAWNER_6000_TAG",
    "SMOKE_SPAWNER_9000_TAG", "WATER_TAG", "BOSS_GOAL_SETTINGS_TAG", "BRONZE_GOAL_SETTINGS_TAG",
    "SILVER_GOAL_SETTINGS_TAG", "GOLD_GOAL_SETTINGS_TAG", "BIRD_SPAWN_POSITION_TAG", "WIND_AREA_TAG",
    "PARTICLE_SPRITE_TAG", "PARTICLE_SHAPE_TAG", "MINE_TAG", "GEAR_TAG", "GEAR_INNER_TAG",
    "ELECTRIC_SURFACE_TAG", "CHAIN_TAG", "EVENT_TAG", "SOUND_EVENT_TAG", "REPEATING_EVENT_TAG",
    "TOUCH_AREA_TAG", "DRAWING_TAG", "TEXT_ANIMATION_TAG", "ANIMATION_TAG", "SPINE_ANIMATION_TAG",
    "EMPTY_TAG", "TAP_TAG", "HOLD_TAG", "CHAIN_FOLLOWER_SPAWNER_TAG", "PATH_FOLLOWER_SPAWNER_TAG",
    "GROUND_TAG", "LEVEL_SETTINGS_TAG", "FILL_TAG", "SHREDDER_STENCIL_TAG", "DYNAMIC_SPRITE_TAG",
    "DYNAMIC_LIBRARY_OBJECT_TAG", "CAMERA_BOX_TAG", "TRIGGER_TAG", "RAIL_FOLLOWER_TAG", "", "",
    "SLIME_AREA_TAG", "SLIME_SHEET_TAG", "SLIME_SHOOTER_TAG", "SLIME_DROPPER_TAG",
    "SLIME_DESPAWN_AREA_TAG", "NEGATIVE_SLIME_SHEET_TAG", "PATH_TAG", "HOLE_LAYER_TAG", "MINI_ZENT_TAG",
    "CONSTRAINT_TAG", "DEFORMED_LIMB_TAG", "LEVEL_NODE_TAG", "LEVEL_DETAILS_TAG", "LOCK_STAR_TAG",
    "LEVEL_LINE_TAG", "AREA_DETAILS_TAG", "PARTICLE_EMITTER_TAG", "CONTINUOUS_PARTICLE_EMITTER_TAG",
    "CHAIN_PARTICLE_EMITTER_TAG", "L_ANIM_HIDE_SPRITE", "COLOR_SETTINGS_TYPE", "POLY_SPRITE_SHAPE_TAG",
    "SLIME_STENCIL_TAG", "SLIME_STENCIL_FIRM_TAG", "FILL_LINE_TAG", "BRUSH_LINE_TAG",
    "BRUSH_LEVEL_LINE_TAG", "BRUSH_LEVEL_NODE_TAG", "BRUSH_DETAIL_DRAWING_TAG",
    "BRUSH_DETAIL_DRAWING_TEXT_TAG", "BRUSH_LOCK_DETAIL_DRAWINGS_TAG", "BRUSH_LOCK_LOCK_TAG",
    "BRUSH_LOCK_DETAIL_SINGLE_DRAWING_TAG", "BRUSH_LOCK_ERASER_ZIGZAG_TAG", "BRUSH_LEVEL_STARS_TAG",
    "FADING_SPRITE_TAG", "FADING_SPRITE_ALTERNATE_TAG", "MAP_DETAIL_DRAWING_TAG",
    "MAP_LEVEL_NODE_DRAWING", "MAP_PROGRESS_TAG", "MAP_STAR_TAG", "MAP_DW_LEVEL_LOCK_TAG",
    "MAP_POLY_DRAWING", "MAP_LEVEL_LINE_LIGHTS_TAG", "FORK_AREA_TAG", "MAP_LINE_POINTER_TAG",
    "BUNNY_SHOOTER_TAG", "MAP_CAMERA_PATH", "MAP_LOCK_DRAWING", "MAP_LINE_ENDING", "MAP_DW_LEVEL_LOCK",
    "MAP_LEVEL_HIGHLIGHT", "BUNNY_TRONOTRON_TAG", "BTT_SHREDDER_HOLDER_TAG", "BTT_ROTATOR_TAG",
    "HUMMER_TAG", "MAP_BRUSH_CUT_EVENT_TAG", "CHAIN_EXTRA_SOUND_TAG", "SOUND_INCLUSION_AREA_TAG",
    "MUSIC_VOL_DISTANCE_FADER_TAG", "BRUSH_TUTORIAL_TIP_TAG", "BT_WIDGET_TAG", "LOCALIZED_TEXT_TAG",
};

// Tags whose names the game does not read: records naming them read as tag 0. The names of
// retired entity kinds stay in the table so that they still print.
constexpr int kUnreadTags[] = {2,  3,  4,  5,  6,  7,  8,  9,  11, 13, 15, 16, 17, 18, 19, 20, 22, 23, 24,
                               26, 27, 28, 30, 31, 32, 33, 34, 36, 37, 40, 41, 42, 43, 44, 45, 53, 94};

// Builds the name-to-tag map once, on first use. Empty names and unread tags are left out, so they
// fall to 0 in findTypeTagForString. For example, "GEAR_OUTER_TAG" maps to 1, but "DYNAMIC_TAG"
// (tag 2, unread) is absent.
const std::unordered_map<std::string_view, int>& readableNames() {
    static const std::unordered_map<std::string_view, int> names = [] {
        std::unordered_map<std::string_view, int> m;
        for (int tag = 0; tag < static_cast<int>(kTagNames.size()); ++tag) {
            if (kTagNames[tag].empty()) continue;
            bool unread = false;
            // Linear scan of the short kUnreadTags list, done once per tag while the map is built.
            for (int t : kUnreadTags) unread = unread || t == tag;
            // emplace keeps the first entry, and tags rise through the loop, so a repeated name
            // would keep its lowest tag.
            if (!unread) m.emplace(kTagNames[tag], tag);
        }
        return m;
    }();
    return names;
}

}  // namespace

// Prints any tag that has a name, unread ones included. A negative tag, one past the table or one
// of the nameless entries gives none.
std::optional<std::string> LevelDataReader::stringForType(int tag) {
    if (tag < 0 || tag >= static_cast<int>(kTagNames.size()) || kTagNames[tag].empty()) return std::nullopt;
    return std::string(kTagNames[tag]);
}

// A name that is unknown, unread or empty gives 0, the same as "DEFAULT" itself, so the result
// alone cannot tell these apart.
int LevelDataReader::findTypeTagForString(std::string_view name) {
    const auto& names = readableNames();
    auto it = names.find(name);
    return it == names.end() ? 0 : it->second;
}

// A null or non-string value gives 0 with no warning; readTypeTag is the variant that warns.
int LevelDataReader::findTypeTagForString(const PlistValue* v) {
    if (!v || !v->isString()) return 0;
    return findTypeTagForString(v->stringValue());
}

// A fixed set of 16 tags gives true; every other tag, including one outside the table, gives
// false. For example, tag 1 gives true and tag 2 gives false.
bool LevelDataReader::notStationaryTag(int tag) {
    switch (tag) {
    case 1: case 10: case 35: case 56: case 57: case 58: case 59: case 60: case 61:
    case 74: case 75: case 76: case 77: case 78: case 80: case 113:
        return true;
    default:
        return false;
    }
}

// Searches the whole table, unread names included. So readTypeTag does not warn for a name like
// "DYNAMIC_TAG", even though that name reads as 0.
bool LevelDataReader::isKnownTypeName(std::string_view name) {
    for (auto n : kTagNames)
        if (!n.empty() && n == name) return true;
    return false;
}

// An absent value reads as 0 silently. A non-string value warns and reads as 0. An empty name
// skips the warning and reads as 0, because empty names are never in the map.
int LevelDataReader::readTypeTag(const PlistValue* v) {
    if (!v) return 0;
    if (!v->isString()) {
        zlog::warn("{}: \"type\" is {}, not a name; read as DEFAULT", warningContext(), v->typeNameWithArticle());
        return 0;
    }
    const std::string& name = v->stringValue();
    // Warns only for names missing from the table entirely. Unread names pass silently here and
    // still become 0 on the next line.
    if (!name.empty() && !isKnownTypeName(name))
        zlog::warn("{}: unknown type \"{}\"; read as DEFAULT", warningContext(), name);
    return findTypeTagForString(name);
}

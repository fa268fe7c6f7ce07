#pragma once
// Small readings of a record's custom data shared by the loader's stages, and the placement body
// of the objects that only stand at a point.
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>
#include <vector>

#include "level/GameEntityData.h"
#include "level/LevelValues.h"
#include "physics/PhysicsBody.h"

namespace LoaderRecordValues {

inline std::optional<std::string> text(const GameEntityData& r, const char* key) { return LevelValues::text(r.custom(key)); }
inline std::optional<std::string> nonEmpty(const GameEntityData& r, const char* key) {
    return LevelValues::nonEmptyText(r.custom(key));
}
// Exact flag: only the text "true".
inline bool exactTrue(const GameEntityData& r, const char* key) { return LevelValues::exactFlag(r.custom(key)); }
// Loose flag: "Y", "y", "T", "t" or a digit 1 to 9 first.
inline bool truth(const GameEntityData& r, const char* key) { return LevelValues::looseFlag(r.custom(key)); }
inline float number(const GameEntityData& r, const char* key) { return LevelValues::floatValue(r.custom(key)); }

// The texts of a list value; other items are left out.
inline std::vector<std::string> textList(const PlistValue* v) {
    std::vector<std::string> out;
    if (!v) return out;
    for (const PlistValue& item : v->items())
        if (std::optional<std::string> t = LevelValues::text(&item)) out.push_back(*t);
    return out;
}

// A body of infinite mass and moment at the point, not in any space.
inline cpBody* placementBody(cpVect pos) {
    cpBody* body = PhysicsBody::newRogueBody();
    PhysicsBody::setPosition(body, pos);
    return body;
}

}  // namespace LoaderRecordValues

#pragma once
// The order in which the world map's areas were opened: an ordered list of area names ("T", "F",
// "C", "M", "S", "V", "P", "B"), oldest first, with the rule by which goals met in a level open
// further areas, copying, comparison and its keyed-archive coding.
//
// The set of open areas is derived from the list, so the two always agree even when a caller
// fills `openedParts` directly. The guarded operations (addUnlocksOf, updatePathFromLevel) add a
// name at most once; the unchecked appends (unsafeAddPart, pathAddingPart) do not look, so a name
// may then stand twice in the list.
//
// Saved form: an object of class "MapOpeningPath" with one entry, "map_opening_order", the list of
// names. Reading it back is reading outside input: a missing or wrongly typed list gives an empty
// path, and entries that are not area names are dropped, each logged.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/KeyedArchive.h"
#include "platform/Ref.h"

class LevelData;

class MapOpeningPath : public Ref, public Archivable {
public:
    static constexpr const char* kClassName = "MapOpeningPath";
    static constexpr const char* kOrderKey = "map_opening_order";

    // A new empty path; the flag has no effect.
    static RefPtr<MapOpeningPath> initWithFirstLevelUnlocked(bool firstLevelUnlocked);
    MapOpeningPath() = default;

    // A new path with the same names in the same order.
    RefPtr<MapOpeningPath> clonedPath() const;
    // A copy with the name appended, unchecked; this path is unchanged.
    RefPtr<MapOpeningPath> pathAddingPart(const std::string& part) const;
    // Appends the name, unchecked.
    void unsafeAddPart(const std::string& part);
    // Removes and returns the last name; none on an empty path.
    std::optional<std::string> removeLastPathPart();
    void reset() { openedParts.clear(); }

    // The area is open.
    bool worldAllreadyOpen(const std::string& area) const;
    // The area starts locked and the saved progress has not yet opened its lock.
    bool worldLocked(const std::string& area) const;
    // Opens the node's area unless it is open already or still locked; no node: nothing.
    void addUnlocksOf(const LevelData* node);
    // The areas a goal of the level opens: bronze (0) the areas of the next node on bronze and of
    // the additional one, silver (1) the area of the secret's next node, gold (2) and anything else
    // none. Only while the level's own area is open, or for the first level of the game.
    void updatePathFromLevel(const std::string& levelFile, int goalColor);

    // Same names in the same order (null counts as an empty path).
    bool samePathAs(const MapOpeningPath* other) const;
    // The names joined with "_" ("T_C_F"); empty for an empty path.
    std::string description() const;
    // The open areas.
    std::set<std::string> openSet() const { return {openedParts.begin(), openedParts.end()}; }

    // ---- coding ----
    std::string archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    // Reads the list back; never null.
    static RefPtr<MapOpeningPath> initWithCoder(const KeyedDecoder& coder);
    // A decoded archive object: null or "$null" gives an empty path, an object of another class
    // an empty path with a warning.
    static RefPtr<MapOpeningPath> decode(const ArchiveRef& object);

    std::vector<std::string> openedParts;
};
